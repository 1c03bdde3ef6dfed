/*
 * Keeps a copy of the selected system prompt so that callers can read it without a widget, and
 * guards edits made in dialogs. The copy comes from a widget's selection or, when that is empty,
 * from the id in the settings looked up in the store. A dialog creates a widget, calls
 * beginSession() and then either commitSession() followed by endSession(), or rollbackSession().
 * The static helpers fit the dialog's height when the inline editor opens or closes.
 */
#include "SystemPromptManager.h"

#include "SystemPromptFileStore.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLayout>
#include <QSettings>

SystemPromptManager::SystemPromptManager(QSettings* settings, const QString& selectedIdKey,
                                         const QString& storageFolder, const QString& legacyItemsKey,
                                         QObject* parent)
    : QObject(parent), m_settings(settings), m_selectedIdKey(selectedIdKey),
      m_store(new vel::SystemPromptFileStore(this))
{
    // The path has to be set before load(), and the refresh comes last because it looks the
    // selected id up among the prompts loaded or migrated here.
    m_store->setStoragePath(storageFolder);
    m_store->load();
    if (m_settings && !legacyItemsKey.isEmpty())
        m_store->migrateFromLegacyQSettings(m_settings, legacyItemsKey);
    refreshFromSettings();
}

SystemPromptManager::~SystemPromptManager() = default;

void SystemPromptManager::refreshFromSettings()
{
    // Clearing first means that every early return, and an id the store no longer has, leaves an
    // empty selection instead of a stale one.
    m_cached = {};
    if (m_store->items().isEmpty() || !m_settings || m_selectedIdKey.isEmpty())
        return;
    const QString id = m_settings->value(m_selectedIdKey).toString().trimmed();
    if (!id.isEmpty() && m_store->contains(id)) {
        const vel::SystemPromptRecord record = m_store->itemById(id);
        m_cached = {record.id, record.name, record.text};
    }
}

SystemPromptWidget* SystemPromptManager::createWidget(QWidget* parent)
{
    auto* widget = new SystemPromptWidget(m_settings, parent, m_selectedIdKey, m_store);
    connect(widget, &SystemPromptWidget::selectedItemChanged, this,
            [this, widget] { updateCachedSelectedFromWidget(widget); });
    // The pointer serves only as a map key here and is not dereferenced, as the widget is already
    // being destroyed.
    connect(widget, &QObject::destroyed, this, [this, widget] { m_sessions.remove(widget); });
    // The widget chose its initial selection in its constructor, before the signal was connected,
    // so it is read directly.
    updateCachedSelectedFromWidget(widget);
    return widget;
}

void SystemPromptManager::updateCachedSelectedFromWidget(const SystemPromptWidget* widget)
{
    if (widget) {
        m_cached = widget->selectedItem();
        if (!m_cached.id.isEmpty())
            return;
    }
    // Reached for a null widget or an empty selection; the settings then decide.
    refreshFromSettings();
}

void SystemPromptManager::beginSession(SystemPromptWidget* widget)
{
    if (!widget)
        return;
    // The item is stored by value, so its name and text outlive a deletion from the store. A
    // second call for the same widget replaces the start item.
    m_sessions.insert(widget, widget->selectedItem());
    updateCachedSelectedFromWidget(widget);
}

bool SystemPromptManager::commitSession(SystemPromptWidget* widget)
{
    if (!widget)
        return true;
    // False means the open editor could not be saved and the dialog should stay open. The session
    // entry stays until endSession() or rollbackSession().
    if (!widget->commitOpenEditorForDialogAccept())
        return false;
    updateCachedSelectedFromWidget(widget);
    return true;
}

void SystemPromptManager::rollbackSession(SystemPromptWidget* widget)
{
    if (!widget)
        return;
    widget->collapseEditor();
    // A widget without a session yields an item with an empty id, and nothing is restored.
    // Otherwise the start item is recreated if its id is gone, or just selected again.
    const SystemPromptWidget::SystemPromptItem start = m_sessions.value(widget);
    if (!start.id.isEmpty())
        widget->restoreItemIfMissingAndSelect(start, true);
    updateCachedSelectedFromWidget(widget);
    m_sessions.remove(widget);
}

void SystemPromptManager::endSession(SystemPromptWidget* widget)
{
    if (!widget)
        return;
    updateCachedSelectedFromWidget(widget);
    m_sessions.remove(widget);
}

bool SystemPromptManager::hasSession(const SystemPromptWidget* widget) const
{
    return m_sessions.contains(widget);
}

namespace {

int activatedHintHeight(QDialog* dialog)
{
    // Activating the layout applies pending changes, such as parts just shown or hidden, before
    // the hints are read.
    if (dialog->layout())
        dialog->layout()->activate();
    return qMax(dialog->sizeHint().height(), dialog->minimumSizeHint().height());
}

} // namespace

void SystemPromptManager::adjustDialogVerticalSizeToSizeHint(QDialog* dialog)
{
    if (!dialog)
        return;
    const int h = activatedHintHeight(dialog);
    dialog->setMinimumHeight(h);
    // Grows but does not shrink: with a hint of 420, a height of 300 becomes 420 and 500 stays.
    if (dialog->height() < h)
        dialog->resize(dialog->width(), h);
}

void SystemPromptManager::shrinkDialogVerticalSizeToSizeHint(QDialog* dialog)
{
    if (!dialog)
        return;
    const int h = activatedHintHeight(dialog);
    // resize() is clamped to the height limits, so the old ones are lifted first; a former minimum
    // of 600 would block a shrink to 420.
    dialog->setMinimumHeight(0);
    dialog->setMaximumHeight(QWIDGETSIZE_MAX);
    dialog->resize(dialog->width(), h);
    dialog->setMinimumHeight(h);
}

void SystemPromptManager::setEditorStretchInLayout(QBoxLayout* layout, SystemPromptWidget* widget)
{
    if (!layout || !widget)
        return;
    const bool open = widget->isEditorOpen();
    // An open editor takes the spare height of the layout; a closed one is held to its size hint.
    widget->setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    widget->updateGeometry();
    layout->setStretchFactor(widget, open ? 1 : 0);
}
