/*
 * Builds the prompt library panel: a title row with icon buttons above the category and prompt
 * dropdowns. It also connects the home button to the Quick Start page and the library's change
 * signal to the refresh of the panel. The widgets kept as members exist only after
 * setup_layout_selects() has run.
 */
#include "window_library.h"

#include "main_window.h"

#include "panel.h"
#include "window_styles.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The button is made without a parent; adding it to a layout that belongs to a widget gives it an
// owner.
vel::button_dark* headerIconButton(const QString& icon, const QString& tip, int width, int height)
{
    auto* button = new vel::button_dark;
    button->set_type(QStringLiteral("blank"));
    button->set_icon(icon, 0, 0, vel::pixel_argb(0xFFF0F0F0u), vel::pixel_argb(0xFF818885u));
    button->setFixedSize(width, height);
    // The images are drawn at twice the size; they fill the button.
    button->scale_icon = true;
    button->setToolTip(tip);
    // setStyleSheet() replaces the whole sheet, so the tooltip rules are appended to what the
    // button already has.
    button->setStyleSheet(button->styleSheet() + ui_color::tooltip_css());
    return button;
}

vel::native_button_combobox* libraryChooser(const QString& caption)
{
    auto* combo = new vel::native_button_combobox(caption);
    combo->setFixedHeight(30);
    combo->setProperty("sortAlphabetical", true);
    ui_color::wire_dropdown(combo);
    return combo;
}

} // namespace

void window_library::setup_layout_selects(QVBoxLayout* target)
{
    auto* content = new QVBoxLayout;
    content->setContentsMargins(20, 20, 20, 20);
    content->setSpacing(10);
    // The panel receives the layout while it is still empty; the rows added to content further
    // down still land in it.
    library_selects_panel = new vel::panel(content, false);
    apply_panel_border_style(library_selects_panel, false);
    target->addWidget(library_selects_panel);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    library_folder_button =
        headerIconButton(QStringLiteral(":/images/icon_folder.png"), tr("Open prompt library folder"), 14, 14);
    head->addWidget(library_folder_button);
    auto* title = new QLabel(tr("My Prompt Library"));
    title->setFont(window.ui_bold_font());
    head->addWidget(title);
    // The stretch takes the spare width and pushes the tools to the right edge.
    head->addStretch(1);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(14);
    visual_inspiration_button = headerIconButton(QStringLiteral(":/images/icon_visual_inspiration.png"),
                                                 tr("Visual Inspiration"), 12, 14);
    quick_start_home_button =
        headerIconButton(QStringLiteral(":/images/icon_home.png"), tr("Open quick start prompts"), 14, 14);
    tools->addWidget(visual_inspiration_button, 0, Qt::AlignVCenter);
    tools->addWidget(quick_start_home_button, 0, Qt::AlignVCenter);
    head->addLayout(tools);
    content->addLayout(head);

    category_chooser = libraryChooser(tr("Select Category"));
    prompt_chooser = libraryChooser(tr("Select Prompt"));
    content->addWidget(category_chooser);
    content->addWidget(prompt_chooser);

    // clicked() does not report modifier keys, so they are read at the moment of the click; Ctrl
    // or Meta opens the page in Editor mode.
    connect(quick_start_home_button, &QPushButton::clicked, this,
            [this] { openQuickStartPageFromGui(QApplication::keyboardModifiers()); });
    // With UniqueConnection, a repeated setup does not make one change refresh the panel twice.
    // This works for a member function slot, not for a lambda.
    connect(&library_collection, &vel::SnippetMultiCollection::collectionChanged, this,
            &window_library::refreshPromptLibraryUiFromCollections, Qt::UniqueConnection);
}
