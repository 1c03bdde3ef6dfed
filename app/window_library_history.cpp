/*
 * Keeps the prompt history and its popup rows in step, and loads the prompt stored in the shown
 * image into the prompt box. Used prompts go into history_collection, and each gets a row that can
 * restore or remove it. Entries and rows are tied by seed: code here that drops entries from the
 * collection hands the returned set to the prompt box, which drops the matching buttons. The size
 * limit is read from the settings whenever it is needed.
 */
#include "window_library.h"

#include "main_window.h"

#include "app_settings.h"
#include "main_window_log.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompts/PromptSaving.h"
#include "prompts/SnippetCollection.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QHBoxLayout>

namespace {

// A stored value that cannot be read as a number comes out of toInt as 0.
int history_limit(const QSettings& settings)
{
    return settings.value(app_settings::prompt_history_limit, app_settings::prompt_history_limit_default)
        .toInt();
}

} // namespace

QHBoxLayout* window_library::createHistoryItemUI(const vel::Snippet& entry)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);

    auto* open = new vel::button_dark;
    open->set_type(QStringLiteral("blank"));
    open->setStyleSheet(open->styleSheet() + QStringLiteral("QPushButton{text-align:left;}"));
    // An entry without a name is labelled with its text. The seed goes along so that the button
    // can be found again when the entry is removed.
    window.header().prompt_box()->configurePopupButton(open, entry.name.isEmpty() ? entry.text : entry.name, entry.seed);

    auto* remove = new vel::button_dark;
    remove->set_type(QStringLiteral("blank"));
    remove->set_icon(QStringLiteral(":/images/icon_trash.png"), 0, 0, vel::pixel_argb(0xFFF0F0F0u),
                     vel::pixel_argb(0xFF818885u));
    remove->setFixedSize(17, 16);
    // The icon is drawn at twice the size; scaled, it fills the button instead of showing a corner.
    remove->scale_icon = true;

    row->addWidget(open, 1);
    row->addWidget(remove);
    // Both handlers capture the entry by value. The parameter is a reference that may be gone long
    // before the click.
    connect(open, &QPushButton::clicked, this, [this, entry] { restorePromptFromHistory(entry); });
    connect(remove, &QPushButton::clicked, this,
            [this, entry, row] { removeSavedPromptFromGui(entry, QString(), false, row); });
    return row;
}

void window_library::populatePromptHistory()
{
    if (!history_collection || !window.header().prompt_box() || !window.header().prompt_box()->promptField())
        return;
    history_collection->loadSnippets(vel::SnippetLoadDepth::Metadata);
    // Oldest first, each on top: the newest ends up first.
    for (const vel::Snippet& entry : history_collection->getSortedItems(false))
        window.header().prompt_box()->promptField()->add_layout(createHistoryItemUI(entry), true);
}

// On failure the popup stays open and the caller gets false.
bool window_library::restorePromptFromHistory(const vel::Snippet& entry)
{
    if (!openSnippetInMainUi(entry, history_collection))
        return false;
    if (window.header().prompt_box() && window.header().prompt_box()->promptField())
        window.header().prompt_box()->promptField()->hidePopup();
    return true;
}

void window_library::record_prompt_in_history()
{
    const QString text = window.header().prompt_box()->promptText();
    // Runs before the variants are read below, so that they are recorded in step with the sidebar.
    window.syncSidebarToActiveVariant();
    vel::SnippetPictureMap pictures;
    if (window.ref_bar())
        pictures = window.ref_bar()->getReferencePictureBase64(false);
    const vel::Snippet item = vel::appendPromptToHistoryCollection(
        history_collection, text, window.header().prompt_box()->variants(), std::move(pictures));
    // An empty record would count as a copy of other entries: nothing is removed then.
    if (item.seed.isEmpty()) {
        qCWarning(main_window_log, "Prompt history: the prompt could not be stored in \"%s\".",
                  qUtf8Printable(history_folder));
        return;
    }
    // Duplicates go before the limit is checked, so repeating a prompt does not cost an old entry.
    // With a limit of 50 and 50 entries, a repeat makes 51, its duplicate leaves 50, and nothing
    // more is removed.
    QSet<QString> removed = history_collection->removeDuplicatesOf(item);
    if (history_collection->getItems().size() > history_limit(window.settings()))
        removed.unite(history_collection->removeOldest());
    // The old rows leave before the new one is put on top, so a repeated prompt moves up instead
    // of being listed twice.
    window.header().prompt_box()->removePopupButtons(removed);
    if (window.header().prompt_box()->promptField())
        window.header().prompt_box()->promptField()->add_layout(createHistoryItemUI(item), true);
}

void window_library::onPromptHistorySettingsChanged()
{
    if (!history_collection)
        return;
    const int limit = history_limit(window.settings());
    QSet<QString> removed;
    // Lowering the limit can leave many entries too many, so this repeats where recording a prompt
    // trims once.
    while (history_collection->getItems().size() > limit) {
        const QSet<QString> oldest = history_collection->removeOldest();
        // An empty set means nothing could be removed; without this exit the loop would never end.
        if (oldest.isEmpty())
            break;
        removed.unite(oldest);
    }
    if (!removed.isEmpty() && window.header().prompt_box())
        window.header().prompt_box()->removePopupButtons(removed);
}

void window_library::loadPromptFromExifToGui()
{
    if (window.image_view().stored_prompt().isEmpty()) {
        vel::message_box::information(
            &window, tr("No prompt data"),
            tr("This image does not contain any prompt information in its metadata."), QMessageBox::Ok);
        return;
    }
    if (window.header().prompt_box()) {
        window.header().prompt_box()->setPromptText(window.image_view().stored_prompt());
        MainWindow::applyGlowEffect(window.header().prompt_box(), 500);
    }
    // The stored model is passed in the place of the display name with an empty id, and the ratio
    // as 0 by 0, as only prompt and model are taken from the image.
    window.setGenParamsInUI(QString(), window.image_view().stored_model(), 0, 0, true);
}
