/*
 * Builds the foldable adjustments section with its three faders and the AI watermark row, and
 * handles what the user does there. A fader move marks the view as stale and recomputes it through
 * update_image on the next turn of the event loop, while watermark choices only ask the viewport
 * to repaint. Each fader is paired with an x8 button, and labels, button state and value together
 * describe one setting. The chosen watermark is held as an image and a path, and the corner number
 * lives in the corner button itself.
 */
#include "window_view.h"

#include "main_window.h"

#include "ai_watermark_geometry.h"
#include "app_settings.h"
#include "panel.h"
#include "widget_ai_watermark.h"
#include "widget_watermark_corner.h"
#include "window_styles.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/label.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_fold.h"
#include "vel/ui/widget_image_area.h"

#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {
constexpr vel::pixel_argb icon_normal{0xFFF0F0F0u};
constexpr vel::pixel_argb icon_hover{0xFF818885u};

using label_values = std::array<float, 3>;
// Scale labels as low, middle and high. The strong set is the normal one with its ends pushed out
// by eight: for contrast, whose labels are factors around 1, that is 0.5 / 8 = 0.0625 at the
// bottom and 1.5 * 8 = 12 at the top.
constexpr label_values contrast_normal{0.5f, 1.0f, 1.5f};
constexpr label_values contrast_strong{0.0625f, 1.0f, 12.0f};
constexpr label_values chroma_normal{0.0f, 1.0f, 2.0f};
constexpr label_values chroma_strong{0.0f, 1.0f, 16.0f};
constexpr label_values luminance_normal{-1.0f, 0.0f, 1.0f};
constexpr label_values luminance_strong{-8.0f, 0.0f, 8.0f};

void set_label_values(vel::fader_long_round* fader, const label_values& values)
{
    fader->display_low = values[0];
    fader->display_mid = values[1];
    fader->display_high = values[2];
}

vel::button_dark* make_header_button(const QString& icon, const QString& tooltip)
{
    auto* button = new vel::button_dark(QString());
    button->set_icon(icon, -1, -1, icon_hover, icon_normal);
    // The drawings are larger than the button: drawn over its whole face.
    button->scale_icon = true;
    button->scaled_icon_width = 0;
    button->set_type(QStringLiteral("blank"));
    button->setFixedSize(14, 14);
    button->setToolTip(tooltip);
    add_tooltip_style(button);
    return button;
}
} // namespace

void window_view::setup_layout_general_color_manipulation(QVBoxLayout* target)
{
    adjustments_fold = new vel::widget_fold(tr("Adjustments"), nullptr, 300, true);
    adjustments_fold->set_fold_checkbox_stylesheet(
        QStringLiteral("QCheckBox{font-size:12px;font-weight:bold;spacing:7px;color:%1;}"
                       "QCheckBox::indicator:unchecked{image:url(:/gui/checkbox/icon_arrow_down_2.png);width:14px;"
                       "height:14px;}"
                       "QCheckBox::indicator:checked{image:url(:/gui/checkbox/icon_arrow_up_2.png);width:14px;"
                       "height:14px;}")
            .arg(ui_color::css(ui_color::text))
        + ui_color::tooltip_css());
    adjustments_fold->setContentsMargins(20, 10, 20, 5);
    auto* frame = new QVBoxLayout;
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(adjustments_fold);
    auto* section = new vel::panel(frame, false);
    apply_panel_border_style(section, false);
    target->addWidget(section);

    auto* save = make_header_button(QStringLiteral(":/images/icon_disk.png"), tr("Save the image without annotations."));
    connect(save, &QPushButton::clicked, this, &window_view::save_image);
    adjustments_fold->insert_into_header_after_stretch(save);
    auto* reset = make_header_button(QStringLiteral(":/images/button_reset.png"),
                                     tr("Resets the sliders to their default values."));
    connect(reset, &QPushButton::clicked, this, &window_view::reset_adjustments);
    adjustments_fold->insert_into_header_after_stretch(reset);
    adjustments_button = new vel::button_dark(QString());
    adjustments_button->set_multicolor_icon(QStringLiteral(":/images/icon_eye_inactive.png"), -1, -1, icon_hover,
                                            icon_normal);
    adjustments_button->set_multicolor_checked_icon(QStringLiteral(":/images/icon_eye_active.png"), -1, -1,
                                                    icon_hover, icon_normal);
    adjustments_button->scale_icon = true;
    adjustments_button->scaled_icon_width = 0;
    adjustments_button->set_type(QStringLiteral("blank"));
    adjustments_button->setFixedSize(14, 14);
    adjustments_button->setCheckable(true);
    // Checked means that the adjustments apply; kernel_input reads this state directly, so there
    // is no separate flag to keep in step.
    adjustments_button->setChecked(true);
    adjustments_button->setToolTip(tr("Disables the effects of this area.\nHotkey: Q"));
    add_tooltip_style(adjustments_button);
    connect(adjustments_button, &QPushButton::clicked, this, [this] {
        view_redraw_forced = true;
        if (image_area)
            image_area->view->view->viewport()->update();
    });
    adjustments_fold->insert_into_header_after_stretch(adjustments_button);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(20, 10, 20, 10);
    content->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    content->addLayout(grid);

    // The first two members point at the window's own fields, so that the loop stores the widgets
    // where kernel_input and reset_adjustments look for them. The range is used on both sides of
    // zero: luminance runs from -12500 to 12500 while its labels show -1 to 1.
    const struct
    {
        vel::fader_long_round** fader;
        vel::button_dark_flat** x8;
        QString label;
        double range;
        label_values normal;
        label_values strong;
        QString tooltip;
        QString x8_tooltip;
        bool positive_only;
    } rows[] = {
        {&contrast_fader, &contrast_x8_button, tr("Contrast: %1"), 1000, contrast_normal, contrast_strong,
         tr("Decreases (to the left) or increases (to the right) the contrast of the image."),
         tr("Makes the contrast increase eight times as strong."), false},
        {&chroma_fader, &chroma_x8_button, tr("Chroma: %1"), 1000, chroma_normal, chroma_strong,
         tr("Decreases (to the left) or increases (to the right) the chroma (colorfulness) of the image."),
         tr("Makes the chroma increase eight times as strong."), true},
        {&luminance_fader, &luminance_x8_button, tr("Luminance: %1"), 12500, luminance_normal, luminance_strong,
         tr("Decreases (to the left) or increases (to the right) the luminance of the image."),
         tr("Makes the luminance change eight times as strong."), false},
    };
    int row = 0;
    for (const auto& r : rows) {
        auto* fader = new vel::fader_long_round(false, r.label, 2, false, -r.range, r.range, 0, r.normal[0],
                                                r.normal[1], r.normal[2]);
        fader->setToolTip(r.tooltip);
        fader->setStyleSheet(fader->styleSheet() + ui_color::tooltip_css());
        fader->label_color = QColor(ui_color::text);
        fader->value_color = QColor(ui_color::text);
        // The view is recomputed on the next turn of the loop, once for the moves that came
        // meanwhile, and painted once: not first painted with the old picture.
        fader->on_value_changed = [this](float) {
            view_redraw_forced = true;
            QTimer::singleShot(0, this, [this] {
                // Every move queues a timer of its own. The first to run computes with the newest
                // values and clears the flag, so those queued behind it find nothing to do: five
                // quick moves cost one update_image.
                if (view_redraw_forced) {
                    update_image();
                    view_redraw_forced = false;
                }
            });
        };
        grid->addWidget(fader, row++, 1);
        *r.fader = fader;

        // A child of the fader at a fixed place, not an item of the grid, so it moves with the
        // fader and takes up no cell.
        auto* x8 = new vel::button_dark_flat(QStringLiteral("x8"), fader);
        x8->set_type(QStringLiteral("blank"));
        x8->move(239, -2);
        x8->setCheckable(true);
        x8->setToolTip(r.x8_tooltip);
        x8->hide();
        *r.x8 = x8;
        // The label arrays are captured by value, because the table they come from is gone once
        // this function returns.
        connect(x8, &QPushButton::clicked, this, [this, fader, x8, normal = r.normal, strong = r.strong,
                                                  positive_only = r.positive_only] {
            on_x8_clicked(fader, x8, normal, strong, positive_only);
        });
    }

    setup_watermark_row(content);
    adjustments_fold->set_content_layout(content);
}

// Switches a fader between its normal and its eightfold scale while keeping the setting the same.
// A contrast value of 400 becomes 50 when the button goes on, and 50 becomes 400 again when it
// goes off. The button already has its new state when clicked arrives.
void window_view::on_x8_clicked(vel::fader_long_round* fader, QAbstractButton* button,
                               const std::array<float, 3>& normal, const std::array<float, 3>& strong,
                               bool positive_only)
{
    const float value = float(fader->value());
    // For chroma the factor concerns increases only, so at zero or below neither the labels nor
    // the value is rescaled.
    if (positive_only && !(value > 0))
        return;
    const bool on = button->isChecked();
    set_label_values(fader, on ? strong : normal);
    fader->update();
    fader->setValue_float(on ? value / 8 : value * 8, true);
}

void window_view::reset_adjustments()
{
    // An unchecked x8 button shows the normal scale again, so the caption never reads eight times too much.
    const struct
    {
        vel::button_dark_flat* x8;
        vel::fader_long_round* fader;
        label_values normal;
    } rows[] = {{contrast_x8_button, contrast_fader, contrast_normal},
                {chroma_x8_button, chroma_fader, chroma_normal},
                {luminance_x8_button, luminance_fader, luminance_normal}};
    for (const auto& r : rows) {
        // setChecked does not send clicked, so on_x8_clicked does not run and cannot multiply the
        // value by eight. That is why the labels are put back by hand below.
        if (r.x8)
            r.x8->setChecked(false);
        if (r.fader) {
            set_label_values(r.fader, r.normal);
            r.fader->setValue_float(0, false);
            r.fader->update();
        }
    }
    update_image();
}

void window_view::setup_watermark_row(QVBoxLayout* content)
{
    auto* title = new vel::label(tr("AI Watermark"));
    title->setFont(win.ui_bold_font());
    content->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->setAlignment(Qt::AlignVCenter);
    content->addLayout(row);

    watermark_corner_button = new widget_watermark_corner(&win);
    watermark_corner_button->setFixedSize(30, 30);
    watermark_corner_button->setMouseTracking(true);
    // A stored value that is not a number reads as 0, the top right corner.
    watermark_corner_button->corner =
        win.settings().value(app_settings::watermark_corner, app_settings::watermark_corner_default).toInt();
    connect(watermark_corner_button, &QPushButton::clicked, this, &window_view::choose_watermark_corner);
    row->addWidget(watermark_corner_button, 0, Qt::AlignVCenter);

    watermark_chooser = new vel::native_button_combobox(tr("None"));
    watermark_chooser->setFixedHeight(30);
    apply_popup_style(watermark_chooser, QColor(ui_color::popup_border));
    watermark_chooser->paint_callback = [this](QPainter& painter) { paint_watermark_chooser(painter); };
    row->addWidget(watermark_chooser, 1, Qt::AlignVCenter);

    auto* none = watermark_chooser->add_button(tr("None"), [this] { choose_watermark(QString()); });
    none->setStyleSheet(none->styleSheet() + QStringLiteral("QPushButton{text-align:center;background:transparent;}"));
    // The lambda copies the path, since the list it comes from lives only as long as this loop.
    for (const QString& path : watermark_label_paths(QStringLiteral(":/ai_watermarks/"))) {
        auto* entry = new widget_ai_watermark(path);
        entry->setFixedHeight(30);
        connect(entry, &QPushButton::clicked, this, [this, path] { choose_watermark(path); });
        watermark_chooser->add_widget(entry);
    }
}

// Gives the files directly in the folder whose names end in lower-case .png; one ending in .PNG is
// left out. A folder that does not exist gives an empty list, and the chooser then offers None
// alone.
QStringList window_view::watermark_label_paths(const QString& folder)
{
    QStringList paths;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (entry.filePath().endsWith(QLatin1String(".png"), Qt::CaseSensitive))
            paths.append(entry.filePath());
    return paths;
}

// Corners are numbered clockwise: 0 top right, 1 bottom right, 2 bottom left, 3 top left. The
// quarter of the button under the pointer decides: in the 30 by 30 button a click at (24, 6) gives
// the fractions 0.8 and 0.2, so corner 0.
void window_view::choose_watermark_corner()
{
    const QPoint global = QCursor::pos();
    int& corner = watermark_corner_button->corner;
    // A button can also be triggered without the mouse. With the pointer outside the window its
    // position says nothing about a corner, so the else branch steps to the next one, going from 3
    // back to 0.
    if (win.rect().contains(win.mapFromGlobal(global))) {
        const QPointF p = watermark_corner_button->mapFromGlobal(global);
        const double fx = p.x() / watermark_corner_button->width();
        const double fy = p.y() / watermark_corner_button->height();
        if (fx > 0.5)
            corner = fy < 0.5 ? 0 : 1;
        else
            corner = fy > 0.5 ? 2 : 3;
    } else {
        corner = (corner + 1) % 4;
    }
    watermark_corner_button->update();
    if (image_area)
        image_area->view->view->viewport()->update();
    win.settings().setValue(app_settings::watermark_corner, corner);
}

// Image and path are replaced together, because ai_watermark_rect hands both to the geometry. An
// empty path clears both.
void window_view::choose_watermark(const QString& path)
{
    if (path.isEmpty()) {
        watermark_image = {};
        watermark_path.clear();
        if (watermark_chooser)
            watermark_chooser->caption = tr("None");
    } else {
        watermark_image = vel::image_unified<vel::image_crossbreed>(path, true, false, false);
        watermark_path = path;
        if (watermark_chooser) {
            // The caption goes because paint_watermark_chooser draws the picture in its place; the
            // other branch puts the text back.
            watermark_chooser->caption.clear();
            watermark_chooser->hidePopup();
        }
    }
    if (watermark_chooser)
        watermark_chooser->update();
    if (image_area)
        image_area->view->view->viewport()->update();
}

// The dropdown is painted first and the picture over it, so with no watermark chosen the plain
// dropdown remains.
void window_view::paint_watermark_chooser(QPainter& painter)
{
    ui_color::paint_dropdown(painter, watermark_chooser);
    if (watermark_image.isNull())
        return;
    const QRect place = widget_ai_watermark::fitted_rect(watermark_image.size(), watermark_chooser->size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, watermark_image);
}

// The frame is main_image in its own pixels, so neither zoom nor scroll position enters the
// calculation. Until the corner button exists, corner 1, the bottom right, is used.
QRectF window_view::ai_watermark_rect() const
{
    const int corner = watermark_corner_button ? watermark_corner_button->corner : 1;
    return ai_watermark_geometry::ai_watermark_rect(QSizeF(main_image.width(), main_image.height()), watermark_path,
                                                    watermark_image.size(), corner);
}
