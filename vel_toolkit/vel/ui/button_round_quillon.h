#pragma once

#include "vel/ui/button_dark_flat.h"

#include <QImage>
#include <QTimer>

// A rounded gradient pill with a tinted icon, optional text and a busy shimmer.
class button_round_quillon : public vel::button_dark_flat
{
    Q_OBJECT
    Q_PROPERTY(double iconRotation READ iconRotation WRITE setIconRotation)

public:
    button_round_quillon(const QString& text, const QString& icon_path, QWidget* parent = nullptr);
    ~button_round_quillon() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void startSpinner();
    void stopSpinner();
    void setIconRotation(double degrees);
    double iconRotation() const { return icon_rotation; }

    // Radius of the pill for the current height.
    int effective_corner_radius() const;

    // Where the default painting puts the icon and the text inside the content rectangle.
    struct content_geometry
    {
        QRect icon_box;
        QRect text_rect;
    };
    content_geometry layout_content(QRect content) const;

    QImage normal_image;
    QImage hover_image;
    QImage accent_image;
    QImage dimmed_image;
    int icon_size = 14;
    bool accent = false;
    bool draw_background = true;
    int corner_radius = -1;
    bool hover_highlight = false;
    QTimer spin_timer;
    double spin_phase = 0.0;
    bool spinning = false;
    double icon_rotation = 0.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Owners may paint the content themselves; true stops the default icon, text and shimmer.
    virtual bool paint_content(QPainter& painter, const QRect& content);

private:
    void on_spin_tick();
    void paint_background(QPainter& painter, const QRect& content);
    void paint_icon_and_text(QPainter& painter, const QRect& content);
    void paint_shimmer(QPainter& painter);
    const QImage& current_image() const;
};
