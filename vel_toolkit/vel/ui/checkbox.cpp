/*
 * Builds check-box style sheets as strings. apply_checkbox_style joins common text and tool-tip
 * rules with the indicator rules chosen by indicator_rules, and the checkbox constructor uses it
 * with the theme's defaults. checkbox_style_sheet is a separate path that leaves the indicator
 * blank for a class that paints its own, such as checkbox_quillon.
 */
#include "vel/ui/checkbox.h"

namespace {

// The cases are tried in order: both images, the checked image alone, the transparent-black
// colour, then any other colour. An unchecked image without a checked one selects neither image
// case, so the colour decides.
QString indicator_rules(const QColor& indicator, const QString& checked_image, const QString& unchecked_image)
{
    // Unchecked is 14 plus two 1 pixel borders and checked is 10 plus two 3 pixel borders; both
    // make 16, so the label does not shift on a toggle.
    if (!checked_image.isEmpty() && !unchecked_image.isEmpty())
        return QStringLiteral(
                   "QCheckBox::indicator:enabled:unchecked{image:url(%3);border:1px solid "
                   "rgb(99,99,99);width:14px;height:14px;}QCheckBox::indicator:enabled:checked{image:url(%2);border:"
                   "3px solid rgb(255,255,255);width:10px;height:10px;}QCheckBox::indicator:!enabled:unchecked{image:"
                   "url(%3);border:1px solid "
                   "rgb(99,99,99);width:14px;height:14px;}QCheckBox::indicator:!enabled:checked{image:url(%2);border:"
                   "3px solid rgb(255,255,255);width:10px;height:10px;}")
            .replace(QLatin1String("%2"), checked_image)
            .replace(QLatin1String("%3"), unchecked_image);
    if (!checked_image.isEmpty())
        return QStringLiteral(
                   "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}QCheckBox::"
                   "indicator:enabled:checked{image:url(%2);border:3px solid "
                   "rgb(255,255,255);width:10px;height:10px;}QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/"
                   "checkbox/disabled_unchecked.png);}QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px "
                   "solid rgb(255,255,255);width:10px;height:10px;}")
            .replace(QLatin1String("%2"), checked_image);
    // This exact colour stands for the theme's own images. A default-constructed QColor is invalid
    // and does not compare equal to it, so it would reach the coloured square below.
    if (indicator == QColor::fromRgb(0, 0, 0, 0))
        return QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}QCheckBox::indicator:"
            "enabled:checked{image:url(:/gui/checkbox/checked.png);}QCheckBox::indicator:!enabled:unchecked{image:url(:"
            "/gui/checkbox/disabled_unchecked.png);}QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/"
            "disabled_checked.png);}");
    // Each marker occurs twice and replace changes both. The inserted values are plain numbers, so
    // none can contain a later marker.
    return QStringLiteral("QCheckBox::indicator:unchecked{background-color:rgba(%2,%3,%4,%5);border:1px solid "
                          "rgb(99,99,99);width:14px;height:14px;}QCheckBox::indicator:checked{background-color:rgba(%2,"
                          "%3,%4,%5);border:3px solid rgb(255,255,255);width:10px;height:10px;}")
        .replace(QLatin1String("%2"), QString::number(indicator.red()))
        .replace(QLatin1String("%3"), QString::number(indicator.green()))
        .replace(QLatin1String("%4"), QString::number(indicator.blue()))
        .replace(QLatin1String("%5"), QString::number(indicator.alpha()));
}

} // namespace

void apply_checkbox_style(QWidget* widget, int spacing, const QColor& indicator_color, const QString& checked_image,
                          const QString& unchecked_image, const QColor& text_color)
{
    // A null widget is ignored.
    if (!widget)
        return;
    const QString base = QStringLiteral("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);background:transparent;margin: "
                                        "2px 0px 2px 2px;}QToolTip{border:1px solid "
                                        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
                             .arg(spacing)
                             .arg(text_color.red())
                             .arg(text_color.green())
                             .arg(text_color.blue());
    // The indicator rules are appended after the arg calls, so percent signs in an image path are
    // not taken for markers. Setting the sheet replaces the one the widget had.
    widget->setStyleSheet(base + indicator_rules(indicator_color, checked_image, unchecked_image));
}

namespace vel {

checkbox::checkbox(const QString& text, QWidget* parent, bool checked) : QCheckBox(text, parent)
{
    // Transparent black with two empty paths selects the theme's images.
    apply_checkbox_style(this, 4, QColor::fromRgb(0, 0, 0, 0), QString(), QString(), QColor(198, 213, 210));
    setChecked(checked);
}

checkbox::~checkbox() = default;

// The indicator draws nothing but still takes up its 19 x 19 space, which
// checkbox_quillon::paintEvent looks up to place its picture.
QString checkbox_style_sheet(ui_color::rgb color)
{
    return QStringLiteral("QCheckBox{spacing:7px;color:%1;background:transparent;font-size:12px;font-weight:normal;%"
                          "2}QCheckBox::indicator{width:19px;height:19px;border:none;background:transparent;image:"
                          "none;}")
               .arg(ui_color::css(color), QStringLiteral("margin:2px 0px 2px 2px;"))
           + ui_color::tooltip_css();
}

} // namespace vel
