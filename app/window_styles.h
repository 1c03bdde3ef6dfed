#pragma once

// Style helpers shared by the main window's builders.

#include "vel/ui/palette.h"

#include <QColor>
#include <QImage>
#include <QString>

class QLabel;
class QPainter;
class QPushButton;
class QWidget;

namespace vel {
class button_dark;
class button_dark_flat;
}

void apply_panel_border_style(QWidget* widget, bool topless);
// Solid background in every palette group; a scroll area's viewport too. Nothing for null.
void fill_widget_background(QWidget* widget, const QColor& color);

QString scrollarea_contents_css(const QColor& color, bool with_tooltip);
QString sidebar_scrollbar_css(const QColor& track);
QString thumbnail_scrollbar_css();
QString rounded_overlay_button_css();
// A rounded button over the view (closing the reference view or the Quick Start page).
vel::button_dark_flat* make_overlay_button(const QString& text, QWidget* parent);
QString text_annotation_scrollbar_css();
QString rgba_percent_css(const QColor& color, int percent);

// A borderless icon button sized to fit the image into 15 x 15, tinted and following the mouse.
void bind_tinted_icon_button(vel::button_dark* button, const QImage& image);

// Re-elides the label's "label_full_text" on the left to its width; sets the text only when it changes.
void update_breadcrumb_elision(QLabel* label);
// Keeps the label elided on every resize.
void prepare_breadcrumb_label(QLabel* label);

// The fold arrow of a fold button: the checked image when checked, tinted `icon`, fitted and centred.
void draw_button_fold(QPushButton* button, QPainter& painter, const QImage& image, const QImage& checked_image);
