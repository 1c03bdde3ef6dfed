#pragma once

#include "base_service.h"
#include "prompt_visualizer.h"
#include "prompt_visualizer_handle.h"
#include "relay_image.h"

#include "vel/net/json_utils.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace vel::api_proxy {

// Client of the relay's prompt ideas: categories, similar ideas, and an
// idea's thumbnail, full-size image and prompt. Every operation returns a
// handle at once (null only before init) whose finished comes later.
class prompt_visualizer_service : public base_service {
    Q_OBJECT

public:
    enum request_type { categories = 0, similarity = 1, full_size = 2, prompt = 3 };
    Q_ENUM(request_type)

    explicit prompt_visualizer_service(QObject* parent = nullptr);

    // Thumbnails only; every POST goes through network_manager.
    QNetworkAccessManager* thumbnail_network_manager = nullptr;
    qint64 max_thumbnail_bytes = 16 * 1024 * 1024;

    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_categories();
    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_similarity(const QString& for_id,
        float subject_weight, float randomness);
    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_similarity(
        const vel::api_proxy::relay_image& for_image, float subject_weight, float randomness);
    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_thumbnail(const QString& for_id,
        vel::api_proxy::prompt_visualizer::thumbnail_size size);
    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_full_size(const QString& for_id);
    Q_INVOKABLE QPointer<vel::api_proxy::prompt_visualizer_handle> get_prompt(const QString& for_id);

private slots:
    void handle_service_response(vel::api_proxy::prompt_visualizer_service::request_type type, const QString& for_id,
        vel::api_proxy::prompt_visualizer_handle* handle, vel::network_request::Reply* api_reply,
        QNetworkReply* network_reply);

private:
    using start_function = std::function<void(prompt_visualizer_handle*)>;

    // The handle, with start queued for the next event-loop turn; null before init.
    QPointer<prompt_visualizer_handle> create_request(const char* operation, start_function start);
    void post(prompt_visualizer_handle* handle, request_type type, const QString& for_id, const QString& path,
              const QVariantMap& body, qint64 max_reply_bytes = -1);
    void start_thumbnail(prompt_visualizer_handle* handle, const QString& for_id,
                         prompt_visualizer::thumbnail_size size);
    void handle_thumbnail_reply(const QPointer<prompt_visualizer_handle>& handle, QNetworkReply* network_reply);
    // Settles a handle whose reply has been handled.
    void settle(prompt_visualizer_handle* handle);
    // Fills the member of the request's kind from a checked "ok" reply.
    void take_result(request_type type, const QString& for_id, prompt_visualizer_handle* handle,
                     const QJsonObject& object) const;
    void take_categories(prompt_visualizer_handle* handle, const QJsonObject& object) const;
};

} // namespace vel::api_proxy
