#pragma once

#include <QLabel>

namespace vel {

// A label that acts as a link: a left-button press emits clicked(); when clickable it also shows
// the pointing hand and underlines while the mouse is over it.
class clickable_label : public QLabel
{
    Q_OBJECT

public:
    clickable_label(const QString& text, bool clickable, QWidget* parent = nullptr);
    ~clickable_label() override;

    void set_underline(bool on);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool clickable;
};

} // namespace vel
