#include "program_start.h"

#include "bridges/exiftool.h"
#include "main_window.h"
#include "quillon_style.h"

#include "account/myvel_session.h"
#include "account/startup.h"

#include "vel/core/global_storage.h"
#include "vel/log/application_log.h"
#include "vel/log/qt_message_handler.h"
#include "vel/ui/language.h"
#include "vel/ui/local_file_uri_mime_converter.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/settings_save_notice_box.h"
#include "vel/ui/user_notice_box.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <string>

void prepare_program()
{
    qSetMessagePattern(
        QStringLiteral("%{time hh:mm:ss.zzz} [%{qthreadptr}] %{if-category}%{category}: %{endif}%{message}"));
    vel::install_qt_message_handler(true, false);
    // The toolkit's notices (out of memory, a fatal error, the log window's questions) as boxes.
    vel::install_user_notice_box();
    QCoreApplication::setOrganizationName(QStringLiteral("Nexo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("nexo.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Nexo Brightloom"));
    vel::global_storage<std::string, std::string>::insert("image_logo", ":/images/about-lockup-dark@2x.png");
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9.5"));
}

void start_program(vel::application<MainWindow>& app)
{
    installMacLocalFileDragMimeConverter();
    auto* style = new quillon_style(QApplication::style());
    style->tooltip_wake_up_delay = 2000;
    QApplication::setStyle(style);
    vel::native_button_combobox::custom_popup_frame = true;

    const QString suffix = vel::get_language_suffix(vel::language_setting);
    const QString sources[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qt_" + suffix,
                               ":/translations/" + suffix, ":/translations/toolkit_" + suffix};
    for (const QString& file : sources) {
        auto* translator = new QTranslator(&app);
        (void)translator->load(file);
        QCoreApplication::installTranslator(translator);
    }
    vel::application_log::init(&app);
    // Settings or a sign-in that cannot be stored are told, not lost silently.
    vel::install_settings_save_notice_box();
    // Image loads and saves read and write their tags through ExifTool. The
    // tool starts now: perl takes a third of a second to load it, which the
    // first read or write (a Create's result) would otherwise wait for.
    vel::exiftool::install_metadata_bridge();
    vel::exiftool_worker_init();

    const myvel::service_environment environment =
        myvel::configured_environment(myvel::default_production_environment);
    auto* application = &app;
    const myvel::window_factory factory = [application]() -> myvel::main_window* {
        auto* window = new MainWindow();
        application->main_window = window;
        return window;
    };
    myvel::setup_and_start(&app, QStringLiteral(":/images/about-lockup-dark.png"), factory, environment,
                           [](myvel::myvel_session* session) {
                               if (session)
                                   session->set_nexo_platform(QStringLiteral("brightloom-desktop"));
                           });
}
