#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QUrl;

namespace vel::nexo {
class client;
}

// The model of the DAM browser. A first form: it opens the connector's login pages and keeps the
// transfer guard; listings, browse state and recents come with the store proper.
class nexo_store : public QObject
{
    Q_OBJECT
public:
    nexo_store(vel::nexo::client* client, QObject* parent = nullptr);
    ~nexo_store() override;

    void set_transfer_guard(std::function<bool()> guard);
    bool transfers_running() const { return guard && guard(); }
    void restore_saved_state();
    vel::nexo::client* client() const;

    QString open_connection_id;

signals:
    void log_line(const QString& line);

private:
    void open_login(const QString& kind, const QUrl& url);

    QPointer<vel::nexo::client> nexo_client;
    std::function<bool()> guard;
};
