/*
 * Fills the two library choosers, one with categories and one with the prompts of the category
 * shown, and handles the clicks on their rows. The category chooser's caption is the shared state:
 * a refresh reads it to decide which prompts to list, and a selection or a rename writes it. Rows
 * hold their category and prompt by value, so each handler checks the collection again when
 * clicked, since it may have changed after the row was built.
 */
#include "window_library.h"

#include "main_window.h"

#include "prompt_ui/DialogEditCategory.h"
#include "prompt_ui/PromptBox.h"
#include "prompts/SnippetCollection.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/clear_layout.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The alignment rule is added to the sheet the button already has, since setting it alone would
// discard that styling.
vel::button_dark_flat* nameButton(const QString& text)
{
    auto* button = new vel::button_dark_flat(text);
    button->set_type(QStringLiteral("blank"));
    button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton{text-align:left;}"));
    return button;
}

// With an empty tip the tooltip and its styling are both left out, as for the trash button.
vel::button_dark* iconButton(const QString& icon, const QString& tip)
{
    auto* button = new vel::button_dark;
    button->set_type(QStringLiteral("blank"));
    button->set_icon(icon, 0, 0, vel::pixel_argb(0xFFF0F0F0u), vel::pixel_argb(0xFF818885u));
    button->setFixedSize(17, 16);
    // The images are drawn at twice the size; they fill the button.
    button->scale_icon = true;
    if (!tip.isEmpty()) {
        button->setToolTip(tip);
        button->setStyleSheet(button->styleSheet() + ui_color::tooltip_css());
    }
    return button;
}

QHBoxLayout* rowLayout()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    return row;
}

} // namespace

// Rebuilds the category list, then puts the earlier selection back if that category still exists;
// otherwise both choosers return to their placeholders. The placeholder caption goes through the
// same lookup on the next refresh and, not being a category's name, leads to the placeholders
// again.
void window_library::refreshPromptLibraryUiFromCollections()
{
    if (library_refreshing) {
        // One more pass once this one is done, however many were asked for meanwhile.
        if (!library_refresh_pending) {
            library_refresh_pending = true;
            // A zero timer fires from the event loop, after the running pass has returned. The
            // pending flag is cleared before the new pass, so a request made during that pass can
            // queue another one. With this object as context, the call is dropped if the object is
            // destroyed first.
            QTimer::singleShot(0, this, [this] {
                library_refresh_pending = false;
                refreshPromptLibraryUiFromCollections();
            });
        }
        return;
    }
    library_refreshing = true;
    // Read before the rebuild, which clears the chooser.
    const QString shown = category_chooser ? category_chooser->caption : QString();
    rebuildCategoryComboBox();
    if (shown.isEmpty() || !library_collection.contains(shown)) {
        if (category_chooser) {
            category_chooser->caption = tr("Select Category");
            category_chooser->update();
        }
        if (prompt_chooser) {
            prompt_chooser->clear();
            prompt_chooser->caption = tr("Select Prompt");
            prompt_chooser->update();
        }
    } else {
        // A non-empty caption can only have come from an existing chooser, so this branch needs no
        // null check.
        category_chooser->caption = shown;
        category_chooser->update();
        populatePromptsForCategory(shown);
    }
    library_refreshing = false;
}

void window_library::rebuildCategoryComboBox()
{
    if (!category_chooser)
        return;
    category_chooser->clear();
    QStringList names = library_collection.collections().keys();
    // Case is ignored, so "apple" comes before "Banana"; a plain comparison would put the capital
    // first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : std::as_const(names))
        category_chooser->add_layout(createCategoryItemUI(name), false);
}

QHBoxLayout* window_library::createCategoryItemUI(const QString& category)
{
    QHBoxLayout* row = rowLayout();
    auto* name = nameButton(category);
    auto* edit = iconButton(QStringLiteral(":/images/icon_pencil.png"), tr("Edit Category"));
    // The stretch of 1 gives the name all the spare width and keeps the icon at the right edge.
    row->addWidget(name, 1);
    row->addWidget(edit);
    connect(name, &QPushButton::clicked, this, [this, category] { onLibraryCategorySelectedFromUi(category); });
    connect(edit, &QPushButton::clicked, this, [this, category] { renameLibraryCategoryFromGui(category); });
    return row;
}

// An unknown category or a null collection returns before the clear, so the list shown until then
// stays.
void window_library::populatePromptsForCategory(const QString& category)
{
    if (!prompt_chooser || !library_collection.contains(category) || !library_collection[category])
        return;
    prompt_chooser->clear();
    // A chooser without this property reads as false, so name order is used only once the property
    // has been set to true.
    const bool byName = prompt_chooser->property("sortAlphabetical").toBool();
    for (const vel::Snippet& snippet : library_collection[category]->getSortedItems(byName))
        prompt_chooser->add_layout(createPromptItemUI(snippet, category), false);
}

QHBoxLayout* window_library::createPromptItemUI(const vel::Snippet& snippet, const QString& category)
{
    QHBoxLayout* row = rowLayout();
    auto* name = nameButton(snippet.name);
    // The seed marks the row: removeSavedPromptFromGui searches the rows for it to find the one to
    // delete.
    name->setProperty("seed", snippet.seed);
    auto* edit = iconButton(QStringLiteral(":/images/icon_pencil.png"), tr("Edit Prompt"));
    auto* remove = iconButton(QStringLiteral(":/images/icon_trash.png"), QString());
    row->addWidget(name, 1);
    row->addWidget(edit);
    row->addWidget(remove);
    // The popup closes even when the category is gone and nothing was opened.
    connect(name, &QPushButton::clicked, this, [this, snippet, category] {
        if (library_collection.contains(category) && library_collection[category])
            openSnippetInMainUi(snippet, library_collection[category]);
        if (prompt_chooser)
            prompt_chooser->hidePopup();
    });
    connect(edit, &QPushButton::clicked, this,
            [this, snippet, category] { editSavedPromptFromGui(snippet, category, false); });
    connect(remove, &QPushButton::clicked, this,
            [this, snippet, category] { removeSavedPromptFromGui(snippet, category, false, nullptr); });
    return row;
}

void window_library::onLibraryCategorySelectedFromUi(const QString& category)
{
    if (!category_chooser || !library_collection.contains(category))
        return;
    category_chooser->caption = category;
    category_chooser->update();
    category_chooser->hidePopup();
    populatePromptsForCategory(category);
}

// Renames through the collection and carries the selection over to the new name. Cancelling, an
// empty or unchanged name, or a category that disappeared while the dialog was open ends it
// without a change.
void window_library::renameLibraryCategoryFromGui(const QString& category)
{
    DialogEditCategory dialog(library_collection.collections().keys(), category, &window);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.categoryName();
    if (name.isEmpty() || name == category || !library_collection.contains(category))
        return;
    // An empty result means there is no rename to show, so the caption and the remembered category
    // stay as they are.
    if (library_collection.renameCategory(category, name, library_folder).isEmpty())
        return;
    // The caption must have the new name before the refresh below, which looks it up among the
    // categories and would otherwise fall back to the placeholders and empty the prompt list.
    if (category_chooser && category_chooser->caption == category) {
        category_chooser->caption = name;
        last_manually_selected_category = name;
    }
    refreshPromptLibraryUiFromCollections();
}

void window_library::removeSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart,
                                              QHBoxLayout* row)
{
    // An empty category takes the history path, which touches neither tree. The popup row is
    // removed only if the caller passed one and the prompt box exists.
    if (category.isEmpty()) {
        if (history_collection)
            history_collection->removeSnippetWithSeed(snippet.seed);
        if (row && window.prompt_box && window.prompt_box->promptField()) {
            vel::clear_layout(row);
            window.prompt_box->promptField()->remove_and_delete_item(row);
        }
        return;
    }
    // Only the prompt with this seed is removed; the category itself stays, even if it is now
    // empty.
    vel::SnippetMultiCollection& tree = quickStart ? quickstart_collection : library_collection;
    if (tree.contains(category) && tree[category])
        tree[category]->removeSnippetWithSeed(snippet.seed);
    if (!prompt_chooser || !prompt_chooser->container_layout)
        return;
    // The row goes at once, before the collection's change signal rebuilds the list.
    QVBoxLayout* rows = prompt_chooser->container_layout;
    for (int i = 0; i < rows->count(); ++i) {
        // Items that are not layouts, such as spacers or plain widgets, give null here and are
        // skipped.
        QLayout* layout = rows->itemAt(i)->layout();
        if (!layout)
            continue;
        for (int j = 0; j < layout->count(); ++j) {
            QWidget* w = layout->itemAt(j)->widget();
            // Only the name button carries a seed; on the icon buttons the property reads as an
            // empty string.
            if (w && w->property("seed").toString() == snippet.seed) {
                vel::clear_layout(layout);
                prompt_chooser->remove_and_delete_item(rows->itemAt(i));
                // Leaving at once matters: the row's layout has just been removed, and both loops
                // would go on using it and the old indexes.
                return;
            }
        }
    }
}
