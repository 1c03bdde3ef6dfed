/*
 * Offers the selected prompt as a cached value and hands out widgets that edit the same store. The
 * getters read the cache alone, so it has to be refreshed after a change made outside a connected
 * widget. Sessions are kept per widget, which lets several dialogs be open at once.
 */
#pragma once

#include "SystemPromptWidget.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QBoxLayout;
class QDialog;
class QSettings;

namespace vel {
class SystemPromptFileStore;
}

// The system prompts of one kind: their store, the selection kept in the
// settings, and editing sessions that a cancelled dialog rolls back.
class SystemPromptManager : public QObject
{
    Q_OBJECT

public:
    SystemPromptManager(QSettings* settings, const QString& selectedIdKey, const QString& storageFolder,
                        const QString& legacyItemsKey, QObject* parent = nullptr);
    ~SystemPromptManager() override;

    void refreshFromSettings();
    QString systemPrompt() const { return m_cached.text; }
    QString systemPromptName() const { return m_cached.name; }
    QString systemPromptId() const { return m_cached.id; }
    SystemPromptWidget::SystemPromptItem selectedItem() const { return m_cached; }
    // Owned by the manager as a child object; the pointer must not outlive it.
    vel::SystemPromptFileStore* store() const { return m_store; }

    SystemPromptWidget* createWidget(QWidget* parent);
    void updateCachedSelectedFromWidget(const SystemPromptWidget* widget);
    void beginSession(SystemPromptWidget* widget);
    // Returns true when the dialog may close, also for a null widget.
    bool commitSession(SystemPromptWidget* widget);
    void rollbackSession(SystemPromptWidget* widget);
    void endSession(SystemPromptWidget* widget);
    bool hasSession(const SystemPromptWidget* widget) const;

    static void adjustDialogVerticalSizeToSizeHint(QDialog* dialog);
    static void shrinkDialogVerticalSizeToSizeHint(QDialog* dialog);
    static void setEditorStretchInLayout(QBoxLayout* layout, SystemPromptWidget* widget);

private:
    // Turns null when the settings object is destroyed, and reads from it are then skipped.
    QPointer<QSettings> m_settings;
    QString m_selectedIdKey;
    vel::SystemPromptFileStore* m_store = nullptr;
    SystemPromptWidget::SystemPromptItem m_cached;
    // The item selected when each widget's session began; an entry with an empty id still counts
    // as a session.
    QMap<const SystemPromptWidget*, SystemPromptWidget::SystemPromptItem> m_sessions;
};
