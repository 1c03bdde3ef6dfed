#pragma once

#include "base_handle.h"
#include "relay_image.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace vel::api_proxy {

// One image or text request of the relay client. At finished either error
// is 0 and the result members of its kind are set, or error and error_text
// are set and the results are empty.
class handle : public base_handle {
    Q_OBJECT

public:
    explicit handle(QObject* parent = nullptr);

    // The output image exactly as the relay sent it (Base64-decoded).
    std::optional<QByteArray> result_image_data;
    std::optional<relay_image> result_image;
    // The first text of a text request.
    std::optional<QString> result_text;

    void emit_finished() override;

signals:
    void finished(vel::api_proxy::handle* handle);
};

} // namespace vel::api_proxy
