/*
 * Declares a prompt editor that holds several variants of a prompt and shows one at a time. Each
 * variant lives in one list, and a parallel list of tab buttons follows it by position, so the two
 * must grow and shrink together. Switching stores the editor's text in the variant being left,
 * then loads the text of the one being entered. Popup rows belong to the combo box field and are
 * found again through properties set on their buttons. Signals tell the owner about switches, list
 * changes and changed generation settings.
 */
#pragma once

#include "prompts/PromptVariant.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QPoint;

namespace vel {

class native_button_combobox;
class TaggableTextEdit;

// The prompt entry: a framed tag editor with action buttons, a popup of rows the owner adds (the
// history), and lettered variant tabs. The active variant's text is always the editor's text.
class PromptBox : public QWidget
{
    Q_OBJECT

public:
    // The values index the buttons array, so they must stay contiguous from 0 and agree with
    // ActionButtonCount.
    enum class ActionButton { PromptSettings = 0, AiChat = 1, Back = 2, Plus = 3, Menu = 4 };
    enum class ActionButtonState { Active = 0, Inactive = 1 };
    static constexpr int ActionButtonCount = 5;
    using ButtonFactory = std::function<QAbstractButton*(ActionButton)>;

    PromptBox(QWidget* parent, bool unused, ButtonFactory factory = {});

    void setAllowVariants(bool allow);
    void setActionButtonsVisible(bool visible);
    void setActionButtonState(ActionButton button, ActionButtonState state);
    void setValidationBorderColor(const QColor& colour);
    QColor validationBorderColor() const { return borderColour; }

    void setPromptText(const QString& text);
    QString promptText() const;

    void configurePopupButton(QAbstractButton* button, const QString& fullText, const QString& seed);
    void removePopupButtons(const QSet<QString>& seeds);
    void refreshPopupLayout();

    void setVariants(QList<PromptVariant> list);
    void resetToSingleCleanTab();
    // An index out of range selects variant 0, and the index already active does nothing.
    void setActiveVariant(int index);
    void addVariant();
    void removeVariant(int index);
    void setVariantEnabled(int index, bool enabled);
    void usePromptInAllTabs(int index);
    void useAspectRatioInAllTabs(int index);
    // Writes the fields without emitting a signal, so the caller has to announce the change where
    // it matters.
    void setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int ratioW, int ratioH);
    void setActiveVariantModel(const QString& modelId, const QString& modelName);
    void setActiveVariantRatio(int ratioW, int ratioH);
    void setVariantPictureVariants(int index, const QMap<QString, SnippetPictureVariant>& map);
    QMap<QString, SnippetPictureVariant> getVariantPictureVariants(int index) const;

    const QList<PromptVariant>& variants() const { return variantList; }
    int activeVariantIndex() const { return activeIndex; }

    // "A".."Z", then two letters: 26 is "AA", 51 "AZ", 52 "BA", 701 "ZZ"; empty for a negative index.
    static QString generateVariantLabel(int index);

    native_button_combobox* promptField() const { return field; }
    TaggableTextEdit* editor() const { return edit; }
    QAbstractButton* actionButton(ActionButton button) const;
    // The tab buttons in variant order, then the "+" tab.
    const QList<QWidget*>& tabButtons() const { return tabs; }

public slots:
    void updateReferences(const QList<QString>& refs);
    void showPopup();

signals:
    void promptTextChanged(const QString& text);
    void promptSettingsButtonClicked();
    void aiChatButtonClicked();
    void backButtonClicked();
    void plusButtonClicked();
    void menuButtonClicked();
    // Sent before the old variant's text is stored and while it is still the active one.
    void variantAboutToChange(int oldIndex, int newIndex);
    // The new index comes first here, the reverse of variantAboutToChange.
    void variantChanged(int newIndex, int oldIndex);
    // addVariant sends this once the tab exists but before it becomes active, so a listener can
    // still fill in the variant.
    void variantAdded(int index);
    void variantsChanged();
    void activeVariantGenParamsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createPromptField();
    void createEditor();
    void createActionButtons();
    void paintFrame(QPainter& painter);
    void adjustLineEditMargins();
    void onEditorTextChanged();

    void setupVariantTabs();
    void updateVariantTabs();
    QWidget* createVariantTabButton(int index);
    QWidget* createAddTabButton();
    void insertTabBeforeAdd(QWidget* tab);
    void repositionVariantButtons();
    void updateVariantTabStates();
    void syncVariantLabels();
    QString variantTabStyleSheet(int index) const;
    static QString addButtonStyleSheet();
    void showTabMenu(int index, const QPoint& globalPos);
    void closeAllExcept(int index);
    void duplicateVariant(int index);
    bool validIndex(int index) const { return index >= 0 && index < variantList.size(); }
    static PromptVariant freshVariant(int index);

    // When set, the next showPopup clears it and hides the popup instead of opening it.
    bool popupJustHidden = false;
    native_button_combobox* field = nullptr;
    std::array<QAbstractButton*, ActionButtonCount> buttons{};
    QWidget* tabContainer = nullptr;
    QWidget* buttonContainer = nullptr;
    TaggableTextEdit* edit = nullptr;
    ButtonFactory buttonFactory;
    QList<PromptVariant> variantList;
    int activeIndex = 0;
    QColor borderColour;
    // Holds variantList.size() + 1 entries once an operation is complete; the layout and state
    // updates return early on any other size.
    QList<QWidget*> tabs;
    // Field width at the last fitting of the popup rows; -1 matches no real width, so the first
    // refresh fits them.
    int lastPopupWidth = -1;
};

} // namespace vel
