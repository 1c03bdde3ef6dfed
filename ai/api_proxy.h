#pragma once

#include "ai_model_info.h"
#include "ai_model_type.h"
#include "aspect_ratio.h"
#include "base_service.h"
#include "handle.h"
#include "model_catalogue.h"
#include "relay_image.h"

#include "vel/net/json_utils.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>

class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace vel::api_proxy {

// The relay client of the AI image and text models: the model catalogue,
// image generation and edits, and text prompts.
class api_proxy : public base_service {
    Q_OBJECT

public:
    // The source of an edit: an image, or a file whose own bytes are sent.
    using image_source = std::variant<relay_image, QString>;

    explicit api_proxy(QObject* parent = nullptr);

    model_catalogue model_infos;

    void request_info_updates() override;
    QMap<QString, QString> request_extra_headers() const override;

    // The whole catalogue, or only the models of one type.
    model_catalogue get_available_models(std::optional<ai_model_type> type = std::nullopt) const;

    // Null only for a model id missing from the catalogue.
    QPointer<handle> request_image_gen_or_edit(const QString& model_id, const QString& prompt,
        const std::optional<aspect_ratio>& ratio, const std::optional<image_source>& source,
        const QList<relay_image>& reference_images);
    // True when the image may be sent; otherwise the error is marked on the handle.
    bool check_image_constraints(handle* request, const relay_image& image, const ai_model_info& model,
                                 const QString& label) const;

public slots:
    QPointer<vel::api_proxy::handle> generate_image(const QString& model_id, const QString& prompt,
        vel::api_proxy::aspect_ratio ratio, const QList<vel::api_proxy::relay_image>& reference_images);
    QPointer<vel::api_proxy::handle> edit_image(const QString& model_id, const QString& prompt,
        const vel::api_proxy::relay_image& input_image, const QList<vel::api_proxy::relay_image>& reference_images);
    QPointer<vel::api_proxy::handle> edit_image(const QString& model_id, const QString& prompt,
        const QString& input_image_path, const QList<vel::api_proxy::relay_image>& reference_images);
    QPointer<vel::api_proxy::handle> send_prompt(const QString& model_id, const QString& prompt);
    void refresh_model_info();

private slots:
    void handle_gen_or_edit_response(vel::api_proxy::handle* request, vel::network_request::Reply* reply,
                                     QNetworkReply* raw_reply);
    void handle_send_prompt_response(vel::api_proxy::handle* request, vel::network_request::Reply* reply,
                                     QNetworkReply* raw_reply);

private:
    enum class reply_outcome { succeeded, failed, resent };

    void start_image_gen_or_edit(handle* request, const QString& model_id, const QString& prompt,
        const std::optional<aspect_ratio>& ratio, const std::optional<image_source>& source,
        const QList<relay_image>& reference_images);
    void start_send_prompt(handle* request, const QString& model_id, const QString& prompt);
    void on_model_info_reply(vel::network_request::Reply* reply, QNetworkReply* raw_reply);

    // The request's start-up checks; false when an error was marked.
    bool add_ratio(handle* request, const ai_model_info& model, const std::optional<aspect_ratio>& ratio,
                   QVariantMap& body) const;
    bool add_source(handle* request, const ai_model_info& model, const image_source& source, QVariantMap& body) const;
    std::optional<QString> encode_file_source(handle* request, const ai_model_info& model, const QString& path,
                                              const QString& label) const;
    bool add_references(handle* request, const ai_model_info& model, const QList<relay_image>& references,
                        bool has_source, QVariantMap& body) const;
    void post_to_model(handle* request, const QString& model_id, const QVariantMap& body,
                       void (api_proxy::*handler)(handle*, vel::network_request::Reply*, QNetworkReply*));

    // Image transport of this client's requests.
    std::optional<QString> encode_image(handle* request, const relay_image& image, const QString& label,
                                        bool base_image) const;
    // Decodes the output image off the GUI thread, then sets the result or
    // marks the failure and completes the request.
    struct output_decode;
    void take_output_image(handle* request, vel::network_request::Reply* reply, const QJsonObject& data);
    void finish_output_image(handle* request, output_decode output) const;

    // The shared part of both reply handlers: network, schema and relay
    // errors, resends on 700 and the token counts. object is the checked
    // reply when the outcome is succeeded.
    reply_outcome check_model_reply(handle* request, vel::network_request::Reply* reply, QNetworkReply* raw_reply,
                                    const QList<json_utils::ExpectedFieldDef>& fields, QJsonObject& object);
};

} // namespace vel::api_proxy
