#pragma once

#include "prompts/SnippetPicture.h"
#include "prompts/SnippetPictureVariant.h"
#include "ref_slot_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class widget_reference;

// The column of reference slots: as many as the models on offer allow, each one marked usable or
// not from the active variant's picture settings and the current model's limit.
class ref_image_bar : public QWidget
{
    Q_OBJECT

public:
    using PictureSettings = QMap<QString, vel::SnippetPictureVariant>;

    explicit ref_image_bar(QWidget* parent = nullptr);

    void setWidgetCount(int count);
    int widgetCount() const { return int(slotList.size()); }
    // Slot `index` (0-based, number index + 1); null outside the range.
    widget_reference* slotAt(int index) const;
    const QList<widget_reference*>& referenceSlots() const { return slotList; }

    void setCurrentModelLimit(int limit) { currentModelLimit = limit; }
    int modelLimit() const { return currentModelLimit; }

    void handle_reference_widgets_status_changes();
    QList<ref_slot_state> computeSlotStates(const PictureSettings& map, int limit) const;
    void applySlotStatesToUI(PictureSettings map, int limit);
    int getActiveImageCountFromMap(const PictureSettings& map) const;
    bool hasReferenceImages(bool activeOnly) const;
    QList<QString> getReferenceNames(bool activeOnly) const;
    QMap<QString, vel::SnippetPicture> getReferencePictureBase64(bool activeOnly) const;
    void loadReferencePicturesFromBase64(const QMap<QString, vel::SnippetPicture>& pictures);

signals:
    void referenceImageLoaded(const QString& name);

private:
    bool counts(const widget_reference* slot, bool activeOnly) const;
    void runDeferredRefresh();

    QList<widget_reference*> slotList;
    bool refreshPending = false;
    qint32 currentModelLimit = 0;
    bool applyingStates = false;
};
