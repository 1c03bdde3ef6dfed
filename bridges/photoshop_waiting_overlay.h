#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace vel {

// The translucent cover shown over the window while a host application works: an upper text with
// animated dots and a lower text.
class photoshop_waiting_overlay : public QWidget
{
    Q_OBJECT

public:
    photoshop_waiting_overlay(bool animated, QWidget* parent);
    ~photoshop_waiting_overlay() override;

    void set_text_top(const QString& text);
    void set_text_bot(const QString& text);

    const QString& text_top() const { return top_text; }
    const QString& text_bot() const { return bottom_text; }
    const QString& dots() const { return dots_text; }
    // One step of the dots' animation; the timer calls it every 450 ms.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString top_text;
    QString bottom_text;
    QString dots_text;
    QTimer timer;
    bool animated = false;
    int counter = 0;
};

} // namespace vel
