/*
 * Manages the column of reference slots and decides which of them the current model and variant
 * can use. Signals from the slots meet in handle_reference_widgets_status_changes, which merges
 * them into one deferred pass over the host. computeSlotStates works out the states without
 * touching a widget, and applySlotStatesToUI pushes them into the slots. A slot whose state flips
 * there signals again, so a further refresh follows until nothing changes. The position in
 * slotList is the slot number minus one throughout.
 */
#include "ref_image_bar.h"

#include "reference_host.h"
#include "widget_reference.h"

#include "vel/ui/palette.h"

#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A picture without an entry in the variant's settings counts as active.
bool activeIn(const ref_image_bar::PictureSettings& map, const QString& name)
{
    const auto it = map.constFind(name);
    return it == map.constEnd() || it->active;
}

} // namespace

ref_image_bar::ref_image_bar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(35);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(group, QPalette::Window, QColor(ui_color::canvas));
    setPalette(p);
    setAutoFillBackground(true);
    // This stretch has to stay the last layout item: setWidgetCount inserts new slots just before
    // it, which keeps them packed at the top.
    layout->addStretch(1);
}

widget_reference* ref_image_bar::slotAt(int index) const
{
    return index >= 0 && index < slotList.size() ? slotList[index] : nullptr;
}

// Adds or removes slots at the end only, so numbers stay 1 to count and the remaining slots keep
// their pictures. Going from 4 to 2 removes slot 4, then slot 3. A negative count is taken as 0.
void ref_image_bar::setWidgetCount(int count)
{
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    if (!layout)
        return;
    count = qMax(0, count);
    if (count < slotList.size()) {
        while (slotList.size() > count) {
            widget_reference* slot = slotList.takeLast();
            layout->removeWidget(slot);
            // Deletion waits for the event loop, so the slot is hidden now and a signal handler
            // still running in it can finish.
            slot->hide();
            slot->deleteLater();
        }
        handle_reference_widgets_status_changes();
        return;
    }
    if (count == slotList.size()) {
        if (reference_host* host = reference_host::instance())
            host->syncRefSlotUIToCurrentTab();
        return;
    }
    for (int n = int(slotList.size()) + 1; n <= count; ++n) {
        auto* slot = new widget_reference(n, this);
        connect(slot, &widget_reference::stateChanged, this, &ref_image_bar::handle_reference_widgets_status_changes);
        connect(slot, &widget_reference::referenceImageLoaded, this, &ref_image_bar::referenceImageLoaded);
        slotList.append(slot);
        layout->insertWidget(layout->count() - 1, slot);
    }
    handle_reference_widgets_status_changes();
}

// Any number of changes before the event loop runs again lead to a single refresh. Loading several
// pictures in a row thus updates the prompt and prices once.
void ref_image_bar::handle_reference_widgets_status_changes()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QTimer::singleShot(0, this, &ref_image_bar::runDeferredRefresh);
}

void ref_image_bar::runDeferredRefresh()
{
    // Cleared before the host is called, so a change made during these calls schedules another
    // refresh instead of being lost.
    refreshPending = false;
    reference_host* host = reference_host::instance();
    if (!host)
        return;
    host->update_prompt_references();
    host->syncRefSlotUIToCurrentTab();
    host->update_token_prices();
    host->update_image(QRect());
}

// Active pictures get the places first, in slot order, and empty slots get what is left. With
// limit 3, slot 1 active, slot 2 switched off and slots 3 to 5 empty, two places remain: slots 1
// to 4 are enabled and slot 5 is disabled.
QList<ref_slot_state> ref_image_bar::computeSlotStates(const PictureSettings& map, int limit) const
{
    // The states start out disabled with an unusable eye, so the code below only has to open
    // slots, and a limit of 0 can return at once.
    QList<ref_slot_state> states(slotList.size());
    QList<int> empty;
    QList<int> filled;
    QList<bool> filledActive;
    int activeCount = 0;
    for (int i = 0; i < slotList.size(); ++i) {
        if (!slotList[i]->hasImage()) {
            empty.append(i);
            continue;
        }
        const bool active = activeIn(map, slotList[i]->name);
        filled.append(i);
        filledActive.append(active);
        activeCount += active ? 1 : 0;
    }
    if (limit == 0)
        return states;
    if (filled.isEmpty()) {
        for (int i = 0; i < states.size(); ++i)
            states[i].disabled = i >= limit;
        return states;
    }
    if (activeCount > limit) {
        int number = 0;
        // The number rises only for active pictures, because the test stops early at inactive
        // ones. With limit 1 and pictures off, on, on, the second is enabled and the third is not.
        for (int k = 0; k < filled.size(); ++k)
            states[filled[k]].disabled = !filledActive[k] || number++ >= limit;
    } else if (activeCount < limit) {
        for (int i : std::as_const(filled))
            states[i].disabled = false;
        for (int k = 0; k < empty.size() && k < limit - activeCount; ++k)
            states[empty[k]].disabled = false;
    } else {
        // All places are taken, so pictures that are switched off and empty slots are both closed.
        for (int k = 0; k < filled.size(); ++k)
            states[filled[k]].disabled = !filledActive[k];
    }
    for (int k = 0; k < filled.size(); ++k) {
        ref_slot_state& state = states[filled[k]];
        state.eyeUsable = !state.disabled && (filledActive[k] || activeCount < limit);
    }
    return states;
}

// The guard drops calls that come back in through stateChanged while the loop is still running.
// The map is a copy, so filling in defaults leaves the caller's settings alone.
void ref_image_bar::applySlotStatesToUI(PictureSettings map, int limit)
{
    if (applyingStates)
        return;
    applyingStates = true;
    if (map.isEmpty())
        for (const widget_reference* slot : std::as_const(slotList))
            if (slot->hasImage())
                map.insert(slot->name, vel::SnippetPictureVariant{true, QRectF(0, 0, 1, 1)});
    // A negative limit asks for the current model's own.
    if (limit < 0)
        limit = currentModelLimit;
    const QList<ref_slot_state> states = computeSlotStates(map, limit);
    for (int i = 0; i < slotList.size() && i < states.size(); ++i) {
        widget_reference* slot = slotList[i];
        // Signals only on a real change; emitting on each pass would schedule a new refresh every
        // time.
        if (states[i].disabled != slot->forceDrawDisabled) {
            slot->forceDrawDisabled = states[i].disabled;
            slot->update();
            emit slot->stateChanged();
        }
        // True means usable here, so it removes the greying.
        if (slot->hasImage())
            slot->setEyeButtonGreyed(states[i].eyeUsable);
        slot->update();
    }
    applyingStates = false;
}

// An empty map gives 0 even if slots hold pictures, whereas a picture missing from a filled map
// counts as active.
int ref_image_bar::getActiveImageCountFromMap(const PictureSettings& map) const
{
    if (map.isEmpty())
        return 0;
    int count = 0;
    for (const widget_reference* slot : slotList)
        count += slot->hasImage() && activeIn(map, slot->name) ? 1 : 0;
    return count;
}

bool ref_image_bar::counts(const widget_reference* slot, bool activeOnly) const
{
    return slot->hasImage() && (!activeOnly || slot->isActiveAndEnabled());
}

bool ref_image_bar::hasReferenceImages(bool activeOnly) const
{
    for (const widget_reference* slot : slotList)
        if (counts(slot, activeOnly))
            return true;
    return false;
}

QList<QString> ref_image_bar::getReferenceNames(bool activeOnly) const
{
    QList<QString> names;
    for (const widget_reference* slot : slotList)
        if (counts(slot, activeOnly))
            names.append(slot->name);
    return names;
}

QMap<QString, vel::SnippetPicture> ref_image_bar::getReferencePictureBase64(bool activeOnly) const
{
    QMap<QString, vel::SnippetPicture> pictures;
    for (const widget_reference* slot : slotList) {
        if (!counts(slot, activeOnly))
            continue;
        const QString base64 = slot->getImageAsBase64();
        if (base64.isEmpty())
            continue;
        vel::SnippetPicture picture;
        picture.base64image = base64;
        picture.slotNumber = slot->slotNumber;
        // Records the eye alone: a picture closed by the model's limit is still stored as active.
        picture.active = slot->isEyeChecked();
        if (!slot->filePath.isEmpty())
            picture.originalFileName = QFileInfo(slot->filePath).fileName();
        pictures.insert(slot->name, picture);
    }
    return pictures;
}

// Replaces what the slots hold. Each picture goes to its stored number, else to the number in its
// key, else to the first free slot. Entries come in text order of their keys: with 3 slots, "ref1"
// takes 1, "ref10" takes the free slot 2, and "ref2" then moves on to 3.
void ref_image_bar::loadReferencePicturesFromBase64(const QMap<QString, vel::SnippetPicture>& pictures)
{
    for (widget_reference* slot : std::as_const(slotList))
        if (slot->hasImage())
            slot->clearImage();
    const int count = int(slotList.size());
    QSet<int> used;
    for (auto it = pictures.constBegin(); it != pictures.constEnd(); ++it) {
        int target = it->slotNumber;
        if ((target < 1 || target > count) && it.key().startsWith(QLatin1String("ref"))) {
            bool ok = false;
            const int fromKey = it.key().mid(3).toInt(&ok);
            if (ok)
                target = fromKey;
        }
        if (target < 1 || target > count || used.contains(target)) {
            target = 0;
            for (int n = 1; n <= count && target == 0; ++n)
                if (!used.contains(n))
                    target = n;
            // With no slot left, the picture is dropped.
            if (target == 0)
                continue;
        }
        // The slot is reserved even if the entry has no image data.
        used.insert(target);
        if (!it->base64image.isEmpty())
            slotList[target - 1]->loadImageFromBase64(it->base64image, it->originalFileName);
    }
    if (reference_host* host = reference_host::instance())
        host->syncRefSlotUIToCurrentTab();
}
