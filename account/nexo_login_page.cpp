/*
 * Signs the user in through Nexo and trades that login for an account token. The page either
 * verifies a stored Nexo session or sends the user through the browser login; both paths end in
 * myvel_login(), unless an account token is already stored and only needs checking. Each connector
 * step disables the page, shows the wait overlay and holds an action marker, which its success and
 * failure handlers must both release. The new account token goes to the client first and then to
 * the credential store.
 */
#include "nexo_login_page.h"

#include "api_result.h"
#include "myvel_api.h"
#include "myvel_log.h"
#include "myvel_session.h"
#include "connector/nexo_action_marker.h"
#include "connector/nexo_client.h"
#include "signin_dialog.h"
#include "wait_overlay.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/clickable_label.h"
#include "vel/ui/language.h"

#include <QJsonObject>
#include <QLabel>
#include <QMetaEnum>
#include <QTimer>
#include <QVBoxLayout>

namespace myvel {

const QString nexo_login_page::support_address = QStringLiteral("support@velmora.example");

namespace {

// The marker is a child of the session, so it may have been deleted before the handle answers.
void release(const QPointer<vel::nexo::nexo_action_marker>& marker)
{
    if (marker)
        marker->deleteLater();
}

} // namespace

nexo_login_page::nexo_login_page(signin_dialog* dialog)
    : base_login_page(dialog),
      logo(new vel::clickable_label(QString(), true, this)),
      button(new vel::button_dark(tr("Login with Nexo"), this))
{
    logo->setFixedSize(128, 128);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/myvel/images_nexo/nexo_logo_red_with_white.png")));
    button->setFixedSize(192, 32);
    auto* links = new QLabel(this);
    links->setAlignment(Qt::AlignCenter);
    links->setContentsMargins(0, 25, 0, 0);
    links->setOpenExternalLinks(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(hint);
    layout->addWidget(error);
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(64);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(links, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(button, &QPushButton::clicked, this, &nexo_login_page::nexo_login);
    // A click on the logo verifies the stored Nexo login, while the button starts a new one in the
    // browser.
    connect(logo, &vel::clickable_label::clicked, this, &nexo_login_page::check_nexo_login_token);

    myvel_session* session = dialog->session();
    // With a stored Nexo session the check starts by itself. The zero timer delays it until the
    // event loop runs, so the page is fully built before it is disabled and the overlay appears.
    if (session && session->get_nexo_client() && session->get_nexo_client()->has_nexo_session())
        QTimer::singleShot(0, this, &nexo_login_page::check_nexo_login_token);
}

// Common opening of both connector steps. Without a session or client it returns null and leaves
// the page and the marker untouched, so callers can simply return. Otherwise the page is disabled
// and waiting, and the caller must undo that and release the marker on every outcome.
vel::nexo::client* nexo_login_page::begin_connector_step(const QString& message,
                                                         QPointer<vel::nexo::nexo_action_marker>& marker)
{
    myvel_session* session = host->session();
    vel::nexo::client* client = session ? session->get_nexo_client().data() : nullptr;
    if (!client)
        return nullptr;
    setEnabled(false);
    host->wait(message);
    // Taken before the caller sends its request, so that a re-authentication notice raised during
    // the step doesn't log the user out underneath this page.
    marker = session->get_nexo_action_marker();
    return client;
}

void nexo_login_page::check_nexo_login_token()
{
    QPointer<vel::nexo::nexo_action_marker> marker;
    vel::nexo::client* client = begin_connector_step(tr("Verifying Nexo login"), marker);
    if (!client)
        return;
    const QPointer<vel::nexo::handle> handle = client->check_token();
    // The page is the receiver, so the handler is dropped if the page is destroyed before the
    // answer comes.
    connect(handle, &vel::nexo::handle::succeeded, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        // The profile is optional; an empty one stands in, and the log line then shows empty
        // names.
        const auto profile = h->profile.value_or(vel::nexo::user_profile{});
        qCDebug(dialog_log, "Stored Nexo token is valid (user='%s', account='%s')", qPrintable(profile.user),
                qPrintable(profile.account));
        myvel_session* owner = host->session();
        // A valid Nexo login alone isn't enough. A stored account token is checked first, and only
        // without one is a new token requested with the Nexo access token.
        if (!owner->api()->auth_token().isEmpty()) {
            qCDebug(dialog_log) << "Checking stored My Velmora authentication token";
            QTimer::singleShot(0, this, &nexo_login_page::check_myvel_login_token);
        } else {
            qCDebug(dialog_log) << "No stored My Velmora authentication token. Logging in with Nexo access token";
            const auto client = owner->get_nexo_client();
            myvel_login(client ? client->get_nexo_access_token() : QString());
        }
    });
    // Only ends the waiting and sets no error text, unlike a failed nexo_login(): the user didn't
    // necessarily ask for this check.
    connect(handle, &vel::nexo::handle::failed, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        finish_waiting();
    });
}

void nexo_login_page::nexo_login()
{
    QPointer<vel::nexo::nexo_action_marker> marker;
    vel::nexo::client* client = begin_connector_step(
        tr("Logging in with Nexo\n\nThe Nexo login page has been opened in your default browser"), marker);
    if (!client)
        return;
    // The browser step may take long by nature: no slow-operation hint.
    host->overlay()->stop_timer();
    const QPointer<vel::nexo::handle> handle = client->login_nexo(QString(), QString());
    connect(handle, &vel::nexo::handle::succeeded, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        // Queued, so the account login starts after the handle's signal has returned. The client
        // is fetched again at that moment because the session may have changed it meanwhile.
        QTimer::singleShot(0, this, [this] {
            const auto client = host->session()->get_nexo_client();
            myvel_login(client ? client->get_nexo_access_token() : QString());
        });
    });
    connect(handle, &vel::nexo::handle::failed, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        finish_waiting();
        qCDebug(dialog_log) << "Nexo login failed:"
                            << QMetaEnum::fromType<vel::nexo::request_error>().valueToKey(int(h->error_kind))
                            << h->error_code << h->error_message;
        set_error(nexo_login_failure_text(h->error_code));
        // Reverses the disabling done by begin_connector_step(), so the user can try again.
        setEnabled(true);
    });
}

// Two codes have a text of their own and are compared without regard to case, so
// "NEXO-LOGIN-TIMEOUT" also gives the timeout text. Any other code is shown as it came, with the
// request to send the log.
QString nexo_login_page::nexo_login_failure_text(const QString& code)
{
    if (code.compare(QLatin1String("nexo-login-failed"), Qt::CaseInsensitive) == 0)
        return tr("Nexo login failed: Login was canceled.");
    if (code.compare(QLatin1String("nexo-login-timeout"), Qt::CaseInsensitive) == 0)
        return tr("Nexo login failed: Timeout. Please try again.");
    return vel::replace_ctrl_on_mac(
        QStringLiteral("Nexo login failed: %1\n\nPlease open the application log with Ctrl+Shift+L, click \"Save "
                       "application log\" and contact ")
            .arg(code)
        + support_address + QStringLiteral(" including a copy of the saved log file."));
}

// Sends the Nexo access token to the account service and stores the account token it returns. The
// page is still disabled and waiting when this runs, so each failure path has to make it usable
// again.
void nexo_login_page::myvel_login(const QString& access_token)
{
    myvel_session* session = host->session();
    myvel_api* api = session->api();
    api_result* result = api->login_with_nexo(access_token, session->get_nexo_platform());
    // Without a result no done signal will come, so the waiting must end here.
    if (!result) {
        finish_waiting();
        return;
    }
    connect(result, &api_result::done, this, [this, result] {
        result->deleteLater();
        host->done_waiting();
        // Both tests are needed: a request can end without an error and still carry a status other
        // than 200, and its body is then not read as a login.
        if (result->error != api_no_error || result->http_status != 200) {
            set_error(tr("Login failed: %1, please try again.\n%2\nCode: %3")
                          .arg(result->error_string(), result->error_text)
                          .arg(int(result->error)));
            setEnabled(true);
            return;
        }
        const QJsonObject reply = result->document.object();
        const QString token = reply.value("auth_token").toString();
        // A 200 answer whose auth_token is missing or isn't a string gives an empty string here
        // and counts as a failed login.
        if (token.isEmpty()) {
            set_error(tr("Login failed: Did not receive authentication_token."));
            setEnabled(true);
            return;
        }
        myvel_session* owner = host->session();
        // Set before saving, because the store answers later through the callback. If saving
        // fails, this run stays signed in and only the next start is affected.
        owner->api()->set_auth_token(token);
        owner->token_store().save(token, owner, [](bool stored) {
            if (!stored)
                qCWarning(dialog_log) << "The account token could not be stored in the credential store; the "
                                         "next start asks for a sign-in again.";
        });
        // Comes after the token is set, so that whoever reacts to done(true) finds the client
        // already signed in.
        signed_in(reply.value("email").toString());
        emit done(true);
    });
}

} // namespace myvel
