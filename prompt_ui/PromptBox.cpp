#include "PromptBox.h"

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vel {

PromptBox::PromptBox(QWidget* parent, bool allowVariants, const ButtonFactory& factory)
    : QWidget(parent), m_allowVariants(allowVariants)
{
    Variant first;
    first.label = QStringLiteral("A");
    m_variants.append(first);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    m_tabs = new QWidget(this);
    m_tabs->setObjectName(QStringLiteral("variantTabContainer"));
    auto* tabs = new QHBoxLayout(m_tabs);
    tabs->setContentsMargins(0, 0, 0, 0);
    auto* tab = new QLabel(QStringLiteral("A"), m_tabs);
    tab->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:3px;padding:0 8px;}")
                           .arg(ui_color::css(ui_color::text_body), ui_color::css(ui_color::tab_active)));
    tabs->addWidget(tab);
    tabs->addStretch(1);
    m_menu = new native_button_combobox(QString(), m_tabs);
    m_menu->hide();
    outer->addWidget(m_tabs);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_edit = new QPlainTextEdit(this);
    m_edit->setPlaceholderText(tr("Describe the image you want"));
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:4px;}")
                              .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::text_body),
                                   ui_color::css(ui_color::border)));
    // The header sets the height; the field takes what is left.
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    row->addWidget(m_edit, 1);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const ActionButton order[] = {SystemPrompt, AiChat, Back, Plus, History};
    for (ActionButton k : order) {
        QAbstractButton* button = factory ? factory(k) : nullptr;
        m_buttons.append(button);
        if (!button)
            continue;
        button->setParent(this);
        column->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, k] {
            switch (k) {
            case SystemPrompt: emit promptSettingsButtonClicked(); break;
            case AiChat: emit aiChatButtonClicked(); break;
            case Back: emit backButtonClicked(); break;
            case Plus: emit plusButtonClicked(); break;
            case History: emit menuButtonClicked(); break;
            }
        });
    }
    column->addStretch(1);
    row->addLayout(column);
    outer->addLayout(row, 1);
}

PromptBox::~PromptBox() = default;

void PromptBox::setAllowVariants(bool allow)
{
    m_allowVariants = allow;
}

void PromptBox::setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int ratioWidth,
                                        int ratioHeight)
{
    if (index < 0 || index >= m_variants.size())
        return;
    Variant& v = m_variants[index];
    v.modelId = modelId;
    v.modelName = modelName;
    v.ratioWidth = ratioWidth;
    v.ratioHeight = ratioHeight;
}

void PromptBox::setActiveVariantRatio(int ratioWidth, int ratioHeight)
{
    m_variants[m_active].ratioWidth = ratioWidth;
    m_variants[m_active].ratioHeight = ratioHeight;
}

void PromptBox::setActionButtonState(int button, int state)
{
    if (button < 0 || button >= m_buttons.size() || !m_buttons[button] || (state != 0 && state != 1))
        return;
    QAbstractButton* b = m_buttons[button];
    if (state == 1) {
        auto* dim = new QGraphicsOpacityEffect(b);
        dim->setOpacity(0.5);
        b->setGraphicsEffect(dim);
    } else {
        b->setGraphicsEffect(nullptr);
    }
}

QAbstractButton* PromptBox::actionButton(ActionButton which) const
{
    return int(which) < m_buttons.size() ? m_buttons[int(which)] : nullptr;
}

QString PromptBox::text() const
{
    return m_edit->toPlainText();
}

} // namespace vel
