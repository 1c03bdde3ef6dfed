#pragma once

#include "fake_relay.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace bl::test {

// The prompt idea side of the fake relay, under "vis/": categories, similar
// ideas by id or image, and per idea its thumbnail (GET), full-size image and
// prompt (paid).
//
//   fake_relay relay("/relay");
//   fake_relay_visualizer vis(relay);
//   service.init(relay.base_url() + "/vis");
//   vis.add_idea("idea-7", "a red fox");
class fake_relay_visualizer
{
public:
    explicit fake_relay_visualizer(fake_relay& relay);

    // What "categories" answers: groups of [label, [{"name", "id"}, ...]].
    QJsonArray category_groups;
    // What both similarity requests answer.
    QStringList similar_ids;
    int cost_per_request = 5;

    // An idea whose thumbnail (every size), full-size image and prompt are
    // served; the images are drawn (from `picture` when given).
    void add_idea(const QString& id, const QString& prompt, const QImage& picture = QImage());

    static QJsonArray category_group(const QString& label, const QList<QPair<QString, QString>>& categories);

private:
    fake_relay& relay;
};

} // namespace bl::test
