/*
 * Builds the guided tour over the window's controls and holds the layout steady while it runs.
 * setup_guided_tour adds the steps in sequence and hooks up two callbacks: a step change opens and
 * locks parts of the window, and closing the tour unlocks them and turns off the automatic start.
 * The steps are given pointers to existing widgets, so the header, sidebars, folder bar and view
 * have to be built first.
 */
#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "widget_resize_handle.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_fold.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTimer>

void MainWindow::setup_guided_tour()
{
    // Used by steps whose target sits low in the tools list, so that it is scrolled into view when
    // the step starts. Without a scroll area nothing happens.
    const auto scroll_tools_to_bottom = [this](guided_tour_widget&) {
        if (vel::scrollarea_with_events* tools_scroll = sidebars_concern->tools_scroll_widget())
            tools_scroll->verticalScrollBar()->setValue(tools_scroll->verticalScrollBar()->maximum());
    };
    // Without a prompt box these three targets are null and are still handed to tour_.add below.
    // The step that add returns is tested for null wherever more is set on it.
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    QAbstractButton* save_button = prompt_box ? prompt_box->actionButton(vel::PromptBox::ActionButton::Plus) : nullptr;
    QAbstractButton* history_button = prompt_box ? prompt_box->actionButton(vel::PromptBox::ActionButton::Menu) : nullptr;
    QWidget* variant_tabs = prompt_box ? prompt_box->findChild<QWidget*>(QStringLiteral("variantTabContainer")) : nullptr;

    // The tip rests on the button itself and its text above the two bars, over the sidebar: beside
    // the button the text covered the first tiles of the local bar.
    if (auto* step = tour_.add(folder_concern->select_folder_button(), {1.0, 0.5}, {0, 0.5}, tr("Choose\nWorkspace"), false, false,
                              5, 5, {16, 140}, {10, 580}, {0, 0}, {0, 0}))
        step->place_buttons_above_image().pin_arrow_tip_to_anchor();
    tour_.add(header_concern->aspect_combo(), {0.05, 1.0}, {1.0, 0}, tr("Choose\nAI Model and\nAspect Ratio"), true, true, 0, 100,
             {5, 95}, {95, 5}, {0, 0}, {0, 0});
    tour_.add(header_concern->info_button(), {0.3, 1.0}, {1.0, 0}, tr("Watch Tutorials or Reopen\nthis Guided Tour here."), true, true, 0,
             60, {0, 55}, {55, 5}, {0, 0}, {0, 0});
    tour_.add(sidebars_concern->reference_scroll_widget(), {1.0, 0.5}, {0, 0.5}, tr("Drag & Drop\nReference\nImages here."), false, false, 120, 20,
             {105, 55}, {5, 55}, {0, 0}, {0, 0});
    tour_.add(header_concern->edit_button(), {0.05, 0.6}, {1.0, 0},
             tr("\"Edit\" includes the main image,\nwhile \"Create\" does not.\nReference images are always sent."),
             true, true, 0, 100, {0, 95}, {95, 5}, {0, 0}, {0, 0});
    if (auto* step = tour_.add(view_->text_tool(), {0, 0.1}, {1.0, 0},
                              tr("Make in-image annotations\nto tell the AI what to do."), true, true, 0, 50, {0, 25},
                              {100, 25}, {0, 0}, {0, 0}))
        step->on_start(scroll_tools_to_bottom);
    tour_.add(save_button, {0.7, 0.8}, {1.0, 0}, tr("Save good prompts\nto your library."), true, true, 0, 65, {5, 70},
             {70, 5}, {0, 0}, {0, 0});
    tour_.add(variant_tabs, {0.5, 1.0}, {0, 0},
             tr("Use tabs to use different\nprompts, aspect ratios, AI models\nor reference images in parallel."),
             false, false, 0, 70, {70, 70}, {5, 5}, {0, 0}, {0, 0});
    if (auto* step = tour_.add(view_->faders()[1], {0, 0.2}, {1.0, 0},
                              tr("Make simple edits to your image without AI.\nDon't forget to save the result via "
                                 "the disk icon."),
                              true, true, 0, 50, {0, 25}, {100, 25}, {0, 0}, {0, 0}))
        step->on_start(scroll_tools_to_bottom);
    tour_.add(history_button, {0.6, 0.9}, {1.0, 0}, tr("Find used prompts\nin your history."), true, true, 0, 65,
             {5, 70}, {70, 5}, {0, 0}, {0, 0});

    // Both callbacks are in place before the timer below can show the first step, so that step
    // already gets the prepared layout.
    tour_.step_changed_callback = [this](int) { on_tour_step_changed(); };
    tour_.close_callback = [this] { on_tour_finished(); };

    // A missing key counts as true, so the tour starts by itself until on_tour_finished has stored
    // false. The 1 ms timer goes through the event loop, so this method has returned before the
    // first step is set.
    if (settings_.value(QStringLiteral("start_tour"), true).toBool()) {
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
            tour_.set_step(0);
            tour_.update_widgets();
        });
    }
}

// Runs at each step change and not just at the start, so parts that were folded between two steps
// are opened again. Setting the locks a second time changes nothing.
void MainWindow::on_tour_step_changed()
{
    if (view_->adjustments_section()) {
        // Opened first and locked second, so the state being held is the open one.
        view_->adjustments_section()->set_folded(false);
        view_->adjustments_section()->fold_locked = true;
    }
    if (widget_resize_handle* handle = header_concern->resize_handle())
        handle->locked = true;
    // The casts give the differently typed buttons one common type for the list; a null button is
    // skipped in the loop.
    for (QAbstractButton* fold : {static_cast<QAbstractButton*>(sidebars_concern->right_fold_button_widget()),
                                  static_cast<QAbstractButton*>(sidebars_concern->left_fold_button_widget()),
                                  static_cast<QAbstractButton*>(header_concern->fold_button()),
                                  folder_concern->fold_button()}) {
        // click() runs the button's handlers as a user's press would, which setChecked(false)
        // would not do for clicked. It also toggles, hence the test: a button already unchecked
        // would be switched back on at the next step.
        if (fold && fold->isChecked())
            fold->click();
    }
}

// Releases the two locks set by on_tour_step_changed. The fold buttons and the adjustments section
// stay as the tour left them, since their earlier state is not recorded.
void MainWindow::on_tour_finished()
{
    settings_.setValue(QStringLiteral("start_tour"), false);
    if (view_->adjustments_section())
        view_->adjustments_section()->fold_locked = false;
    if (widget_resize_handle* handle = header_concern->resize_handle())
        handle->locked = false;
}
