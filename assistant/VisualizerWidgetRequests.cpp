// The visualizer's requests to the relay and how their results are applied.
#include "VisualizerWidget.h"

#include "assistant_log.h"
#include "visualizer_painting.h"
#include "visualizer_thumbnail_cache.h"

#include "ai/prompt_visualizer_handle.h"
#include "ai/prompt_visualizer_service.h"

#include "vel/image/image_unified_crossbreed.h"

#include <QListWidget>
#include <QPushButton>
#include <QtDebug>

using vel::api_proxy::prompt_visualizer_handle;
namespace pv = vel::api_proxy::prompt_visualizer;

namespace {

// A failed request and a successful one without an image both give a null pixmap, so callers need
// to test for that alone.
QPixmap pixmapFromHandleImage(const prompt_visualizer_handle* handle)
{
    if (!handle->success || !handle->image)
        return QPixmap();
    return QPixmap::fromImage(QImage(handle->image->to_crossbreed()));
}

// The two cells in the top row are twice as wide and high as the rest and get the larger
// thumbnail.
pv::thumbnail_size cellThumbnailSize(int index)
{
    return index < 2 ? pv::medium : pv::small;
}

} // namespace

// A handle the widget is done with: it never reports again and goes from the
// service's children, which otherwise keep every finished handle and its image.
void VisualizerWidget::releaseHandle(prompt_visualizer_handle* handle)
{
    if (!handle)
        return;
    // Disconnects before cancelling, so that a finished signal sent during cancel() cannot call
    // back into the widget.
    disconnect(handle, nullptr, this, nullptr);
    handle->cancel();
    // Often runs inside the handle's own finished signal, where deleting the sender directly would
    // pull it away while it is still emitting.
    handle->deleteLater();
}

// Leaves the slot null whether or not it held a request. The finished handlers compare against the
// slot, so emptying it also turns any late result into a stale one.
void VisualizerWidget::cancelPendingRequest(Handle& handle)
{
    if (handle)
        releaseHandle(handle);
    handle = nullptr;
}

void VisualizerWidget::cancelUserInitiatedFetches()
{
    cancelPendingRequest(m_fullImageHandle);
    cancelPendingRequest(m_promptHandle);
}

void VisualizerWidget::cancelAllCategoryThumbnailHandles()
{
    for (Handle& handle : m_categoryThumbnailHandles)
        cancelPendingRequest(handle);
    m_categoryThumbnailHandles.clear();
}

// The slots are emptied but stay in the list, because their position is the cell number. The
// category table, in contrast, is cleared as a whole.
void VisualizerWidget::cancelCellThumbnails()
{
    for (Handle& handle : m_cellThumbnailHandles)
        cancelPendingRequest(handle);
}

void VisualizerWidget::requestCategories()
{
    if (!m_service || !m_categoryList)
        return;
    // At most one category request is pending; a new one replaces it.
    cancelPendingRequest(m_categoriesHandle);
    m_categoriesHandle = m_service->get_categories();
    if (m_categoriesHandle)
        connect(m_categoriesHandle, &prompt_visualizer_handle::finished, this, &VisualizerWidget::onCategoriesFinished);
}

// Fills the list and then asks for the thumbnails. If the request failed, the rows already shown
// stay as they are.
void VisualizerWidget::onCategoriesFinished(prompt_visualizer_handle* handle)
{
    if (!handle)
        return;
    // A handle that is no longer in the slot was replaced by a newer request. It is released
    // without being read, and the slot is left alone because it belongs to the newer one.
    if (handle != m_categoriesHandle) {
        releaseHandle(handle);
        return;
    }
    if (handle->success && handle->categories) {
        // Thumbnails still on their way were meant for the rows about to be removed; the new rows
        // ask for their own below.
        cancelAllCategoryThumbnailHandles();
        m_categoryList->clear();
        const QIcon placeholder(renderCategoryIcon(QPixmap(), QSize(72, 48)));
        for (const auto& [name, id] : std::as_const(*handle->categories)) {
            auto* item = new QListWidgetItem(name, m_categoryList);
            // applyCategoryThumbnail() finds the row again by this id.
            item->setData(Qt::UserRole, id);
            item->setData(Qt::DecorationRole, placeholder);
        }
        if (!m_pendingListImageId.isEmpty())
            restoreSelectedListImageId(m_pendingListImageId);
        // A second loop, after all rows exist: a cached thumbnail is applied at once and needs its
        // row to be there. Categories without an id keep the placeholder.
        for (const auto& category : std::as_const(*handle->categories)) {
            if (!category.second.isEmpty())
                requestCategoryThumbnail(category.second);
        }
        updateCategoryListPaneWidth();
    }
    // Comes last because the categories read above belong to the handle.
    releaseHandle(handle);
    m_categoriesHandle = nullptr;
}

// Tries the cache first and asks the service only on a miss. Each id has its own slot, so several
// categories can load side by side.
void VisualizerWidget::requestCategoryThumbnail(const QString& id)
{
    if (!m_service || id.isEmpty())
        return;
    const QPixmap cached = visualizer_thumbnail_cache::load(id, pv::small);
    if (!cached.isNull()) {
        applyCategoryThumbnail(id, cached);
        return;
    }
    // The [] operator adds an empty slot for a new id. That is why the entry is removed again
    // below when the service returns no handle.
    cancelPendingRequest(m_categoryThumbnailHandles[id]);
    const Handle handle = m_service->get_thumbnail(id, pv::small);
    if (!handle) {
        m_categoryThumbnailHandles.remove(id);
        return;
    }
    m_categoryThumbnailHandles[id] = handle;
    connect(handle, &prompt_visualizer_handle::finished, this, [this, id](prompt_visualizer_handle* finished) {
        // Looks the id up with constFind() because [] would add an entry for an id that has been
        // cleared in the meantime.
        const auto held = m_categoryThumbnailHandles.constFind(id);
        if (held == m_categoryThumbnailHandles.cend() || held.value() != finished) {
            releaseHandle(finished);
            return;
        }
        const QPixmap pixmap = pixmapFromHandleImage(finished);
        if (!pixmap.isNull()) {
            visualizer_thumbnail_cache::store(id, pv::small, pixmap);
            applyCategoryThumbnail(id, pixmap);
        }
        releaseHandle(finished);
        m_categoryThumbnailHandles.remove(id);
    });
}

void VisualizerWidget::watchSimilarity(const Handle& handle)
{
    m_similarityHandle = handle;
    if (handle)
        connect(handle, &prompt_visualizer_handle::finished, this, &VisualizerWidget::onSimilarityFinished);
}

// Sends an empty id in place of a starting idea. Whether the answer is treated as random is
// decided on arrival, from the current id and the customer image, and not remembered here.
void VisualizerWidget::requestSimilarityForRandomId()
{
    if (!m_service)
        return;
    cancelPendingRequest(m_similarityHandle);
    cancelCellThumbnails();
    // The weight is inverted on its way out: with the first slider at 30, m_subjectWeight is 0.3
    // and 0.7 is sent. The other two searches do the same.
    watchSimilarity(m_service->get_similarity(QString(), 1.0f - m_subjectWeight, m_randomness));
}

void VisualizerWidget::requestSimilarityFromCurrentId()
{
    if (!m_service || m_currentId.isEmpty())
        return;
    cancelPendingRequest(m_similarityHandle);
    // The thumbnails still loading belong to a grid that the answer will replace.
    cancelCellThumbnails();
    watchSimilarity(m_service->get_similarity(m_currentId, 1.0f - m_subjectWeight, m_randomness));
}

void VisualizerWidget::requestSimilarityFromCustomerImage()
{
    if (!m_service || m_customerImage.isNull())
        return;
    cancelPendingRequest(m_similarityHandle);
    cancelCellThumbnails();
    // Converted first, so the wrapper receives one pixel format whatever format the picture was
    // loaded in.
    const vel::image_unified<vel::image_crossbreed> image(m_customerImage.convertToFormat(QImage::Format_ARGB32));
    watchSimilarity(m_service->get_similarity(vel::api_proxy::relay_image(image), 1.0f - m_subjectWeight, m_randomness));
}

// Runs when the slider timer fires. A chosen idea takes precedence over the customer image; with
// neither, moving a slider sends nothing.
void VisualizerWidget::requestSimilarityForCurrentState()
{
    if (!m_service)
        return;
    if (!m_currentId.isEmpty())
        requestSimilarityFromCurrentId();
    else if (!m_customerImage.isNull())
        requestSimilarityFromCustomerImage();
}

// Turns the list of ids into a new grid and, after a random search, a new current idea too. A
// failed search leaves both as they were.
void VisualizerWidget::onSimilarityFinished(prompt_visualizer_handle* handle)
{
    if (!handle)
        return;
    if (handle != m_similarityHandle) {
        releaseHandle(handle);
        return;
    }
    if (handle->success && handle->ids) {
        const QList<QString>& ids = *handle->ids;
        QStringList cells;
        qsizetype from = 0;
        if (m_currentId.isEmpty() && m_customerImage.isNull()) {
            // A random answer: its first idea becomes current, the rest fill the grid.
            if (!ids.isEmpty() && !ids.first().isEmpty()) {
                if (m_gridIndex != -1) {
                    m_gridIndex = -1;
                    refreshGridSelectionStyle();
                }
                // The id has to be set first, since the large thumbnail is requested for
                // m_currentId.
                setCurrentId(ids.first());
                requestLargeThumbnailForCurrentId();
            }
            from = 1;
        }
        // from also tells the two cases apart. A random answer of eleven ids makes the first one
        // current and fills the ten cells with the rest. Otherwise the current idea is left out,
        // so with X current the answer X, A, B gives the cells A and B. Empty ids are skipped, and
        // ids beyond ten are ignored.
        for (qsizetype i = from; i < ids.size() && cells.size() < kCellCount; ++i) {
            if (!ids[i].isEmpty() && (from == 1 || ids[i] != m_currentId))
                cells << ids[i];
        }
        refillGrid(cells);
    }
    releaseHandle(handle);
    m_similarityHandle = nullptr;
}

// Resets each cell before loading it. The old pixmap is dropped along with the old id, otherwise
// moving the pointer over the cell would paint the previous idea again.
void VisualizerWidget::refillGrid(const QStringList& ids)
{
    for (int i = 0; i < kCellCount; ++i) {
        // Past the end of the list value() gives an empty string, so a short answer leaves the
        // remaining cells with their placeholder.
        m_cellIds[i] = ids.value(i);
        m_cellPixmaps[i] = QPixmap();
        applyPlaceholderIcon(m_cellButtons[i]);
        cancelPendingRequest(m_cellThumbnailHandles[i]);
        if (!m_cellIds[i].isEmpty())
            requestThumbnailFor(i);
    }
}

// Shows the cached picture at once or requests it. The previous picture stays on screen until the
// new one arrives.
void VisualizerWidget::requestLargeThumbnailForCurrentId()
{
    if (!m_service || m_currentId.isEmpty())
        return;
    cancelPendingRequest(m_largeThumbnailHandle);
    // Copied because m_currentId may change before the answer comes, and the picture must be
    // cached under the id it was requested for.
    const QString sourceId = m_currentId;
    const QPixmap cached = visualizer_thumbnail_cache::load(sourceId, pv::large);
    if (!cached.isNull()) {
        setCurrentImageFromPixmap(cached);
        return;
    }
    m_largeThumbnailHandle = m_service->get_thumbnail(sourceId, pv::large);
    if (!m_largeThumbnailHandle)
        return;
    connect(m_largeThumbnailHandle, &prompt_visualizer_handle::finished, this,
            [this, sourceId](prompt_visualizer_handle* finished) {
                if (finished != m_largeThumbnailHandle) {
                    releaseHandle(finished);
                    return;
                }
                const QPixmap pixmap = pixmapFromHandleImage(finished);
                if (!pixmap.isNull()) {
                    visualizer_thumbnail_cache::store(sourceId, pv::large, pixmap);
                    // The picture is worth caching either way, but is shown only if its idea is
                    // still the current one.
                    if (sourceId == m_currentId)
                        setCurrentImageFromPixmap(pixmap);
                }
                releaseHandle(finished);
                m_largeThumbnailHandle = nullptr;
            });
}

void VisualizerWidget::requestThumbnailFor(int index)
{
    if (index < 0 || !m_service || index >= kCellCount || m_cellIds[index].isEmpty())
        return;
    const QString id = m_cellIds[index];
    // The size follows from the position, so one idea can be cached in two sizes, depending on the
    // cells it appeared in.
    const pv::thumbnail_size size = cellThumbnailSize(index);
    cancelPendingRequest(m_cellThumbnailHandles[index]);
    const QPixmap cached = visualizer_thumbnail_cache::load(id, size);
    if (!cached.isNull()) {
        m_cellPixmaps[index] = cached;
        updateGridCellThumbnailPresentation(index);
        return;
    }
    m_cellThumbnailHandles[index] = m_service->get_thumbnail(id, size);
    if (!m_cellThumbnailHandles[index])
        return;
    connect(m_cellThumbnailHandles[index], &prompt_visualizer_handle::finished, this,
            [this, index, id, size](prompt_visualizer_handle* finished) {
                // The cell may have been refilled since. Its slot then holds another handle or
                // none, and this picture must not land on the new idea.
                if (index >= m_cellThumbnailHandles.size() || m_cellThumbnailHandles[index] != finished) {
                    releaseHandle(finished);
                    return;
                }
                const QPixmap pixmap = pixmapFromHandleImage(finished);
                if (!pixmap.isNull()) {
                    visualizer_thumbnail_cache::store(id, size, pixmap);
                    applyThumbnailToCell(index, pixmap);
                }
                releaseHandle(finished);
                m_cellThumbnailHandles[index] = nullptr;
            });
}

// Get Image and Get Prompt: one request for the current idea, its handler
// told which idea it was for.
void VisualizerWidget::startUserFetch(Handle& slot, Handle (vel::api_proxy::prompt_visualizer_service::*start)(const QString&),
                                      void (VisualizerWidget::*handler)(prompt_visualizer_handle*, const QString&))
{
    if (!m_service || m_currentId.isEmpty())
        return;
    const QString sourceId = m_currentId;
    // A second click while a fetch is running replaces it instead of adding another.
    cancelPendingRequest(slot);
    slot = (m_service->*start)(sourceId);
    if (slot)
        connect(slot, &prompt_visualizer_handle::finished, this,
                [this, sourceId, handler](prompt_visualizer_handle* h) { (this->*handler)(h, sourceId); });
}

void VisualizerWidget::onGetImageClicked()
{
    startUserFetch(m_fullImageHandle, &vel::api_proxy::prompt_visualizer_service::get_full_size,
                   &VisualizerWidget::onFullImageFinished);
}

// Sends exactly one signal if the idea is still current and none if the user has moved on; the
// handle is released either way.
void VisualizerWidget::onFullImageFinished(prompt_visualizer_handle* handle, const QString& sourceId)
{
    if (!handle)
        return;
    if (handle != m_fullImageHandle) {
        releaseHandle(handle);
        return;
    }
    const QString error = handle->error_text.trimmed();
    // Listeners get the bytes themselves, so a decoded image alone does not count as success and
    // is reported as a failure below.
    const bool hasBytes = handle->image_data && !handle->image_data->isEmpty();
    const bool current = isFetchResultCurrent(sourceId);
    if (handle->success && hasBytes) {
        if (current)
            emit fullImageReady(*handle->image_data, sourceId);
    } else if (handle->success && handle->image) {
        qCWarning(
            assistant_log,
            "Visualizer full-size request returned image_data without raw_data; this should not happen.");
        if (current)
            emit fullImageFetchFailed(sourceId, tr("The server response did not include image data."));
    } else if (current) {
        const QString fallback = handle->success ? tr("The server response did not include image data.")
                                                 : tr("The full-size image request failed.");
        // The handle's own error text wins; the general message is used only when that text is
        // empty after trimming.
        emit fullImageFetchFailed(sourceId, error.isEmpty() ? fallback : error);
    }
    releaseHandle(handle);
    m_fullImageHandle = nullptr;
}

void VisualizerWidget::onGetPromptClicked()
{
    startUserFetch(m_promptHandle, &vel::api_proxy::prompt_visualizer_service::get_prompt,
                   &VisualizerWidget::onPromptFinished);
}

void VisualizerWidget::onPromptFinished(prompt_visualizer_handle* handle, const QString& sourceId)
{
    if (!handle)
        return;
    if (handle != m_promptHandle) {
        releaseHandle(handle);
        return;
    }
    const QString error = handle->error_text.trimmed();
    // Trimming turns "  a red barn " into "a red barn" and a text of blanks into an empty one,
    // which then counts as missing.
    const QString prompt = handle->prompt ? handle->prompt->trimmed() : QString();
    if (isFetchResultCurrent(sourceId)) {
        // A readable prompt is passed on even if an error text came with it. Without one, the
        // error text is preferred to the general messages, which tell an answer without a prompt
        // from a failed request.
        if (handle->success && !prompt.isEmpty())
            emit promptReady(prompt, sourceId);
        else if (!error.isEmpty())
            emit promptFetchFailed(sourceId, error);
        else
            emit promptFetchFailed(sourceId, handle->success
                                                 ? tr("Downloaded prompt data did not contain a readable prompt text field.")
                                                 : tr("The prompt request failed."));
    }
    releaseHandle(handle);
    m_promptHandle = nullptr;
}
