#pragma once

#include "vel/ui/palette.h"

#include <QCheckBox>
#include <QColor>
#include <QString>

class QWidget;

namespace vel {

// A check box with the theme's indicator images.
class checkbox : public QCheckBox
{
    Q_OBJECT

public:
    checkbox(const QString& text, QWidget* parent = nullptr, bool checked = false);
    ~checkbox() override;
};

// The style sheet of a tinted check box: text in the tint, an empty 19 x 19 indicator.
QString checkbox_style_sheet(ui_color::rgb color);

} // namespace vel

// Builds and sets a check-box style sheet: image indicators when paths are given, the theme's images for a
// transparent-black indicator colour, else a coloured square indicator.
void apply_checkbox_style(QWidget* widget, int spacing, const QColor& indicator_color,
                          const QString& checked_image = QString(), const QString& unchecked_image = QString(),
                          const QColor& text_color = QColor(198, 213, 210));
