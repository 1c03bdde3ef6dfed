#include "SystemPromptManager.h"

#include <QSettings>

SystemPromptManager::SystemPromptManager(QSettings& settings, const QString& selectedIdKey,
                                         const QString& storageFolder, const QString& legacyItemsKey,
                                         QObject* parent)
    : QObject(parent), m_settings(settings), m_selectedIdKey(selectedIdKey), m_folder(storageFolder),
      m_legacyItemsKey(legacyItemsKey)
{}

SystemPromptManager::~SystemPromptManager() = default;

QString SystemPromptManager::selectedId() const
{
    return m_settings.value(m_selectedIdKey).toString();
}
