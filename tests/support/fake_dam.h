#pragma once

#include "fake_connector.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QString>

namespace bl::test {

// A DAM behind the fake connector. Folders hold numbered assets ("<folder>-a<i>",
// named "asset <i>.jpg"), listed by "size" with "more" as the offset; searches
// ("/assets/search") answer numbered hits ("hit-<query>-<i>"); single assets are
// got, renamed and deleted through "/assets/asset/<id>". Faults per request go
// through fake_connector::script on the same paths.
//
//   fake_dam dam;
//   dam.folders["root"] = {folder_names({"Docs"}), 25};
//   dam.install(nexo);
class fake_dam
{
public:
    struct folder_content
    {
        QJsonArray folders{};
        int assets = 0;
        QString mime = "image/jpeg";
        QJsonArray filters{};    // offered with the first page
        bool with_total = false; // sends "totalAssetsCount"
        int later_pages_delay_ms = 0; // pages after the first come this late
    };
    QHash<QString, folder_content> folders;
    // Hits per search text; a text not listed finds other_hits.
    QHash<QString, int> search_hits;
    int other_hits = 0;
    QJsonArray search_filters;
    // Asset id -> the id that getting it answers with (a moved or replaced asset).
    QHash<QString, QString> answered_ids;

    void install(fake_connector& nexo);

    scripted_reply list_folder(const recorded_request& r) const;
    scripted_reply search(const recorded_request& r) const;
    scripted_reply asset(const recorded_request& r);

    static QString asset_id(const QString& folder_id, int index);
    static QJsonObject asset_json(const QString& id, const QString& name, const QString& mime = "image/jpeg");

private:
    QHash<QString, QString> renamed;
    QSet<QString> deleted;
};

// Folders with the ids "id-<name>" (a nameless one is "nameless").
QJsonArray folder_names(const QStringList& names);
// A filter with these option ids, each named like its id.
QJsonObject filter_json(const QString& id, const QStringList& option_ids);

} // namespace bl::test
