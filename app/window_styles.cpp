/*
 * Holds the shared looks of the window's widgets: functions that return style sheet text for the
 * caller to set, and helpers that style, fill or paint a widget directly. Colours come from
 * ui_color and are put into the text when a function is called, so a sheet already set doesn't
 * follow later changes. The breadcrumb helpers work as a pair, one watching the label for resizes
 * and the other shortening its text.
 */
#include "window_styles.h"

#include "lambda_event_filter.h"

#include "vel/ui/bind_tinted_icon_button.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/tinted_icons.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

// The rule selects by object name, so the widget must be named "vel--panel" or, with topless,
// "vel--panel_topless"; otherwise no border appears. Topless sets the upper width to 0 and keeps 3
// pixels at the sides. Null is ignored.
void apply_panel_border_style(QWidget* widget, bool topless)
{
    if (!widget)
        return;
    widget->setStyleSheet(QStringLiteral("%1{border-style:solid;border-width:%2;border-image:url(:/gui/panel/%3) 3 stretch;}")
                              .arg(topless ? QStringLiteral("#vel--panel_topless") : QStringLiteral("#vel--panel"),
                                   topless ? QStringLiteral("0 3px 1px 3px") : QStringLiteral("1px 3px 1px 3px"),
                                   topless ? QStringLiteral("border_topless.png") : QStringLiteral("border.png")));
}

namespace {
void fill_one(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Covers the three groups so the colour stays when the window loses focus or the widget is
    // disabled, and several roles because widget kinds differ in which one they paint their
    // background with.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            palette.setBrush(group, role, QBrush(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // Without this a plain QWidget subclass may not paint the background its style sheet asks for.
    widget->setAttribute(Qt::WA_StyledBackground, true);
}
} // namespace

void fill_widget_background(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    fill_one(widget, color);
    // The viewport is a widget of its own that covers the inside of the area, so filling the area
    // alone would not show there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        fill_one(area->viewport(), color);
}

QString scrollarea_contents_css(const QColor& color, bool with_tooltip)
{
    QString css = QStringLiteral("#scrollarea_widget{background-color:%1;}*{background:transparent;}").arg(ui_color::css(color));
    // Added after arg() has run, so a percent sign in the tooltip rules can't be read as a marker.
    if (with_tooltip)
        css += ui_color::tooltip_css();
    return css;
}

// Everything but the handle takes the track colour, and the arrow buttons shrink to nothing, so
// only the handle stands out. Its minimum of 20 pixels keeps it easy to grab in long lists.
QString sidebar_scrollbar_css(const QColor& track)
{
    return QStringLiteral(
               "QScrollBar:vertical{border:none;background:%1;width:11px;margin:0;}"
               "QScrollBar::groove:vertical{border:none;background:%1;width:11px;}"
               "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{border:none;background:%1;}"
               "QScrollBar::handle:vertical{border:none;border-radius:5px;background:%2;min-height:20px;}"
               "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{width:0;height:0;border:none;background:%1;}")
        .arg(ui_color::css(track), ui_color::css(ui_color::black));
}

QString thumbnail_scrollbar_css()
{
    return QStringLiteral(
               "QScrollBar:horizontal{border:none;background:%1;height:11px;margin:0;}"
               "QScrollBar::groove:horizontal{border:none;background:%1;height:11px;}"
               "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{border:none;background:%1;}"
               "QScrollBar::handle:horizontal{border:none;border-radius:5px;background:%2;min-width:20px;}"
               "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0;height:0;border:none;background:%1;}")
        .arg(ui_color::css(ui_color::canvas), ui_color::css(ui_color::black));
}

// The last percent sign is literal: the colour 10, 20, 30 at 75 gives "rgba(10,20,30,75%)".
QString rgba_percent_css(const QColor& color, int percent)
{
    return QStringLiteral("rgba(%1,%2,%3,%4%)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(percent);
}

QString rounded_overlay_button_css()
{
    return QStringLiteral("QPushButton{color:%1;border-radius:10px;border:2px solid %2;font-size:12px;background:%3;"
                          "padding:5px;}QPushButton::hover{background:%4;}")
        .arg(ui_color::css(ui_color::black), rgba_percent_css(ui_color::black, 75),
             rgba_percent_css(ui_color::white, 75), ui_color::css(ui_color::white));
}

// The handle can't get shorter than the bar is wide, 11 pixels.
QString text_annotation_scrollbar_css()
{
    return QStringLiteral(
               "QScrollBar:vertical {    border: none;    border-left: 1px solid %1;    background-color:%2;"
               "    width:11px;    margin: 0px 0px 0px 0px;}"
               "QScrollBar::handle:vertical {    border: 1px solid %1;    border-radius: 5px;    background: %1;"
               "    min-height: 11px;}"
               "QScrollBar::add-line:vertical {    background: %1;    height: 0px;    subcontrol-position: bottom;"
               "    subcontrol-origin: margin;}"
               "QScrollBar::sub-line:vertical {    background: %1;    height: 0px;    subcontrol-position: top;"
               "    subcontrol-origin: margin;}")
        .arg(ui_color::css(ui_color::black), ui_color::css(ui_color::text_settings));
}

void bind_tinted_icon_button(vel::button_dark* button, const QImage& image)
{
    ui_color::bind_tinted_icon_button(button, image, 15, nullptr);
}

// The full text lives in the label's "label_full_text" property, and the visible text is derived
// from it each time, so widening brings back what was cut. To change the breadcrumb, set the
// property and call this; with an empty property the label is left as it is.
void update_breadcrumb_elision(QLabel* label)
{
    if (!label)
        return;
    const QString full = label->property("label_full_text").toString();
    if (full.isEmpty())
        return;
    const int w = label->contentsRect().width();
    // Cuts at the left because the end of a path tells more. Below 9 pixels, as before the first
    // layout, the full text is used.
    const QString text = w < 9 ? full : label->fontMetrics().elidedText(full, Qt::ElideLeft, w);
    // Setting a text makes the label ask for a new layout, which could resize it and lead back
    // here, so an unchanged text is not set.
    if (label->text() != text)
        label->setText(text);
}

// Call once for each label, since every call makes another filter. Returning false lets the label
// handle its events as usual.
void prepare_breadcrumb_label(QLabel* label)
{
    if (!label)
        return;
    new lambda_event_filter(label, [label](QObject*, QEvent* event) {
        if (event->type() == QEvent::Resize)
            update_breadcrumb_elision(label);
        return false;
    });
}

// The first image is for the unchecked, open state and the second for the folded one.
void draw_button_fold(QPushButton* button, QPainter& painter, const QImage& image, const QImage& checked_image)
{
    const QImage& shown = button->isChecked() ? checked_image : image;
    draw_image_fitted(painter, QRect(0, 0, button->width(), button->height()), shown, QColor(ui_color::icon));
}

vel::button_dark_flat* make_overlay_button(const QString& text, QWidget* parent)
{
    auto* button = new vel::button_dark_flat(text, parent);
    // Set as it is: the button's own style template would read the "%" of the colours as markers.
    button->base_style = rounded_overlay_button_css() + ui_color::tooltip_css();
    button->setStyleSheet(button->base_style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
