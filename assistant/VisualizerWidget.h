/*
 * Holds the state that links painting, relay requests and browsing in one widget. A request leaves
 * through m_service and comes back on a handle kept in a slot for its purpose; its result is
 * applied only while the slot still holds that handle, so a newer request silently replaces an
 * older one. m_currentId, or else m_customerImage, is what a search starts from, and the two
 * weights shape it. The answer fills m_cellIds, and thumbnails then arrive cell by cell. Pixmaps
 * are stored unscaled and drawn again whenever sizes change.
 */
#pragma once

#include "ai/prompt_visualizer.h"
#include "assistant_settings.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class button_round_quillon;

namespace vel::api_proxy {
class prompt_visualizer_handle;
class prompt_visualizer_service;
} // namespace vel::api_proxy

// Browses the relay's example images ("ideas") by category and similarity:
// a category list, the current idea large with ten similar ones in a grid,
// two sliders weighting the search, and the current idea's full image or
// prompt handed on by signal.
class VisualizerWidget : public QWidget
{
    Q_OBJECT

public:
    using Handle = QPointer<vel::api_proxy::prompt_visualizer_handle>;
    // The grid is laid out for exactly this number, two large cells and two rows of four, so
    // changing it also means changing buildGrid().
    static constexpr int kCellCount = 10;

    // The service is used but not owned. The methods that send requests check it for null and then
    // do nothing.
    VisualizerWidget(vel::api_proxy::prompt_visualizer_service* service, QWidget* parent = nullptr);
    ~VisualizerWidget() override;

    void loadCustomerImage(const QImage& image);
    void updateActionButtonPrices(int imagePrice, int promptPrice);

    // State and parts, for the opener and for tests.
    QString currentId() const { return m_currentId; }
    // Holds one entry per cell, with an empty string where the last answer had no idea for it.
    QStringList cellIds() const { return m_cellIds; }
    QImage customerImage() const { return m_customerImage; }
    // The unscaled picture, or a null pixmap while the placeholder is shown.
    QPixmap currentPixmap() const { return m_currentPixmap; }
    // An index out of range gives a null pixmap, just as cellButton() gives a null pointer.
    QPixmap cellPixmap(int index) const { return m_cellPixmaps.value(index); }
    float subjectWeight() const { return m_subjectWeight; }
    float randomness() const { return m_randomness; }
    QListWidget* categoryList() const { return m_categoryList; }
    QWidget* categoryPane() const { return m_categoryPane; }
    QWidget* previewFrame() const { return m_previewFrame; }
    QWidget* gridFrame() const { return m_gridFrame; }
    QWidget* subjectRow() const { return m_subjectRow; }
    QWidget* randomnessRow() const { return m_randomnessRow; }
    QSlider* subjectSlider() const { return m_subjectSlider; }
    QSlider* randomnessSlider() const { return m_randomnessSlider; }
    QPushButton* cellButton(int index) const { return m_cellButtons.value(index); }
    button_round_quillon* uploadButton() const { return m_uploadButton; }
    button_round_quillon* takeMainImageButton() const { return m_takeMainImageButton; }
    button_round_quillon* getImageButton() const { return m_getImageButton; }
    button_round_quillon* getPromptButton() const { return m_getPromptButton; }
    int previewContainerChromeHeight() const;

signals:
    void gridCellClicked(int index);
    void uploadImageClicked();
    void takeMainImageClicked();
    // Reports the click itself, before the request starts. The outcome follows through
    // fullImageReady or fullImageFetchFailed, and loadPromptClicked relates to the prompt signals
    // in the same way.
    void loadImageClicked();
    void loadPromptClicked();
    // Carries the image bytes as the handle delivered them, not decoded. Like the three signals
    // below it, it is sent only if sourceId is still the current idea when the request ends.
    void fullImageReady(const QByteArray& imageBytes, const QString& sourceId);
    void fullImageFetchFailed(const QString& sourceId, const QString& reason);
    // The text is trimmed and not empty; a prompt of nothing but white space is reported as a
    // failure.
    void promptReady(const QString& promptText, const QString& sourceId);
    void promptFetchFailed(const QString& sourceId, const QString& reason);
    // Sent for each slider step, ahead of the delayed search.
    void subjectWeightChanged(float value);
    void randomnessChanged(float value);
    void listImageSelected(const QString& imageId);
    void currentIdChanged(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Layout and painting.
    void buildLayout();
    void buildControlsPanel(QWidget* panel);
    void buildGrid();
    void refreshActionButtonLabels();
    void updateActionButtonWidths();
    void updatePreviewGeometry();
    void updateGridGeometry();
    // Returns an empty size while no width is known.
    QSize previewBoxFor(QWidget* frame) const;
    void rescaleCachedPixmapsToFitPreviewAndGridCells();
    void setCurrentImageFromPixmap(const QPixmap& pixmap);
    void clearCurrentImage();
    void updateGridCellThumbnailPresentation(int index);
    void applyThumbnailToCell(int index, const QPixmap& pixmap);
    void refreshGridSelectionStyle();
    void applyCategoryThumbnail(const QString& id, const QPixmap& pixmap);
    void updateCategoryListPaneWidth();

    // Requests and their results.
    void cancelPendingRequest(Handle& handle);
    void releaseHandle(vel::api_proxy::prompt_visualizer_handle* handle);
    void cancelUserInitiatedFetches();
    void cancelAllCategoryThumbnailHandles();
    void cancelCellThumbnails();
    // Guards against the user moving on while a fetch runs: the id the request was made for is
    // compared with the one current now.
    bool isFetchResultCurrent(const QString& sourceId) const { return sourceId == m_currentId; }
    void requestCategories();
    void onCategoriesFinished(vel::api_proxy::prompt_visualizer_handle* handle);
    void requestCategoryThumbnail(const QString& id);
    void requestSimilarityForRandomId();
    void requestSimilarityFromCurrentId();
    void requestSimilarityFromCustomerImage();
    void requestSimilarityForCurrentState();
    // Overwrites the slot without releasing what it held, so callers cancel the previous search
    // first.
    void watchSimilarity(const Handle& handle);
    void onSimilarityFinished(vel::api_proxy::prompt_visualizer_handle* handle);
    void refillGrid(const QStringList& ids);
    void requestLargeThumbnailForCurrentId();
    void requestThumbnailFor(int index);
    void startUserFetch(Handle& slot, Handle (vel::api_proxy::prompt_visualizer_service::*start)(const QString&),
                        void (VisualizerWidget::*handler)(vel::api_proxy::prompt_visualizer_handle*, const QString&));
    void onGetImageClicked();
    void onGetPromptClicked();
    void onFullImageFinished(vel::api_proxy::prompt_visualizer_handle* handle, const QString& sourceId);
    void onPromptFinished(vel::api_proxy::prompt_visualizer_handle* handle, const QString& sourceId);

    // Browsing state.
    void setCurrentId(const QString& id);
    void restoreCurrentId(const QString& id);
    void promoteCellToCurrent(int index);
    void onGridCellClicked(int index);
    void setCurrentGridIndex(int index);
    void onCategorySelectionChanged();
    void restoreSelectedListImageId(const QString& id);
    void setSubjectWeight(float value);
    void setRandomness(float value);
    void restoreSessionOrRequestRandom();
    void connectSessionPersistenceToDefaultSettings();
    void updateButtonsEnabled();
    void onUploadImageClicked();

    vel::api_proxy::prompt_visualizer_service* m_service = nullptr;
    QLabel* m_previewLabel = nullptr;
    QWidget* m_previewFrame = nullptr;
    QWidget* m_gridFrame = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QListWidget* m_categoryList = nullptr;
    QWidget* m_categoryPane = nullptr;
    QWidget* m_subjectRow = nullptr;
    QWidget* m_randomnessRow = nullptr;
    QSlider* m_subjectSlider = nullptr;
    QSlider* m_randomnessSlider = nullptr;
    // Single shot, 200 ms; restarted by both sliders.
    QTimer m_similarityDebounceTimer;
    // Single shot, 50 ms; restarted by each resize.
    QTimer m_rescaleTimer;
    button_round_quillon* m_uploadButton = nullptr;
    button_round_quillon* m_takeMainImageButton = nullptr;
    button_round_quillon* m_getImageButton = nullptr;
    button_round_quillon* m_getPromptButton = nullptr;
    // Zero means that the button shows no price.
    int m_imagePrice = 0;
    int m_promptPrice = 0;
    // The buttons are children of m_gridFrame, which deletes them; the list only gives access by
    // cell index.
    QList<QPushButton*> m_cellButtons;
    // Set to -1 at the start and again when a random answer replaces the whole grid.
    int m_gridIndex = -1;
    // Serves as the start of a search only while m_currentId is empty.
    QImage m_customerImage;
    QPixmap m_currentPixmap;
    QStringList m_cellIds;
    QList<QPixmap> m_cellPixmaps;
    // The slots are QPointers, so one whose handle is deleted elsewhere turns null instead of
    // dangling.
    Handle m_similarityHandle;
    Handle m_largeThumbnailHandle;
    Handle m_categoriesHandle;
    Handle m_fullImageHandle;
    Handle m_promptHandle;
    // Indexed by cell and kept at full length; cancelling empties the slots without removing them.
    QList<Handle> m_cellThumbnailHandles;
    // Keyed by category id. An entry is removed when its request ends, so the table holds only
    // requests still under way.
    QHash<QString, Handle> m_categoryThumbnailHandles;
    // Empty while no idea is chosen; searches then start from the customer image, and the two
    // fetch methods do nothing.
    QString m_currentId;
    QString m_selectedListImageId;
    // Handed to restoreSelectedListImageId() after the categories arrive, since a row cannot be
    // selected before it exists.
    QString m_pendingListImageId;
    // From 0 to 1 like the slider. Requests send 1 minus this value, so the Subject end of the
    // slider, 0, goes out as 1.
    float m_subjectWeight = assistant_settings::visualizer_subject_weight_default;
    float m_randomness = assistant_settings::visualizer_randomness_default;
    bool m_firstShowDone = false;
};
