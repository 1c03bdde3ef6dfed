#pragma once

#include <QObject>
#include <QString>

class QSettings;

// Owns the system prompts of one prompt kind and the selected one. A first form that keeps the folder
// and the keys; the file store and the picker come with the system prompts proper.
class SystemPromptManager : public QObject
{
    Q_OBJECT
public:
    SystemPromptManager(QSettings& settings, const QString& selectedIdKey, const QString& storageFolder,
                        const QString& legacyItemsKey, QObject* parent = nullptr);
    ~SystemPromptManager() override;

    QString storageFolder() const { return m_folder; }
    QString selectedId() const;

private:
    QSettings& m_settings;
    QString m_selectedIdKey;
    QString m_folder;
    QString m_legacyItemsKey;
};
