/*
 * Builds one prompt card and runs the in-place editing of its title and description. Clicks on the
 * picture and the texts arrive through callbacks that are installed while the rows are built, and
 * leave as signals. The member m_inlineField says which text is being edited, and the visibility
 * of labels, edits and save buttons is derived from it and from isEditable(). The stored texts
 * stay apart from what is typed in the edits, so a draft can be dropped at any moment by copying
 * the stored text back.
 */
#include "QuickStartTileWidget.h"

#include "vel/core/safe_path.h"
#include "vel/ui/palette.h"

#include <QDir>
#include <QFileInfo>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace quick_start_tile_detail {

// A label that calls back on a left click released inside it. It takes the
// press while `takesPress` says so, else the press (and the click) goes to the card.
class ThumbnailLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
    // When left empty, the press is taken whenever onClick is set. The picture relies on that,
    // while the text labels ask isEditable().
    std::function<bool()> takesPress;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base call comes first because QLabel ignores a press it has no use for, which would
        // undo the accept below.
        QLabel::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && onClick && (!takesPress || takesPress()))
            event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the label does not count: on a label 100 pixels wide, a
        // release at x = 120 is dropped. The callback must leave the label alive, since the base
        // handler still runs on it afterwards.
        if (event->button() == Qt::LeftButton && onClick && rect().contains(event->position().toPoint()))
            onClick();
        QLabel::mouseReleaseEvent(event);
    }
};

class ClickableLabel : public ThumbnailLabel
{
public:
    using ThumbnailLabel::ThumbnailLabel;
};

// Takes Escape and Return before any window shortcut does.
class LineEditWithEscapeCancel : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // While a callback is unset, its key keeps the normal QLineEdit behaviour.
    std::function<void()> onEscape;
    std::function<void()> onCommit;

protected:
    bool event(QEvent* event) override
    {
        // Qt sends this event before it matches shortcuts. Accepting it makes the key arrive as an
        // ordinary press in keyPressEvent; otherwise a window shortcut on Escape could swallow it.
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Escape && onEscape) || ((key == Qt::Key_Return || key == Qt::Key_Enter) && onCommit)) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Covers the main and the keypad key. The base class does not see the press, so
        // returnPressed is not emitted when onCommit is set.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onCommit) {
            onCommit();
            event->accept();
        } else if (key == Qt::Key_Escape && onEscape) {
            onEscape();
            event->accept();
        } else {
            QLineEdit::keyPressEvent(event);
        }
    }
};

} // namespace quick_start_tile_detail

using namespace quick_start_tile_detail;

namespace {

QString buttonStyle()
{
    return QStringLiteral("QToolButton {    background-color: %1;    border: 1px solid %2;    border-radius: 6px;    "
                          "padding: 0px;}QToolButton:hover {    background-color: %3;}")
        .arg(ui_color::css(ui_color::tile_scrim), ui_color::css(ui_color::border),
             ui_color::css(ui_color::tile_scrim_hover));
}

QString editStyle(ui_color::rgb text)
{
    return QStringLiteral("QLineEdit{background-color:%1;color:%2;border:1px solid %3;border-radius:4px;padding:2px 4px;}")
        .arg(ui_color::css(ui_color::canvas), ui_color::css(text), ui_color::css(ui_color::border_quiet));
}

// The button starts hidden. Action buttons appear through setEditorActionButtonsVisible, save
// buttons together with their edit field.
QToolButton* makeToolButton(QWidget* parent, const QString& icon, int iconSize, const QString& tip, int size)
{
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(buttonStyle());
    b->setFixedSize(size, size);
    b->hide();
    return b;
}

// A data URL, or a regular file in the prompt file's own folder; a card never
// reads pictures from elsewhere on the disk.
QPixmap decodePicture(const QString& path, const QString& jsonPath)
{
    QPixmap pixmap;
    if (path.startsWith(QLatin1String("data:image/"))) {
        // Everything after the first comma is decoded as base64, whatever the part before it says.
        // In "data:image/png;base64,..." the comma is at index 21, so decoding starts at 22. With
        // no comma the pixmap stays null.
        const qsizetype comma = path.indexOf(QLatin1Char(','));
        if (comma >= 0)
            pixmap.loadFromData(QByteArray::fromBase64(path.mid(comma + 1).toLatin1()));
        return pixmap;
    }
    // With no prompt file there is no folder to judge the path against. setJsonPath tries again
    // once the folder is known.
    if (path.isEmpty() || jsonPath.isEmpty())
        return pixmap;
    const QDir folder = QFileInfo(jsonPath).absoluteDir();
    // For a prompt file /p/a.json, "pic.png" becomes /p/pic.png. An absolute path is kept as it is
    // and so has to pass the folder check below by itself.
    const QFileInfo file(folder.absoluteFilePath(path));
    if (file.isFile() && vel::path_lies_inside(folder.absolutePath(), file.absoluteFilePath()))
        pixmap.load(file.absoluteFilePath());
    return pixmap;
}

} // namespace

QuickStartTileWidget::QuickStartTileWidget(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    // The rules name the class because child widgets inherit the sheet; a bare rule would put the
    // border and background on them too.
    setStyleSheet(QStringLiteral("QuickStartTileWidget {    background-color: %1;    border: 1px solid %2;    "
                                 "border-radius: 6px;}QuickStartTileWidget:hover {    background-color: %3;    "
                                 "border-color: %4;}")
                      .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::border_faint),
                           ui_color::css(ui_color::field_hover), ui_color::css(ui_color::border))
                  + ui_color::tooltip_css());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // The order sets the layout from top to bottom. refreshTextEditingUi has to come last, since
    // it uses the labels, edits and save buttons that buildTextRows creates.
    buildPicture(layout);
    buildActionButtons();
    buildTextRows(layout);
    refreshTextEditingUi();
}

void QuickStartTileWidget::buildPicture(QVBoxLayout* layout)
{
    auto* container = new QWidget(this);
    auto* pictureLayout = new QVBoxLayout(container);
    pictureLayout->setContentsMargins(0, 0, 0, 4);
    pictureLayout->setSpacing(0);
    m_picture = new ThumbnailLabel(container);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_picture->setFixedHeight(100);
    m_picture->setScaledContents(false);
    // No takesPress is set, so the picture takes its clicks in every state and onPictureClicked
    // decides what they mean.
    m_picture->onClick = [this] { onPictureClicked(); };
    pictureLayout->addWidget(m_picture);
    layout->addWidget(container);
    resetImageLabelStyle();
}

void QuickStartTileWidget::buildActionButtons()
{
    // These two belong to no layout, so they float over the card and must be positioned and raised
    // by hand.
    m_editButton = makeToolButton(this, QStringLiteral(":/images/icon_pencil.png"), 14, tr("Edit Prompt"), 22);
    m_revealButton = makeToolButton(this, QStringLiteral(":/images/icon_folder.png"), 14, tr("Show in File Browser"), 22);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (!m_jsonPath.isEmpty())
            emit editRequested();
    });
    connect(m_revealButton, &QToolButton::clicked, this, [this] {
        if (!m_jsonPath.isEmpty())
            emit revealInFileBrowserRequested(m_jsonPath);
    });
}

void QuickStartTileWidget::buildTextRows(QVBoxLayout* layout)
{
    // Takes the member pointers by reference and fills them in, so that both text rows share one
    // recipe.
    auto makeRow = [this, layout](QWidget*& row, ClickableLabel*& label, LineEditWithEscapeCancel*& edit,
                                  QToolButton*& save, InlineTextField field, const QString& saveTip) {
        row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        label = new ClickableLabel(row);
        label->setWordWrap(true);
        label->onClick = [this, field] { switchToInlineEdit(field); };
        // Asked at each press, so a later change of mode or state takes effect without rewiring.
        // While the card is not editable, the press passes on to it.
        label->takesPress = [this] { return isEditable(); };
        edit = new LineEditWithEscapeCancel(row);
        edit->hide();
        edit->onEscape = [this] { cancelInlineEdit(); };
        save = makeToolButton(row, QStringLiteral(":/images/icon_disk.png"), 12, saveTip, 18);
        // The lambda copies the pointer, so the button must exist by now. Going through click()
        // makes Return obey the button's enabled state: a title of blanks disables it, and Return
        // then does nothing.
        edit->onCommit = [this, field, save] {
            if (m_inlineField == field)
                save->click();
        };
        // Also fires when code changes the text. The slot touches both save buttons, so no edit
        // may be given text until both rows are built.
        connect(edit, &QLineEdit::textChanged, this, [this] { onEditableTextChanged(); });
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(edit, 1);
        rowLayout->addWidget(save, 0);
        layout->addWidget(row);
    };
    makeRow(m_titleRow, m_titleLabel, m_titleEdit, m_saveNameButton, Title, tr("Save name"));
    makeRow(m_descriptionRow, m_descriptionLabel, m_descriptionEdit, m_saveDescriptionButton, Description,
            tr("Save description"));
    m_titleLabel->setStyleSheet(
        QStringLiteral("color:%1;font-weight:bold;font-size:13px;").arg(ui_color::css(ui_color::text_body)));
    m_titleEdit->setObjectName(QStringLiteral("quick_start_title_edit"));
    m_titleEdit->setStyleSheet(editStyle(ui_color::text_body));
    m_descriptionLabel->setStyleSheet(ui_color::text_css(ui_color::text, 11));
    m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_descriptionEdit->setObjectName(QStringLiteral("quick_start_description_edit"));
    m_descriptionEdit->setStyleSheet(editStyle(ui_color::text));
    connect(m_saveNameButton, &QToolButton::clicked, this, &QuickStartTileWidget::saveTitle);
    connect(m_saveDescriptionButton, &QToolButton::clicked, this, &QuickStartTileWidget::saveDescription);
}

QLabel* QuickStartTileWidget::pictureLabel() const
{
    return m_picture;
}

QLabel* QuickStartTileWidget::titleLabel() const
{
    return m_titleLabel;
}

QLabel* QuickStartTileWidget::descriptionLabel() const
{
    return m_descriptionLabel;
}

// Ends an open edit of either field, not just the title. A description draft stays in its hidden
// edit until the next switchToInlineEdit overwrites it.
void QuickStartTileWidget::setTitle(const QString& title)
{
    m_title = title;
    m_inlineField = None;
    m_titleLabel->setText(title);
    m_titleEdit->setText(title);
    refreshTextEditingUi();
}

void QuickStartTileWidget::setDescription(const QString& description)
{
    m_description = description;
    m_inlineField = None;
    // Forgets the width of the last layout, because the text has changed even if the width has
    // not.
    m_lastDescriptionWidth = -1;
    layoutDescription();
    m_descriptionEdit->setText(description);
    refreshTextEditingUi();
}

void QuickStartTileWidget::setImagePath(const QString& path)
{
    // The picture is decoded once per path and kept; setting the same path again does not read the
    // file anew.
    if (path == m_imagePath)
        return;
    m_imagePath = path;
    m_sourcePicture = decodePicture(path, m_jsonPath);
    m_lastImageTargetSize = QSize(-1, -1);
    updateImage();
}

void QuickStartTileWidget::setJsonPath(const QString& path)
{
    // Makes the setter order free: if the image path came first, it was decoded without a folder
    // and gave a null pixmap, so it is decoded again here. Data URLs do not depend on the folder
    // and are left alone.
    if (path == m_jsonPath)
        return;
    m_jsonPath = path;
    // A picture file is judged against the prompt file's folder.
    if (!m_imagePath.isEmpty() && !m_imagePath.startsWith(QLatin1String("data:image/"))) {
        m_sourcePicture = decodePicture(m_imagePath, m_jsonPath);
        m_lastImageTargetSize = QSize(-1, -1);
        updateImage();
    }
}

// Changing to AddTile also closes an open edit, since isEditable() then turns false and
// refreshTextEditingUi clears the field.
void QuickStartTileWidget::setVisualState(VisualState state)
{
    if (state == m_visualState)
        return;
    m_visualState = state;
    m_lastImageTargetSize = QSize(-1, -1);
    updateImage();
    refreshTextEditingUi();
}

void QuickStartTileWidget::setEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    refreshTextEditingUi();
}

void QuickStartTileWidget::setEditorActionButtonsVisible(bool visible)
{
    m_editButton->setVisible(visible);
    m_revealButton->setVisible(visible);
    if (visible) {
        // The text rows are created after these buttons and would otherwise lie above them.
        m_editButton->raise();
        m_revealButton->raise();
        placeActionButtons();
    }
    refreshTextEditingUi();
}

// Moves the keyboard focus to the card even when no edit was open.
void QuickStartTileWidget::abandonInlineEditingIfAny()
{
    cancelInlineEdit();
}

// Puts the stored texts back into both edits and closes them. The save methods use it too: they
// store the new text first, so what is put back is the saved value.
void QuickStartTileWidget::cancelInlineEdit()
{
    m_titleEdit->setText(m_title);
    m_descriptionEdit->setText(m_description);
    m_inlineField = None;
    applyInlineFieldVisibility();
    // The setText calls above can run this slot while m_inlineField still names the open field, so
    // it has to run again to disable both save buttons.
    onEditableTextChanged();
    // Hiding a focused edit can hand the focus to another widget, so the card takes it last.
    setFocus(Qt::OtherFocusReason);
}

bool QuickStartTileWidget::isEditable() const
{
    return m_editingEnabled && m_visualState == Normal;
}

void QuickStartTileWidget::refreshTextEditingUi()
{
    const bool editable = isEditable();
    const Qt::CursorShape shape = editable ? Qt::PointingHandCursor : Qt::ArrowCursor;
    m_titleLabel->setCursor(shape);
    m_descriptionLabel->setCursor(shape);
    // Must come before the two calls below, which both read the field.
    if (!editable)
        m_inlineField = None;
    applyInlineFieldVisibility();
    onEditableTextChanged();
}

// Keeps one of label and edit visible in each row. With Title open, the title shows its edit and
// save button while the description still shows its label.
void QuickStartTileWidget::applyInlineFieldVisibility()
{
    const bool editable = isEditable();
    const bool title = editable && m_inlineField == Title;
    const bool description = editable && m_inlineField == Description;
    m_titleLabel->setVisible(!title);
    m_titleEdit->setVisible(title);
    m_saveNameButton->setVisible(title);
    m_descriptionLabel->setVisible(!description);
    m_descriptionEdit->setVisible(description);
    m_saveDescriptionButton->setVisible(description);
}

void QuickStartTileWidget::onEditableTextChanged()
{
    // A title of "   " trims to nothing and cannot be saved. A description may be empty, so its
    // button depends on the open field alone.
    m_saveNameButton->setEnabled(m_inlineField == Title && !m_titleEdit->text().trimmed().isEmpty());
    m_saveDescriptionButton->setEnabled(m_inlineField == Description);
}

void QuickStartTileWidget::switchToInlineEdit(InlineTextField field)
{
    if (!isEditable())
        return;
    // Moving to the other field drops the draft: with "Fox" stored and "Fox 2" typed, a click on
    // the description sets the title edit back to "Fox".
    if (m_inlineField == Title && field != Title)
        m_titleEdit->setText(m_title);
    if (m_inlineField == Description && field != Description)
        m_descriptionEdit->setText(m_description);
    m_inlineField = field;
    // Shows the edit before it is given the focus, which a hidden widget would not get at once.
    applyInlineFieldVisibility();
    if (field == Title || field == Description) {
        LineEditWithEscapeCancel* edit = field == Title ? m_titleEdit : m_descriptionEdit;
        edit->setText(field == Title ? m_title : m_description);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    // Needed even after setText, because textChanged stays silent when the edit already holds the
    // same text.
    onEditableTextChanged();
}

// An add tile asks for a new prompt; a normal card without a prompt file ignores the click.
void QuickStartTileWidget::onPictureClicked()
{
    if (m_visualState == AddTile)
        emit addRequested();
    else if (!m_jsonPath.isEmpty())
        emit loadRequested();
}

void QuickStartTileWidget::saveTitle()
{
    if (m_jsonPath.isEmpty())
        return;
    const QString name = m_titleEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // Sends the stored description, not a draft, since the receiver expects both texts.
    emit cardTextSaveRequested(name, m_description);
    // Stored before cancelInlineEdit, which refills the edit from it; the other way round the old
    // name would return.
    m_title = name;
    cancelInlineEdit();
}

void QuickStartTileWidget::saveDescription()
{
    if (m_jsonPath.isEmpty())
        return;
    // Taken as typed, with outer spaces kept and empty text allowed, unlike the title.
    const QString description = m_descriptionEdit->text();
    emit cardTextSaveRequested(m_title, description);
    m_description = description;
    cancelInlineEdit();
}
