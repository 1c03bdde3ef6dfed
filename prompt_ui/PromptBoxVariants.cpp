/*
 * Edits the variant list and keeps the editor, the tabs and the active index in step with it.
 * Labels come from position alone and are assigned again whenever positions shift. Text moves
 * between editor and list mainly in setActiveVariant, which the add, duplicate and remove paths
 * reuse. Those paths change the list first, then the tabs, and signal the changed list last.
 */
#include "PromptBox.h"

#include "prompts/PromptVariantConversion.h"
#include "TaggableTextEdit.h"

#include <QPushButton>

namespace vel {

QString PromptBox::generateVariantLabel(int index)
{
    if (index < 0)
        return QString();
    if (index < 26)
        return QString(QChar(u'A' + index));
    // The quotient is at least 1 here, so it counts from 64 to make 1 an "A". Index 27 has
    // quotient 1 and remainder 1, giving "AB".
    return QString(QChar(64 + index / 26)) + QChar(65 + index % 26);
}

PromptVariant PromptBox::freshVariant(int index)
{
    PromptVariant variant;
    variant.label = generateVariantLabel(index);
    variant.enabled = true;
    return variant;
}

void PromptBox::syncVariantLabels()
{
    for (int i = 0; i < variantList.size(); ++i)
        variantList[i].label = generateVariantLabel(i);
}

void PromptBox::setVariants(QList<PromptVariant> list)
{
    // An empty list is replaced by one blank variant, which keeps the first() call below valid.
    if (list.isEmpty())
        list = {freshVariant(0)};
    variantList = std::move(list);
    syncVariantLabels();
    // Set before the tabs are rebuilt, because each tab takes its checked state from it.
    activeIndex = 0;
    updateVariantTabs();
    edit->setPlainText(variantList.first().text);
    emit variantsChanged();
}

// Sends variantChanged even if variant 0 was already active, since its content has been replaced.
// The previous index it reports may lie beyond the one entry now left.
void PromptBox::resetToSingleCleanTab()
{
    const int previous = activeIndex;
    variantList = {freshVariant(0)};
    activeIndex = 0;
    edit->setPlainText(QString());
    updateVariantTabs();
    emit variantsChanged();
    emit variantChanged(0, previous);
}

void PromptBox::setActiveVariant(int index)
{
    if (!validIndex(index))
        index = 0;
    const int old = activeIndex;
    if (index == old)
        return;
    emit variantAboutToChange(old, index);
    // The editor still shows the old variant here; its text has to be saved before the new text
    // overwrites it.
    if (validIndex(old))
        variantList[old].text = edit->toPlainText();
    activeIndex = index;
    updateVariantTabStates();
    // The fallback index 0 is itself invalid if the list is empty, so it is checked again.
    if (validIndex(index))
        edit->setPlainText(variantList[index].text);
    emit variantChanged(index, old);
}

// The new variant starts with no text but takes over the active variant's picture variants. Its
// tab has to be inserted before setActiveVariant runs, because the tab states are refreshed only
// when the tab and variant counts match.
void PromptBox::addVariant()
{
    PromptVariant variant = freshVariant(int(variantList.size()));
    if (validIndex(activeIndex))
        variant.pictureVariants = variantList[activeIndex].pictureVariants;
    variantList.append(variant);
    const int index = int(variantList.size()) - 1;
    insertTabBeforeAdd(createVariantTabButton(index));
    emit variantAdded(index);
    repositionVariantButtons();
    setActiveVariant(index);
    emit variantsChanged();
}

// The copy goes to the end of the list, not beside its source, and is enabled even if the source
// was disabled.
void PromptBox::duplicateVariant(int index)
{
    if (!validIndex(index))
        return;
    PromptVariant copy = variantList[index];
    copy.label = generateVariantLabel(int(variantList.size()));
    copy.enabled = true;
    variantList.append(copy);
    const int added = int(variantList.size()) - 1;
    insertTabBeforeAdd(createVariantTabButton(added));
    repositionVariantButtons();
    setActiveVariant(added);
    emit variantsChanged();
}

void PromptBox::removeVariant(int index)
{
    // The box always keeps one variant; the last one is reset, never removed.
    if (!validIndex(index) || variantList.size() < 2)
        return;
    // Activates a neighbour first so that the editor never shows a removed variant. For index 0
    // that is variant 1, which then moves down: with A, B and C and A removed, activeIndex goes 0,
    // 1, 0 and the old B is relabelled A.
    if (index == activeIndex)
        setActiveVariant(index > 0 ? index - 1 : 1);
    variantList.removeAt(index);
    // The bound leaves out the last entry, so the "+" tab cannot be taken.
    if (index < tabs.size() - 1) {
        QWidget* tab = tabs.takeAt(index);
        tab->hide();
        tab->deleteLater(); // the tab may be the sender of the menu that asked for this
    }
    // The same variant stays active and only its position changes, so no variantChanged is sent
    // for this step.
    if (index < activeIndex)
        --activeIndex;
    syncVariantLabels();
    for (int i = 0; i < variantList.size() && i < tabs.size(); ++i) {
        auto* tab = qobject_cast<QPushButton*>(tabs[i]);
        tab->setProperty("variantIndex", i);
        tab->setText(variantList[i].label);
    }
    repositionVariantButtons();
    updateVariantTabStates();
    emit variantsChanged();
}

void PromptBox::setVariantEnabled(int index, bool enabled)
{
    if (!validIndex(index))
        return;
    variantList[index].enabled = enabled;
    updateVariantTabStates();
    emit variantsChanged();
}

// Removes from the end down to the kept tab, so its index holds, then removes the front until one
// is left. Keeping 1 of four removes 3, 2 and then 0. Each removal sends its own variantsChanged.
void PromptBox::closeAllExcept(int index)
{
    if (!validIndex(index))
        return;
    for (int i = int(variantList.size()) - 1; i > index; --i)
        removeVariant(i);
    while (variantList.size() > 1)
        removeVariant(0);
    // A sole remaining variant must be enabled, as the tab menu offers no way to enable or disable
    // it selectively once it is alone and active.
    if (!variantList.first().enabled)
        setVariantEnabled(0, true);
}

void PromptBox::usePromptInAllTabs(int index)
{
    if (!validIndex(index) || variantList.size() < 2)
        return;
    // Takes the latest typing from the editor before the stored text is copied to the others.
    if (index == activeIndex)
        variantList[index].text = edit->toPlainText();
    copyPromptTextToOtherVariants(&variantList, index);
    const QString copied = variantList[index].text;
    // Replacing the text resets the cursor and undo history, so it is skipped when the editor
    // already matches.
    if (validIndex(activeIndex) && activeIndex != index && edit->toPlainText() != copied)
        edit->setPlainText(copied);
}

void PromptBox::useAspectRatioInAllTabs(int index)
{
    if (!validIndex(index) || variantList.size() < 2)
        return;
    if (copyAspectRatioToOtherVariants(&variantList, index) == 0)
        return;
    // When the source is the active variant its own ratio has not changed, so only the list signal
    // is needed.
    if (validIndex(activeIndex) && activeIndex != index)
        emit activeVariantGenParamsChanged();
    emit variantsChanged();
}

void PromptBox::setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int ratioW,
                                        int ratioH)
{
    if (!validIndex(index))
        return;
    PromptVariant& variant = variantList[index];
    variant.aiModelId = modelId;
    variant.aiModelName = modelName;
    variant.aspectRatioW = ratioW;
    variant.aspectRatioH = ratioH;
}

void PromptBox::setActiveVariantModel(const QString& modelId, const QString& modelName)
{
    if (!validIndex(activeIndex))
        return;
    const PromptVariant& active = variantList[activeIndex];
    setVariantModelAndRatio(activeIndex, modelId, modelName, active.aspectRatioW, active.aspectRatioH);
}

void PromptBox::setActiveVariantRatio(int ratioW, int ratioH)
{
    if (!validIndex(activeIndex))
        return;
    // A copy, because its strings are passed by reference to a method that assigns to the same
    // variant.
    const PromptVariant active = variantList[activeIndex];
    setVariantModelAndRatio(activeIndex, active.aiModelId, active.aiModelName, ratioW, ratioH);
}

void PromptBox::setVariantPictureVariants(int index, const QMap<QString, SnippetPictureVariant>& map)
{
    if (validIndex(index))
        variantList[index].pictureVariants = map;
}

QMap<QString, SnippetPictureVariant> PromptBox::getVariantPictureVariants(int index) const
{
    return validIndex(index) ? variantList[index].pictureVariants : QMap<QString, SnippetPictureVariant>();
}

} // namespace vel
