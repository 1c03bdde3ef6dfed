// The strip of reference pictures and their visibility per variant tab.
#include "DialogEditPrompt.h"

#include "PromptBox.h"
#include "RefPreviewThumbLabel.h"

#include "vel/ui/palette.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLayoutItem>
#include <QPixmap>

namespace {

// Pixels per side, both for the label and for the box the picture is scaled into.
constexpr int kThumbSize = 52;

QPixmap thumbnailOf(const vel::SnippetPicture& picture)
{
    QString text = picture.base64image.trimmed();
    // Cuts off a data URL head such as "data:image/png;base64,"; 7 is the length of "base64,".
    // Text without that marker is decoded as bare base64.
    const qsizetype marker = text.indexOf(QLatin1String("base64,"));
    if (marker >= 0)
        text = text.mid(marker + 7);
    const QImage image = QImage::fromData(QByteArray::fromBase64(text.toLatin1()));
    if (image.isNull())
        return {};
    // The proportions are kept, so a picture of 1000 by 500 becomes 52 by 26 and the label centres
    // it.
    return QPixmap::fromImage(image.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

void DialogEditPrompt::setReferencePicturesForPreview(const vel::SnippetPictureMap& pictures)
{
    // Cut first, so there is at most one link however often pictures are set.
    disconnectRefPreviewVariantLink();
    m_pictures = pictures;
    rebuildReferencePreviewStrip();
    // Each tab has its own visibility settings, so the strip must be refreshed when the variant
    // changes.
    if (!m_pictures.isEmpty() && m_promptBox)
        m_previewLink = connect(m_promptBox, &vel::PromptBox::variantChanged, this,
                                [this] { updateReferencePreviewForActiveVariant(); });
}

void DialogEditPrompt::disconnectRefPreviewVariantLink()
{
    if (m_previewLink)
        disconnect(m_previewLink);
    m_previewLink = {};
}

void DialogEditPrompt::rebuildReferencePreviewStrip()
{
    while (QLayoutItem* item = m_previewLayout->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. The stretch at the end has
        // no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    // The old pointers are invalid now and must be gone before the update methods go through the
    // map again.
    m_thumbnails.clear();
    if (m_pictures.isEmpty()) {
        m_previewStrip->hide();
        return;
    }
    const QString style = QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; border-radius: 4px; "
                                         "color: %3; font-size: 16px; }")
                              .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::border),
                                   ui_color::css(ui_color::text_sage));
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        auto* thumb = new RefPreviewThumbLabel(m_previewStrip);
        thumb->setFixedSize(kThumbSize, kThumbSize);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setStyleSheet(style);
        const QString name = it.key();
        // The lambda holds its own copy of the name, as the iterator no longer exists when a click
        // comes.
        thumb->onClick = [this, name] { onReferenceThumbnailClicked(name); };
        const QPixmap pixmap = thumbnailOf(it.value());
        // Data that cannot be decoded is shown as an ellipsis; the thumbnail still reacts to
        // clicks.
        if (pixmap.isNull())
            thumb->setText(QString(QChar(0x2026)));
        else
            thumb->setPixmap(pixmap);
        m_previewLayout->addWidget(thumb);
        m_thumbnails.insert(name, thumb);
    }
    // Takes up the spare width, so the thumbnails stay together at the start of the row.
    m_previewLayout->addStretch();
    m_previewStrip->show();
    // Both updates go through m_thumbnails, so they must come after the loop has filled it.
    updateReferencePreviewInteractionHints();
    updateReferencePreviewForActiveVariant();
}

// Dims pictures instead of hiding them, so one that is switched off can still be clicked on again.
void DialogEditPrompt::updateReferencePreviewForActiveVariant()
{
    const bool checked = m_includeCheckBox->isChecked();
    QMap<QString, vel::SnippetPictureVariant> settings;
    if (checked && m_promptBox)
        settings = m_promptBox->getVariantPictureVariants(m_promptBox->activeVariantIndex());
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(it.value()->graphicsEffect());
        if (!effect) {
            // Created once per label and reused afterwards; the label takes ownership of it.
            effect = new QGraphicsOpacityEffect(it.value());
            it.value()->setGraphicsEffect(effect);
        }
        // A picture without an entry counts as visible. If the tab only has an inactive entry for
        // A, then A gets 0.35 and B gets 1.0; with the check box off both get 0.35.
        const bool shown = checked && (!settings.contains(it.key()) || settings.value(it.key()).active);
        effect->setOpacity(shown ? 1.0 : 0.35);
    }
}

void DialogEditPrompt::updateReferencePreviewInteractionHints()
{
    const bool checked = m_includeCheckBox->isChecked();
    const QString hint = checked ? tr("Click to toggle visibility for the current variant tab.")
                                 : tr("Enable \"Include Reference Images\" to adjust per-tab visibility.");
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        it.value()->setToolTip(it.key() + QLatin1Char('\n') + hint);
        it.value()->setCursor(checked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void DialogEditPrompt::onReferenceThumbnailClicked(const QString& referenceName)
{
    if (!m_includeCheckBox->isChecked() || !m_promptBox || m_promptBox->activeVariantIndex() < 0)
        return;
    const int index = m_promptBox->activeVariantIndex();
    QMap<QString, vel::SnippetPictureVariant> settings = m_promptBox->getVariantPictureVariants(index);
    // Since no entry means visible, the first click must store an inactive one. The second click
    // makes that entry active and the third inactive again, with the rest of the entry kept.
    if (!settings.contains(referenceName))
        settings.insert(referenceName, vel::SnippetPictureVariant{false, QRectF(0, 0, 1, 1)});
    else
        settings[referenceName].active = !settings[referenceName].active;
    // The map edited above is a local copy, so it has to be handed back to take effect.
    m_promptBox->setVariantPictureVariants(index, settings);
    updateReferencePreviewForActiveVariant();
}

// Changes only the look of the strip. The settings per tab are left alone, so switching the box
// off and on brings back the same view.
void DialogEditPrompt::onIncludeReferenceImagesCheckboxChanged()
{
    updateReferencePreviewForActiveVariant();
    updateReferencePreviewInteractionHints();
}
