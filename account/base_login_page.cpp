/*
 * Verifies the stored account token and shows why a new sign-in is needed. check_myvel_login_token
 * disables the page, puts up the host's wait display and waits for one of the client's two
 * answers. A valid token leads to signed_in and done, a rejected one is cleared from the client
 * and the store, and other errors offer a retry that the same handlers answer.
 */
#include "base_login_page.h"

#include "account_settings.h"
#include "myvel_api.h"
#include "myvel_log.h"
#include "myvel_session.h"
#include "one_shot_context.h"
#include "signin_dialog.h"
#include "wait_overlay.h"

#include <QLabel>

namespace myvel {

base_login_page::base_login_page(signin_dialog* dialog) : page(dialog), hint(new QLabel(this))
{
    hint->setAlignment(Qt::AlignCenter);
    hint->hide();
    // A missing setting reads as 0, which is login_hint_none; signed_in writes that value back.
    set_login_hint(dialog->account_settings().value(dialog->account_key(account_settings::login_hint), 0).toInt());
}

void base_login_page::set_login_hint(int value)
{
    if (value == login_hint_logged_out_for_security) {
        hint->setStyleSheet(banner_style);
        hint->setText(tr("You have been logged out for security reasons.\nPlease log in again."));
    } else if (value == login_hint_none) {
        hint->clear();
    }
    // Visibility follows the text, so a value that is neither of the two known ones leaves the
    // label as it was.
    hint->setVisible(!hint->text().isEmpty());
}

void base_login_page::finish_waiting()
{
    host->done_waiting();
    setEnabled(true);
}

void base_login_page::signed_in(const QString& email)
{
    host->account_settings().setValue(host->account_key(account_settings::login_hint), int(login_hint_none));
    set_login_hint(login_hint_none);
    host->logged_in_as(email);
}

void base_login_page::check_myvel_login_token()
{
    myvel_session* session = host->session();
    myvel_api* api = session ? session->api() : nullptr;
    // With no token to verify the page stays usable and done is not emitted.
    if (!api || api->auth_token().isEmpty())
        return;
    host->wait(tr("Verifying My Velmora login"));
    setEnabled(false);
    // Deleting the context of an earlier check drops its connections too. Otherwise one answer
    // would run the handlers of both checks.
    if (token_check)
        delete token_check;
    token_check = new QObject(this);
    QObject* context = token_check;

    connect(api, &myvel_api::auth_token_valid, context, [this, api, context](const QString& email) {
        end_one_shot_context(context, {api, host->overlay()});
        signed_in(email);
        finish_waiting();
        emit done(true);
    });
    connect(api, &myvel_api::auth_token_invalid, context,
            [this, api, context](api_error error, const QString& name, const QString& message) {
                // These two codes count as a verdict on the token. A time-out or network error
                // says nothing about it, so the token is kept and the user may retry.
                if (error == api_no_error || error == api_not_authorized) {
                    end_one_shot_context(context, {api, host->overlay()});
                    on_token_rejected();
                    return;
                }
                host->overlay()->show_retry_button(
                    tr("My Velmora login verification failed: %1: %2, please try again.").arg(name, message));
            });
    // The token is read again at each click, and the context stays alive so that the handlers
    // above take the next answer.
    connect(host->overlay(), &wait_overlay::retry_clicked, context,
            [api] { api->check_auth_token(api->auth_token()); });
    // Sent last, once the handlers are connected.
    api->check_auth_token(api->auth_token());
}

void base_login_page::on_token_rejected()
{
    host->done_waiting();
    host->logged_out(login_hint_logged_out_for_security);
    set_login_hint(login_hint_logged_out_for_security);
    myvel_session* session = host->session();
    session->api()->set_auth_token({});
    // Forgotten for good, so that the next start asks for a sign-in instead of trying it again.
    session->token_store().remove();
    // done is not emitted on this path: the page is opened again for a new sign-in.
    setEnabled(true);
}

} // namespace myvel
