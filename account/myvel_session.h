#pragma once

#include "account_service_watch.h"
#include "account_token_store.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace vel::nexo {
class client;
class nexo_action_marker;
} // namespace vel::nexo

namespace myvel {

class myvel_api;

// The process-wide account session: keeps the account token and settings,
// holds the connector client until the main window takes it, decides at start
// whether the user must sign in, and checks both tokens in the background.
class myvel_session : public QObject {
    Q_OBJECT

public:
    static constexpr int periodic_interval_ms = 1800000;

    // Parented to the account client. Loads the stored account token into it.
    myvel_session(myvel_api* api, const QString& lockup_image_path, const QString& key_prefix);

    // Creates the singleton once with its own connector client; later calls do nothing.
    static void init(const QString& lockup_image_path, const QString& key_prefix);
    static QPointer<myvel_session> instance();

    // A connector client of the session's own; the saved state is restored
    // into it once the credential store has answered.
    void create_nexo_client(const QString& base_url);

    // Decides whether the user must sign in, once the stored token and state have come.
    void start();
    // True until the stored account token and connector state have been read.
    bool loading_stored_state() const { return loads_pending > 0; }

    void set_nexo_client(vel::nexo::client* client);
    vel::nexo::client* take_nexo_client();
    QPointer<vel::nexo::client> get_nexo_client() const { return nexo; }

    void set_nexo_platform(const QString& platform) { nexo_platform = platform; }
    QString get_nexo_platform() const { return nexo_platform; }

    // Re-authentication notices of the connector client are ignored while any marker lives.
    vel::nexo::nexo_action_marker* get_nexo_action_marker();
    bool nexo_action_running() const { return live_markers > 0; }

    void logout_user();
    void unauth_during_background_check(const QString& kind);
    void check_nexo_auth_token();
    void check_myvel_auth_token();
    void run_background_checks();

    QString current_email() const;
    QString lockup_image_path() const { return lockup; }
    QString key_prefix() const { return prefix; }
    QSettings& account_settings() { return account; }
    QSettings& application_settings() { return application; }
    const account_token_store& token_store() const { return tokens; }
    myvel_api* api() const { return client_api; }
    const QTimer& check_timer() const { return check; }
    // Whether the account service answered the token check that the AI services wait on.
    account_service_watch& account_service() { return service_watch; }
    const QTimer& periodic_timer() const { return periodic; }

public slots:
    void pause_background_checks();
    void run_background_check(int run_in_ms);
    void check_for_updates();
    void check_application_update() { check_for_updates(); }

signals:
    void ready();
    void login_token_invalid();
    void update_available(const QString& version, const QUrl& update_url);
    void version_locked(const QUrl& update_url);

private:
    void connect_nexo_client();
    void drop_nexo_context();
    void load_finished();
    void on_nexo_reauth_required();
    void on_login_redirect(const QString& kind, const QUrl& url);
    void show_sign_in();

    myvel_api* client_api;
    QPointer<vel::nexo::client> nexo;
    QPointer<QObject> nexo_context;
    QString lockup;
    QString nexo_platform;
    int live_markers = 0;
    int loads_pending = 0;
    bool start_requested = false;
    QSettings application;
    QSettings account;
    QString prefix;
    account_token_store tokens;
    QTimer check;
    QTimer periodic;
    account_service_watch service_watch;
};

} // namespace myvel
