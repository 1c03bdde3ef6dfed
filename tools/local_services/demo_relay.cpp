/*
 * Answers the relay's requests with pictures and texts made on the spot from the prompt. The
 * constructor sets the account's figures and prices and registers a handler for each path; a
 * handler reads the JSON body, makes its result and passes it through paid(), which raises the
 * shared token count. The visualizer is filled once with fixed ideas whose pictures come from the
 * same drawing code. state() and restore() carry just the token count from one run to the next.
 */
#include "demo_relay.h"

#include "ai/default_text_model.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {
// Each cost stands both in the price list and in what is charged, so the quoted price and the
// count of used tokens agree.
constexpr int request_cost = 8;
constexpr int text_cost = 1;
constexpr int visualizer_cost = 3;
const QString vendor = QStringLiteral("openai");
// The price list, the handler's path and the catalogue all use this id, so the model that is
// listed is also the one that answers.
const QString text_model_id = QString::fromLatin1(vel::api_proxy::default_text_model_id);

QJsonObject ratio(int w, int h)
{
    return {{"w", w}, {"h", h}};
}

// A picture sent as Base64, with or without a "data:" head.
QImage decoded(const QString& base64)
{
    if (base64.isEmpty())
        return {};
    // Takes what follows the last comma: "data:image/png;base64,AAAA" gives "AAAA", and text
    // without a comma stays whole. Base64 itself has no commas. Bytes that are no picture give a
    // null image.
    return QImage::fromData(QByteArray::fromBase64(base64.section(',', -1).toLatin1()));
}

// A new picture of the asked ratio, 1024 pixels on its long side.
QImage created(const QJsonObject& ratio_value, const QString& prompt)
{
    // A missing or zero side counts as 1, so the divisions below cannot fail and an empty ratio
    // gives a square.
    const int w = qMax(1, ratio_value.value("w").toInt(1));
    const int h = qMax(1, ratio_value.value("h").toInt(1));
    // The long side is fixed and the other follows by whole-number division: 16:9 gives 1024 x
    // 576, 9:16 gives 576 x 1024.
    const int width = w >= h ? 1024 : 1024 * w / h;
    const int height = w >= h ? 1024 * h / w : 1024;
    return demo_relay::picture_for(prompt, width, height);
}

// The sent picture with the prompt written across it, at its own size: an edit shows what it got.
QImage edited(const QImage& base, const QString& prompt)
{
    // QPainter cannot paint on a palette picture, so every picture is first brought to a format
    // that it can.
    QImage picture = base.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&picture);
    // The dark band keeps white text legible on a bright picture. At a height of 1200 it runs from
    // 800 to 1100.
    const QRect band(0, picture.height() * 2 / 3, picture.width(), picture.height() / 4);
    painter.fillRect(band, QColor(0, 0, 0, 120));
    QFont font;
    // The text grows with the picture, 50 pixels at a width of 1200, but never falls below 12.
    font.setPixelSize(qMax(12, picture.width() / 24));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, prompt);
    return picture;
}

QByteArray png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

demo_relay::demo_relay()
{
    relay.server().keep_running();
    relay.server().set_recording(false);
    relay.token_limit = 5000;
    relay.token_used = 120;
    relay.subscription = QStringLiteral("demo");
    relay.price_information = {
        {"demo-image", bl::test::fake_relay::price("tokens", request_cost, 2)},
        {text_model_id, bl::test::fake_relay::price("tokens", text_cost, 0)},
        {"prompt_visualizer", bl::test::fake_relay::price("tokens", visualizer_cost, 0)},
    };
    // The visualizer service lives under "vis" of the same relay.
    relay.on(QStringLiteral("vis/token-info"), [this](const bl::test::recorded_request&, const QJsonObject&) {
        return bl::test::fake_relay::ok(relay.token_info_fields());
    });
    relay.on(QStringLiteral("model-info"), [](const bl::test::recorded_request&, const QJsonObject&) {
        return bl::test::scripted_reply::json(catalogue());
    });
    // The base picture decides the kind of request: one that decodes is edited, while a missing or
    // undecodable one leads to a new picture in the asked ratio. Reference pictures are only
    // counted for the log line.
    relay.on(QStringLiteral("proxy/demo-image"), [this](const bl::test::recorded_request&, const QJsonObject& body) {
        const QString prompt = body.value("prompt").toString();
        const QImage base = decoded(body.value("base_image").toString());
        const int references = int(body.value("reference_images").toArray().size());
        // What arrived, with the prompt as JSON so that line breaks show, for a look at a run.
        std::printf("relay: demo-image %s prompt %s references %d\n", base.isNull() ? "create" : "edit",
                    QJsonDocument(QJsonArray{prompt}).toJson(QJsonDocument::Compact).constData(), references);
        // Output to a file or pipe is buffered in blocks; without the flush the line would show up
        // late.
        std::fflush(stdout);
        const QImage picture = base.isNull() ? created(body.value("aspect_ratio").toObject(), prompt) : edited(base, prompt);
        // The picture goes out as bare Base64 of a PNG, without a "data:" head.
        return bl::test::fake_relay::ok(
            paid(request_cost, {{"images", QJsonArray{QString::fromLatin1(png_of(picture).toBase64())}}}));
    });
    relay.on(QStringLiteral("proxy/") + text_model_id, [this](const bl::test::recorded_request&, const QJsonObject& body) {
        const QString prompt = body.value("prompt").toString();
        const QString text = QStringLiteral("A vivid, detailed picture: %1, soft evening light, rich colours.").arg(prompt);
        return bl::test::fake_relay::ok(paid(text_cost, {{"texts", QJsonArray{text}}}));
    });
    add_ideas();
}

void demo_relay::add_ideas()
{
    const QList<QPair<QString, QString>> ideas{
        {"idea-fox", "A red fox in fresh snow at sunrise"},
        {"idea-owl", "An owl on a mossy branch, night forest"},
        // Early in the list, so that the grid shows it next to the first idea.
        {"idea-garden", "A walled garden with roses, prompt file with a picture"},
        {"idea-whale", "A humpback whale breaching under storm clouds"},
        {"idea-cat", "A ginger cat asleep on a sunny windowsill"},
        {"idea-deer", "A deer at the edge of a misty meadow"},
        {"idea-heron", "A heron standing in still water at dusk"},
        {"idea-harbour", "A fishing harbour at dawn, boats and gulls"},
        {"idea-dunes", "Desert dunes with long evening shadows"},
        {"idea-alps", "Snowy alpine peaks above a sea of clouds"},
        {"idea-market", "A busy night market with paper lanterns"},
        {"idea-lighthouse", "A lighthouse on black cliffs in heavy surf"},
    };
    // The same figure as in the price list above, so that an idea costs what was quoted.
    visualizer.cost_per_request = visualizer_cost;
    QStringList ids;
    for (const auto& [id, prompt] : ideas) {
        ids << id;
        // One idea answers with a whole prompt file instead of plain text, so that both kinds of
        // answer occur.
        const QString answer = id == QLatin1String("idea-garden") ? prompt_file_json(prompt) : prompt;
        // The picture is drawn from the plain prompt even when the answer is JSON, or it would
        // show the JSON as its text.
        visualizer.add_idea(id, answer, picture_for(prompt, 1200, 800));
    }
    // One group; a braced QJsonArray would copy the group itself instead of holding it.
    QJsonArray groups;
    groups.append(bl::test::fake_relay_visualizer::category_group(
        "Ideas", {{"Animals", "idea-fox"}, {"Places", "idea-harbour"}}));
    visualizer.category_groups = groups;
    // A search for similar ideas gets the ids in the order of the list above.
    visualizer.similar_ids = ids;
}

QString demo_relay::prompt_file_json(const QString& prompt)
{
    const QJsonObject picture{{"ref", "ref1"},
                              {"base64image", QString::fromLatin1(png_of(picture_for("rose", 256, 256)).toBase64())},
                              {"slotNumber", 1},
                              {"active", true}};
    // The "@ref1" in the text names the picture by its "ref" value, so the two must change
    // together. The file's own text repeats that of this variant.
    const QJsonObject variant{{"label", "A"}, {"text", prompt + ", in the style of @ref1"}, {"enabled", true}};
    const QJsonObject file{{"formatVersion", "2.8"}, {"name", "Walled garden"}, {"text", variant.value("text")},
                           {"images", QJsonArray{picture}}, {"variants", QJsonArray{variant}}};
    return QString::fromUtf8(QJsonDocument(file).toJson(QJsonDocument::Indented));
}

QJsonObject demo_relay::state() const
{
    return {{"token_used", relay.token_used}};
}

bool demo_relay::readable(const QJsonObject& state)
{
    // A missing value is not a number either, so an empty state is refused. Being static and
    // without effect, this lets a caller check the states of several services before restoring one
    // of them.
    return state.value("token_used").isDouble();
}

bool demo_relay::restore(const QJsonObject& state)
{
    if (!readable(state))
        return false;
    // A negative count becomes 0, and so does a number that is not whole, as toInt() falls back to
    // 0 for it.
    relay.token_used = std::max(0, state.value("token_used").toInt());
    return true;
}

QJsonObject demo_relay::paid(int cost, const QJsonObject& data)
{
    // Added before the answer is built, so the answer already holds the new total: the first
    // picture after a clean start takes it from 120 to 128.
    relay.token_used += cost;
    return {{"token_used", relay.token_used}, {"token_limit", relay.token_limit}, {"data", data},
            {"vendor_detail", QJsonValue::Null}};
}

QJsonObject demo_relay::catalogue()
{
    // The image model below refers to these tables by name, so a renamed table must be renamed
    // there as well.
    const QJsonArray tables{
        QJsonObject{{"name", "demo_create"},
                    {"values", QJsonArray{ratio(1, 1), ratio(3, 2), ratio(2, 3), ratio(16, 9), ratio(9, 16)}}},
        QJsonObject{{"name", "demo_edit"}, {"values", QJsonArray{ratio(1, 1), ratio(4, 3), ratio(3, 4), ratio(16, 9)}}},
    };
    // Under a provider that the settings dialog lists, so that the user can see and switch it off.
    QJsonObject image{{"id", "demo-image"}, {"vendor", vendor}, {"display_name", "Demo Image"},
                      {"process_version", 1}, {"hidden", false}, {"type", "image"}, {"can_generate", true},
                      {"can_edit", true}, {"reference_image_limit", 3}, {"create_ratios_table", "demo_create"},
                      {"edit_ratios_table", "demo_edit"}, {"edge_length_limit", 4096},
                      {"pixel_count_limit", 16777216}};
    // JSON has no infinite number, so the open upper end is written as a word.
    image.insert("resolution_range", QJsonObject{{"min", QJsonObject{{"s", 256}}}, {"max", "infinity"},
                                                 {"nominal", QJsonObject{{"s", 1024}}}, {"label", "1K"}});
    const QJsonObject text{{"id", text_model_id}, {"vendor", vendor}, {"display_name", "Demo Writer"},
                           {"process_version", 1}, {"hidden", false}, {"type", "text"}, {"can_generate", true},
                           {"resolution_range", QJsonObject{{"min", 0}, {"max", "infinity"}, {"nominal", 0}}}};
    const QJsonObject defaults{{"input_width_min", 64}, {"input_height_min", 48}, {"aspect_ratio_min", 0.25},
                               {"aspect_ratio_max", 4}, {"edge_length_limit", 4096}, {"pixel_count_limit", 16777216}};
    return {{"envelope_version", 1}, {"tables", tables}, {"models", QJsonArray{image, text}},
            {"defaults", defaults}, {"json_patches", QJsonArray()}};
}

QImage demo_relay::picture_for(const QString& prompt, int width, int height)
{
    // Colours from the prompt, so that each prompt has a look of its own.
    const QByteArray hash = QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha1);
    // Scales a byte to a hue: 255 gives 358, which stays below the 360 that fromHsv() does not
    // accept.
    const QColor first = QColor::fromHsv(quint8(hash[0]) * 360 / 256, 160, 200);
    const QColor second = QColor::fromHsv(quint8(hash[1]) * 360 / 256, 200, 90);
    // A new QImage holds undefined pixels; the gradient has to cover all of it before anything
    // else is painted.
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // Six circles, each from three bytes: radius, x and y. The highest index is 7 + 12 = 19, the
    // last of the 20 bytes of a SHA-1 hash, so more circles would read past its end.
    for (int i = 2; i < 8; ++i) {
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.setPen(Qt::NoPen);
        // Radii run from 40 to 239 pixels whatever the picture's size, so circles may reach over
        // the edge and are cut there.
        const int r = (quint8(hash[i]) % 200) + 40;
        painter.drawEllipse(QPoint(quint8(hash[i + 6]) * width / 256, quint8(hash[i + 12]) * height / 256), r, r);
    }
    QFont font;
    font.setPixelSize(qMax(18, width / 18));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A margin of a tenth on each side keeps the text off the edges.
    painter.drawText(image.rect().adjusted(width / 10, height / 10, -width / 10, -height / 10),
                     Qt::AlignCenter | Qt::TextWordWrap, prompt.isEmpty() ? QStringLiteral("(no prompt)") : prompt);
    return image;
}
