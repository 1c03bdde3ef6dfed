/*
 * Holds a folder tree as a flat list linked by parent ids, and assets in a hash that point to
 * their folder by id. Listings, paths and searches are worked out from these two on each call.
 * Hash order is arbitrary, so asset lists are sorted before they are returned, by name for
 * listings and by id for all_assets(). seed() and from_json() replace the whole content, and the
 * id counter is saved along with it, so that the ids of deleted assets are not handed out again.
 */
#include "demo_dam.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace {

bool name_order(const demo_dam::asset& a, const demo_dam::asset& b)
{
    // Names that differ only in case count as equal and fall back to the id, so that the order is
    // the same on each request and pages do not shift.
    const int by_name = a.name.compare(b.name, Qt::CaseInsensitive);
    return by_name != 0 ? by_name < 0 : a.id < b.id;
}

QJsonObject asset_to_json(const demo_dam::asset& a)
{
    // JSON numbers are doubles. Times in milliseconds stay far below 2^53, so the casts here and
    // in asset_from_json() lose nothing.
    return {{"id", a.id},
            {"name", a.name},
            {"folder", a.folder_id},
            {"mime", a.mime},
            {"prompt", a.prompt},
            {"file", a.upload_file},
            {"created", double(a.created)},
            {"modified", double(a.modified)},
            {"version", a.version}};
}

demo_dam::asset asset_from_json(const QJsonObject& o)
{
    demo_dam::asset a;
    a.id = o.value("id").toString();
    a.name = o.value("name").toString();
    a.folder_id = o.value("folder").toString();
    a.mime = o.value("mime").toString();
    a.prompt = o.value("prompt").toString();
    a.upload_file = o.value("file").toString();
    a.created = qint64(o.value("created").toDouble());
    a.modified = qint64(o.value("modified").toDouble());
    // A missing, zero or negative version becomes 1.
    a.version = std::max(1, o.value("version").toInt(1));
    return a;
}

} // namespace

void demo_dam::seed()
{
    // The counter is reset too, so seeding again gives the same pictures the same ids.
    folders.clear();
    assets.clear();
    next_asset = 1;
    add_folder(root_id, QString(), QString());
    add_folder("campaigns", "Campaigns", root_id);
    add_folder("products", "Products", root_id);
    add_folder("archive-2024", "Archive 2024", root_id);
    add_folder("spring", "Spring", "campaigns");
    add_folder("autumn", "Autumn", "campaigns");
    add_pictures(root_id, {"Harbour at dawn", "Red fox in snow", "Lighthouse in the surf",
                           "Night market lanterns", "Desert dunes", "Alpine peaks above the clouds"});
    add_pictures("campaigns", {"Campaign key visual", "Campaign banner"});
    add_pictures("spring",
                 {"Cherry blossoms", "Tulip field", "Spring picnic", "Rain on new leaves", "Lambs"});
    add_pictures("autumn", {"Maple leaves", "Pumpkin market", "Foggy forest"});
    add_pictures("products",
                 {"Teapot", "Sneaker", "Desk lamp", "Headphones", "Wrist watch", "Backpack", "Coffee grinder",
                  "Sunglasses", "Water bottle", "Notebook", "Armchair", "Bicycle"});
    add_pictures("archive-2024", {"Winter fair", "Summer concert", "Team photo"});
}

void demo_dam::add_folder(const QString& id, const QString& name, const QString& parent_id)
{
    folders.append({id, name, parent_id});
}

void demo_dam::add_pictures(const QString& folder_id, const QStringList& prompts)
{
    // Every third picture is a PNG, so that the file-type filter has two choices.
    int i = 0;
    for (const QString& prompt : prompts) {
        // The count is raised before the test, so pictures 3, 6, 9 and so on become PNGs: the
        // twelve products give four PNGs and eight JPEGs, while a folder of two has no PNG.
        const bool png = ++i % 3 == 0;
        asset& a = add_asset(folder_id, prompt + (png ? ".png" : ".jpg"), png ? "image/png" : "image/jpeg");
        a.prompt = prompt;
    }
}

QJsonObject demo_dam::to_json() const
{
    QJsonArray folder_list;
    for (const folder& f : folders)
        folder_list.append(QJsonObject{{"id", f.id}, {"name", f.name}, {"parent", f.parent_id}});
    QJsonArray asset_list;
    for (const asset& a : all_assets())
        asset_list.append(asset_to_json(a));
    return {{"folders", folder_list}, {"assets", asset_list}, {"next_asset", next_asset}};
}

bool demo_dam::from_json(const QJsonObject& object)
{
    folders.clear();
    assets.clear();
    for (const QJsonValue& v : object.value("folders").toArray()) {
        const QJsonObject o = v.toObject();
        folders.append({o.value("id").toString(), o.value("name").toString(), o.value("parent").toString()});
    }
    // A tree without a root is refused, which also covers an empty object. The folders read so far
    // are dropped to leave the DAM empty.
    if (!find_folder(root_id)) {
        folders.clear();
        return false;
    }
    for (const QJsonValue& v : object.value("assets").toArray()) {
        const asset a = asset_from_json(v.toObject());
        // Folders must be loaded by now, because an asset whose folder is unknown is skipped, as
        // is one without an id. Neither fails the load. Of two assets with the same id the later
        // one stays.
        if (!a.id.isEmpty() && find_folder(a.folder_id))
            assets.insert(a.id, a);
    }
    next_asset = std::max(1, object.value("next_asset").toInt(1));
    return true;
}

const demo_dam::folder* demo_dam::find_folder(const QString& id) const
{
    for (const folder& f : folders)
        if (f.id == id)
            return &f;
    return nullptr;
}

QList<demo_dam::folder> demo_dam::subfolders(const QString& id) const
{
    QList<folder> out;
    // The root has an empty parent, so an empty id would otherwise list it as a subfolder.
    for (const folder& f : folders)
        if (f.parent_id == id && f.id != root_id)
            out.append(f);
    return out;
}

QString demo_dam::folder_path(const QString& id) const
{
    // Climbs from the folder to the root and puts each name in front: "spring" gives "Spring",
    // then "Campaigns" before it. An unknown id ends the climb at once and gives "/", the same as
    // the root.
    QStringList names;
    for (const folder* f = find_folder(id); f && f->id != QLatin1String(root_id);
         f = find_folder(f->parent_id))
        names.prepend(f->name);
    return '/' + names.join('/');
}

bool demo_dam::is_inside(const QString& folder_id, const QString& ancestor_id) const
{
    // The starting folder is tested before its parents, so a folder counts as inside itself. An
    // unknown folder is inside nothing.
    for (const folder* f = find_folder(folder_id); f;
         f = f->parent_id.isEmpty() ? nullptr : find_folder(f->parent_id))
        if (f->id == ancestor_id)
            return true;
    return false;
}

demo_dam::asset* demo_dam::find_asset(const QString& id)
{
    const auto it = assets.find(id);
    return it == assets.end() ? nullptr : &*it;
}

const demo_dam::asset* demo_dam::find_asset(const QString& id) const
{
    const auto it = assets.constFind(id);
    return it == assets.constEnd() ? nullptr : &*it;
}

QList<demo_dam::asset> demo_dam::assets_in(const QString& folder_id) const
{
    QList<asset> out;
    for (const asset& a : assets)
        if (a.folder_id == folder_id)
            out.append(a);
    std::sort(out.begin(), out.end(), name_order);
    return out;
}

QList<demo_dam::asset> demo_dam::search(const QString& text, const QString& folder_id) const
{
    QList<asset> out;
    // Blank text becomes empty, which each name contains, so such a search lists everything in the
    // chosen folder and below it.
    const QString wanted = text.trimmed();
    for (const asset& a : assets) {
        if (!folder_id.isEmpty() && !is_inside(a.folder_id, folder_id))
            continue;
        if (a.name.contains(wanted, Qt::CaseInsensitive))
            out.append(a);
    }
    std::sort(out.begin(), out.end(), name_order);
    return out;
}

QList<demo_dam::asset> demo_dam::all_assets() const
{
    QList<asset> out = assets.values();
    // Ids compare as text, so "asset-10" comes before "asset-2"; what counts is that the order is
    // repeatable.
    std::sort(out.begin(), out.end(), [](const asset& a, const asset& b) { return a.id < b.id; });
    return out;
}

demo_dam::asset& demo_dam::add_asset(const QString& folder_id, const QString& name, const QString& mime)
{
    asset a;
    a.id = QStringLiteral("asset-%1").arg(next_asset++);
    a.name = name;
    a.folder_id = folder_id;
    a.mime = mime;
    a.created = a.modified = QDateTime::currentMSecsSinceEpoch();
    // The reference points into the hash and is good only until assets are next added or removed.
    // After that the asset has to be looked up again by its id.
    return assets[a.id] = a;
}

void demo_dam::remove_asset(const QString& id)
{
    assets.remove(id);
}
