#pragma once

#include "api_error.h"
#include "base_handle.h"
#include "full_token_info.h"
#include "token_info.h"

#include "vel/image/image_unified_freeimage.h"
#include "vel/net/json_utils.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace vel::api_proxy {

// Common ground of the relay clients: the service URL and the two account
// credentials that every request body carries, the POST envelope, the token
// balance and prices, and the texts of error codes.
class base_service : public QObject {
    Q_OBJECT

public:
    explicit base_service(QObject* parent = nullptr);

    bool initialized = false;
    QString service_url;
    QString auth_token;
    QString auth_id;
    bool token_info_pending = false;
    full_token_info current_full_token_info;
    token_info current_token_info;
    QTimer info_refresh_timer;
    QNetworkAccessManager* network_manager = nullptr;
    QString debug_data_dir;
    // Limits of the relay's replies (the network layer's rules); tests lower them.
    int reply_idle_timeout_ms;
    qint64 max_json_reply_bytes;
    qint64 max_image_reply_bytes = 256 * 1024 * 1024; // Base64 images of the largest models, with room

    static bool translator_installed;

    virtual void save_debug_data(base_handle* handle, const QByteArray& data, const QString& name,
                                 const QString& extension) const;
    virtual void mark_error_with_default_description(base_handle* handle, ApiError code) const;
    // -86 for a failed reply; when the network layer refused or cut off the
    // request, its reason follows the text so that the user learns why.
    void mark_network_error(base_handle* handle, const QNetworkReply* raw_reply) const;
    virtual QString get_api_error_description(ApiError code, const QString& fallback, bool wrap_internal) const;
    virtual void request_info_updates();
    virtual QMap<QString, QString> request_extra_headers() const;

    // Images travel as JPEG (quality 85; 4:2:2 for the base image, 4:1:1 for
    // references), transparency composed over white; replies decode to 32-bit
    // top-down images without profile. Failures are marked on the handle with
    // the image's label, except the two empty results described at decode.
    virtual std::optional<QString> encode_image_base64(base_handle* handle,
        const vel::image_unified<vel::image_freeimage>& image, const QString& name, bool base_image) const;
    virtual std::optional<QByteArray> encode_image_binary(base_handle* handle,
        const vel::image_unified<vel::image_freeimage>& image, const QString& name, bool base_image) const;
    // Base64 text that decodes to nothing gives an empty result without error.
    virtual std::optional<vel::image_unified<vel::image_freeimage>> decode_image_base64(base_handle* handle,
        const QByteArray& data, const QString& name) const;
    // A bitmap of another depth than 24 or 32 bits gives an empty result without error.
    virtual std::optional<vel::image_unified<vel::image_freeimage>> decode_image_binary(base_handle* handle,
        const QByteArray& data, const QString& name) const;

    virtual bool init(const QString& url);
    virtual void set_service_url(const QString& url);
    virtual void set_auth(const QString& token, const QString& id);

    // POSTs body plus the credentials to service_url followed by path, joined
    // as text. The caller connects the Reply's finished with this as context.
    // A reply body past max_reply_bytes (below 0: max_json_reply_bytes) fails.
    vel::network_request::Reply* make_service_request(const QString& path, const QVariantMap& body,
                                                      qint64 max_reply_bytes = -1);

    // id percent-encoded as exactly one URL path segment; ordinary ids stay
    // as they are.
    static QString path_segment(const QString& id);

signals:
    void token_info_updated(const vel::api_proxy::token_info& info);
    void full_token_info_updated(const vel::api_proxy::full_token_info& info);
    void available_models_changed();

public slots:
    void refresh_token_info();

protected:
    // Takes the token counts that a paid reply carried: onto the handle and
    // into the balance, then both signals.
    void apply_token_counts(base_handle* handle, int used, int limit);
    // End of a handled reply: the Reply goes, the handle finishes or goes.
    void complete_request(vel::network_request::Reply* reply, base_handle* handle);
    // The handle's part of complete_request, for a reply already let go.
    void complete_handle(base_handle* handle);
    // Marks the decode failure of the image with that label.
    void mark_decode_error(base_handle* handle, const QString& name) const;
    void emit_token_info();
    // Copies the relay's envelope onto the Reply: ok always, the rest when present.
    static void copy_envelope(vel::network_request::Reply* reply, const json_utils::BaseDerivedReplyResult& result);
    // Sends the same request again after the retry delay, without retry limit.
    static void resend_later(vel::network_request::Reply* reply);

    static constexpr int minimum_resend_delay_ms = 1000;

private:
    void on_token_info_reply(vel::network_request::Reply* reply, QNetworkReply* raw_reply, quint64 generation);
    void end_token_info_request(vel::network_request::Reply* reply);
    // True when the request was sent again and stays pending.
    bool handle_token_info_reply(vel::network_request::Reply* reply, QNetworkReply* raw_reply);
    void take_token_info(const QJsonObject& object);
    void install_translator();

    // Counts credential changes: a balance fetched for earlier credentials is
    // never shown for the current ones.
    quint64 auth_generation = 0;
};

} // namespace vel::api_proxy
