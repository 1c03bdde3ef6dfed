/*
 * Holds the account session's state and decides whether the user must sign in. Construction starts
 * reading the stored account token, and init() then adds a connector client whose saved state is
 * read too; start() waits until both reads have ended. From then on the session either shows the
 * sign-in dialog or emits ready() and begins the background checks. The connector client can be
 * replaced or handed over at any time, and the connections made for it go with it.
 */
#include "myvel_session.h"

#include "account_settings.h"
#include "login_hint.h"
#include "myvel_api.h"
#include "myvel_log.h"
#include "connector/nexo_action_marker.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_session_state.h"

#include "vel/core/settings_save_notice.h"
#include "vel/system/open_web_url.h"

#include <QCoreApplication>

#include <utility>

namespace myvel {

namespace {

// A guarded pointer, so instance() yields null once the session is destroyed, which happens at the
// latest together with the account client, its parent.
QPointer<myvel_session>& singleton()
{
    static QPointer<myvel_session> pointer;
    return pointer;
}

} // namespace

// The two settings objects differ in scope: "application" belongs to this program, while
// "account", opened without an application name, is shared by the organization's programs.
myvel_session::myvel_session(myvel_api* api, const QString& lockup_image_path, const QString& key_prefix)
    : QObject(api),
      client_api(api),
      lockup(lockup_image_path),
      application(QCoreApplication::organizationName(), QCoreApplication::applicationName()),
      account(QCoreApplication::organizationName(), QString()),
      prefix(key_prefix),
      tokens(key_prefix)
{
    check.setSingleShot(true);
    // Single-shot as well: run_background_checks() starts it again in each round, so the interval
    // counts from the latest round.
    periodic.setSingleShot(true);
    periodic.setInterval(periodic_interval_ms);
    connect(&check, &QTimer::timeout, this, &myvel_session::run_background_checks);
    connect(&periodic, &QTimer::timeout, this, &myvel_session::run_background_checks);
    connect(&service_watch, &account_service_watch::retry_wanted, this, &myvel_session::check_myvel_auth_token);
    // Any good answer of the token check (a sign-in's too) shows that the service is reachable.
    connect(client_api, &myvel_api::auth_token_valid, &service_watch, [this] { service_watch.check_done(); });

    // Counted before the load begins, so that the count is right even if the answer comes at once.
    ++loads_pending;
    tokens.load(account, this, [this](const QString& token) {
        // A sign-in while the store answered has the newer token.
        if (client_api->auth_token().isEmpty())
            client_api->set_auth_token(token);
        load_finished();
    });

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        qCInfo(session_log) << "Received aboutToQuit, syncing settings.";
        vel::settings_save_notice::sync(application);
        vel::settings_save_notice::sync(account);
    });
}

void myvel_session::init(const QString& lockup_image_path, const QString& key_prefix)
{
    if (singleton())
        return;
    auto* session = new myvel_session(myvel_api::instance(), lockup_image_path, key_prefix);
    singleton() = session;
    session->create_nexo_client(vel::nexo::configured_live_url());
}

QPointer<myvel_session> myvel_session::instance()
{
    return singleton();
}

void myvel_session::create_nexo_client(const QString& base_url)
{
    auto* client = new vel::nexo::client(this);
    set_nexo_client(client);
    client->set_base_url(base_url);
    ++loads_pending;
    // The client may be replaced or deleted before the store answers; the guarded pointer then is
    // null and the state is dropped.
    const QPointer<vel::nexo::client> restoring = client;
    vel::nexo::load_session_state(application, vel::nexo::client::default_session_state_settings_key, this, [this, restoring](const QVariantMap& state) {
        if (restoring && !state.isEmpty()) {
            qCInfo(session_log) << "Restoring saved Nexo session state";
            if (restoring->restore_session_state(state))
                qCInfo(session_log) << "Nexo state restore ok";
            else
                qCWarning(session_log) << "Nexo state restore failed";
        }
        // Runs whether or not there was a state to restore, since a start() that is waiting
        // depends on the count reaching zero.
        load_finished();
    });
}

void myvel_session::load_finished()
{
    // With both loads open the count goes from 2 to 1 to 0, and only the last answer can trigger a
    // start. The exchange clears the request, so one early call to start() leads to one start
    // here.
    if (--loads_pending == 0 && std::exchange(start_requested, false))
        start();
}

void myvel_session::start()
{
    // The decision needs what the credential store holds: it is made once that has come.
    if (loads_pending > 0) {
        start_requested = true;
        return;
    }
    // Both logins are needed: a connector session without an account token, or the reverse, still
    // leads to the dialog. After an accepted sign-in this method runs again and tests both once
    // more.
    if (!nexo || !nexo->has_nexo_session() || client_api->auth_token().isEmpty()) {
        show_sign_in();
        return;
    }
    emit ready();
    run_background_checks();
}

// Deletes the previous client only if the session is its parent; any other is left to its owner.
// Null is accepted and leaves the session without a client. The old connections must go before the
// pointer changes, because drop_nexo_context() disconnects whichever client it still points to.
void myvel_session::set_nexo_client(vel::nexo::client* client)
{
    if (client == nexo.data())
        return;
    if (nexo && nexo->parent() == this)
        nexo->deleteLater();
    qCDebug(session_log, "Changing Nexo client from %p to %p", static_cast<void*>(nexo.data()),
            static_cast<void*>(client));
    drop_nexo_context();
    nexo = client;
    if (client)
        connect_nexo_client();
}

void myvel_session::connect_nexo_client()
{
    // Serves as the receiver of all connections to this client, so they can be cut together
    // without touching others between the client and the session.
    nexo_context = new QObject(this);
    // Parentage tells who owns the client. Saving its state and opening login pages are the
    // session's work only while it is the parent; the re-authentication notice below is followed
    // for any client.
    if (nexo->parent() == this) {
        qCDebug(session_log) << "New Nexo instance is ours";
        // Saved here while the session owns the client; whoever takes it over saves it then.
        connect(nexo, &vel::nexo::client::session_state_changed, nexo_context, [this](const QVariantMap& state) {
            vel::nexo::save_session_state(application, vel::nexo::client::default_session_state_settings_key, state);
        });
        connect(nexo, &vel::nexo::client::login_redirect, nexo_context,
                [this](const QString& kind, const QUrl& url) { on_login_redirect(kind, url); });
    }
    connect(nexo, &vel::nexo::client::nexo_reauth_required, nexo_context, [this] { on_nexo_reauth_required(); });
}

void myvel_session::on_login_redirect(const QString& kind, const QUrl& url)
{
    if (kind.compare(QLatin1String("nexo"), Qt::CaseInsensitive) != 0)
        return;
    qCInfo(session_log) << "Opening login URL for Nexo in default browser";
    vel::open_web_url(url);
}

void myvel_session::on_nexo_reauth_required()
{
    // A running check or login reports its own failure, so acting on the notice as well would log
    // the user out a second time or in the middle of a sign-in.
    if (nexo_action_running())
        return;
    qCInfo(session_log) << "Nexo integration says reauth is required.";
    // Comes before the signal, so that listeners already find the account token empty.
    logout_user();
    emit login_token_invalid();
}

void myvel_session::drop_nexo_context()
{
    // At once: the saving connection must not outlive the hand-over, or two
    // owners would save each change.
    if (!nexo_context)
        return;
    if (nexo)
        QObject::disconnect(nexo, nullptr, nexo_context, nullptr);
    nexo_context->deleteLater();
    nexo_context = nullptr;
}

// Hands the client over without a parent if the session owned it, so the caller must then take
// ownership. The session forgets the client, and get_nexo_client() returns null until
// set_nexo_client() is called again. Returns null if there is no client.
vel::nexo::client* myvel_session::take_nexo_client()
{
    drop_nexo_context();
    if (!nexo)
        return nullptr;
    vel::nexo::client* client = nexo;
    if (client->parent() == this)
        client->setParent(nullptr);
    nexo = nullptr;
    return client;
}

vel::nexo::nexo_action_marker* myvel_session::get_nexo_action_marker()
{
    // Counted rather than a flag the marker clears, so that a marker released late does not end a newer action.
    auto* marker = new vel::nexo::nexo_action_marker(nullptr, this);
    // With two markers alive the count is 2; releasing the older one leaves 1, and the action
    // still counts as running. A marker released with deleteLater() counts until the event loop
    // has really deleted it.
    ++live_markers;
    connect(marker, &QObject::destroyed, this, [this] { --live_markers; });
    return marker;
}

// Clears the token in the credential store and in the client, so neither a later start nor a
// running request picks it up again. The connector client is left as it is.
void myvel_session::logout_user()
{
    tokens.remove();
    account.setValue(prefix + account_settings::login_hint, int(login_hint_logged_out_for_security));
    client_api->set_auth_token({});
}

void myvel_session::unauth_during_background_check(const QString& kind)
{
    logout_user();
    qCInfo(session_log, "Invalid auth token found during background %s check.", qPrintable(kind));
}

QString myvel_session::current_email() const
{
    const QString email = account.value(prefix + account_settings::email).toString();
    return email.isEmpty() ? tr("Not logged in") : email;
}

} // namespace myvel
