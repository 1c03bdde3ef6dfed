/*
 * Scripts the answers a fake relay gives under "vis/". The constructor registers the category and
 * similarity handlers, which read the public members when a request arrives, so a test may change
 * these between requests. add_idea() encodes its pictures up front and registers fixed thumbnails,
 * plus two handlers that charge the relay's token count. The handlers that use members hold
 * `this`, so the object must stay at its address for as long as the relay may call them.
 */
#include "fake_relay_visualizer.h"

#include "fake_relay_models.h"

#include <QJsonObject>
#include <QSize>

namespace bl::test {

fake_relay_visualizer::fake_relay_visualizer(fake_relay& relay_to_extend)
    : category_groups{category_group("Animals", {{"Cats", "cat-1"}, {"Dogs", "dog-1"}}),
                      category_group("Places", {{"Beaches", "beach-1"}})}
    , similar_ids{"idea-2", "idea-3"}
    , relay(relay_to_extend)
{
    relay.on("vis/categories", [this](const recorded_request&, const QJsonObject&) {
        return fake_relay::ok({{"categories", category_groups}});
    });
    const auto similar = [this](const recorded_request&, const QJsonObject&) {
        return fake_relay::ok({{"ids", QJsonArray::fromStringList(similar_ids)}});
    };
    relay.on("vis/visualizer/id", similar);
    relay.on("vis/visualizer/image", similar);
}

QJsonArray fake_relay_visualizer::category_group(const QString& label,
                                                 const QList<QPair<QString, QString>>& categories)
{
    QJsonArray entries;
    for (const auto& [name, id] : categories)
        entries.append(QJsonObject{{"name", name}, {"id", id}});
    return {label, entries};
}

void fake_relay_visualizer::add_idea(const QString& id, const QString& prompt, const QImage& picture)
{
    // A given picture is stretched to the exact size asked for, whatever its own proportions.
    const auto drawn = [&picture](QSize size) {
        return picture.isNull() ? fake_relay_models::drawn_image(size)
                                : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QList<QPair<QString, int>> sizes{{"540", 540}, {"270", 270}, {"135", 135}};
    for (const auto& [text, edge] : sizes) {
        // The height is two thirds of the edge in whole numbers: 540x360, 270x180 and 135x90.
        const QByteArray png = fake_relay_models::png_of(drawn(QSize(edge, edge * 2 / 3)));
        relay.on("vis/" + id + "/thumb/" + text, [png](const recorded_request&, const QJsonObject&) {
            return scripted_reply::raw(png, 200, "image/png");
        });
    }
    // A given picture keeps its own size here, unlike in the thumbnails.
    const QByteArray full = fake_relay_models::png_of(picture.isNull() ? drawn(QSize(300, 200)) : picture);
    relay.on("vis/" + id + "/full", [this, full](const recorded_request&, const QJsonObject&) {
        // Charged before the answer is built, so the reply already counts this request: starting
        // from 0 at a cost of 5, the first reply says 5 and the next 10.
        relay.token_used += cost_per_request;
        return fake_relay::ok({{"token_used", relay.token_used}, {"token_limit", relay.token_limit},
                               {"image_b64", QString::fromLatin1(full.toBase64())}});
    });
    relay.on("vis/" + id + "/prompt", [this, prompt](const recorded_request&, const QJsonObject&) {
        relay.token_used += cost_per_request;
        return fake_relay::ok({{"token_used", relay.token_used}, {"token_limit", relay.token_limit},
                               {"prompt", prompt}});
    });
}

} // namespace bl::test
