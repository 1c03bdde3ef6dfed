/*
 * Builds the prompt input: a text editor and a group of action buttons placed over a combo box
 * field, with the variant tabs below. The editor shows the text of the active entry in the variant
 * list; setPromptText() writes to both, and edits come back through onEditorTextChanged(). No
 * layout manages the editor and the button container inside the field, so adjustLineEditMargins()
 * places them on each resize and show and whenever the buttons are shown or hidden. The order in
 * the constructor matters, because the editor and buttons need the field as their parent.
 */
#include "PromptBox.h"

#include "TaggableTextEdit.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vel {

namespace {

struct ActionButtonInfo
{
    const char* toolTip;
    int row;
    int column;
    Qt::Alignment alignment;
    // Used as the caption of a plain push button when the box was given no button factory.
    const char* fallbackText;
};

constexpr Qt::Alignment topRight = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment bottomRight = Qt::AlignRight | Qt::AlignBottom;

// Indexed by ActionButton, so the rows must keep the order of that enum. The texts are only marked
// for translation here; tr() looks them up when the tool tip is set.
const ActionButtonInfo actionButtonInfo[PromptBox::ActionButtonCount] = {
    {QT_TRANSLATE_NOOP("vel::PromptBox", "Prompt settings"), 0, 0, topRight, "s"},
    {QT_TRANSLATE_NOOP("vel::PromptBox", "AI Prompt Assistant"), 0, 1, topRight, "ai"},
    {QT_TRANSLATE_NOOP("vel::PromptBox", "Load prompt from picture"), 1, 1, bottomRight, "<"},
    {QT_TRANSLATE_NOOP("vel::PromptBox", "Add prompt to library"), 0, 2, topRight, "+"},
    {QT_TRANSLATE_NOOP("vel::PromptBox", "Prompt history"), 1, 2, bottomRight, "="},
};

} // namespace

// The factory may be empty, in which case plain push buttons are made. It may also return null for
// a kind, which leaves that button out.
PromptBox::PromptBox(QWidget* parent, bool, ButtonFactory factory)
    : QWidget(parent), buttonFactory(std::move(factory)), borderColour(QColor(ui_color::border))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createPromptField();
    createEditor();
    createActionButtons();

    setStyleSheet(ui_color::tooltip_css()
                  + QStringLiteral("QWidget{color:%1;font-size:12px;font-weight:normal;}")
                        .arg(ui_color::css(QColor(ui_color::text))));
    edit->setPlaceholderText(tr("Type your prompt here..."));

    activeIndex = 0;
    // The list has its one variant before the editor is connected, so the first edit already has
    // an entry to be stored in.
    variantList = {freshVariant(0)};
    connect(edit, &TaggableTextEdit::plainTextChanged, this, &PromptBox::onEditorTextChanged);

    setupVariantTabs();
    // The field takes all the spare height, and the tabs keep the height they need.
    layout->addWidget(field, 1);
    layout->addWidget(tabContainer, 0);

    field->container->setStyleSheet(QStringLiteral(
        "#vel--native_combobox_container{background:none;}QWidget{border:none;font-size:12px;font-weight:normal;}"));
    field->paint_callback = [this](QPainter& painter) { paintFrame(painter); };
    adjustLineEditMargins();
}

void PromptBox::createPromptField()
{
    field = new native_button_combobox(QString(), this);
    apply_popup_style(field, QColor(ui_color::popup_border));
    QFont f = field->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    field->setFont(f);
    field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

void PromptBox::createEditor()
{
    // The field must exist first, as it becomes the parent, and an editor that is already there is
    // kept.
    if (!field || edit)
        return;
    edit = new TaggableTextEdit(field);
    edit->setObjectName(QStringLiteral("promptTagEditor"));
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHighlightMode(HighlightMode::References);
    edit->setMaxLength(3000);
    edit->setFont(field->font());
    // Set for all three colour groups, so the text looks the same in an inactive window or a
    // disabled box. The placeholder gets the same colour as the text.
    QPalette palette = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Text, QPalette::PlaceholderText})
            palette.setBrush(group, role, QBrush(QColor(ui_color::text_prompt)));
    edit->setPalette(palette);
    edit->show();
    edit->raise();
    edit->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the box goes to the editor, so setting focus on the box is enough to start
    // typing.
    setFocusProxy(edit);
}

void PromptBox::createActionButtons()
{
    buttonContainer = new QWidget(field);
    buttonContainer->setObjectName(QStringLiteral("promptButtonContainer"));
    auto* grid = new QGridLayout(buttonContainer);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(4, 2, 2, 2);

    using Signal = void (PromptBox::*)();
    // Must follow the same order as actionButtonInfo, or a button would show one tool tip and emit
    // another button's signal.
    const Signal signalOf[ActionButtonCount] = {&PromptBox::promptSettingsButtonClicked,
                                                &PromptBox::aiChatButtonClicked, &PromptBox::backButtonClicked,
                                                &PromptBox::plusButtonClicked, &PromptBox::menuButtonClicked};
    for (int i = 0; i < ActionButtonCount; ++i) {
        const auto kind = ActionButton(i);
        const ActionButtonInfo& info = actionButtonInfo[i];
        QAbstractButton* button = buttonFactory ? buttonFactory(kind)
                                                : new QPushButton(QString::fromLatin1(info.fallbackText));
        // Stored even when null, so actionButton() reports a left-out button as null.
        buttons[i] = button;
        if (!button)
            continue;
        grid->addWidget(button, info.row, info.column, info.alignment);
        button->setToolTip(tr(info.toolTip));
        const Signal signal = signalOf[i];
        // The member pointer is copied into the lambda, because the local table is gone by the
        // time a click arrives.
        connect(button, &QAbstractButton::clicked, this, [this, signal] { emit(this->*signal)(); });
    }
    if (QAbstractButton* settings = buttons[int(ActionButton::PromptSettings)]) {
        // Keeps the grid at two rows when the lower left cell has no button.
        auto* spacer = new QWidget(buttonContainer);
        // An explicitly set size counts first; a button that was never resized is measured by its
        // size hint.
        spacer->setFixedSize(settings->testAttribute(Qt::WA_Resized) ? settings->size() : settings->sizeHint());
        grid->addWidget(spacer, 1, 0, bottomRight);
    }
    if (QAbstractButton* history = buttons[int(ActionButton::Menu)]) {
        // The popup hangs on the signal, not on the click itself, so emitting menuButtonClicked in
        // any other way opens it too.
        connect(this, &PromptBox::menuButtonClicked, this, &PromptBox::showPopup);
        // The press that closes the open popup reaches the button first; its click must not reopen it.
        connect(history, &QAbstractButton::pressed, this, [this] {
            // Noted at the press, because the popup may be gone when the click follows. It is true
            // if the popup is still open or, with a custom frame, was hidden less than 0.1 ago.
            // Each press sets it afresh, so an old value cannot affect a later click.
            popupJustHidden = field->is_popup_visible()
                              || (field->custom_frame && field->popup_hidden_since() < 0.1);
        });
    }
    buttonContainer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
}

QAbstractButton* PromptBox::actionButton(ActionButton button) const
{
    // An out-of-range value gives null as well, so callers need just one test.
    const int i = int(button);
    return i >= 0 && i < ActionButtonCount ? buttons[i] : nullptr;
}

void PromptBox::setAllowVariants(bool allow)
{
    // Hides only the row of tabs; the variants and the active index stay as they are.
    tabContainer->setVisible(allow);
}

void PromptBox::setActionButtonsVisible(bool visible)
{
    buttonContainer->setVisible(visible);
    // The buttons take width away from the editor, so its size has to be worked out again.
    adjustLineEditMargins();
}

void PromptBox::setActionButtonState(ActionButton which, ActionButtonState state)
{
    QAbstractButton* button = actionButton(which);
    if (!button)
        return;
    // Every state other than Active is drawn at half opacity. The button is not disabled, so its
    // clicks still arrive.
    if (state != ActionButtonState::Active) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(button);
            button->setGraphicsEffect(effect);
        }
        effect->setOpacity(0.5);
    } else {
        // The widget deletes the effect it had, so the next dimming has to create a new one.
        button->setGraphicsEffect(nullptr);
    }
    if (auto* round = qobject_cast<button_round_quillon*>(button)) {
        round->hover_highlight = state == ActionButtonState::Active;
        round->update();
    }
}

void PromptBox::setValidationBorderColor(const QColor& colour)
{
    // Spares a repaint when validation reports the same colour again.
    if (colour == borderColour)
        return;
    borderColour = colour;
    field->update();
}

void PromptBox::paintFrame(QPainter& painter)
{
    painter.setPen(QPen(borderColour, 1));
    painter.setBrush(QColor(ui_color::field));
    // Set before the rectangle is drawn, so a disabled field has both its fill and its border
    // dimmed.
    if (!field->isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(QRectF(1, 1, field->width() - 3, field->height() - 2), 5, 5);
}

void PromptBox::adjustLineEditMargins()
{
    if (!edit || !field)
        return;
    // For a field of 300 by 80 and buttons 60 wide, the container becomes 60 by 75 at x = 238 and
    // the editor 236 by 75 at x = 2, so the editor ends where the buttons begin. With the buttons
    // hidden the editor is 298 wide.
    const int w = field->width();
    const int h = field->height();
    int editWidth = w - 2;
    // isVisible() would also be false while the window is not yet shown, and the editor would then
    // be given the buttons' space.
    if (buttonContainer && !buttonContainer->isHidden()) {
        const int b = buttonContainer->sizeHint().width();
        if (b > 0 && w > 0) {
            buttonContainer->resize(b, h < 6 ? 0 : h - 5);
            buttonContainer->move(w - b - 2, 2);
        }
        buttonContainer->raise();
        editWidth = b < 1 ? w - 2 : w - b - 4;
    }
    // A field narrower than its buttons would otherwise give a negative width.
    editWidth = qMax(0, editWidth);
    const int editHeight = qMax(0, h - 5);
    // The maximum is set first because setGeometry() respects it; an old, smaller limit would keep
    // the editor from growing with the field.
    edit->setMaximumSize(editWidth, editHeight);
    edit->setGeometry(2, 2, editWidth, editHeight);
    edit->update();
}

void PromptBox::setPromptText(const QString& text)
{
    if (validIndex(activeIndex)) {
        // Stored before the editor is changed, so the entry already holds the new text if the
        // editor reports the change. Without a valid active tab the text is dropped.
        variantList[activeIndex].text = text;
        edit->setPlainText(text);
    }
    adjustLineEditMargins();
}

QString PromptBox::promptText() const
{
    return edit ? edit->toPlainText() : QString();
}

void PromptBox::updateReferences(const QList<QString>& refs)
{
    edit->setReferences(refs);
}

void PromptBox::onEditorTextChanged()
{
    const QString text = edit->toPlainText();
    // With no valid active tab the text is stored nowhere, but the signal below is still sent.
    if (validIndex(activeIndex))
        variantList[activeIndex].text = text;
    emit promptTextChanged(text);
}

void PromptBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout has given the field its new size by now, so the editor and buttons can be fitted
    // to it.
    adjustLineEditMargins();
    refreshPopupLayout();
}

void PromptBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Styles can change the buttons' size hint between construction and the first show, so the
    // positions are worked out once more.
    adjustLineEditMargins();
}

} // namespace vel
