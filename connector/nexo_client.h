#pragma once

#include "nexo_error_info.h"
#include "nexo_handle.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "vel/image/image_unified_freeimage.h"

#include <functional>
#include <memory>
#include <optional>

namespace vel::nexo {

class client_details;

// One signed-in DAM account of one provider, as the connection list shows it.
struct connection_info {
    QString id;
    QString provider_id;
    bool has_session = false;
};

// The single entry point to the connector web service. Every operation returns
// a handle at once and starts on the next turn of the event loop.
class client : public QObject {
    Q_OBJECT

public:
    static const QString default_live_url;
    static const QString default_stage_url;
    static const QString default_session_state_settings_key;

    explicit client(QObject* parent = nullptr);
    ~client() override;

    // Ends a running transfer as cancelled; an edit, or an operation that has
    // ended, is left alone.
    void cancel(handle* h);

    // Sessions.
    void init_nexo_session(const QString& base_url, const QString& access_token, const QString& refresh_token);
    void set_nexo_session(const QString& access_token, const QString& refresh_token, int expires_in);
    void init_provider_session(const QString& provider_id, const QString& access_token,
                               const QString& refresh_token, const QString& server_url);
    void clear_nexo_session();
    void clear_provider_session(const QString& provider_id);
    void clear_nexo_and_provider_sessions();

    // Providers, provider information and the token check.
    QPointer<handle> list_providers();
    QPointer<handle> get_provider_info(const QString& connection_id);
    QPointer<handle> check_token();

    // Browser logins: login_redirect names the page to open while the client polls.
    QPointer<handle> login_nexo(const QString& base_url, const QString& identity_provider);
    QPointer<handle> login_provider(const QString& provider_id, const QString& server_url,
                                    const QString& connection_id);

    // Connections and the service address.
    QList<connection_info> connections() const;
    bool has_connection(const QString& connection_id) const;
    void remove_connection(const QString& connection_id);
    void set_base_url(const QString& url);
    QString base_url() const;
    bool has_nexo_session() const;
    bool has_provider_session(const QString& provider_id) const;
    QStringList connected_providers() const;
    QString get_nexo_access_token() const;
    QString get_connection_access_token(const QString& connection_id) const;
    QString get_connection_provider_id(const QString& connection_id) const;

    // Listings and search.
    QPointer<handle> browse_folder(const QString& connection_id, const QString& folder_id,
                                   std::optional<int> page_size, int pages, const QList<QString>& filters);
    QPointer<handle> search(const QString& connection_id, const QString& query, const QList<QString>& filters,
                            std::optional<int> page_size, int pages, const QString& parent_folder_id);
    QPointer<handle> search_similar(const QString& connection_id, const QString& image_data,
                                    std::optional<int> page_size, int pages);
    // Encodes the full-size image on a worker thread, then searches with it.
    QPointer<handle> search_similar(const QString& connection_id, vel::image_unified<vel::image_freeimage> image,
                                    std::optional<int> page_size, int pages);
    // The similar search with an image that make_image gives on a worker thread.
    QPointer<handle> search_similar_encoded(const QString& connection_id, std::function<QImage()> make_image,
                                            std::optional<int> page_size, int pages);
    QPointer<handle> browse_folder_more(handle* previous, int pages);
    QPointer<handle> search_more(handle* previous, int pages);
    QPointer<handle> search_similar_more(handle* previous, int pages);
    QPointer<handle> continue_listing(handle* previous, handle::listing_kind kind, int pages);

    // Single assets.
    QPointer<handle> get_asset(const QString& connection_id, const QString& asset_id);
    QPointer<handle> rename_asset(const QString& connection_id, const QString& asset_id, const QString& new_name);
    QPointer<handle> delete_asset(const QString& connection_id, const QString& asset_id);

    // Media: the asset's download_url (or a thumbnail or rendition URL put there).
    QPointer<handle> download(const QString& connection_id, const vel::nexo::asset& asset);
    QPointer<handle> start_download(const QString& connection_id, const QString& url);

    QVariantMap session_state() const;
    void notify_session_state();

public slots:
    bool restore_session_state(const QVariantMap& state);

public:


signals:
    void nexo_session_changed();
    void provider_session_changed(const QString& provider);
    void provider_reauth_required(const QString& connection_id);
    void nexo_reauth_required();
    void login_redirect(const QString& provider, const QUrl& url);
    void session_state_changed(const QVariantMap& state);

private:
    friend class client_details;
    friend class json_requests;
    friend class session_refresh;
    friend class media_downloads;
    friend class client_test_access; // tests look inside through it

    // The request frame every operation runs in.
    QPointer<handle> start_request(std::function<void(handle*)> body);
    handle* make_handle();
    void defer_handle(QPointer<handle> h, std::function<void()> body);
    void finish(handle* h);
    bool require_nexo_session(handle* h);
    bool require_provider_session(handle* h, const QString& connection_id);
    bool require_sessions(handle* h, const QString& connection_id);
    // The request path and session internals that the operations share.
    client_details& details() const { return *d; }

    QPointer<handle> make_listing(handle::listing_kind kind, const QString& connection_id,
                                  std::optional<int> page_size, int pages);
    void start_listing(QPointer<handle> h);
    void fetch_listing_page(QPointer<handle> h);
    void on_listing_page(QPointer<handle> h, const std::optional<QString>& sent_cursor, const QByteArray& body);
    QPointer<handle> asset_request(const QString& connection_id, const QString& asset_id, const QString& new_name,
                                   const QByteArray& method);
    QPointer<handle> start_bounded_download(const QString& connection_id, const QString& url, qint64 expected_size);
    void send_nexo_login(QPointer<handle> h, const QString& base_url, const QString& identity_provider);
    void poll_nexo_login(QPointer<handle> h, const QString& state, const QDateTime& deadline);
    void send_provider_login(QPointer<handle> h, const QString& provider_id, const QString& server_url);
    void poll_provider_login(QPointer<handle> h, const QString& provider_id, const QString& state,
                             const QDateTime& deadline, const QString& server_url);

    std::unique_ptr<client_details> d;
};

// A new connection id: a random UUID in its 36-character form without braces.
QString make_connection_id();

} // namespace vel::nexo
