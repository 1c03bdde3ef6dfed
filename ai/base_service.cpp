/*
 * Holds what the relay clients share: the service URL and credentials, the building of requests,
 * the completion of handles and the regular refresh of the token counts. init has to come before
 * set_auth, which then starts the first refresh. A refresh runs from refresh_token_info to
 * on_token_info_reply, with token_info_pending keeping a second one out, and its end starts the
 * timer for the next. Model replies update the same counts through apply_token_counts, so both
 * paths feed the same two signals.
 */
#include "base_service.h"

#include "relay_log.h"
#include "token_info_reply.h"

#include "vel/core/safe_path.h"
#include "vel/net/json_utils.h"
#include "vel/net/network_request.h"

#include "vel/ui/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTranslator>
#include <QUrl>

namespace vel::api_proxy {

// One flag for all services, because a translator is installed for the whole application.
bool base_service::translator_installed = false;

base_service::base_service(QObject* parent)
    : QObject(parent)
    , reply_idle_timeout_ms(network_request::default_idle_timeout_ms)
    , max_json_reply_bytes(network_request::default_max_body_bytes)
{
    install_translator();
    // 600000 ms are ten minutes. The timer is single-shot because the end of each token-info
    // request starts it anew, so the pause is counted from the answer and not from the sending.
    info_refresh_timer.setInterval(600000);
    info_refresh_timer.setSingleShot(true);
    connect(&info_refresh_timer, &QTimer::timeout, this, &base_service::refresh_token_info);
    // Every body carries the credentials: the network layer follows no redirect with them to another origin.
    network_manager = new QNetworkAccessManager(this);
}

void base_service::install_translator()
{
    if (translator_installed)
        return;
    // Set first: a failed load is not retried by later services.
    translator_installed = true;
    auto* app = QCoreApplication::instance();
    // The flag is already set here, so the application object has to exist before the first
    // service is built for the texts to be translated.
    if (!app)
        return;
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral(":/translations/relaygate_%1").arg(vel::get_language_suffix("lang"))))
        QCoreApplication::installTranslator(translator);
}

bool base_service::init(const QString& url)
{
    if (initialized)
        return true;
    set_service_url(url);
    // Set only after set_service_url, which therefore requests nothing during init. An empty URL
    // leaves the service uninitialized, and init may be called again; once it has succeeded,
    // further calls change nothing.
    initialized = !url.isEmpty();
    return initialized;
}

void base_service::set_service_url(const QString& url)
{
    const bool changed = service_url != url;
    service_url = url;
    if (!service_url.endsWith('/'))
        service_url += '/';
    if (initialized && changed)
        request_info_updates();
}

void base_service::set_auth(const QString& token, const QString& id)
{
    const bool unchanged = token == auth_token && id == auth_id;
    auth_token = token;
    auth_id = id;
    // Marks answers still on their way as belonging to earlier credentials; on_token_info_reply
    // compares this number with the one noted at sending.
    if (!unchanged)
        ++auth_generation;
    if (!initialized) {
        qCWarning(relaygate_common, "set_auth called without calling init first.");
        return;
    }
    if (unchanged)
        return;
    if (!token.isEmpty() && !id.isEmpty()) {
        request_info_updates();
        return;
    }
    // Without a full pair of credentials there is nothing to ask for. Both infos are marked
    // invalid and sent out, so listeners stop relying on the old counts.
    current_full_token_info.valid = false;
    current_token_info.valid = false;
    emit_token_info();
}

void base_service::request_info_updates()
{
    // Runs from the event loop, so the request is built with the URL and credentials in force by
    // then. Of several calls in a row, the first to run sends the request and the others find it
    // pending.
    QTimer::singleShot(0, this, &base_service::refresh_token_info);
}

QMap<QString, QString> base_service::request_extra_headers() const
{
    return {};
}

QString base_service::get_api_error_description(ApiError code, const QString& fallback, bool wrap_internal) const
{
    return describe_api_error(code, fallback, wrap_internal);
}

void base_service::mark_error_with_default_description(base_handle* handle, ApiError code) const
{
    handle->mark_error(code, get_api_error_description(code, QString(), true));
}

void base_service::mark_network_error(base_handle* handle, const QNetworkReply* raw_reply) const
{
    // The reply's own error string is appended only when verdict_of reports something other than
    // none. Otherwise, and without a reply, the listed text stands alone.
    if (!raw_reply || network_request::network_failed_reply::verdict_of(raw_reply) == network_request::verdict::none) {
        mark_error_with_default_description(handle, network_error);
        return;
    }
    handle->mark_error(network_error, get_api_error_description(network_error, QString(), true) + QStringLiteral(": ")
                                          + raw_reply->errorString());
}

network_request::Reply* base_service::make_service_request(const QString& path, const QVariantMap& body,
                                                           qint64 max_reply_bytes)
{
    QJsonObject object = QJsonObject::fromVariantMap(body);
    // Inserted after the caller's fields, so a body key of the same name is overwritten by the
    // credentials.
    object.insert("license_id", auth_id);
    object.insert("myvel_token", auth_token);
    network_request::request_options options;
    options.retries = 5;
    options.idle_timeout_ms = reply_idle_timeout_ms;
    // A negative limit selects the service's default; zero counts as a real limit.
    options.max_body_bytes = max_reply_bytes >= 0 ? max_reply_bytes : max_json_reply_bytes;
    auto* reply = network_request::make_request(network_manager, "POST", QUrl(service_url + path, QUrl::TolerantMode),
        QJsonDocument(object).toJson(QJsonDocument::Compact), QStringLiteral("application/json"),
        request_extra_headers(), options);
    // A request still running when the service goes ends with it.
    reply->setParent(this);
    return reply;
}

QString base_service::path_segment(const QString& id)
{
    // Qt resolves "." and ".." segments before sending, even percent-encoded
    // ones, so such an id goes out encoded twice: it then names nothing on the
    // relay instead of reaching a parent path.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return QString(id).replace('.', QLatin1String("%252E"));
    // Encodes the slash too: "a/b" becomes "a%2Fb" and stays one segment of the path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void base_service::save_debug_data(base_handle* handle, const QByteArray& data, const QString& name,
                                   const QString& extension) const
{
    if (debug_data_dir.isEmpty())
        return;
    // The handle's address in hex keeps the files of requests that exist together apart: a handle
    // at 0x5f20 saves its prompt as "5f20_prompt.txt". The name and the extension can come from a
    // file the user chose, hence the path checks below.
    const QString file_name = QString::number(quintptr(handle), 16) + '_' + name + '.' + extension;
    const QString path = QDir::cleanPath(QDir(debug_data_dir).absoluteFilePath(file_name));
    // A name that the safe-name rule would have to change is not ours to write.
    if (!is_one_path_component(file_name) || !path_lies_inside(debug_data_dir, path))
        return;
    QFile file(path);
    // Truncate replaces an earlier file of the same name, which can occur when a later handle gets
    // the same address.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qCDebug(relaygate_common, "Failed to open debug file %s for read/write operation: %s (%d).",
            qUtf8Printable(path), qUtf8Printable(file.errorString()), int(file.error()));
        return;
    }
    const qint64 written = file.write(data);
    if (written < data.size())
        qCDebug(relaygate_common, "Failed to write all data to debug file %s. Wrote %d/%lld bytes: %s (%d).",
            qUtf8Printable(path), int(written), qint64(data.size()), qUtf8Printable(file.errorString()),
            int(file.error()));
}

void base_service::emit_token_info()
{
    emit token_info_updated(current_token_info);
    emit full_token_info_updated(current_full_token_info);
}

// Writes the counts of one model reply to its handle and to both shared infos. Subscription,
// prices and the valid flags of the shared infos stay as they were.
void base_service::apply_token_counts(base_handle* handle, int used, int limit)
{
    handle->token_counts.valid = true;
    handle->token_counts.used = used;
    handle->token_counts.limit = limit;
    current_token_info.used = used;
    current_token_info.limit = limit;
    current_full_token_info.used = used;
    current_full_token_info.limit = limit;
    emit_token_info();
}

void base_service::complete_request(network_request::Reply* reply, base_handle* handle)
{
    reply->deleteLater();
    complete_handle(handle);
}

// Decides who owns the handle from here on. If finished has a receiver and the handle was not
// cancelled, the handle is left to that receiver; otherwise nobody will take it and it is deleted
// here. A handle that mark_error has already finished may pass through here again, as begin_finish
// refuses a second emission.
void base_service::complete_handle(base_handle* handle)
{
    if (handle->has_finished_receiver() && !handle->cancelled)
        handle->emit_finished();
    else
        handle->deleteLater();
}

void base_service::copy_envelope(network_request::Reply* reply, const json_utils::BaseDerivedReplyResult& result)
{
    reply->ok = result.envelope_ok;
    // Only fields present in the answer are copied, so a reply object used for a resend keeps the
    // delay of an earlier answer if the new one names none.
    if (result.message_id)
        reply->message_id = *result.message_id;
    if (result.message_text)
        reply->message_text = *result.message_text;
    if (result.retry_delay)
        reply->retry_delay = *result.retry_delay;
}

// A delay of 300 is raised to 1000, while one of 5000 stays as it is.
void base_service::resend_later(network_request::Reply* reply)
{
    // The resend waits 1000 ms when the relay names no delay; storing that
    // floor makes the request layer's own retries of this request wait as
    // long, so an unreachable relay is never polled faster.
    if (reply->retry_delay < minimum_resend_delay_ms)
        reply->retry_delay = minimum_resend_delay_ms;
    reply->disable_retry_limit();
    network_request::start_request_from_reply_context(reply);
}

void base_service::refresh_token_info()
{
    // A refresh asked for while one is running is dropped, not queued. If the credentials changed
    // meanwhile, on_token_info_reply makes up for it.
    if (!initialized || token_info_pending)
        return;
    token_info_pending = true;
    // This request takes the place of the scheduled one; its end starts the timer again.
    if (info_refresh_timer.isActive())
        info_refresh_timer.stop();
    auto* reply = make_service_request(QStringLiteral("/token-info"), {});
    // Copied now, since the member may have moved on by the time the answer arrives.
    const quint64 generation = auth_generation;
    connect(reply, &network_request::Reply::finished, this,
        [this, generation](network_request::Reply* done, QNetworkReply* raw_reply) {
            on_token_info_reply(done, raw_reply, generation);
        });
}

void base_service::on_token_info_reply(network_request::Reply* reply, QNetworkReply* raw_reply, quint64 generation)
{
    if (generation != auth_generation) {
        // Sent with credentials that changed meanwhile: ask again for the current ones.
        qCDebug(relaygate_common, "Dropping token-info fetched for earlier credentials.");
        // Has to come before the new request: while token_info_pending is set, refresh_token_info
        // would turn it away.
        end_token_info_request(reply);
        if (!auth_token.isEmpty() && !auth_id.isEmpty())
            request_info_updates();
        return;
    }
    // True means that the request was sent again. It then stays pending with the timer stopped, so
    // no second one starts beside it.
    if (handle_token_info_reply(reply, raw_reply))
        return;
    end_token_info_request(reply);
}

void base_service::end_token_info_request(network_request::Reply* reply)
{
    reply->deleteLater();
    token_info_pending = false;
    // Started after failures as well, so a failed fetch is tried again ten minutes later.
    info_refresh_timer.start();
}

// Returns true only when the request was resent. Success and final failure both return false,
// since the caller ends the request in the same way for either.
bool base_service::handle_token_info_reply(network_request::Reply* reply, QNetworkReply* raw_reply)
{
    const QByteArray body = raw_reply ? raw_reply->readAll() : QByteArray();
    if (!raw_reply || raw_reply->error() != QNetworkReply::NoError) {
        qCWarning(relaygate_common, "Failed to fetch token-info: %s (%d).",
            qUtf8Printable(raw_reply ? raw_reply->errorString() : QStringLiteral("no reply")),
            int(raw_reply ? raw_reply->error() : QNetworkReply::UnknownNetworkError));
        qCWarning(relaygate_common).noquote() << "Server response:" << QString::fromUtf8(body);
        return false;
    }
    const auto result = json_utils::check_base_derived_object_reply(body, token_info_reply::fields());
    if (!result.ok) {
        qCWarning(relaygate_common, "Failed to fetch token-info: Schema error: %s (%s).",
            qUtf8Printable(result.error), qUtf8Printable(result.detail));
        qCWarning(relaygate_common, "Response: '%s'.", body.constData());
        return false;
    }
    // Must come before the branch below, which reads the message id from the reply, as
    // resend_later does with the delay.
    copy_envelope(reply, result);
    if (!result.envelope_ok) {
        qCWarning(relaygate_common, "Failed to fetch token-info with service error: %s (%d).",
            qUtf8Printable(reply->message_text), reply->message_id);
        if (reply->message_id == relay_retry_later) {
            resend_later(reply);
            return true;
        }
        return false;
    }
    take_token_info(result.object);
    return false;
}

void base_service::take_token_info(const QJsonObject& object)
{
    const QString subscription = object.value("subscription_product").toString();
    const int used = token_info_reply::integer(object.value("token_used"));
    const int limit = token_info_reply::integer(object.value("token_limit"));
    // This info is replaced whole, while the full one is set field by field, because its existing
    // prices are handed to merge_prices rather than cleared.
    current_token_info = token_info{true, subscription, used, limit};
    current_full_token_info.valid = true;
    current_full_token_info.subscription = subscription;
    current_full_token_info.used = used;
    current_full_token_info.limit = limit;
    token_info_reply::merge_prices(object.value("price_information").toObject(), current_full_token_info.prices);
    emit_token_info();
}


} // namespace vel::api_proxy
