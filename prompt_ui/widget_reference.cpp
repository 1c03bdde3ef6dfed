/*
 * Builds, sizes and paints a reference slot and runs its eye button. The eye's check mark is the
 * user's choice, while forceDrawDisabled is set from outside when the model's limit closes the
 * slot; isActiveAndEnabled combines the two. Changes of the eye emit stateChanged so that the
 * owner can recompute the limits. After image changes, adjust_widget_to_loaded_image has to run,
 * because the height and the visibility of the icons are set only there, while painting reads
 * image directly.
 */
#include "widget_reference.h"

#include "ButtonHitAreaWrapper.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

QPointer<widget_reference> widget_reference::widget_being_dragged;

namespace {

constexpr int slotWidth = 160;
constexpr int emptyHeight = 195;
constexpr int titleHeight = 35;
constexpr vel::pixel_argb iconColour{0xFFF0F0F0u};
constexpr vel::pixel_argb iconHoverColour{0xFF818885u};

// Width and height of the drawn picture: the slot's width for wide pictures, a square's side else.
QSize pictureBox(const QImage& picture)
{
    const double r = double(picture.width()) / double(picture.height());
    // The longer side becomes 160: a 400 x 200 picture is drawn at 160 x 80, a 300 x 600 one at 80
    // x 160.
    return r > 1 ? QSize(slotWidth, int(slotWidth / r)) : QSize(int(r * slotWidth), slotWidth);
}

} // namespace

widget_reference::widget_reference(int number, QWidget* parent)
    : QPushButton(parent), slotNumber(number), name(QStringLiteral("ref") + QString::number(number))
{
    // Must come before resetCrop, which leaves a crop that isn't relative untouched.
    rect_crop.relative = true;
    resetCrop();
    setFixedSize(slotWidth, emptyHeight);
    setAcceptDrops(true);
    setFlat(true);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QPushButton{background-color:%1;border:none;}").arg(ui_color::css(QColor(ui_color::canvas))));
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Button, QColor(ui_color::canvas));
        p.setColor(group, QPalette::Window, QColor(ui_color::canvas));
    }
    setPalette(p);

    // The areas come first because each one is the parent of its icon button.
    trashArea = new ButtonHitAreaWrapper(this);
    eyeArea = new ButtonHitAreaWrapper(this);

    trash = makeIconButton(trashArea, tr("Delete reference image"));
    trash->set_icon(QStringLiteral(":/images/icon_trash.png"), -1, -1, iconHoverColour, iconColour);
    connect(trash, &QPushButton::clicked, this, &widget_reference::clearImage);

    eye = makeIconButton(eyeArea, tr("Disable reference image"));
    eye->set_multicolor_icon(QStringLiteral(":/images/icon_eye_inactive.png"), -1, -1, iconHoverColour, iconColour);
    eye->set_multicolor_checked_icon(QStringLiteral(":/images/icon_eye_active.png"), -1, -1, iconHoverColour,
                                     iconColour);
    eye->set_style(false, false, false, true, false);
    eye->setCheckable(true);
    eye->setChecked(true);
    // Uses clicked, which only a user's click sends. Calls to setChecked from code therefore never
    // reach the handler and its message box.
    connect(eye, &QPushButton::clicked, this, &widget_reference::toggle_button_eye_checked);

    // A click on the slot outside the icons opens the file dialog, also when a picture is already
    // there.
    connect(this, &QPushButton::clicked, this, &widget_reference::chooseFile);
}

widget_reference::~widget_reference() = default;

vel::button_dark_flat* widget_reference::makeIconButton(ButtonHitAreaWrapper* area, const QString& toolTip)
{
    auto* button = new vel::button_dark_flat(QString(), area);
    button->set_type(QStringLiteral("blank"));
    button->setFixedSize(17, 16);
    button->scale_icon = true;
    button->setToolTip(toolTip);
    add_tooltip_style(button);
    area->setTarget(button);
    // Stays hidden until adjust_widget_to_loaded_image finds a picture.
    area->hide();
    return button;
}

// A relative crop is in fractions of the picture, so 0, 0, 1, 1 covers the whole of it at any
// size.
void widget_reference::resetCrop()
{
    if (!rect_crop.relative)
        return;
    rect_crop.rect = QRectF(0, 0, 1, 1);
    rect_crop.last_valid = QRectF(0, 0, 1, 1);
}

bool widget_reference::isEyeChecked() const
{
    return eye && eye->isChecked();
}

// Setting the value it already has does nothing, so code that reacts to stateChanged can call this
// without causing an endless chain of signals.
void widget_reference::setButtonEyeChecked(bool on)
{
    if (!eye || eye->isChecked() == on)
        return;
    eye->setChecked(on);
    updateEyeButtonToolTip();
    update();
    emit stateChanged();
}

bool widget_reference::isActiveAndEnabled() const
{
    return isEyeChecked() && !forceDrawDisabled && isEnabled();
}

// True means usable and takes the fading away. A greyed eye is only drawn at half opacity and
// still takes clicks, which lets toggle_button_eye_checked explain the limit.
void widget_reference::setEyeButtonGreyed(bool usable)
{
    if (usable) {
        // Qt deletes the old effect here, so no pointer to it may be kept.
        eye->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(eye->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(eye);
            eye->setGraphicsEffect(effect);
        }
        effect->setOpacity(0.5);
    }
    updateEyeButtonToolTip();
}

// Reads forceDrawDisabled, so that flag has to be up to date before the call.
void widget_reference::updateEyeButtonToolTip()
{
    if (forceDrawDisabled)
        eye->setToolTip(tr("Too many reference images for this AI. Deactivate another image or choose a different AI."));
    else
        eye->setToolTip(isEyeChecked() ? tr("Disable reference image") : tr("Enable reference image"));
}

void widget_reference::toggle_button_eye_checked()
{
    // The button has already flipped when clicked arrives, so a checked eye means the user has
    // just switched it on. In a closed slot that is undone and explained. Switching off always
    // goes through, since that is how room is made for other pictures.
    if (forceDrawDisabled && isEyeChecked()) {
        setButtonEyeChecked(false);
        vel::message_box::information(this, tr("Reference image limit"),
                                      tr("Too many reference images for this AI. Deactivate another image or "
                                         "choose a different AI."),
                                      QMessageBox::Ok);
    }
    updateEyeButtonToolTip();
    update();
    emit stateChanged();
}

void widget_reference::adjust_widget_to_loaded_image()
{
    if (image.isNull()) {
        setFixedHeight(emptyHeight);
        trashArea->hide();
        eyeArea->hide();
    } else {
        image.setDevicePixelRatio(devicePixelRatioF());
        // A 400 x 200 picture gives 80 + 35 = 115. A square one gives 195, the same as an empty
        // slot.
        setFixedHeight(pictureBox(image).height() + titleHeight);
        trashArea->show();
        eyeArea->show();
    }
    update();
}

QRect widget_reference::pictureRect() const
{
    if (image.isNull())
        return QRect();
    const QSize box = pictureBox(image);
    // Centred across the slot and placed below the title: a picture 80 wide starts at x = 40, y =
    // 35.
    return QRect((width() - box.width()) / 2, titleHeight, box.width(), box.height());
}

void widget_reference::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    trashArea->move(width() - trashArea->width() - 5, 12);
    // The eye sits directly left of the trash can, so its place depends on both widths.
    eyeArea->move(width() - trashArea->width() - eyeArea->width() - 5, 12);
}

// Draws the whole slot itself and doesn't call the button's own painting.
void widget_reference::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QFont title = font();
    title.setWeight(QFont::Bold);
    title.setPixelSize(12);
    painter.setFont(title);
    painter.setPen(QColor(ui_color::text));
    // The point given to drawText is the baseline; taking off the descent puts the bottom of the
    // letters at y = 28.
    painter.drawText(QPoint(4, 28 - QFontMetrics(title).descent()), tr("Reference %1").arg(slotNumber));

    // The second corner belongs to the rectangle, hence the - 1.
    const QRect area(QPoint(0, titleHeight), QPoint(width() - 1, height() - 1));
    if (image.isNull())
        paintEmpty(painter, area);
    else
        painter.drawImage(pictureRect(), image);

    // Comes last so that it dims the title and content too. Empty slots beyond the limit are
    // dimmed in the same way.
    if (!isActiveAndEnabled())
        painter.fillRect(rect(), QColor(ui_color::overlay));
}

void widget_reference::paintEmpty(QPainter& painter, const QRect& area)
{
    const QRect inset = area.adjusted(2, 2, -2, -2);
    QPen dashed(QColor(ui_color::border_hairline), 1);
    // Dash lengths count in pen widths, so with this 1 pixel pen they are 4 pixels.
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inset, 10, 10);

    QFont plusFont = font();
    plusFont.setWeight(QFont::Normal);
    plusFont.setPixelSize(48);
    QFont textFont = plusFont;
    textFont.setPixelSize(12);
    const QString plus = QStringLiteral("+");
    const QString invitation = tr("Add\n\nor Drag\nimage here");
    const QSize plusSize = QFontMetrics(plusFont).boundingRect(inset, Qt::AlignCenter, plus).size();
    const QSize textSize = QFontMetrics(textFont).boundingRect(inset, Qt::AlignCenter, invitation).size();
    const int cx = (inset.left() + inset.right()) / 2;
    const int cy = (inset.top() + inset.bottom()) / 2;
    // The plus and the text are centred as one block and then raised by 10. With heights of 56 and
    // 60, the block starts 58 + 10 = 68 above the middle.
    const QRect plusBox(cx - plusSize.width() / 2, cy - (plusSize.height() + textSize.height()) / 2 - 10,
                        plusSize.width(), plusSize.height());
    const QRect textBox(cx - textSize.width() / 2, plusBox.top() + plusSize.height(), textSize.width(),
                        textSize.height());
    painter.setPen(QColor(ui_color::text));
    painter.setFont(plusFont);
    painter.drawText(plusBox, Qt::AlignCenter, plus);
    painter.setFont(textFont);
    painter.drawText(textBox, Qt::AlignCenter, invitation);
}
