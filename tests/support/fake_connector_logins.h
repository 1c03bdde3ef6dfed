#pragma once

#include "fake_connector.h"

#include <QList>
#include <QMap>
#include <QString>

namespace bl::test {

// Browser logins on a fake connector: the connector's own login
// (GET "/auth/login/nexo") and DAM provider logins (POST "/auth/login", under
// the connector token), both polled with GET "/auth/login?state=…".
// Each started login follows the next plan in the queue, else the default one.
//
//   fake_connector_logins logins(nexo);
//   logins.queue.append(plan().pending(2));             // completes on the third poll
//   logins.queue.append(plan().refused("Denied"));
class fake_connector_logins
{
public:
    enum class login_result { complete, refused, never };

    struct plan
    {
        int pending_polls = 0; // polls answered {} before the result
        login_result result = login_result::complete;
        QString error_message; // "message" of a refused poll (empty: none)
        int expires_in = -1;   // connector logins: sent when >= 0
        bool with_refresh_token = true;
        int start_status = 200; // a 3xx start refuses with start_error in Location
        QString start_error;
        QString redirect_uri = QStringLiteral("https://login.nexo.example/page");

        plan& pending(int polls)
        {
            pending_polls = polls;
            return *this;
        }
        plan& refused(const QString& message = {})
        {
            result = login_result::refused;
            error_message = message;
            return *this;
        }
        plan& never()
        {
            result = login_result::never;
            return *this;
        }
        plan& expires(int seconds)
        {
            expires_in = seconds;
            return *this;
        }
        plan& without_refresh_token()
        {
            with_refresh_token = false;
            return *this;
        }
        plan& start_refused(int status, const QString& error = {})
        {
            start_status = status;
            start_error = error;
            return *this;
        }
        // A path ("/…") names a page of the fake itself, on the port it listens on when the login
        // starts (a server moved to another port hands out its new address).
        plan& page(const QString& uri)
        {
            redirect_uri = uri;
            return *this;
        }
    };

    explicit fake_connector_logins(fake_connector& nexo);

    QList<plan> queue;
    plan default_plan;

    // Tokens handed out, by login state; provider tokens are also made known to the fake.
    struct issued
    {
        QString provider; // "nexo" for the connector login
        QString access_token;
        QString refresh_token;
    };
    QMap<QString, issued> completed;

private:
    struct running
    {
        plan how;
        QString provider;
        int polls = 0;
    };

    scripted_reply start(const recorded_request& request, const QString& provider);
    scripted_reply poll(const recorded_request& request);
    scripted_reply complete(const QString& state, const running& login);

    fake_connector& nexo;
    QMap<QString, running> logins;
    int serial = 0;
};

} // namespace bl::test
