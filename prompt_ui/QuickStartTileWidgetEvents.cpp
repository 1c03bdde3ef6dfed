// The card's picture, its description layout and its mouse and drop handling.
#include "QuickStartTileWidget.h"

#include "QuickStartDescriptionText.h"
#include "quick_start_thumbnail.h"

#include "vel/ui/palette.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>

namespace {

const QStringList kImageSuffixes{"png", "jpg", "jpeg", "bmp", "gif", "webp", "tiff", "tif"};

// The suffix is what follows the last dot, in lower case, so "photo.old.PNG" passes as "png". Only
// the name is checked, not whether the file decodes.
bool isImageFileUrl(const QUrl& url)
{
    return url.isLocalFile() && kImageSuffixes.contains(QFileInfo(url.toLocalFile()).suffix().toLower());
}

} // namespace

// The width between the layout's side margins, never below 1: a tile 400 wide with margins of 10
// gives 380.
int QuickStartTileWidget::availableImageWidth() const
{
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    return qMax(1, width() - m.left() - m.right());
}

void QuickStartTileWidget::resetImageLabelStyle()
{
    pictureLabel()->setStyleSheet(
        QStringLiteral("background-color:%1;border-radius:4px;").arg(ui_color::css(ui_color::field)));
}

void QuickStartTileWidget::updateImage()
{
    if (m_visualState == AddTile) {
        pictureLabel()->setPixmap(QPixmap());
        pictureLabel()->setText(tr("+"));
        pictureLabel()->setStyleSheet(
            QStringLiteral("background-color:%1;border-radius:4px;color:%2;font-size:42px;font-weight:bold;")
                .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::text_body)));
        return;
    }
    resetImageLabelStyle();
    updateImagePixmapIfNeeded();
}

// Fills a box of 800:450 proportions with the source picture, cutting off what sticks out. An
// unchanged target size ends the work early, so whoever replaces m_sourcePicture must also reset
// m_lastImageTargetSize, or the old pixmap stays.
void QuickStartTileWidget::updateImagePixmapIfNeeded()
{
    if (m_visualState == AddTile)
        return;
    QLabel* label = pictureLabel();
    if (m_sourcePicture.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(QString());
        return;
    }
    label->setText(QString());
    const int a = availableImageWidth();
    if (!layout() || a < 6) {
        label->setPixmap(m_sourcePicture);
        // No real target equals this size, so the next call with a usable width scales the
        // picture.
        m_lastImageTargetSize = QSize(-1, -1);
        return;
    }
    // With 380 pixels available the target is 380 x 213. A source of 1000 x 1000 then covers 380 x
    // 380, and the offset centres the target in it: 0 across, (380 - 213) / 2 = 83 down.
    const QSize target(a, qMax(1, a * 450 / 800));
    if (target == m_lastImageTargetSize)
        return;
    // Only the part that shows is scaled: a thin picture would cover gigabytes.
    const QSize covered = m_sourcePicture.size().scaled(target, Qt::KeepAspectRatioByExpanding);
    const QPoint offset(qMax(0, (covered.width() - target.width()) / 2), qMax(0, (covered.height() - target.height()) / 2));
    const QRect part = quick_start_thumbnail::shownPart(m_sourcePicture.size(), covered, offset, target);
    // The cut happens in source pixels, before scaling, and copy() is spared when the whole
    // picture shows.
    const QPixmap shown = part == m_sourcePicture.rect() ? m_sourcePicture : m_sourcePicture.copy(part);
    label->setPixmap(shown.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_lastImageTargetSize = target;
}

void QuickStartTileWidget::layoutDescription()
{
    QLabel* label = descriptionLabel();
    const QFontMetrics metrics(label->font());
    label->setMaximumHeight(2 * metrics.lineSpacing());
    label->setToolTip(quick_start_description::toolTipText(m_description, metrics));
    label->setText(quick_start_description::twoLineText(m_description, metrics, qMax(1, label->contentsRect().width())));
}

void QuickStartTileWidget::placeActionButtons()
{
    const int x = qMax(0, width() - m_editButton->width() - 10);
    m_editButton->move(x, 10);
    // The first button ends at 10 + its height, so this leaves a gap of 2 pixels between the two.
    m_revealButton->move(x, m_editButton->height() + 12);
}

void QuickStartTileWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // A press outside both the title and the description row abandons an open inline edit.
        if (m_inlineField != None && !m_titleRow->geometry().contains(p) && !m_descriptionRow->geometry().contains(p))
            cancelInlineEdit();
        m_pressed = true;
        update();
    }
    QFrame::mousePressEvent(event);
}

// A click needs the press and the release inside the tile; letting go elsewhere cancels it.
// Loading also needs a path and editing switched off.
void QuickStartTileWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint())) {
            if (m_visualState == AddTile)
                emit addRequested();
            else if (!m_jsonPath.isEmpty() && !m_editingEnabled)
                emit loadRequested();
        }
        update();
    }
    QFrame::mouseReleaseEvent(event);
}

void QuickStartTileWidget::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
}

void QuickStartTileWidget::leaveEvent(QEvent* event)
{
    m_pressed = false;
    QFrame::leaveEvent(event);
}

void QuickStartTileWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    pictureLabel()->setFixedHeight(availableImageWidth() * 450 / 800);
    updateImagePixmapIfNeeded();
    const int w = qMax(1, descriptionLabel()->contentsRect().width());
    if (w != m_lastDescriptionWidth) {
        m_lastDescriptionWidth = w;
        layoutDescription();
    }
    placeActionButtons();
}

void QuickStartTileWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    updateImagePixmapIfNeeded();
    // Widths are at least 1, so -1 matches none and the next resizeEvent lays out the description
    // even at an unchanged width.
    m_lastDescriptionWidth = -1;
    layoutDescription();
}

// Image data is enough by itself; otherwise one local image file among the URLs will do.
bool QuickStartTileWidget::isAcceptableDrag(const QMimeData* data) const
{
    if (!m_editingEnabled || m_jsonPath.isEmpty() || !data)
        return false;
    if (data->hasImage())
        return true;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), isImageFileUrl);
}

void QuickStartTileWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isAcceptableDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Qt ends a drag over a widget with either a leave or a drop, so both handlers have to undo
    // the hover flag and style.
    m_dragHover = true;
    pictureLabel()->setStyleSheet(QStringLiteral("background-color:%1;border-radius:4px;border:2px dashed %2;")
                                      .arg(ui_color::css(ui_color::button_hover), ui_color::css(ui_color::dashed)));
    event->acceptProposedAction();
}

void QuickStartTileWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (isAcceptableDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuickStartTileWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragHover = false;
    resetImageLabelStyle();
    QFrame::dragLeaveEvent(event);
}

void QuickStartTileWidget::dropEvent(QDropEvent* event)
{
    m_dragHover = false;
    resetImageLabelStyle();
    if (m_jsonPath.isEmpty()) {
        event->ignore();
        return;
    }
    QImage image;
    const QMimeData* data = event->mimeData();
    if (data->hasImage()) {
        image = qvariant_cast<QImage>(data->imageData());
    } else {
        // The first local file that decodes wins, whatever its suffix. URLs are not tried when the
        // data claims to hold an image, even if that image turns out null.
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            image = QImage(url.toLocalFile());
            if (!image.isNull())
                break;
        }
    }
    if (image.isNull()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit thumbnailChangeRequested(image);
}
