#pragma once

#include "nexo_asset.h"
#include "nexo_folder.h"
#include "nexo_provider.h"
#include "nexo_request_error.h"
#include "nexo_search_filter.h"
#include "nexo_user_profile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vel::nexo {

// One connector request. A plain record that the client fills and callers read;
// it ends exactly once with succeeded, failed or cancelled.
// error_message is plain text from the service: show it with Qt::PlainText.
class handle : public QObject {
    Q_OBJECT

public:
    enum listing_kind { none = 0, folder = 1, search = 2, similar = 3 };

    explicit handle(QObject* parent = nullptr);
    ~handle() override;

    void set_error(request_error kind, const QString& code, const QString& message, const QString& source,
                   const QString& details);
    // Marks the handle ended without emitting anything; the cancel action is dropped unrun.
    void emit_terminal();
    // Whether anyone listens to an end signal.
    bool has_end_listener() const;

    bool finished = false;
    // Named apart from the cancelled signal: C++ allows one member per name.
    bool is_cancelled = false;
    bool transfer_running = false;
    std::function<void()> cancel_action;
    std::function<void()> finish_hook;
    QString media_connection_id;
    int redirects_left = 3;
    bool retried_after_nexo_refresh = false;
    bool retried_after_provider_refresh = false;
    listing_kind listing = none;
    QString connection_id;
    QString folder_id;
    QString query;
    QList<QString> filters;
    QString similar_data;
    std::optional<int> page_size;
    std::optional<QString> cursor;
    int pages_left = 0;
    int pages_fetched = 0;
    bool next_page_pending = false;
    int http_status = 0;
    request_error error_kind = request_error::none;
    QString error_code;
    QString error_message;
    QString error_source;
    QString error_provider;
    QString error_details;
    QJsonDocument reply_json;
    QList<vel::nexo::provider> providers;
    QList<vel::nexo::folder> folders;
    QList<vel::nexo::asset> assets;
    QList<vel::nexo::search_filter> search_filters;
    std::optional<vel::nexo::asset> asset;
    std::optional<QJsonObject> provider_info;
    std::optional<user_profile> profile;
    std::optional<QByteArray> data;
    QUrl login_url;
    QString login_state;
    QString login_connection_id;
    int total_assets = 0;
    // Most bytes a download may bring; 0 leaves only the client's hard cap.
    qint64 download_limit = 0;

signals:
    void succeeded(vel::nexo::handle* handle);
    void failed(vel::nexo::handle* handle);
    void cancelled(vel::nexo::handle* handle);
    void progress(vel::nexo::handle* handle, qint64 bytes_received, qint64 bytes_total);
};

// True when the handle still exists and is neither cancelled nor finished.
bool handle_is_active(const QPointer<handle>& h);

} // namespace vel::nexo
