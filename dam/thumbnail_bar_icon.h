#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// The icon at the head of a thumbnail row; turns a busy arc while the row loads.
class thumbnail_bar_icon : public QWidget
{
    Q_OBJECT

public:
    thumbnail_bar_icon(const QString& image_path, QWidget* parent, bool flag);
    ~thumbnail_bar_icon() override;

    void set_busy(bool on);
    bool is_busy() const { return busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    bool flag = false;
    bool busy = false;
    int phase = 0;
    QTimer timer;
};
