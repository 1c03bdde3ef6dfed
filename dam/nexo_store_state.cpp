/*
 * Converts browse state, recent folders and recent searches to JSON text under a caller-given
 * QSettings key, and back. The JSON loads go through stored_object and drop malformed or empty
 * entries instead of failing; the saves build an object and end in store_json, which replaces the
 * whole entry and syncs. Browse state and recent folders carry a version number, so a load can
 * tell an older layout, reported through stale, from a newer one, which is read in part or not at
 * all. The images flag is a plain value outside the JSON path.
 */
#include "nexo_store_state.h"

#include "vel/core/settings_save_notice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace nexo_store_state {

namespace {

// Raise this when the layout of the browse entry changes: load_browse_state discards an entry with
// a lower number and takes just last_provider from one with a higher number.
constexpr int browse_state_version = 3;
constexpr int recent_folders_version = 1;
constexpr int recent_searches_kept = 10;

// Text that is not valid JSON, or whose top level is not an object, gives an empty object.
// is_object lets a caller tell that case from a stored {}, which looks the same in the return
// value.
QJsonObject stored_object(const QSettings& settings, const QString& key, bool* is_object = nullptr)
{
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(key).toString().toUtf8());
    if (is_object)
        *is_object = document.isObject();
    return document.object();
}

void store_json(QSettings& settings, const QString& key, const QJsonObject& object)
{
    settings.setValue(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    // The caller's settings object goes at once; its failure would go unseen.
    vel::settings_save_notice::sync(settings);
}

// toArray() and toString() turn values of the wrong type into empty ones, so a non-array gives an
// empty list and ["a", 5, ""] gives just "a".
QStringList non_empty_strings(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& element : value.toArray()) {
        const QString text = element.toString();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

QJsonArray string_array(const QStringList& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

QHash<QString, QList<vel::nexo::folder>> read_folder_tree(const QJsonObject& object)
{
    QHash<QString, QList<vel::nexo::folder>> tree;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        QList<vel::nexo::folder> folders;
        for (const QJsonValue& element : it.value().toArray()) {
            const QJsonObject entry = element.toObject();
            vel::nexo::folder f;
            f.id = entry.value(QLatin1String("id")).toString();
            f.name = entry.value(QLatin1String("name")).toString();
            if (!f.id.isEmpty())
                folders.append(f);
        }
        // A parent without children keeps its key with an empty list. The tree code tests for the
        // key, so such a folder still counts as known.
        tree.insert(it.key(), folders);
    }
    return tree;
}

// An entry without a provider_id yields nullopt and load_browse_state skips it; save_browse_state
// leaves such entries out too. Other missing fields fall back to empty values or 0.
std::optional<dam_state> read_dam(const QJsonObject& object)
{
    dam_state dam;
    dam.provider_id = object.value(QLatin1String("provider_id")).toString();
    if (dam.provider_id.isEmpty())
        return std::nullopt;
    dam.last_folder_id = object.value(QLatin1String("last_folder_id")).toString();
    dam.custom_name = object.value(QLatin1String("custom_name")).toString();
    dam.order = object.value(QLatin1String("order")).toInt(0);
    for (const QString& id : non_empty_strings(object.value(QLatin1String("expanded_folders"))))
        dam.expanded_folders.insert(id);
    dam.folder_tree = read_folder_tree(object.value(QLatin1String("folder_tree")).toObject());
    return dam;
}

QJsonObject dam_to_json(const dam_state& dam)
{
    QJsonObject object{{"provider_id", dam.provider_id}, {"last_folder_id", dam.last_folder_id}};
    if (!dam.custom_name.isEmpty())
        object.insert("custom_name", dam.custom_name);
    // When left out, order reads back as 0, so 0 and negative values both return as not placed.
    if (dam.order > 0)
        object.insert("order", dam.order);
    QJsonArray expanded;
    // QSet has no fixed order, so the same folders may be written in another sequence next time;
    // read_dam puts them back into a set.
    for (const QString& id : dam.expanded_folders)
        if (!id.isEmpty())
            expanded.append(id);
    object.insert("expanded_folders", expanded);
    QJsonObject tree;
    for (auto it = dam.folder_tree.cbegin(); it != dam.folder_tree.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        QJsonArray folders;
        for (const vel::nexo::folder& f : it.value())
            folders.append(QJsonObject{{"id", f.id}, {"name", f.name}});
        tree.insert(it.key(), folders);
    }
    object.insert("folder_tree", tree);
    return object;
}

recent_folder read_recent_folder(const QJsonObject& object)
{
    recent_folder r;
    r.provider_id = object.value(QLatin1String("provider_id")).toString();
    r.provider_label = object.value(QLatin1String("provider_label")).toString();
    r.connection_id = object.value(QLatin1String("connection_id")).toString();
    // Entries that hold the id under dam_id are still accepted. recent_folder_to_json writes
    // connection_id, so they move to that key at the next save.
    if (r.connection_id.isEmpty())
        r.connection_id = object.value(QLatin1String("dam_id")).toString();
    r.folder_id = object.value(QLatin1String("folder_id")).toString();
    r.folder_path = object.value(QLatin1String("folder_path")).toString();
    r.folder_id_path = non_empty_strings(object.value(QLatin1String("folder_id_path")));
    r.folder_name_path = non_empty_strings(object.value(QLatin1String("folder_name_path")));
    // A missing or malformed date gives an invalid QDateTime and the entry is still kept. ISODate
    // carries whole seconds, so milliseconds are lost over a save and load.
    r.last_used = QDateTime::fromString(object.value(QLatin1String("last_used")).toString(), Qt::ISODate);
    // Without stored names the path is rebuilt from the display text: "Root > Photos" becomes Root
    // and Photos.
    if (r.folder_name_path.isEmpty())
        r.folder_name_path = split_folder_path(r.folder_path);
    return r;
}

QJsonObject recent_folder_to_json(const recent_folder& r)
{
    QJsonObject object{{"provider_id", r.provider_id},
                       {"provider_label", r.provider_label},
                       {"folder_id", r.folder_id},
                       {"folder_path", r.folder_path},
                       {"folder_id_path", string_array(r.folder_id_path)},
                       {"folder_name_path", string_array(r.folder_name_path)},
                       {"last_used", r.last_used.toString(Qt::ISODate)}};
    if (!r.connection_id.isEmpty())
        object.insert("connection_id", r.connection_id);
    return object;
}

} // namespace

QStringList split_folder_path(const QString& path)
{
    return path.split(QStringLiteral(" > "), Qt::SkipEmptyParts);
}

std::optional<browse_state> load_browse_state(const QSettings& settings, const QString& key, bool& stale)
{
    stale = false;
    if (settings.value(key).toString().isEmpty())
        return std::nullopt;
    bool is_object = false;
    const QJsonObject object = stored_object(settings, key, &is_object);
    if (!is_object)
        return std::nullopt;
    // toInt(1) also turns a version that is not a whole number, such as a quoted "3", into 1,
    // which counts as old.
    const int version = object.value(QLatin1String("version")).toInt(1);
    if (!object.contains(QLatin1String("version")) || version < browse_state_version) {
        stale = true;
        return browse_state{};
    }
    browse_state state;
    state.last_provider = object.value(QLatin1String("last_provider")).toString();
    // A higher version may lay out dams differently, so just last_provider is carried over and
    // stale stays false.
    if (version != browse_state_version)
        return state;
    const QJsonObject dams = object.value(QLatin1String("dams")).toObject();
    for (auto it = dams.begin(); it != dams.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        if (auto dam = read_dam(it.value().toObject()))
            state.dams.insert(it.key(), *dam);
    }
    return state;
}

void save_browse_state(QSettings& settings, const QString& key, const browse_state& state)
{
    QJsonObject dams;
    for (auto it = state.dams.cbegin(); it != state.dams.cend(); ++it)
        if (!it.key().isEmpty() && !it->provider_id.isEmpty())
            dams.insert(it.key(), dam_to_json(*it));
    store_json(settings, key,
               QJsonObject{{"version", browse_state_version},
                           {"last_provider", state.last_provider},
                           {"dams", dams}});
}

QList<recent_folder> load_recent_folders(const QSettings& settings, const QString& key, bool& stale)
{
    stale = false;
    QList<recent_folder> folders;
    if (settings.value(key).toString().isEmpty())
        return folders;
    bool is_object = false;
    const QJsonObject object = stored_object(settings, key, &is_object);
    const int version = object.value(QLatin1String("version")).toInt(0);
    // Unlike in load_browse_state, text that is not a JSON object counts as stale here, as does a
    // version that is missing, 0 or negative.
    if (!is_object || version <= 0) {
        stale = true;
        return folders;
    }
    // A newer layout is left unread without being called stale, so the caller just sees an empty
    // list.
    if (version > recent_folders_version)
        return folders;
    for (const QJsonValue& element : object.value(QLatin1String("folders")).toArray()) {
        const recent_folder r = read_recent_folder(element.toObject());
        if (!r.provider_id.isEmpty() && !r.folder_id.isEmpty())
            folders.append(r);
    }
    return folders;
}

void save_recent_folders(QSettings& settings, const QString& key, const QList<recent_folder>& folders)
{
    QJsonArray array;
    for (const recent_folder& r : folders)
        array.append(recent_folder_to_json(r));
    store_json(settings, key, QJsonObject{{"version", recent_folders_version}, {"folders", array}});
}

QHash<QString, QStringList> load_recent_searches(const QSettings& settings, const QString& key)
{
    QHash<QString, QStringList> searches;
    const QJsonObject object = stored_object(settings, key);
    for (auto it = object.begin(); it != object.end(); ++it) {
        QStringList texts;
        for (const QJsonValue& element : it.value().toArray()) {
            // The cap counts accepted texts, so blanks use up no place: of twelve stored texts
            // with one blank, the first ten non-empty ones are kept.
            if (texts.size() == recent_searches_kept)
                break;
            if (element.isString() && !element.toString().isEmpty())
                texts.append(element.toString());
        }
        if (!texts.isEmpty())
            searches.insert(it.key(), texts);
    }
    return searches;
}

void save_recent_searches(QSettings& settings, const QString& key,
                          const QHash<QString, QStringList>& searches)
{
    QJsonObject object;
    for (auto it = searches.cbegin(); it != searches.cend(); ++it)
        object.insert(it.key(), string_array(it.value()));
    store_json(settings, key, object);
}

bool load_show_only_images(const QSettings& settings, const QString& key)
{
    return settings.value(key, true).toBool();
}

void save_show_only_images(QSettings& settings, const QString& key, bool value)
{
    settings.setValue(key, value);
}

} // namespace nexo_store_state
