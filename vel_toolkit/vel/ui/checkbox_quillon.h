#pragma once

#include "vel/ui/checkbox.h"

#include <QImage>

// A check box whose indicator images and text take a palette colour.
class checkbox_quillon : public vel::checkbox
{
public:
    checkbox_quillon(const QString& text, QWidget* parent, bool checked, ui_color::rgb tint);
    ~checkbox_quillon() override;

    QImage checked_image;
    QImage unchecked_image;

protected:
    void paintEvent(QPaintEvent* event) override;
};
