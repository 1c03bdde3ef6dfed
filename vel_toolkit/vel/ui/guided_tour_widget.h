#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QImage;
class QLabel;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class guided_tour_button;

// One step of the guided tour: a transparent floating widget over the window with the step's
// picture and the "X", "Previous Tip" and "Next Tip" buttons, placed relative to an anchor widget.
class guided_tour_widget : public QWidget
{
    Q_OBJECT

public:
    // anchor_point: a point of the anchor in fractions of its size (outside 0..1 allowed);
    // own_point: the point of this widget, in fractions of its size, placed on it.
    guided_tour_widget(QWidget* parent, QWidget* anchor, QPointF anchor_point, QPointF own_point,
                       float picture_scale, const QImage& picture, bool right_aligned);
    ~guided_tour_widget() override;

    // Places the widget on its anchor, with its buttons slid aside where they would lie over a
    // control of the window.
    void update_position();

    guided_tour_widget& on_start(std::function<void(guided_tour_widget&)> callback);
    // Places the widget so that the picture's first arrow tip lies on the anchor point.
    guided_tour_widget& pin_arrow_tip_to_anchor();
    guided_tour_widget& place_buttons_above_image();

    // The first arrow's tip in fractions of the picture label's size.
    void set_arrow_tip(QPointF tip) { arrow_tip = tip; }
    void call_start_callback();

    guided_tour_button* close_button() const { return close; }
    guided_tour_button* previous_button() const { return previous; }
    guided_tour_button* next_button() const { return next; }
    QLabel* picture_label() const { return picture; }

private:
    void build_button_row();
    QPoint anchor_position() const;
    void place_on_anchor();
    void shift_buttons(int by);
    QRect buttons_in_parent() const;
    QList<QRect> window_controls() const;

    QPointer<QWidget> anchor;
    QPointF anchor_point;
    QPointF own_point;
    QPointF arrow_tip;
    guided_tour_button* close = nullptr;
    guided_tour_button* previous = nullptr;
    guided_tour_button* next = nullptr;
    QLabel* picture = nullptr;
    QVBoxLayout* layout = nullptr;
    QHBoxLayout* button_row = nullptr;
    // Room beside the buttons, away from the text's side, that slides them clear of the window's controls.
    QSpacerItem* button_shift = nullptr;
    bool right_aligned = false;
    bool pinned = false;
    std::function<void(guided_tour_widget&)> start_callback;
};
