/*
 * Answers folder listings, searches and single-asset requests on a fake connector from in-memory
 * tables. install() binds three routes to handlers that capture this, so the object must stay in
 * place for as long as the connector may call them. Listings and searches build their numbered
 * entries on demand and share page_of() for the offset paging. A DELETE or PATCH handled by
 * asset() is remembered by asset id in deleted and renamed, which the other two handlers consult,
 * so the change shows in later listings and searches.
 */
#include "fake_dam.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <functional>

namespace bl::test {

namespace {

// The path is split before it is decoded, so a %2F still in the path does not act as a separator.
QString last_segment(const recorded_request& r)
{
    return QUrl::fromPercentEncoding(r.path().section('/', -1).toUtf8());
}

// One page of `count` numbered entries from the offset in "more", made by `entry`.
QJsonObject page_of(const recorded_request& r, int count, const std::function<QJsonValue(int)>& entry)
{
    const QUrlQuery q = r.query();
    // Without "size" a page spans 100 entries; without "more" the empty value converts to 0, the
    // start of the list.
    const int size = q.hasQueryItem("size") ? q.queryItemValue("size").toInt() : 100;
    const int offset = q.queryItemValue("more").toInt();
    QJsonArray assets;
    for (int i = offset; i < std::min(count, offset + size); ++i) {
        const QJsonValue v = entry(i);
        // A null entry is left out but still uses up its index, so a page can hold fewer than
        // `size` assets while the offsets of later pages stay put after a delete.
        if (!v.isNull())
            assets.append(v);
    }
    QJsonObject reply{{"assets", assets}};
    // With 25 entries and a size of 10, the pages carry "10", "20" and then a JSON null, which
    // marks the last page.
    reply.insert("more", offset + size < count ? QJsonValue(QString::number(offset + size)) : QJsonValue());
    return reply;
}

} // namespace

void fake_dam::install(fake_connector& nexo)
{
    nexo.on("/assets/folder/*", fake_connector::auth::nexo_and_provider,
            [this](const recorded_request& r) { return list_folder(r); });
    nexo.on("/assets/search", fake_connector::auth::nexo_and_provider,
            [this](const recorded_request& r) { return search(r); });
    nexo.on("/assets/asset/*", fake_connector::auth::nexo_and_provider,
            [this](const recorded_request& r) { return asset(r); });
}

QString fake_dam::asset_id(const QString& folder_id, int index)
{
    return QString("%1-a%2").arg(folder_id).arg(index);
}

QJsonObject fake_dam::asset_json(const QString& id, const QString& name, const QString& mime)
{
    return QJsonObject{{"id", id}, {"name", name}, {"mimeType", mime}};
}

scripted_reply fake_dam::list_folder(const recorded_request& r) const
{
    const QString id = last_segment(r);
    if (!folders.contains(id))
        return fake_connector::error_reply(404, "folder-not-found", "No such folder.");
    const folder_content& content = folders[id];
    const QString extension = content.mime == "image/jpeg" ? "jpg" : "pdf";
    QJsonObject reply = page_of(r, content.assets, [&](int i) -> QJsonValue {
        const QString asset = asset_id(id, i);
        // Null makes page_of() skip the asset without renumbering the ones behind it.
        if (deleted.contains(asset))
            return QJsonValue();
        return asset_json(asset, renamed.value(asset, QString("asset %1.%2").arg(i).arg(extension)), content.mime);
    });
    // The presence of "more" decides, not its value: a request with more=0 counts as a later page
    // and gets neither subfolders nor filters.
    const bool first = !r.query().hasQueryItem("more");
    reply.insert("folders", first ? content.folders : QJsonArray{});
    if (first)
        reply.insert("filters", content.filters);
    // The total is the configured number, so deleted assets are still counted in it.
    if (content.with_total)
        reply.insert("totalAssetsCount", content.assets);
    scripted_reply answer = scripted_reply::json(reply);
    if (!first && content.later_pages_delay_ms > 0)
        answer.with_delay(content.later_pages_delay_ms);
    return answer;
}

scripted_reply fake_dam::search(const recorded_request& r) const
{
    const QString text = r.query().queryItemValue("query", QUrl::FullyDecoded);
    const int hits = search_hits.value(text, other_hits);
    QJsonObject reply = page_of(r, hits, [&](int i) -> QJsonValue {
        // The query text is part of the id, so deleting or renaming a hit affects that one search
        // text: "cat" has hit-cat-0, "dog" has hit-dog-0.
        const QString id = QString("hit-%1-%2").arg(text).arg(i);
        return deleted.contains(id) ? QJsonValue() : asset_json(id, renamed.value(id, QString("hit %1.jpg").arg(i)));
    });
    if (!r.query().hasQueryItem("more"))
        reply.insert("filters", search_filters);
    reply.insert("totalAssetsCount", hits);
    return scripted_reply::json(reply);
}

// Ids are not checked against the folders or search hits: whatever has not been deleted is
// answered as an existing asset. The deleted check comes first, so a second DELETE of the same id
// gets the 404.
scripted_reply fake_dam::asset(const recorded_request& r)
{
    const QString id = last_segment(r);
    if (deleted.contains(id))
        return fake_connector::error_reply(404, "asset-not-found", "No such asset.");
    if (r.method == "DELETE") {
        deleted.insert(id);
        return scripted_reply::json(QJsonObject{});
    }
    // A PATCH goes on to the common reply below, which therefore already carries the new name.
    if (r.method == "PATCH") {
        const QString name = QJsonDocument::fromJson(r.body).object().value("name").toString();
        renamed.insert(id, name);
    }
    // The name is still looked up under the requested id. With answered_ids mapping a1 to b7, a
    // read of a1 returns id b7 with the name "asset a1.jpg".
    const QString answered = answered_ids.value(id, id);
    return scripted_reply::json(asset_json(answered, renamed.value(id, "asset " + id + ".jpg")));
}

QJsonArray folder_names(const QStringList& names)
{
    QJsonArray out;
    // Empty names all map to the id "nameless", so a list with two of them holds two folders with
    // the same id.
    for (const QString& n : names)
        out.append(QJsonObject{{"id", n.isEmpty() ? QString("nameless") : "id-" + n}, {"name", n}});
    return out;
}

QJsonObject filter_json(const QString& id, const QStringList& option_ids)
{
    QJsonArray options;
    for (const QString& o : option_ids)
        options.append(QJsonObject{{"id", o}, {"name", o}});
    return QJsonObject{{"id", id}, {"name", id}, {"options", options}};
}

} // namespace bl::test
