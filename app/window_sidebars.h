#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

class MainWindow;
class QWidget;
class button_round_quillon;
class ref_image_bar;

namespace vel {
class button_dark_flat;
class label;
class panel;
class scrollarea_with_events;
} // namespace vel

// The window's two sidebars: on the left the reference images with their fold button, on the right
// the tools with the token display, the navigator with its ICC and hatching buttons, the host-app
// buttons and the tool sections of the other concerns; also the fold arrows the window's bars draw.
class window_sidebars : public QObject
{
public:
    explicit window_sidebars(MainWindow& window);
    ~window_sidebars() override;
    window_sidebars(const window_sidebars&) = delete;
    window_sidebars& operator=(const window_sidebars&) = delete;

    // Building, called once by the window's layout code.
    QWidget* setup_sidebar_left();
    QWidget* setup_sidebar_right();
    // The left fold button sits on the right edge of the reference sidebar, halfway down.
    void place_left_sidebar_fold_buttons();

    // Widgets other concerns read and the user clicks; null before the layout is built.
    ref_image_bar* reference_bar() const { return ref_bar; }
    QWidget* reference_sidebar_widget() const { return reference_sidebar; }
    vel::scrollarea_with_events* reference_scroll_widget() const { return reference_scroll; }
    vel::button_dark_flat* left_fold_button_widget() const { return left_fold_button; }
    vel::button_dark_flat* right_fold_button_widget() const { return right_fold_button; }
    vel::scrollarea_with_events* tools_scroll_widget() const { return tools_scroll; }
    QWidget* tools_content_widget() const { return tools_content; }
    vel::label* token_label_widget() const { return token_label; }
    vel::button_dark_flat* icc_button_widget() const { return icc_button; }
    vel::button_dark_flat* hatching_button_widget() const { return hatching_button; }
    button_round_quillon* send_to_ps_button_widget() const { return send_to_ps_button; }
    button_round_quillon* add_from_ps_button_widget() const { return add_from_ps_button; }

    // Fold arrows
    const QImage& arrow_down() const { return arrow_down_image; }
    const QImage& arrow_up() const { return arrow_up_image; }
    const QImage& arrow_left() const { return arrow_left_image; }
    const QImage& arrow_right() const { return arrow_right_image; }

private:
    void on_left_fold_clicked();
    void on_right_fold_clicked();
    void setup_navigator();

    MainWindow& window;

    QImage arrow_down_image;
    QImage arrow_up_image;
    QImage arrow_left_image;
    QImage arrow_right_image;

    // The view repaints on each tick with the phase flipped.
    bool blink_phase = false;
    QTimer blink_timer;

    QWidget* reference_sidebar = nullptr;
    vel::scrollarea_with_events* reference_scroll = nullptr;
    ref_image_bar* ref_bar = nullptr;
    vel::button_dark_flat* left_fold_button = nullptr;
    vel::scrollarea_with_events* tools_scroll = nullptr;
    QWidget* tools_content = nullptr;
    vel::button_dark_flat* right_fold_button = nullptr;
    vel::panel* token_panel = nullptr;
    vel::label* token_label = nullptr;
    vel::button_dark_flat* icc_button = nullptr;
    vel::button_dark_flat* hatching_button = nullptr;
    button_round_quillon* send_to_ps_button = nullptr;
    button_round_quillon* add_from_ps_button = nullptr;
};
