#pragma once

#include <QRect>
#include <QWidget>

class QTimer;

// A round progress indicator over a thumbnail tile: a turning arc while indeterminate, a clockwise arc for
// a known fraction, and an optional cancel cross.
class progress_spinner : public QWidget
{
    Q_OBJECT

public:
    explicit progress_spinner(QWidget* parent = nullptr);
    ~progress_spinner() override;

    // The geometry that makes the painted circle cover circle exactly.
    static QRect bounds_for(const QRect& circle);

    void set_running(bool running);
    void set_progress(double progress);
    void set_cross(bool shown);
    void advance();

    double angle() const { return rotation; }
    double current_progress() const { return progress; }
    bool is_running() const { return running; }
    bool cross_is_shown() const { return cross_shown; }
    const QTimer* animation_timer() const { return timer; }

signals:
    void cross_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void sync_timer();

    double rotation = 0.0;
    double progress = -1.0;
    bool running = false;
    bool cross_shown = false;
    QTimer* timer = nullptr;
};
