#include "nexo_client.h"

#include "nexo_client_details.h"
#include "nexo_error_code.h"
#include "nexo_session_map.h"
#include "nexo_token.h"
#include "nexo_tr.h"

#include "vel/ui/language.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTranslator>
#include <QUuid>

namespace vel::nexo {

// The service's own endpoints; the owners set the real address from their settings.
const QString client::default_live_url = QStringLiteral("https://connector.nexo.example/api/v1");
const QString client::default_stage_url = QStringLiteral("https://connector-stage.nexo.example/api/v1");
const QString client::default_session_state_settings_key = QStringLiteral("nexo/session_state");

namespace {

bool translator_installed = false;

void install_translator_once()
{
    if (translator_installed)
        return;
    translator_installed = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral(":/translations/nexo_%1").arg(vel::get_language_suffix(QStringLiteral("lang")))))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

client::client(QObject* parent) : QObject(parent), d(std::make_unique<client_details>(this))
{
    install_translator_once();
    d->base_url = default_live_url;
    connect(this, &client::nexo_session_changed, this, &client::notify_session_state);
    connect(this, &client::provider_session_changed, this, &client::notify_session_state);
}

client::~client()
{
    // A handle's finish hook may change the sessions; a receiver of those
    // signals could run an event loop in which owners free handles, so the
    // teardown stays silent and deletes only handles that still exist.
    blockSignals(true);
    d->destroying = true;
    const QList<handle*> found = findChildren<handle*>();
    QList<QPointer<handle>> handles(found.cbegin(), found.cend());
    for (const QPointer<handle>& h : handles)
        delete h.data();
    d.reset();
}

QPointer<handle> client::start_request(std::function<void(handle*)> body)
{
    QPointer<handle> h = make_handle();
    defer_handle(h, [h, body = std::move(body)] {
        if (handle_is_active(h))
            body(h);
    });
    return h;
}

handle* client::make_handle()
{
    return new handle(this);
}

void client::defer_handle(QPointer<handle> h, std::function<void()> body)
{
    QTimer::singleShot(0, this, [h, body = std::move(body)] {
        if (handle_is_active(h))
            body();
    });
}

void client::cancel(handle* h)
{
    if (!h || h->finished || !h->transfer_running)
        return;
    h->is_cancelled = true;
    h->error_kind = request_error::cancelled;
    if (auto action = std::exchange(h->cancel_action, {}))
        action();
    finish(h);
}

void client::finish(handle* raw)
{
    if (!raw || raw->finished)
        return;
    QPointer<handle> h = raw;
    QPointer<client> self = this;
    if (auto hook = std::exchange(h->finish_hook, {}))
        hook();
    if (!h)
        return;
    h->emit_terminal();
    const bool listened = h->has_end_listener();
    if (h->error_kind == request_error::cancelled)
        emit h->cancelled(h);
    else if (h->error_kind == request_error::none)
        emit h->succeeded(h);
    else
        emit h->failed(h);
    if (self && h && !listened)
        h->deleteLater();
}

bool client::require_nexo_session(handle* h)
{
    if (!d->nexo_session.access_token.isEmpty())
        return true;
    d->fail(h, make_error(request_error::nexo_session, error_code::nexo_access_token_missing(),
                          tr_client("No Nexo session. Call init_nexo_session first."), 0,
                          QStringLiteral("nexo")));
    return false;
}

bool client::require_provider_session(handle* h, const QString& connection_id)
{
    const auto it = d->connections.constFind(connection_id);
    if (it != d->connections.constEnd() && !it->access_token.isEmpty())
        return true;
    d->fail(h, make_error(request_error::provider_session, error_code::provider_access_token_missing(),
                          tr_client("No DAM connection \"%1\". Call login_provider first.").arg(connection_id), 0,
                          QStringLiteral("nexo")));
    return false;
}

bool client::require_sessions(handle* h, const QString& connection_id)
{
    return require_nexo_session(h) && require_provider_session(h, connection_id);
}

void client::init_nexo_session(const QString& base_url, const QString& access_token, const QString& refresh_token)
{
    // A refresh still running belongs to the session being replaced.
    d->refresh.forget_nexo_refresh();
    set_base_url(base_url);
    d->nexo_session.access_token = access_token;
    d->nexo_session.refresh_token = refresh_token;
    d->nexo_session.access_expires_at = token_expiry(access_token);
    emit nexo_session_changed();
}

void client::set_nexo_session(const QString& access_token, const QString& refresh_token, int expires_in)
{
    d->refresh.forget_nexo_refresh();
    d->nexo_session.access_token = access_token;
    d->nexo_session.refresh_token = refresh_token;
    d->nexo_session.access_expires_at = expires_in >= 1 ? QDateTime::currentDateTimeUtc().addSecs(expires_in)
                                                        : token_expiry(access_token);
    emit nexo_session_changed();
}

void client::init_provider_session(const QString& provider_id, const QString& access_token,
                                   const QString& refresh_token, const QString& server_url)
{
    if (provider_id.isEmpty() || access_token.isEmpty())
        return;
    d->connections.insert(make_connection_id(), stored_session{access_token, refresh_token, {}, server_url, provider_id});
    emit provider_session_changed(provider_id);
}

void client::clear_nexo_session()
{
    d->refresh.forget_nexo_refresh();
    d->nexo_session = stored_session{};
    emit nexo_session_changed();
}

void client::clear_provider_session(const QString& provider_id)
{
    d->connections.removeIf([&](const auto& entry) { return entry.value().provider_id == provider_id; });
    emit provider_session_changed(provider_id);
}

void client::clear_nexo_and_provider_sessions()
{
    const QStringList providers = connected_providers();
    d->refresh.forget_nexo_refresh();
    d->nexo_session = stored_session{};
    d->connections.clear();
    emit nexo_session_changed();
    for (const QString& provider : providers)
        emit provider_session_changed(provider);
}

QList<connection_info> client::connections() const
{
    QList<connection_info> rows;
    for (auto it = d->connections.cbegin(); it != d->connections.cend(); ++it)
        rows.append(connection_info{it.key(), it->provider_id, !it->access_token.isEmpty()});
    return rows;
}

bool client::has_connection(const QString& connection_id) const
{
    return !get_connection_access_token(connection_id).isEmpty();
}

void client::remove_connection(const QString& connection_id)
{
    const auto it = d->connections.find(connection_id);
    if (it == d->connections.end())
        return;
    const QString provider = it->provider_id;
    d->connections.erase(it);
    if (!provider.isEmpty())
        emit provider_session_changed(provider);
    else
        notify_session_state();
}

void client::set_base_url(const QString& url)
{
    QString trimmed = url.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (!trimmed.isEmpty())
        d->base_url = trimmed;
}

QString client::base_url() const
{
    return d->base_url;
}

bool client::has_nexo_session() const
{
    return !d->nexo_session.access_token.isEmpty();
}

bool client::has_provider_session(const QString& provider_id) const
{
    if (provider_id.isEmpty())
        return false;
    for (const stored_session& s : d->connections)
        if (s.provider_id == provider_id && !s.access_token.isEmpty())
            return true;
    return false;
}

QStringList client::connected_providers() const
{
    QStringList providers;
    for (const stored_session& s : d->connections)
        if (!s.provider_id.isEmpty() && !s.access_token.isEmpty() && !providers.contains(s.provider_id))
            providers.append(s.provider_id);
    return providers;
}

QString client::get_nexo_access_token() const
{
    return d->nexo_session.access_token;
}

QString client::get_connection_access_token(const QString& connection_id) const
{
    return d->connections.value(connection_id).access_token;
}

QString client::get_connection_provider_id(const QString& connection_id) const
{
    return d->connections.value(connection_id).provider_id;
}

QVariantMap client::session_state() const
{
    QVariantMap state{{QStringLiteral("__type__"), QStringLiteral("nexo_session")}, {QStringLiteral("version"), 2}};
    if (!d->nexo_session.access_token.isEmpty())
        state.insert(QStringLiteral("nexo"), stored_session_to_map(d->nexo_session));
    QVariantMap listed;
    for (auto it = d->connections.cbegin(); it != d->connections.cend(); ++it) {
        if (it->access_token.isEmpty() || it->provider_id.isEmpty())
            continue;
        QVariantMap entry = stored_session_to_map(*it);
        entry.insert(QStringLiteral("provider_id"), it->provider_id);
        listed.insert(it.key(), entry);
    }
    if (!listed.isEmpty())
        state.insert(QStringLiteral("connections"), listed);
    return state;
}

void client::notify_session_state()
{
    if (!d->session_notifications_suppressed)
        emit session_state_changed(session_state());
}

QString make_connection_id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace vel::nexo
