/*
 * Fits, finds and removes the rows of the history popup. Each row is a layout inside the field's
 * container layout, and its button carries the full text and a seed as dynamic properties. Those
 * properties let rows be fitted again after a width change, or removed by seed, without a separate
 * list. Showing the popup refreshes the rows first.
 */
#include "PromptBox.h"

#include "PopupRowText.h"

#include "vel/ui/clear_layout.h"
#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QLayout>
#include <QVBoxLayout>

namespace vel {

void PromptBox::configurePopupButton(QAbstractButton* button, const QString& fullText, const QString& seed)
{
    if (!button || !field)
        return;
    button->setProperty("seed", seed);
    button->setProperty("fullText", fullText);
    // Leaves 70 px beside the text but never less than 50: a field 300 wide gives 230, one 120
    // wide gives 50.
    const int available = field->width() < 121 ? 50 : field->width() - 70;
    const QFontMetrics metrics = button->fontMetrics();
    button->setFixedHeight(metrics.lineSpacing() + 2 * metrics.height() + 2);
    button->setText(popupRowText(fullText, metrics, available));
}

void PromptBox::removePopupButtons(const QSet<QString>& seeds)
{
    if (seeds.isEmpty() || !field)
        return;
    // Rows are collected first and deleted afterwards, because removing one inside the loop would
    // shift the indexes still to be visited.
    QList<QLayoutItem*> doomed;
    QVBoxLayout* rows = field->container_layout;
    for (int i = 0; i < rows->count(); ++i) {
        QLayout* row = rows->itemAt(i)->layout();
        if (!row)
            continue;
        for (int j = 0; j < row->count(); ++j) {
            QWidget* widget = row->itemAt(j)->widget();
            const QVariant seed = widget ? widget->property("seed") : QVariant();
            if (seed.isValid() && seeds.contains(seed.toString())) {
                doomed.append(rows->itemAt(i));
                // One match dooms the whole row, and stopping here keeps it from being listed and
                // deleted twice.
                break;
            }
        }
    }
    for (QLayoutItem* item : std::as_const(doomed)) {
        clear_layout(item->layout());
        field->remove_and_delete_item(item);
    }
}

void PromptBox::refreshPopupLayout()
{
    if (!field)
        return;
    if (field->width() != lastPopupWidth) {
        lastPopupWidth = field->width();
        QVBoxLayout* rows = field->container_layout;
        for (int i = 0; i < rows->count(); ++i) {
            QLayout* row = rows->itemAt(i)->layout();
            if (!row || row->count() == 0)
                continue;
            auto* button = qobject_cast<QAbstractButton*>(row->itemAt(0)->widget());
            if (button && button->property("fullText").isValid())
                configurePopupButton(button, button->property("fullText").toString(),
                                     button->property("seed").toString());
        }
    }
    // Done even when the width is unchanged, since rows may have come or gone while the popup is
    // open.
    if (field->is_popup_visible())
        field->update_popup_geometry();
}

void PromptBox::showPopup()
{
    refreshPopupLayout();
    if (popupJustHidden) {
        popupJustHidden = false;
        field->hidePopup();
    } else {
        field->showPopup();
    }
}

} // namespace vel
