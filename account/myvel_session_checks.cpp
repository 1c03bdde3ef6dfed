/*
 * Checks both tokens in the background and then looks for an application update. One round runs as
 * a chain: connector token, account token, update feed, each step started by the answer to the one
 * before. A rejected token ends the chain with a logout and login_token_invalid(), while a mere
 * connection failure lets it go on. Two timers start rounds: a delayed one set by
 * run_background_check() and the periodic one, started again by each round.
 */
#include "myvel_session.h"

#include "myvel_api.h"
#include "myvel_log.h"
#include "one_shot_context.h"
#include "connector/nexo_action_marker.h"
#include "connector/nexo_client.h"
#include "update_decision.h"

#include <QCoreApplication>

namespace myvel {

namespace {

// The marker belongs to the session and may be gone before the answer arrives, hence the test.
void release(const QPointer<vel::nexo::nexo_action_marker>& marker)
{
    if (marker)
        marker->deleteLater();
}

// Why a token check brought no answer, for the user.
QString failure_reason(api_error error, const QString& name, const QString& message, const myvel_api& api)
{
    // Dividing by 1000.0 keeps fractions: a timeout of 2500 ms shows as 2.5 s. The first try
    // counts too, so 2 retries are given as 3 attempts.
    if (error == api_timeout)
        return QCoreApplication::translate("myvel::myvel_session", "no answer within %1 s (attempts: %2)")
            .arg(api.default_timeout() / 1000.0)
            .arg(api.default_retry_count() + 1);
    QString text = message;
    if (text.isEmpty())
        text = error == api_no_error ? QCoreApplication::translate("myvel::myvel_session", "an unexpected answer")
                                     : name;
    // Strips every trailing full stop: "Host not found..." becomes "Host not found".
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

void myvel_session::run_background_checks()
{
    check_nexo_auth_token();
    // Starts the full interval again, 1800000 ms or 30 minutes, even if this round came from the
    // delayed timer.
    periodic.start();
}

void myvel_session::check_nexo_auth_token()
{
    if (!nexo) {
        // The client is gone (its owner ended): only the account token can be checked.
        check_myvel_auth_token();
        return;
    }
    // While this marker lives, the client's own re-authentication notice is ignored, so a bad
    // token is handled once, by the failure handler below.
    const QPointer<vel::nexo::nexo_action_marker> marker = get_nexo_action_marker();
    const QPointer<vel::nexo::handle> handle = nexo->check_token();
    if (!handle) {
        marker->deleteLater();
        check_myvel_auth_token();
        return;
    }
    connect(handle, &vel::nexo::handle::succeeded, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        check_myvel_auth_token();
    });
    connect(handle, &vel::nexo::handle::failed, this, [this, marker](vel::nexo::handle* h) {
        h->deleteLater();
        release(marker);
        // A network error says nothing about the token, so the login is kept and the chain goes
        // on. Every other kind of failure counts as a rejected token. The handle can still be read
        // here because its deletion is deferred.
        if (h->error_kind == vel::nexo::request_error::network) {
            check_myvel_auth_token();
            return;
        }
        unauth_during_background_check(QStringLiteral("nexo auth token"));
        emit login_token_invalid();
    });
}

void myvel_session::check_myvel_auth_token()
{
    service_watch.check_started();
    // The client's signals are shared by all its listeners, so each check gets its own context to
    // carry both handlers. Whichever answer comes first ends the context; otherwise the handlers
    // would run again on the answers to later checks.
    auto* context = new QObject(this);
    connect(client_api, &myvel_api::auth_token_valid, context, [this, context] {
        end_one_shot_context(context, {client_api});
        service_watch.check_done();
        check_for_updates();
    });
    connect(client_api, &myvel_api::auth_token_invalid, context,
            [this, context](api_error error, const QString& name, const QString& message) {
        end_one_shot_context(context, {client_api});
        // Only this error proves the token bad. The service did answer, so the watch is told the
        // check is done before the user is logged out.
        if (error == api_not_authorized) {
            service_watch.check_done();
            unauth_during_background_check(QStringLiteral("myvel auth token"));
            emit login_token_invalid();
            return;
        }
        // Without the account's id from this answer the AI services cannot be asked at all.
        if (!client_api->get_uid())
            service_watch.check_failed(client_api->base_url(), failure_reason(error, name, message, *client_api));
        else
            service_watch.check_done();
        // Reached after failures that leave the login in place, so a locked version is noticed
        // even then.
        check_for_updates();
    });
    // Comes last, so that both handlers are connected before any answer can arrive.
    client_api->check_auth_token(client_api->auth_token());
}

void myvel_session::pause_background_checks()
{
    check.stop();
    periodic.stop();
}

void myvel_session::run_background_check(int run_in_ms)
{
    // Stopping both timers leaves one pending round; the periodic timer starts again when that
    // round runs. A negative delay is raised to 0, which means as soon as the event loop is free.
    check.stop();
    periodic.stop();
    check.start(qMax(run_in_ms, 0));
}

void myvel_session::check_for_updates()
{
    auto* context = new QObject(this);
    connect(client_api, &myvel_api::update_check_done, context,
            [this, context](bool success, const myvel_api::UpdateResult& result) {
                end_one_shot_context(context, {client_api});
                if (!success)
                    return;
                const QString running = QCoreApplication::applicationVersion();
                const update_decision decision = update_decision::from(running, result);
                const QUrl url(result.update_url);
                // Tested before the offer: if the running version is locked, only version_locked()
                // is emitted, even when a newer version is on offer.
                if (decision.locked) {
                    qCCritical(session_log, "Currently running version %s is locked. Alerting user.",
                               qPrintable(running));
                    emit version_locked(url);
                } else if (decision.has_offer) {
                    qCInfo(session_log,
                           "An updated application version is available. Running: %s, available: %s, update URL: "
                           "%s. Signalling user.",
                           qPrintable(running), qPrintable(decision.offered_version), qPrintable(result.update_url));
                    emit update_available(decision.offered_version, url);
                } else {
                    qCDebug(session_log) << "Update check done. Running version is the latest available version.";
                }
            });
    client_api->check_for_updates();
}

} // namespace myvel
