/*
 * Builds the widget trees of the two sidebars and folds them to a narrow strip and back. Each
 * setup method returns a root widget for the caller to place and fills the member pointers that
 * the getters, the fold handlers and the paint callbacks read, so building has to come before
 * those are used. The fold state lives in the checked state of the fold buttons, not in a field of
 * its own. Work that depends on the final sizes is put off with short timers until the event loop
 * has run.
 */
#include "window_sidebars.h"

#include "main_window.h"

#include "dam/nexo_sidebar.h"
#include "panel.h"
#include "prompt_ui/ref_image_bar.h"
#include "window_generation.h"
#include "window_styles.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/label.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/style_appliers.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int reference_sidebar_width = 200;
constexpr int tools_sidebar_width = 340;
// Must stay wider than the 9 pixel fold button, which is the way to unfold the sidebar again.
constexpr int folded_width = 12;

constexpr vel::pixel_argb icon_normal{0xFFF0F0F0u};
constexpr vel::pixel_argb icon_hover{0xFF818885u};

// Checked means folded. The button has no text, icon or background of its own; the caller must set
// custom_paint to draw the arrow.
vel::button_dark_flat* make_side_fold_button(QWidget* parent)
{
    auto* button = construct_untitled_button_dark_flat(parent);
    button->setFixedSize(9, 18);
    button->setCheckable(true);
    button->set_type(QStringLiteral("blank"));
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    return button;
}
} // namespace

window_sidebars::window_sidebars(MainWindow& window) : window(window)
{
    arrow_down_image = QImage(QStringLiteral(":/gui/checkbox/icon_arrow_down_2.png"));
    arrow_up_image = QImage(QStringLiteral(":/gui/checkbox/icon_arrow_up_2.png"));
    // Positive angles turn clockwise, as y grows downwards: the down arrow turned by 90 degrees
    // points left, by -90 right.
    arrow_left_image = arrow_down_image.transformed(QTransform().rotate(90));
    arrow_right_image = arrow_down_image.transformed(QTransform().rotate(-90));

    // The lambda goes through this->window because the constructor's parameter of the same name
    // hides the member. The area is tested on each tick, as it can be null.
    connect(&blink_timer, &QTimer::timeout, this, [this] {
        blink_phase = !blink_phase;
        if (this->window.image_view().area())
            this->window.image_view().area()->update();
    });
}

window_sidebars::~window_sidebars() = default;

// Lays out a row with the sidebar from dam(), if it makes one, and to its right the reference
// sidebar, whose scroll area holds the reference bar.
QWidget* window_sidebars::setup_sidebar_left()
{
    auto* outer = new QWidget();
    outer->setObjectName(QStringLiteral("widget_outer_left"));
    // The object name in the selector keeps this rule from spreading to the child widgets.
    outer->setStyleSheet(QStringLiteral("#widget_outer_left{background-color:%1;border:none;}").arg(ui_color::css(ui_color::panel)));
    fill_widget_background(outer, ui_color::panel);
    auto* outer_layout = new QHBoxLayout(outer);
    outer_layout->setContentsMargins(0, 0, 0, 0);
    outer_layout->setSpacing(0);

    if (QWidget* panel = window.dam().make_sidebar(arrow_left_image, arrow_right_image, window.ui_bold_font()))
        outer_layout->addWidget(panel, 0);

    reference_sidebar = new QWidget();
    reference_sidebar->setObjectName(QStringLiteral("widget_ref_outer"));
    reference_sidebar->setStyleSheet(
        QStringLiteral("#widget_ref_outer{background-color:%1;border:none;}").arg(ui_color::css(ui_color::canvas)));
    fill_widget_background(reference_sidebar, ui_color::canvas);
    reference_sidebar->setFixedWidth(reference_sidebar_width);
    auto* sidebar_layout = new QVBoxLayout(reference_sidebar);
    sidebar_layout->setContentsMargins(0, 0, 0, 0);
    sidebar_layout->setSpacing(0);

    auto* content_layout = new QVBoxLayout;
    content_layout->setContentsMargins(20, 10, 8, 20);
    content_layout->setSpacing(35);

    reference_scroll = new vel::scrollarea_with_events(reference_sidebar);
    reference_scroll->setContentsMargins(0, 0, 0, 0);
    // The content follows the width of the scroll area, so the horizontal bar can be switched off
    // without cutting off a wider page.
    reference_scroll->setWidgetResizable(true);
    reference_scroll->setFixedWidth(reference_sidebar_width);
    reference_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reference_scroll->horizontalScrollBar()->setEnabled(false);
    reference_scroll->setObjectName(QStringLiteral("scrollarea_widget"));
    reference_scroll->setStyleSheet(QStringLiteral("QScrollArea{border-style:none;}")
                                    + scrollarea_widget_css(ui_color::canvas));
    vel::style_scroll_bars(reference_scroll);
    reference_scroll->verticalScrollBar()->setStyleSheet(sidebar_scrollbar_css(ui_color::canvas));
    fill_widget_background(reference_scroll, ui_color::canvas);
    sidebar_layout->addWidget(reference_scroll);

    auto* content = new QWidget();
    // scrollarea_contents_css selects by this name; with another one the content would keep only
    // the transparent rule.
    content->setObjectName(QStringLiteral("scrollarea_widget"));
    content->setStyleSheet(scrollarea_contents_css(ui_color::canvas, false));
    fill_widget_background(content, ui_color::canvas);
    content->setLayout(content_layout);
    reference_scroll->setWidget(content);

    ref_bar = new ref_image_bar();
    content_layout->addWidget(ref_bar);
    // Comes after ref_bar is set, so that reference_bar() no longer returns null during the call.
    window.install_reference_host();

    // A child of the sidebar but in no layout: it floats over the scroll area, and
    // place_left_sidebar_fold_buttons has to move it whenever the size changes.
    left_fold_button = make_side_fold_button(reference_sidebar);
    left_fold_button->custom_paint = [this](QPainter& painter) {
        draw_button_fold(left_fold_button, painter, arrow_left_image, arrow_right_image);
    };
    connect(left_fold_button, &QPushButton::clicked, this, [this] { on_left_fold_clicked(); });

    reference_sidebar->installEventFilter(&window);
    // While folded the scroll area is hidden and can't be relied on for this, so
    // on_left_fold_clicked places the button itself.
    reference_scroll->on_resize = [this](QResizeEvent*) { place_left_sidebar_fold_buttons(); };

    outer_layout->addWidget(reference_sidebar, 0);
    place_left_sidebar_fold_buttons();
    // The call above works with the size before layout; this one runs from the event loop. With
    // this as context it is dropped if the object is gone by then.
    QTimer::singleShot(0, this, [this] { place_left_sidebar_fold_buttons(); });
    return outer;
}

// In a sidebar 200 wide and 600 high the 9 by 18 button goes to x 191, y 291; folded to 12 wide,
// to x 3. The lower bound of 0 keeps its top left corner inside a sidebar smaller than the button.
// It must be raised, or the scroll area could cover it. Before the sidebar is built the call does
// nothing.
void window_sidebars::place_left_sidebar_fold_buttons()
{
    if (!left_fold_button || !reference_sidebar)
        return;
    left_fold_button->move(std::max(0, reference_sidebar->width() - left_fold_button->width()),
                           std::max(0, (reference_sidebar->height() - left_fold_button->height()) / 2));
    left_fold_button->raise();
    left_fold_button->show();
}

// The click has already toggled the button when this runs. During a tour (step 0 or later) the
// toggle is taken back, so the sidebar stays open, and the rest just applies the open state again.
void window_sidebars::on_left_fold_clicked()
{
    if (window.tour().current_step() >= 0)
        left_fold_button->setChecked(false);
    const bool folded = left_fold_button->isChecked();
    reference_sidebar->setFixedWidth(folded ? folded_width : reference_sidebar_width);
    reference_scroll->setVisible(!folded);
    place_left_sidebar_fold_buttons();
    // The new width reaches the view only when the layout runs, so the button and the image are
    // brought up to date after that.
    QTimer::singleShot(1, this, [this] {
        place_left_sidebar_fold_buttons();
        window.update_image();
    });
}

// Stacks the token panel, with the navigator and the two Ps buttons in it, above the tool
// sections, in one scroll area that is returned as the sidebar.
QWidget* window_sidebars::setup_sidebar_right()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tools_scroll = new vel::scrollarea_with_events();
    tools_scroll->setContentsMargins(0, 0, 0, 0);
    tools_scroll->setWidgetResizable(true);
    tools_scroll->setFixedWidth(tools_sidebar_width);
    tools_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tools_scroll->horizontalScrollBar()->setEnabled(false);
    tools_scroll->setObjectName(QStringLiteral("scrollarea_widget"));
    tools_scroll->setStyleSheet(
        QStringLiteral("#scrollarea_widget{background-color:%1;border:none;}").arg(ui_color::css(ui_color::panel)));
    tools_scroll->on_scroll = [this](int, int) { window.tour().update_widgets(); };
    vel::style_scroll_bars(tools_scroll);

    tools_content = new QWidget();
    tools_content->setObjectName(QStringLiteral("scrollarea_widget"));
    // The second rule makes the children transparent so that the panel colour shows through; the
    // first still wins for the content itself, as a name selector outranks the star.
    tools_content->setStyleSheet(
        QStringLiteral("#scrollarea_widget{background:%1;}*{background:transparent;}").arg(ui_color::css(ui_color::panel)));
    tools_content->setLayout(layout);
    tools_scroll->setWidget(tools_content);

    // Belongs to the window rather than to the scroll area, so it neither scrolls with the tools
    // nor vanishes when they are hidden.
    right_fold_button = make_side_fold_button(&window);
    right_fold_button->move(0, 10);
    right_fold_button->custom_paint = [this](QPainter& painter) {
        // The arrows are swapped compared with the left sidebar: open, this one points right, the
        // way it folds.
        draw_button_fold(right_fold_button, painter, arrow_right_image, arrow_left_image);
    };
    connect(right_fold_button, &QPushButton::clicked, this, [this] { on_right_fold_clicked(); });
    // Keeps the button at the left edge, halfway down: with the scroll area at y 40 and 800 high,
    // the 18 pixel button goes to 40 + 400 - 9 = 431. Until the first move event it stays at the
    // place set above.
    tools_scroll->on_move = [this](QMoveEvent*) {
        right_fold_button->move(tools_scroll->x(),
                                tools_scroll->y() + tools_scroll->height() / 2 - right_fold_button->height() / 2);
        right_fold_button->raise();
    };

    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 10, 20, 10);
    grid->setSpacing(10);
    token_panel = new vel::panel(grid, true);
    apply_panel_border_style(token_panel, true);
    layout->addWidget(token_panel);

    token_label = new vel::label(QString());
    grid->addWidget(token_label, 0, 0, Qt::AlignLeft);

    // The update notice's button (main_window_preferences.cpp) stands beside the tokens.
    grid->addWidget(window.header().make_update_button(&window), 0, 1);

    // "?" until the relay has told the balance, also when it never can.
    window.generation().update_ai_token_display();
    window.update_token_prices();

    auto* navigator_row = new QHBoxLayout;
    navigator_row->setContentsMargins(0, 0, 0, 0);
    navigator_row->setSpacing(10);
    grid->addLayout(navigator_row, 1, 0, 1, 2);
    // Must come before the next line, which takes the navigator prepared here.
    setup_navigator();
    navigator_row->addWidget(window.image_view().zoom_navigator(), 0, Qt::AlignLeft);

    auto* send_column = new QVBoxLayout;
    send_column->setContentsMargins(0, 30, 0, 0);
    send_column->setSpacing(8);
    navigator_row->addLayout(send_column, 1);
    send_to_ps_button = new button_round_quillon(QStringLiteral("Ps"), QStringLiteral(":/images/button_send_to_ps.png"), &window);
    add_from_ps_button = new button_round_quillon(QStringLiteral("Ps"), QStringLiteral(":/images/button_add_from_ps.png"), &window);
    for (button_round_quillon* b : {send_to_ps_button, add_from_ps_button}) {
        b->corner_radius = 5;
        b->setFixedHeight(30);
        send_column->addWidget(b, 0, Qt::AlignLeft);
    }
    send_column->addStretch(1);

    // The order of these calls is the order of the sections from top to bottom.
    window.setup_layout_selects(layout);
    window.setup_layout_drawing(layout);
    window.setup_layout_general_color_manipulation(layout);
    // Takes up the spare height so the sections stay together at the top; it has to remain the
    // last item.
    layout->addStretch(1);
    return tools_scroll;
}

// Adds the ICC and hatching buttons to the header of the view's navigator. Both go in at index 2,
// and hatching second, so it ends up to the left of ICC.
void window_sidebars::setup_navigator()
{
    window.image_view().setup_navigator();
    vel::navigator_zoom_widget_2* navigator = window.image_view().zoom_navigator();

    icc_button = new vel::button_dark_flat(QStringLiteral("ICC"));
    icc_button->set_type(QStringLiteral("blank"));
    icc_button->setFixedSize(33, 22);
    icc_button->setCheckable(true);
    // On from the start although the button is hidden below, so code that reads its state finds it
    // checked.
    icc_button->setChecked(true);
    connect(icc_button, &QPushButton::clicked, this, [this] {
        window.image_view().force_redraw();
        if (window.image_view().area())
            window.image_view().area()->update();
    });
    if (navigator->header)
        navigator->header->insertWidget(2, icc_button);
    icc_button->hide();

    hatching_button = construct_untitled_button_dark_flat(nullptr);
    hatching_button->set_multicolor_icon(QStringLiteral(":/images/icon_hatching_off.png"), -1, -1, icon_hover, icon_normal);
    hatching_button->set_multicolor_checked_icon(QStringLiteral(":/images/icon_hatching_on.png"), -1, -1, icon_hover,
                                                 icon_normal);
    hatching_button->set_type(QStringLiteral("blank"));
    hatching_button->setFixedSize(23, 22);
    hatching_button->setCheckable(true);
    hatching_button->setToolTip(MainWindow::tr("Highlight clipped pixels (W): pure black and pure white pixels are hatched red, "
                                   "pixels with any channel at 0 or 255 red-green-blue."));
    add_tooltip_style(hatching_button);
    connect(hatching_button, &QPushButton::clicked, this, [this] {
        window.image_view().force_redraw();
        QTimer::singleShot(1, this, [this] {
            window.image_view().force_redraw();
            window.update_image();
        });
    });
    if (navigator->header)
        navigator->header->insertWidget(2, hatching_button);
}

// Unlike on the left, the scroll area stays visible and only its content is hidden, so it keeps
// its place in the layout and its move events go on placing the fold button. The scroll bar is
// turned off because it would take up the 12 pixel strip.
void window_sidebars::on_right_fold_clicked()
{
    if (window.tour().current_step() >= 0)
        right_fold_button->setChecked(false);
    const bool folded = right_fold_button->isChecked();
    tools_scroll->setFixedWidth(folded ? folded_width : tools_sidebar_width);
    tools_content->setVisible(!folded);
    tools_scroll->setVerticalScrollBarPolicy(folded ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QTimer::singleShot(1, this, [this] { window.update_image(); });
}
