#pragma once

#include "SystemPromptRecord.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QSettings;

namespace vel {

// One kind of system prompts, one JSON file per prompt in one folder, each
// file named after its prompt.
class SystemPromptFileStore : public QObject
{
    Q_OBJECT

public:
    explicit SystemPromptFileStore(QObject* parent = nullptr);
    ~SystemPromptFileStore() override;

    bool setStoragePath(const QString& folder);
    QString storagePath() const { return m_storagePath; }
    bool ensureStorageDirectory() const;

    bool load();
    const QList<SystemPromptRecord>& items() const { return m_records; }
    bool contains(const QString& id) const { return m_idIndex.contains(id); }
    SystemPromptRecord itemById(const QString& id) const;
    // The file of a record, empty when it has none.
    QString filePathOf(const QString& id) const { return m_fileMap.value(id); }

    bool upsert(const SystemPromptRecord& record);
    bool remove(const QString& id);
    int migrateFromLegacyQSettings(QSettings* settings, const QString& key);

    static QString sanitizeNameForFile(const QString& name);
    QString ownerIdForPath(const QString& path) const;
    QString chooseFilePathForRecord(const SystemPromptRecord& record, const QString& currentPath,
                                    const QString& ownerId) const;
    void normalizeFileNames();

    static bool serializeToFile(const SystemPromptRecord& record, const QString& path);
    static bool deserializeFromFile(const QString& path, SystemPromptRecord& record);

signals:
    void itemsChanged();

private:
    void rebuildIndex();
    QString firstFreeFilePath(const SystemPromptRecord& record, const QString& currentPath,
                              const QString& ownerId) const;

    QString m_storagePath;
    QList<SystemPromptRecord> m_records;
    QMap<QString, int> m_idIndex;
    QMap<QString, QString> m_fileMap;
    // File names of the later files that hold a loaded record's id: the
    // record's file keeps sorting before them, so it wins every load.
    QMap<QString, QStringList> m_shadowedNames;
};

} // namespace vel
