/*
 * Adds a model catalogue and model endpoints to a fake_relay by registering handlers on it.
 * Successful model replies pass through paid_reply, which raises the relay's token_used, so a
 * later token-info answer shows the same spending. The static helpers make and decode the pictures
 * that tests compare. The handlers for the catalogue and for paid replies point back to this
 * object, so it must outlive the requests that reach them.
 */
#include "fake_relay_models.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace bl::test {

namespace {

QJsonObject ratio(int w, int h)
{
    return {{"w", w}, {"h", h}};
}

// Models refer to these tables by name, so a renamed table must be renamed in general_image_model
// too.
QJsonArray tables()
{
    return {
        QJsonObject{{"name", "create_std"}, {"values", QJsonArray{ratio(1, 1), ratio(2, 3), ratio(6, 4), ratio(16, 9)}}},
        QJsonObject{{"name", "edit_std"}, {"values", QJsonArray{ratio(1, 1), ratio(4, 3), ratio(3, 4), ratio(16, 9)}}},
    };
}

// The common base of the fixture entries: visible, at process version 1 and without an end date.
// The builders below add or override fields.
QJsonObject model(const QString& id, const QString& vendor, const QString& type)
{
    return {{"id", id}, {"vendor", vendor}, {"display_name", id.toUpper()}, {"process_version", 1},
            {"hidden", false}, {"type", type}};
}

QJsonObject general_image_model()
{
    QJsonObject m = model("img-gen", "acme", "image");
    m.insert("can_generate", true);
    m.insert("can_edit", true);
    m.insert("reference_image_limit", 2);
    m.insert("create_ratios_table", "create_std");
    m.insert("edit_ratios_table", "edit_std");
    m.insert("resolution_range", QJsonObject{{"min", QJsonObject{{"s", 512}}}, {"max", "infinity"},
                                             {"nominal", QJsonObject{{"s", 1024}, {"f", 2}}}, {"label", "HD"}});
    // Tighter than the catalogue defaults of 4096 and 16777216, so a test can tell whether the
    // model's own limits were used. 2048 x 2048 is exactly 4194304.
    m.insert("edge_length_limit", 2048);
    m.insert("pixel_count_limit", 4194304);
    m.insert("available_until", "2999-01-01T00:00:00.000Z");
    return m;
}

QJsonObject sparse_image_model()
{
    // No range, a null edge limit, a null aspect bound, the rest from defaults.
    QJsonObject m = model("img-sparse", "google", "image");
    m.insert("can_edit", true);
    m.insert("edge_length_limit", QJsonValue::Null);
    m.insert("aspect_ratio_min", QJsonValue::Null);
    // Matches no entry of tables(), so looking it up must fail.
    m.insert("create_ratios_table", "no_such_table");
    return m;
}

// Differs from general_image_model in the capital letter of "Infinity" and in giving the sizes as
// plain numbers; 1048576 is 1024 x 1024.
QJsonObject capitalised_infinity_model()
{
    QJsonObject m = model("img-caps", "acme", "image");
    m.insert("resolution_range", QJsonObject{{"min", 0}, {"max", "Infinity"}, {"nominal", 1048576}});
    return m;
}

QJsonObject text_model()
{
    QJsonObject m = model("txt-writer", "acme", "text");
    m.insert("can_generate", true);
    return m;
}

// Each entry departs from a plain image model in one field besides its id and display name, so a
// client that wrongly lists one shows which rule it missed.
QJsonArray skipped_models()
{
    QJsonObject hidden = model("img-hidden", "acme", "image");
    hidden.insert("hidden", true);
    QJsonObject expired = model("img-expired", "acme", "image");
    expired.insert("available_until", "2020-05-01T10:00:00.000Z");
    QJsonObject upscaler = model("img-upscale", "acme", "upscale_image");
    QJsonObject capitalised = model("img-capital-type", "acme", "Image");
    QJsonObject newer = model("img-v2", "acme", "image");
    newer.insert("process_version", 2);
    return {hidden, expired, upscaler, capitalised, newer};
}

} // namespace

fake_relay_models::fake_relay_models(fake_relay& relay_to_extend)
    : catalogue(catalogue_fixture())
    , relay(relay_to_extend)
{
    // Reads the member at each request, so edits to the catalogue show up in the next answer.
    relay.on("model-info", [this](const recorded_request&, const QJsonObject&) {
        return scripted_reply::json(catalogue);
    });
}

QJsonObject fake_relay_models::catalogue_fixture()
{
    QJsonArray models{general_image_model(), sparse_image_model(), capitalised_infinity_model(), text_model()};
    for (const QJsonValue& skipped : skipped_models())
        models.append(skipped);
    const QJsonObject defaults{{"input_width_min", 64}, {"input_height_min", 48}, {"aspect_ratio_min", 0.25},
                               {"aspect_ratio_max", 4}, {"edge_length_limit", 4096},
                               {"pixel_count_limit", 16777216}};
    return {{"envelope_version", 1}, {"tables", tables()}, {"models", models}, {"defaults", defaults},
            {"json_patches", QJsonArray()}};
}

QJsonObject fake_relay_models::paid_reply(const QJsonObject& data)
{
    // Charged before the reply is built, so the reply includes its own cost: from 0 with a cost of
    // 10, the first says 10 and the second 20. Nothing stops the total from passing token_limit.
    relay.token_used += cost_per_request;
    return {{"token_used", relay.token_used}, {"token_limit", relay.token_limit}, {"data", data},
            {"vendor_detail", QJsonValue::Null}};
}

void fake_relay_models::serve_image_model(const QString& id, const QImage& image)
{
    // Encoded once at registration, so each request gets the same bytes; the charge is still made
    // per request inside the handler.
    const QByteArray png = png_of(image.isNull() ? drawn_image() : image);
    relay.on("proxy/" + id, [this, png](const recorded_request&, const QJsonObject&) {
        return fake_relay::ok(paid_reply({{"images", QJsonArray{QString::fromLatin1(png.toBase64())}}}));
    });
}

void fake_relay_models::serve_text_model(const QString& id, const QStringList& texts)
{
    relay.on("proxy/" + id, [this, texts](const recorded_request&, const QJsonObject&) {
        return fake_relay::ok(paid_reply({{"texts", QJsonArray::fromStringList(texts)}}));
    });
}

void fake_relay_models::serve_image_bytes(const QString& id, const QByteArray& bytes)
{
    // Calls image_reply inside the handler, so the cost falls due when a request arrives.
    relay.on("proxy/" + id, [this, bytes](const recorded_request&, const QJsonObject&) { return image_reply(bytes); });
}

// Bypasses paid_reply, so a failed request leaves token_used as it was.
void fake_relay_models::serve_image_error(const QString& id, int message_id, const QString& text)
{
    relay.on("proxy/" + id, [message_id, text](const recorded_request&, const QJsonObject&) {
        return fake_relay::service_error(message_id, text);
    });
}

// Charges when called and not when the reply is sent. Two replies built in advance for a script
// bring token_used from 0 to 20 before any request, and carry 10 and 20.
scripted_reply fake_relay_models::image_reply(const QByteArray& bytes)
{
    return fake_relay::ok(paid_reply({{"images", QJsonArray{QString::fromLatin1(bytes.toBase64())}}}));
}

QList<fake_relay_models::image_request> fake_relay_models::image_requests(const QString& id) const
{
    QList<image_request> found;
    // Reads what was recorded and not what was answered, so requests that got an error are
    // included. Fields absent from the body come out empty.
    for (const recorded_request& request : relay.requests_to("proxy/" + id)) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        image_request r;
        r.prompt = body.value("prompt").toString();
        r.base_image = QByteArray::fromBase64(body.value("base_image").toString().toLatin1());
        for (const QJsonValue& v : body.value("reference_images").toArray())
            r.reference_images.append(QByteArray::fromBase64(v.toString().toLatin1()));
        r.aspect_ratio = body.value("aspect_ratio").toObject();
        found.append(r);
    }
    return found;
}

QImage fake_relay_models::image_of(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

QImage fake_relay_models::drawn_image(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    const int half = size.width() / 2;
    painter.fillRect(0, 0, half, size.height(), QColor::fromRgba(left_colour));
    // Takes the remaining width, so an odd size leaves no column unpainted. That matters because a
    // new QImage starts with undefined pixels.
    painter.fillRect(half, 0, size.width() - half, size.height(), QColor::fromRgba(right_colour));
    // Painted last to lie over both halves. For 96 x 64 the side is 64 / 4 = 16 and the corner is
    // at 40, 24, so the square covers x 40 to 55 and y 24 to 39.
    const int side = qMin(size.width(), size.height()) / 4;
    painter.fillRect(QRect(0, 0, side, side).translated(size.width() / 2 - side / 2, size.height() / 2 - side / 2),
        QColor::fromRgba(centre_colour));
    return image;
}

QByteArray fake_relay_models::png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the known colours survive a round trip through image_of. A null image
    // cannot be saved and leaves the bytes empty.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace bl::test
