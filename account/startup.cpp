/*
 * Starts the application in two stages: setup() prepares translations, the account client and the
 * session, and boot() builds the main window once the session reports ready. A context object
 * links the two, receiving ready once and then going away. Between the stages the application does
 * not quit when its last window closes, so it outlives the sign-in dialog.
 */
#include "startup.h"

#include "myvel_main_window.h"
#include "myvel_api.h"
#include "myvel_session.h"

#include "vel/ui/language.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

namespace myvel {

namespace {
Q_LOGGING_CATEGORY(platform_log, "myvel.platform")

QPointer<main_window>& boot_window()
{
    // The guarded pointer turns null by itself when the window is destroyed, which
    // WA_DeleteOnClose brings about on closing.
    static QPointer<main_window> window;
    return window;
}

void boot(QObject* context, const QPointer<myvel_session>& session, const window_factory& factory)
{
    // deleteLater alone would let a second ready before the event loop runs build a second window.
    QObject::disconnect(session.data(), nullptr, context, nullptr);
    context->deleteLater();
    main_window* window = factory ? factory() : nullptr;
    if (!window)
        return;
    boot_window() = window;
    // Undoes the setting made in setup(). If the factory gives no window, boot() has already
    // returned and the application keeps running without one.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // The signals are connected before the window is shown.
    if (session) {
        QObject::connect(session.data(), &myvel_session::login_token_invalid, window, &main_window::login_token_invalid);
        QObject::connect(session.data(), &myvel_session::update_available, window, &main_window::update_available);
        QObject::connect(session.data(), &myvel_session::version_locked, window, &main_window::version_locked);
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
} // namespace

const service_environment default_production_environment{QStringLiteral("https://account.velmora.example"), 5000,
                                                         QString()};

// The argument is a copy, so the caller's environment, such as the production constant, is not
// changed.
service_environment configured_environment(service_environment environment)
{
    // A default QSettings uses the application's organisation and application names, so these must
    // be set before this call.
    const QString url = QSettings().value(QLatin1String(account_base_url_settings_key)).toString();
    if (!url.isEmpty())
        environment.base_url = url;
    return environment;
}

void setup(QApplication* application, const QString& lockup_image_path, const window_factory& factory,
           const service_environment& environment)
{
    // A failed load does not stop the start; setup goes on with the texts in the source.
    auto* translator = new QTranslator(application);
    (void)translator->load(QStringLiteral(":/translations/myvel_%1").arg(vel::get_language_suffix(vel::language_setting)));
    QCoreApplication::installTranslator(translator);

    myvel_api::init(environment.base_url);
    if (const auto api = myvel_api::instance())
        api->set_default_timeout(environment.request_timeout_ms);
    myvel_session::init(lockup_image_path, environment.settings_key_prefix);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto* context = new QObject(application);
    const QPointer<myvel_session> session = myvel_session::instance();
    if (session)
        QObject::connect(session.data(), &myvel_session::ready, context,
                         [context, session, factory] { boot(context, session, factory); });
}

void setup_and_start(QApplication* application, const QString& lockup_image_path, const window_factory& factory,
                     const service_environment& environment, const pre_start_hook& hook)
{
    // setup() connects to ready before start() runs, so a ready emitted during start() still
    // reaches boot(). The hook sits between them and sees a session that is set up but not
    // started; it gets null when there is none.
    setup(application, lockup_image_path, factory, environment);
    const auto session = myvel_session::instance();
    if (hook) {
        qCInfo(platform_log) << "Running pre-start hook";
        hook(session.data());
    }
    if (session)
        session->start();
}

main_window* booted_window()
{
    return boot_window().data();
}

} // namespace myvel
