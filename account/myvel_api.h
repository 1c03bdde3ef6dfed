#pragma once

#include "api_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace myvel {

class api_request_context;

// The process-wide client of the account service: one call is one HTTP
// request with JSON in and out, attempts that time out are retried, and every
// request ends in one api_result whose `done` comes once.
class myvel_api : public QObject {
    Q_OBJECT

public:
    // What the update feed lists for this application.
    struct UpdateResult {
        struct entry {
            QString version;
            bool locked = false;
            bool available = true;
        };
        QString update_url;
        QList<entry> versions;
    };

    static const QString login_path;
    static const QString nexo_login_path;
    static const QString user_path;

    explicit myvel_api(const QString& base_url, QObject* parent = nullptr);

    // Creates the singleton once; later calls do nothing.
    static void init(const QString& base_url, QObject* parent = nullptr);
    static QPointer<myvel_api> instance();

    QString base_url() const { return base; }
    QString auth_token() const { return token; }
    int default_timeout() const { return timeout_ms; }
    int default_retry_count() const { return retry_count; }

    // A negative time-out or retry count takes the default; an empty token
    // sends no token header. Null when the operation is not supported.
    api_result* api_raw_request(QNetworkAccessManager::Operation operation, const QString& url,
                                const QByteArray& body, const QString& auth_token, int timeout_ms = -1,
                                int retry_count = -1);
    // As above, an empty token replaced by the stored one.
    api_result* api_get(const QString& url, const QString& auth_token = {}, int timeout_ms = -1,
                        int retry_count = -1);
    api_result* api_post(const QString& url, const QByteArray& body, const QString& auth_token = {},
                         int timeout_ms = -1, int retry_count = -1);

    int get_retry_delay(const api_request_context* context) const;

    // The service's requests.
    api_result* login(const QString& email, const QString& password);
    api_result* login_with_nexo(const QString& access_token, const QString& platform);
    void check_auth_token(const QString& auth_token);
    void check_for_updates();
    void logout();
    std::optional<QString> get_uid() const;

    // The feed name of an application: "R&D Tool 2" gives "randd-tool-2".
    static QString update_slug(const QString& application_name);
    // The update feed's reply; missing "locked" counts as false, missing "available" as true.
    static UpdateResult parse_update_feed(const QJsonObject& reply);

public slots:
    void set_auth_token(const QString& auth_token);
    void set_default_timeout(int timeout_ms);
    void set_default_retry_count(int count);
    bool internal_start_request_from_context(myvel::api_request_context* context);
    void internal_request_finished(myvel::api_request_context* context);

signals:
    void auth_token_valid(const QString& email, const QString& first_name, const QString& last_name);
    void auth_token_invalid(myvel::api_error error_code, const QString& error_name, const QString& error_message);
    void update_check_done(bool check_success, const myvel::myvel_api::UpdateResult& result);
    // The stored auth token was set or cleared (a sign-in, a sign-out, a rejected token).
    void auth_token_changed();

private:
    void finish_with_network_error(api_request_context* context, QNetworkReply* reply);
    void finish_with_server_reply(api_request_context* context, QNetworkReply* reply);
    bool api_disabled_by(api_request_context* context, QNetworkReply* reply);
    void on_token_check_done(api_result* result);
    void on_update_check_done(api_result* result);
    QString url_for(const QString& path) const { return base + path; }

    QString base;
    QString token;
    int timeout_ms = 10000;
    int retry_count = 4;
    QNetworkAccessManager* manager;
    QString user_id;
    QString user_first_name;
    QString user_last_name;
    QString user_email;
    bool deprecation_warning_shown = false;
};

} // namespace myvel

Q_DECLARE_METATYPE(myvel::myvel_api::UpdateResult)
