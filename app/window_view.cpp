/*
 * Builds the image view with its text entry row, background menu and navigator, then switches the
 * display on once start-up is over. The steps hand widgets to one another through member pointers:
 * setup_layout_view creates the image area, setup_navigator attaches to it, and
 * install_checkerboard gives both their texture. Those two skip a widget that is still null, so
 * running them early silently leaves part of the view without its hooks or texture. Events come
 * back through callbacks that capture this object, which the destructor clears, and through signal
 * connections that end with it.
 */
#include "window_view.h"

#include "main_window.h"

#include "app_settings.h"
#include "textedit.h"
#include "view_load_notice.h"
#include "window_styles.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_decode_ahead.h"
#include "vel/system/monitor_profile_helper.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {
constexpr vel::pixel_argb icon_normal{0xFFF0F0F0u};
constexpr vel::pixel_argb icon_hover{0xFF818885u};

// The button is made without a parent. It gets one when the layout holding it is set on the text
// panel, and the panel then owns it.
vel::button_dark* make_annotation_button(const QString& text, const QString& icon)
{
    auto* button = new vel::button_dark(text);
    button->set_multicolor_icon(icon, -1, -1, icon_hover, icon_normal);
    button->setFixedSize(30, 30);
    button->set_type(QStringLiteral("blank"));
    button->scale_icon = true;
    button->scaled_icon_width = 0;
    return button;
}

// One tile of two by two squares, 40 pixels each, which repeats without a seam. A pixel is light
// when exactly one coordinate is 40 or more: (50, 10) is light, while (10, 10) and (50, 50) stay
// dark.
QImage make_checkerboard()
{
    QImage board(80, 80, QImage::Format_ARGB32);
    board.fill(QColor(ui_color::checker_dark));
    const QRgb light = QColor(ui_color::checker_light).rgba();
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if ((x >= 40) != (y >= 40))
                board.setPixel(x, y, light);
    return board;
}
} // namespace

window_view::window_view(MainWindow& window)
    : win(window), view_background_color_custom(ui_color::view_custom), view_background_color(ui_color::view_default)
{
    image_loader = new vel::background_image_loader_freeimage(10, &win);
    // The destructor closes both profiles separately, so each call has to yield a handle of its
    // own.
    view_display_profile = vel::monitor_profile_helper::get_primary_display_profile();
    display_profile = vel::monitor_profile_helper::get_primary_display_profile();
}

window_view::~window_view()
{
    // The widgets outlive this object by a little: their hooks must not reach it any more.
    if (image_area && image_area->view && image_area->view->view) {
        vel::graphics_view* view = image_area->view->view;
        view->on_pan = nullptr;
        view->on_wheel = nullptr;
        view->on_paint_before = nullptr;
        view->on_mouse_press = nullptr;
        view->on_mouse_release = nullptr;
        view->on_click = nullptr;
        view->on_mouse_move = nullptr;
        view->on_paint_after = nullptr;
        view->image_rect_provider = nullptr;
        image_area->view->on_zoom_changed = nullptr;
    }
    if (navigator) {
        navigator->on_zoom_changed = nullptr;
        navigator->on_paint = nullptr;
    }
    // The faders, like the other widgets here, stay null until their builder has run, so a window
    // torn down early gets through as well.
    for (vel::fader_long_round* fader : {contrast_fader, chroma_fader, luminance_fader})
        if (fader)
            fader->on_value_changed = nullptr;
    if (text_move_button)
        text_move_button->on_mouse_move = nullptr;
    if (watermark_chooser)
        watermark_chooser->paint_callback = nullptr;
    if (view_display_profile)
        cmsCloseProfile(view_display_profile);
    if (display_profile)
        cmsCloseProfile(display_profile);
    // An lcms transform does not need its profiles once it has been created, so it can be deleted
    // after they are closed.
    if (icc_transform)
        cmsDeleteTransform(icc_transform);
}

// The class has no Q_OBJECT, so QObject's own tr would look the texts up in the "QObject" context
// and miss the window's translations.
QString window_view::tr(const char* text)
{
    return MainWindow::tr(text);
}

QWidget* window_view::setup_layout_view()
{
    image_area = new vel::widget_image_area(&win, true, false, true);
    vel::graphics_view* view = image_area->view ? image_area->view->view : nullptr;
    if (view) {
        view->setDragMode(QGraphicsView::NoDrag);
        view->background_mode = 0;
        view->fill_widget = true;
    }
    if (image_area->view) {
        image_area->view->setAcceptDrops(true);
        image_area->view->installEventFilter(&win);
        // This hook captures the window and not this object, which is why the destructor leaves it
        // in place.
        image_area->view->on_drop = [window = &win](QDropEvent* event) { window->view_drop(event); };
    }

    setup_text_panel(view);
    install_view_handlers();
    close_ref_view_button = make_overlay_button(tr("Close Ref View"), view);
    // The navigator is built after this button, so it is looked up at the click and not captured
    // here.
    connect(close_ref_view_button, &QPushButton::clicked, this, [this] {
        setup_reference_image_view(-1);
        if (navigator)
            navigator->zoom_to_fit();
    });
    close_ref_view_button->hide();
    if (view)
        load_problem_notice = new view_load_notice(view);
    setup_view_background_menu();
    return image_area;
}

void window_view::setup_text_panel(QWidget* view)
{
    text_panel = new QWidget(view);
    // The style sheet selects by this name, which keeps the transparent background from spreading
    // to the buttons and the text field inside the panel.
    text_panel->setObjectName(QStringLiteral("widget_text"));
    text_panel->setStyleSheet(QStringLiteral("#widget_text{background:transparent;}"));
    text_panel->hide();
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->setContentsMargins(0, 0, 0, 0);

    text_move_button = make_annotation_button(tr("Move"), QStringLiteral(":/images/annotations_move.png"));
    row->addWidget(text_move_button);

    text_edit = new vel::textedit(QString());
    text_edit->setFixedHeight(30);
    // Qt style sheets write the "::" of a namespaced class as "--", so this selector matches
    // vel::textedit. Renaming or moving the class would silently drop the style.
    text_edit->setStyleSheet(QStringLiteral("vel--textedit{    background:%1;    color:%2;    border:1px solid %2;"
                                            "    selection-background-color:%3;    selection-color:%2;}"
                                            "vel--textedit:disabled{    border: 1px solid %4;    background: %5;"
                                            "    color: %6;}")
                                 .arg(ui_color::css(ui_color::white), ui_color::css(ui_color::black),
                                      ui_color::css(ui_color::selection), ui_color::css(ui_color::border_disabled),
                                      ui_color::css(ui_color::field_disabled), ui_color::css(ui_color::border))
                             + ui_color::tooltip_css());
    text_edit->verticalScrollBar()->setStyleSheet(text_annotation_scrollbar_css());
    row->addWidget(text_edit);

    text_confirm_button = make_annotation_button(QString(), QStringLiteral(":/images/annotations_confirm.png"));
    row->addWidget(text_confirm_button);
    text_cancel_button = make_annotation_button(QString(), QStringLiteral(":/images/annotations_cancel.png"));
    row->addWidget(text_cancel_button);

    // Three 30 pixel buttons and three gaps of 3 take 99 of the 300 pixels, which leaves 201 for
    // the text field, the only item without a fixed width.
    text_panel->setFixedSize(300, 40);
    text_panel->setLayout(row);
}

void window_view::setup_view_background_menu()
{
    view_background_menu = new QMenu(&win);
    // The names are only marked for translation here; tr() in the loop below looks them up.
    const struct
    {
        const char* text;
        QColor color;
    } entries[] = {
        {QT_TR_NOOP("White"), ui_color::white},
        {QT_TR_NOOP("Light Gray"), ui_color::view_light_gray},
        {QT_TR_NOOP("Gray"), ui_color::view_gray},
        {QT_TR_NOOP("Dark Gray"), ui_color::view_dark_gray},
        {QT_TR_NOOP("Very Dark Gray"), ui_color::view_default},
        {QT_TR_NOOP("Black"), ui_color::black},
    };
    for (const auto& entry : entries) {
        // Copied for the lambda to capture by value, because the table is gone when this method
        // returns.
        const QColor color = entry.color;
        view_background_menu->addAction(tr(entry.text), this, [this, color] { set_view_background_color(color); });
    }
    // The custom colour is read when chosen: the settings dialog may have changed it.
    view_background_menu->addAction(tr("Custom"), this, [this] { set_view_background_color(view_background_color_custom); });
}

// The path of a choice from the menu: it repaints and is stored in the settings, unlike
// restore_backgrounds and change_custom_background, which only change the fields.
void window_view::set_view_background_color(const QColor& color)
{
    view_background_color = color;
    update_image();
    win.settings().setValue(app_settings::view_background_color, color);
}


void window_view::restore_backgrounds(const QColor& custom, const QColor& shown)
{
    view_background_color_custom = custom;
    view_background_color = shown;
}

void window_view::change_custom_background(const QColor& custom)
{
    // Must be compared before the custom colour is overwritten. The test is by value, so a preset
    // that equals the old custom colour counts as custom too and follows the change.
    const bool was_custom = view_background_color == view_background_color_custom;
    view_background_color_custom = custom;
    if (was_custom)
        view_background_color = view_background_color_custom;
}

void window_view::setup_navigator()
{
    navigator = new vel::navigator_zoom_widget_2(image_area ? image_area->view : nullptr, &win);
    if (auto* title = navigator->findChild<QLabel*>()) {
        title->setFont(win.ui_bold_font());
        title->setStyleSheet(text_color_css(ui_color::text));
    }
    const QString button_css =
        QStringLiteral("QPushButton{color:%1;background:transparent;border:none;font-size:12px;font-weight:normal;}"
                       "QPushButton::hover{color:%2;}")
            .arg(ui_color::css(ui_color::text), ui_color::css(ui_color::text_dim))
        + ui_color::tooltip_css();
    for (QPushButton* b : {static_cast<QPushButton*>(navigator->button_one_to_one),
                           static_cast<QPushButton*>(navigator->button_fit)}) {
        if (!b)
            continue;
        b->setStyleSheet(button_css);
        b->setFixedHeight(20);
    }
    // Reaching exactly 1:1 ends fitting on load. Any other zoom, 0.99 for instance, leaves the
    // flag as it was, and nothing here sets it again.
    navigator->on_zoom_changed = [this](float zoom) {
        if (zoom == 1.0f)
            fit_on_load = false;
    };
    navigator->on_paint = [this](QPainter& painter) { paint_navigator_panel(painter); };
    if (navigator->navigation) {
        navigator->navigation->background_mode = 0;
        navigator->navigation->texture_scale = 0.5f;
        navigator->navigation->fill_widget = true;
    }
    if (image_area && image_area->view && image_area->view->view) {
        // Evaluated at each call, so it follows the current picture: a 4000 x 3000 image gives (0,
        // 0, 4000, 3000). Without an image the extent of the scene's items is used.
        image_area->view->view->image_rect_provider = [this]() -> QRectF {
            if (main_image.width() > 0 && main_image.height() > 0)
                return QRectF(0, 0, main_image.width(), main_image.height());
            return image_area->view->scene->itemsBoundingRect();
        };
    }
}

// Draws a 40 pixel header with rounded top corners and a plain frame below it, sharing the edge at
// y = 40.
void window_view::paint_navigator_panel(QPainter& painter)
{
    const int w = navigator->width() - 1;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(ui_color::navigator), 1.0));
    painter.setBrush(QColor(ui_color::panel));
    QPainterPath path;
    path.moveTo(w, 10);
    path.lineTo(w, 40);
    path.lineTo(1, 40);
    path.lineTo(1, 10);
    // Qt counts angles counterclockwise from three o'clock, so 180 with a sweep of -90 runs
    // clockwise from the left side to the top. The second arc continues from the top to the right
    // side.
    path.arcTo(QRectF(1, 1, 20, 20), 180, -90);
    path.lineTo(w - 10, 1);
    path.arcTo(QRectF(w - 20, 1, 20, 20), 90, -90);
    painter.drawPath(path);
    // A QRect built from two points includes both, and the pen draws its right edge one pixel
    // further. At a width of 200 the corner x is 198 and the line falls on 199, which is w, flush
    // with the header.
    painter.drawRect(QRect(QPoint(1, 40), QPoint(navigator->width() - 2, navigator->height() - 2)));
}

void window_view::install_checkerboard()
{
    checkerboard = make_checkerboard();
    if (image_area && image_area->view && image_area->view->view)
        image_area->view->view->background_texture = checkerboard;
    if (navigator && navigator->navigation)
        navigator->navigation->background_texture = checkerboard;
}

// The flag comes first because the view computes nothing before it is set, and the colour table is
// refreshed before the update that draws the first picture.
void window_view::become_ready()
{
    view_redraw_forced = true;
    view_ready = true;
    update_icc_lut();
    update_image();
}

// Needs the navigator to exist, otherwise nothing is connected. Each call adds another connection,
// so a second one would run on_view_change twice per change.
void window_view::follow_navigator_changes()
{
    if (navigator)
        connect(navigator, &vel::navigator_zoom_widget_2::view_changed, this, [this] { on_view_change(); });
}
