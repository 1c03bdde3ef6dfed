/*
 * Combines a dropdown for choosing a prompt with an editor that takes its place in the same row.
 * The widget works on m_items, its own copy of the store's prompts, and reloads it after each
 * change it writes. m_selectedId names the chosen prompt and m_editingId the one in the editor;
 * the two are independent while the editor is open. A dialog may move the text area into its own
 * layout and has to take it back later.
 */
#pragma once

#include "vel/ui/button_round_quillon.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QSettings;
class QVariantAnimation;
class SystemTextEdit;

namespace vel {
class SystemPromptFileStore;
class native_button_combobox;
} // namespace vel

// Picker and inline editor of one kind of system prompts: a dropdown with
// "None" and every prompt (edit and delete per row) and a plus button that
// opens the editor. Prompts are written through the store at once; the
// selected id goes to the settings.
class SystemPromptWidget : public QWidget
{
    Q_OBJECT

public:
    // A value copy of a stored prompt; an empty id stands for no prompt.
    struct SystemPromptItem
    {
        QString id;
        QString name;
        QString text;
    };

    class SystemPromptConfirmButton : public button_round_quillon
    {
    public:
        explicit SystemPromptConfirmButton(QWidget* parent);
        ~SystemPromptConfirmButton() override;

    protected:
        bool paint_content(QPainter& painter, const QRect& content) override;
    };

    class SystemPromptToggleButton : public button_round_quillon
    {
    public:
        explicit SystemPromptToggleButton(QWidget* parent);
        ~SystemPromptToggleButton() override;
        void setOpen();
        void setClosed();
        bool isOpen() const { return m_open; }

    private:
        void animateTo(double degrees);
        // The state last requested, which changes at once while the icon is still turning.
        bool m_open = false;
        QVariantAnimation* m_animation = nullptr;
    };

    static constexpr int kMaxNameLength = 40;
    // Both limits count QString units, so a character outside the basic plane, such as many emoji,
    // counts as two.
    static constexpr int kMaxTextLength = 3000;

    // The widget takes ownership of neither the settings nor the store; both may be null.
    SystemPromptWidget(QSettings* settings, QWidget* parent, const QString& selectedIdKey,
                       vel::SystemPromptFileStore* store);
    ~SystemPromptWidget() override;

    SystemPromptItem selectedItem() const;
    QString selectedSystemPromptId() const { return m_selectedId; }
    QString selectedSystemPromptName() const { return selectedItem().name; }
    QString selectedSystemPrompt() const { return selectedItem().text; }
    int indexForId(const QString& id) const;
    // The reference shows the live list, whose contents change on the next reload; copy it to keep
    // a state.
    const QList<SystemPromptItem>& items() const { return m_items; }

    // With persist false, the settings keep their previous id.
    void setSelectedById(const QString& id, bool persist);
    void setSelectedSystemPromptId(const QString& id, bool persist) { setSelectedById(id, persist); }
    void saveSelectedId();
    void restoreItemIfMissingAndSelect(const SystemPromptItem& item, bool persist);

    bool isEditorOpen() const { return m_editorOpen; }
    void openEditorForNew();
    void openEditorForEdit(const QString& id);
    void collapseEditor();
    void discardOpenEditorWithoutSaving() { collapseEditor(); }
    // Saves and then closes the editor; true means the prompt was stored.
    bool saveFromEditor(bool showErrors);
    // Stores and selects the prompt without closing the editor itself.
    bool saveEditorToStore(bool showErrors);
    // False means that an open editor holds something that could not be saved, with the reason
    // shown to the user.
    bool commitOpenEditorForDialogAccept();

    // Puts the label, the text area and the footer at index and the two positions after it.
    void hostPromptTextEditIn(QBoxLayout* layout, int index);
    // Call this before the hosting widget is destroyed: while hosted, the three parts are its
    // children and would be deleted with it.
    void reclaimPromptTextEdit();
    int editorChromeHeightHint() const;

    static QString makeId();
    // The name field's style sheet; invalid draws the border in the error colour.
    static QString lineEditStyleSheet(bool valid);

    // The parts, for the dialogs that host them and for tests.
    vel::native_button_combobox* combo() const { return m_combo; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    SystemTextEdit* textEdit() const { return m_textEdit; }
    QLabel* nameCounter() const { return m_nameCounter; }
    QLabel* textCounter() const { return m_textCounter; }
    QLabel* errorLabel() const { return m_errorLabel; }
    SystemPromptConfirmButton* confirmButton() const { return m_confirmButton; }
    SystemPromptToggleButton* toggleButton() const { return m_toggleButton; }

signals:
    void selectedItemChanged();
    // Emitted after the parts have been shown or hidden, so a dialog can measure its new height in
    // the handler.
    void editorVisibilityChanged();

private slots:
    void updateNameSymbolCount();
    void updateSymbolCount();

private:
    void setupUi();
    void loadItemsFromStore();
    void rebuildComboItems();
    void addComboRow(const SystemPromptItem& item);
    void deleteItem(const QString& id);
    void updateEditorValidationUi();
    void showFillBothMessage();
    QString editorName() const;
    QString editorText() const;
    void writeSelectedId(const QString& id);

    QPointer<QSettings> m_settings;
    // Checked before each use, as the store belongs to someone else and may be destroyed first.
    QPointer<vel::SystemPromptFileStore> m_store;
    vel::native_button_combobox* m_combo = nullptr;
    SystemPromptConfirmButton* m_confirmButton = nullptr;
    SystemPromptToggleButton* m_toggleButton = nullptr;
    QLabel* m_textLabel = nullptr;
    QWidget* m_footer = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    SystemTextEdit* m_textEdit = nullptr;
    QLabel* m_nameCounter = nullptr;
    QLabel* m_textCounter = nullptr;
    QLabel* m_errorLabel = nullptr;
    QString m_selectedIdKey;
    QList<SystemPromptItem> m_items;
    QString m_selectedId;
    // The prompt that a save overwrites; empty means that a save creates a new one.
    QString m_editingId;
    bool m_editorOpen = false;
    // Set by a failed save; until then empty fields are not marked as errors.
    bool m_showValidation = false;
};
