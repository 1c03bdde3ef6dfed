#pragma once

#include "vel/ui/button_dark_flat.h"

class widget_thumbnail;

// The transparent layer over a tile's preview band: it takes all mouse input of the band and
// turns it into the tile's clicks, arrow reactions, hover signals and drags.
class thumbnail_button_events : public vel::button_dark_flat
{
    Q_OBJECT

public:
    explicit thumbnail_button_events(widget_thumbnail* tile);
    ~thumbnail_button_events() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    widget_thumbnail* tile = nullptr;
};
