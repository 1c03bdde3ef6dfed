// The visualizer's browsing state: the current idea, the category selection,
// the customer image, the sliders and what the settings keep of them.
#include "VisualizerWidget.h"

#include "vel/image/image_file_name_filters.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>
#include <QSettings>
#include <QShowEvent>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The shorter side of a customer image is brought to this many pixels, up or down, with the
// proportions kept: 2072 x 1036 becomes 1036 x 518.
constexpr int kCustomerImageShortSide = 518;

} // namespace

void VisualizerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshActionButtonLabels();
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // The zero timer lets this show event finish before the sizes are worked out and the session
    // is restored; bound to the widget, it does not fire after the widget is gone. The flag is
    // already set, so showing again meanwhile queues no second start.
    QTimer::singleShot(0, this, [this] {
        refreshGridSelectionStyle();
        updatePreviewGeometry();
        updateGridGeometry();
        restoreSessionOrRequestRandom();
    });
}

void VisualizerWidget::updateButtonsEnabled()
{
    m_getImageButton->setEnabled(!m_currentId.isEmpty());
    m_getPromptButton->setEnabled(!m_currentId.isEmpty());
}

// Moves the selection state to a new id without requesting pictures; the callers do that. An empty
// id means that no idea is current: it clears the list selection, disables both buttons and is
// announced like any other. Setting the same id again does nothing, so it cancels no fetch and
// emits no signal.
void VisualizerWidget::setCurrentId(const QString& id)
{
    if (id == m_currentId)
        return;
    cancelUserInitiatedFetches();
    m_currentId = id;
    // Stays set while the list is empty or lacks the id; a match in restoreSelectedListImageId
    // clears it.
    m_pendingListImageId = id;
    if (m_categoryList && m_categoryList->count() > 0)
        restoreSelectedListImageId(id);
    updateButtonsEnabled();
    emit currentIdChanged(m_currentId);
}

void VisualizerWidget::restoreCurrentId(const QString& id)
{
    if (id.isEmpty())
        return;
    // An idea and a customer image exclude each other, so the image goes first. The two requests
    // below run even when the id is already current and setCurrentId returns early.
    m_customerImage = QImage();
    setCurrentId(id);
    requestLargeThumbnailForCurrentId();
    requestSimilarityFromCurrentId();
}

void VisualizerWidget::promoteCellToCurrent(int index)
{
    if (index < 0 || index >= kCellCount || m_cellIds[index].isEmpty())
        return;
    restoreCurrentId(m_cellIds[index]);
}

void VisualizerWidget::setCurrentGridIndex(int index)
{
    if (index == m_gridIndex)
        return;
    m_gridIndex = index;
    refreshGridSelectionStyle();
}

void VisualizerWidget::onGridCellClicked(int index)
{
    // An empty cell is still selected and announced; promoteCellToCurrent then ignores it, so the
    // current idea stays.
    setCurrentGridIndex(index);
    emit gridCellClicked(index);
    promoteCellToCurrent(index);
}

void VisualizerWidget::onCategorySelectionChanged()
{
    QListWidgetItem* item = m_categoryList->currentItem();
    m_selectedListImageId = item ? item->data(Qt::UserRole).toString() : QString();
    emit listImageSelected(m_selectedListImageId);
    // With nothing selected, a random idea is requested just when no customer image is held, so
    // that an empty selection does not replace that image's results.
    if (!m_selectedListImageId.isEmpty())
        restoreCurrentId(m_selectedListImageId);
    else if (m_customerImage.isNull())
        requestSimilarityForRandomId();
}

void VisualizerWidget::restoreSelectedListImageId(const QString& id)
{
    if (!m_categoryList)
        return;
    m_pendingListImageId = id;
    // Keeps the list's signals from reporting this selection as a choice by the user. An empty id
    // skips the loop and just clears the selection.
    const QSignalBlocker blocker(m_categoryList);
    for (int i = 0; !id.isEmpty() && i < m_categoryList->count(); ++i) {
        QListWidgetItem* item = m_categoryList->item(i);
        if (item->data(Qt::UserRole).toString() == id) {
            m_categoryList->setCurrentItem(item);
            m_categoryList->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            m_selectedListImageId = id;
            m_pendingListImageId.clear();
            return;
        }
    }
    m_categoryList->clearSelection();
    m_selectedListImageId.clear();
}

void VisualizerWidget::loadCustomerImage(const QImage& image)
{
    if (image.isNull()) {
        m_customerImage = QImage();
        setCurrentId(QString());
        clearCurrentImage();
        return;
    }
    const bool heightIsShorter = image.height() < image.width();
    if (qMin(image.width(), image.height()) == kCustomerImageShortSide)
        m_customerImage = image;
    else if (heightIsShorter)
        m_customerImage = image.scaledToHeight(kCustomerImageShortSide, Qt::SmoothTransformation);
    else
        m_customerImage = image.scaledToWidth(kCustomerImageShortSide, Qt::SmoothTransformation);
    setCurrentId(QString());
    setCurrentImageFromPixmap(QPixmap::fromImage(m_customerImage));
    requestSimilarityFromCustomerImage();
}

void VisualizerWidget::onUploadImageClicked()
{
    const QString filter =
        tr("All Supported Image Files") + QStringLiteral(" (") + vel::imageFileNameFilters().join(QLatin1Char(' ')) + ")";
    QString folder = QSettings().value(assistant_settings::visualizer_last_open_path).toString().trimmed();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    vel::file_dialog dialog(window(), tr("Load Customer Image"), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    const QString chosenFolder = QFileInfo(path).absolutePath();
    // The folder is remembered even if the file then turns out not to be a readable image.
    if (!chosenFolder.isEmpty())
        QSettings().setValue(assistant_settings::visualizer_last_open_path, chosenFolder);
    const QImage image(path);
    // loadCustomerImage takes a null image as a request to clear, so an unreadable file must stop
    // here to leave the current state as it is.
    if (!image.isNull())
        loadCustomerImage(image);
}

void VisualizerWidget::setSubjectWeight(float value)
{
    // Values outside 0 to 1 are clamped; the slider works in hundredths, so 0.5 puts it at 50.
    m_subjectWeight = qBound(0.0f, value, 1.0f);
    const int position = qRound(m_subjectWeight * 100.0f);
    if (m_subjectSlider->value() != position)
        m_subjectSlider->setValue(position);
}

void VisualizerWidget::setRandomness(float value)
{
    m_randomness = qBound(0.0f, value, 1.0f);
    const int position = qRound(m_randomness * 100.0f);
    if (m_randomnessSlider->value() != position)
        m_randomnessSlider->setValue(position);
}

void VisualizerWidget::restoreSessionOrRequestRandom()
{
    QSettings settings;
    {
        // While both sliders are blocked, the stored values reach them without setting off the
        // handlers of a user's move.
        const QSignalBlocker subject(m_subjectSlider);
        const QSignalBlocker random(m_randomnessSlider);
        setSubjectWeight(settings.value(assistant_settings::visualizer_subject_weight, assistant_settings::visualizer_subject_weight_default).toFloat());
        setRandomness(settings.value(assistant_settings::visualizer_randomness, assistant_settings::visualizer_randomness_default).toFloat());
    }
    QString restored;
    for (QLatin1StringView key : {assistant_settings::visualizer_last_current_id, assistant_settings::visualizer_list_image_id,
                                   assistant_settings::visualizer_category_id}) {
        restored = settings.value(key).toString();
        if (!restored.isEmpty())
            break;
    }
    if (!restored.isEmpty())
        restoreCurrentId(restored);
    else
        requestSimilarityForRandomId();
    m_pendingListImageId = m_currentId;
}

void VisualizerWidget::connectSessionPersistenceToDefaultSettings()
{
    // An empty id is stored as well, so after a customer image the next start goes on to the other
    // two keys or a random idea.
    connect(this, &VisualizerWidget::currentIdChanged, this,
            [](const QString& id) { QSettings().setValue(assistant_settings::visualizer_last_current_id, id); });
    connect(this, &VisualizerWidget::subjectWeightChanged, this,
            [](float v) { QSettings().setValue(assistant_settings::visualizer_subject_weight, v); });
    connect(this, &VisualizerWidget::randomnessChanged, this,
            [](float v) { QSettings().setValue(assistant_settings::visualizer_randomness, v); });
}
