#pragma once

#include "connector/nexo_folder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

// What the DAM browser keeps between runs, and the JSON of the settings entries
// that hold it. Each function reads or writes one entry; none knows the store.
namespace nexo_store_state {

// One connection's browse state.
struct dam_state
{
    QString provider_id;
    QString last_folder_id;
    QString custom_name;
    int order = 0; // below 1: not placed yet
    QSet<QString> expanded_folders;
    QHash<QString, QList<vel::nexo::folder>> folder_tree; // parent id -> child folders as last listed
};

struct browse_state
{
    QString last_provider; // the connection open last (older releases stored a provider id)
    QHash<QString, dam_state> dams;
};

struct recent_folder
{
    QString provider_id;
    QString provider_label;
    QString connection_id;
    QString folder_id;
    QString folder_path;
    QStringList folder_id_path;
    QStringList folder_name_path;
    QDateTime last_used;
};

// A display path split at " > ", empty parts dropped.
QStringList split_folder_path(const QString& path);

// Empty when nothing usable is stored; stale when an older format was found.
std::optional<browse_state> load_browse_state(const QSettings& settings, const QString& key, bool& stale);
void save_browse_state(QSettings& settings, const QString& key, const browse_state& state);

QList<recent_folder> load_recent_folders(const QSettings& settings, const QString& key, bool& stale);
void save_recent_folders(QSettings& settings, const QString& key, const QList<recent_folder>& folders);

QHash<QString, QStringList> load_recent_searches(const QSettings& settings, const QString& key);
void save_recent_searches(QSettings& settings, const QString& key,
                          const QHash<QString, QStringList>& searches);

bool load_show_only_images(const QSettings& settings, const QString& key);
void save_show_only_images(QSettings& settings, const QString& key, bool value);

} // namespace nexo_store_state
