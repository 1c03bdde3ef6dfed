#include "nexo_store.h"

#include "nexo_client.h"
#include "vel/system/open_web_url.h"

#include <QLoggingCategory>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(lc_store, "nexo.store")
}

nexo_store::nexo_store(vel::nexo::client* client, QObject* parent) : QObject(parent), nexo_client(client)
{
    if (client)
        connect(client, &vel::nexo::client::login_redirect, this, &nexo_store::open_login);
}

nexo_store::~nexo_store() = default;

void nexo_store::set_transfer_guard(std::function<bool()> g)
{
    guard = std::move(g);
}

void nexo_store::restore_saved_state() {}

void nexo_store::open_login(const QString& kind, const QUrl& url)
{
    const QString line = QStringLiteral("Open login for %1: %2").arg(kind, url.toString(QUrl::RemoveQuery));
    qCInfo(lc_store).noquote() << line;
    emit log_line(line);
    vel::open_web_url(url);
}

vel::nexo::client* nexo_store::client() const
{
    return nexo_client;
}
