#pragma once

#include "fake_relay.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace bl::test {

// The model side of the fake relay: "/model-info" with a catalogue fixture
// and "/proxy/<id>" for image and text models, each paid request adding
// its cost to the account.
//
//   fake_relay relay("/relay");
//   fake_relay_models models(relay);      // serves catalogue_fixture()
//   models.serve_image_model("img-gen");  // answers with drawn_image()
class fake_relay_models
{
public:
    explicit fake_relay_models(fake_relay& relay);

    // What "/model-info" answers; edit it before the request.
    QJsonObject catalogue;
    int cost_per_request = 10;

    // Models of both types, with hidden, expired, future, wrong-version and
    // unknown-type entries, "infinity" limits and compact {"s","f"} values.
    static QJsonObject catalogue_fixture();

    // Answers the model's proxy path with the PNG of image (drawn_image()
    // when null), or with these texts.
    void serve_image_model(const QString& id, const QImage& image = QImage());
    void serve_text_model(const QString& id, const QStringList& texts);
    // Answers the model's proxy path with these bytes as they are (JPEG, PNG, anything).
    void serve_image_bytes(const QString& id, const QByteArray& bytes);
    // Answers the model's proxy path with a relay error.
    void serve_image_error(const QString& id, int message_id, const QString& text);
    // The answer of a paid image request carrying these bytes, for fake_relay::script.
    scripted_reply image_reply(const QByteArray& bytes);

    // What one request to an image model carried; images as their bytes, Base64 undone.
    struct image_request
    {
        QString prompt;
        QByteArray base_image; // empty for a generation
        QList<QByteArray> reference_images;
        QJsonObject aspect_ratio; // {"w", "h"}; empty for an edit
    };
    QList<image_request> image_requests(const QString& id) const;
    // Decodes image bytes of a request (null when they are no picture).
    static QImage image_of(const QByteArray& bytes);

    // A picture with a known pixel: red left half, blue right half, a green
    // square in the middle.
    static QImage drawn_image(QSize size = QSize(96, 64));
    static QByteArray png_of(const QImage& image);
    static constexpr QRgb left_colour = 0xffff0000;
    static constexpr QRgb right_colour = 0xff0000ff;
    static constexpr QRgb centre_colour = 0xff00ff00;

    // The reply of a paid model request carrying this data object.
    QJsonObject paid_reply(const QJsonObject& data);

private:
    fake_relay& relay;
};

} // namespace bl::test
