#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace vel {

class native_button_combobox;

// The prompt entry of the main window header. A first form: one text field, one variant tab and the
// five action buttons; the tag editor and the variant tabs come with the prompt box proper.
class PromptBox : public QWidget
{
    Q_OBJECT
public:
    enum ActionButton { SystemPrompt = 0, AiChat = 1, Back = 2, Plus = 3, History = 4 };
    using ButtonFactory = std::function<QAbstractButton*(ActionButton)>;

    struct Variant
    {
        QString label;
        QString text;
        bool enabled = true;
        QString modelId;
        QString modelName;
        int ratioWidth = 0;
        int ratioHeight = 0;
    };

    PromptBox(QWidget* parent, bool allowVariants, const ButtonFactory& factory);
    ~PromptBox() override;

    void setAllowVariants(bool allow);
    void setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int ratioWidth,
                                 int ratioHeight);
    void setActiveVariantRatio(int ratioWidth, int ratioHeight);
    void setActionButtonState(int button, int state);

    int activeVariantIndex() const { return m_active; }
    const QList<Variant>& variants() const { return m_variants; }
    QAbstractButton* actionButton(ActionButton which) const;
    QWidget* variantTabContainer() const { return m_tabs; }
    native_button_combobox* menuComboBox() const { return m_menu; }
    QString text() const;

signals:
    void plusButtonClicked();
    void backButtonClicked();
    void promptSettingsButtonClicked();
    void aiChatButtonClicked();
    void menuButtonClicked();
    void variantAboutToChange(int from, int to);
    void variantChanged(int from, int to);
    void variantAdded(int index);
    void variantsChanged();
    void activeVariantGenParamsChanged();

private:
    QList<Variant> m_variants;
    QList<QAbstractButton*> m_buttons;
    int m_active = 0;
    bool m_allowVariants = true;
    QWidget* m_tabs = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    native_button_combobox* m_menu = nullptr;
};

} // namespace vel
