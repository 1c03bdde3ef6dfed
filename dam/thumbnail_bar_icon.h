#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

// The 18 px icon at the head of a thumbnail bar; a light band sweeps across it while the bar is busy.
class thumbnail_bar_icon : public QWidget
{
    Q_OBJECT

public:
    thumbnail_bar_icon(const QString& image_path, QWidget* parent, bool tinted);
    ~thumbnail_bar_icon() override;

    void set_busy(bool on);
    bool is_busy() const { return busy; }
    // The scaled icon with the band at its current place.
    QImage busy_frame() const;
    // The top-left corner that centres a size in the widget.
    QPoint painted_origin(const QSize& size) const;
    // The icon as last painted, at the screen's pixel ratio; null before the first paint.
    const QImage& scaled_image() const { return scaled; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rescale(double ratio);

    QImage source;
    QImage scaled;
    double phase = 0;
    int timer_id = 0;
    bool busy = false;
    bool tinted = false;
};
