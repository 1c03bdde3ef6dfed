#pragma once

#include "base_handle.h"
#include "relay_image.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

namespace vel::api_proxy {

// One request of the prompt visualizer; the member of its kind holds the result.
class prompt_visualizer_handle : public base_handle {
    Q_OBJECT

public:
    explicit prompt_visualizer_handle(QObject* parent = nullptr);

    std::optional<QList<QString>> ids;
    std::optional<relay_image> image;
    // The full-size image file as sent, not decoded.
    std::optional<QByteArray> image_data;
    std::optional<QString> prompt;
    // (name, id) of every category.
    std::optional<QList<QPair<QString, QString>>> categories;

    void emit_finished() override;

signals:
    void finished(vel::api_proxy::prompt_visualizer_handle* handle);
};

} // namespace vel::api_proxy
