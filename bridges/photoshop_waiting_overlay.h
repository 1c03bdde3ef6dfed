#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// A translucent overlay with two lines of text (and animated dots) shown over the window while a
// host application works.
class photoshop_waiting_overlay : public QWidget
{
    Q_OBJECT
public:
    photoshop_waiting_overlay(bool animated_dots, QWidget* parent);
    ~photoshop_waiting_overlay() override;

    void set_text_top(const QString& text);
    void set_text_bot(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString top;
    QString bottom;
    bool animated = false;
    int dots = 0;
    QTimer ticker;
};
