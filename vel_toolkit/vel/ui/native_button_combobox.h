#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QFrame;
class QLayout;
class QLayoutItem;
class QPainter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vel {

class button_dark_flat;

// A combo box that looks like a flat field and opens a frameless popup panel of its own, holding the
// buttons, widgets, separators and layouts its owner adds.
class native_button_combobox : public QComboBox
{
    Q_OBJECT

public:
    explicit native_button_combobox(const QString& caption, QWidget* parent = nullptr);
    ~native_button_combobox() override;

    void showPopup() override;
    void hidePopup() override;
    bool is_popup_visible() const;
    void update_popup_geometry();
    // Seconds since the rounded popup was last hidden; 0 with a plain frame.
    double popup_hidden_since() const;

    button_dark_flat* add_button(const QString& caption, const std::function<void(QString)>& callback);
    button_dark_flat* add_button(const QString& caption, const std::function<void()>& callback);
    void add_widget(QWidget* widget);
    void add_layout(QLayout* layout, bool at_top);
    void add_separator();
    void remove_and_delete_item(QLayoutItem* item);
    void clear();
    QList<QPushButton*> get_buttons() const;

    // Rounded, frameless popups for every combo box built afterwards; main sets it once.
    static bool custom_popup_frame;

    std::function<void(QPainter&)> paint_callback;
    QString caption;
    bool skip_next_popup = false;
    bool wheel_enabled = true;
    QString popup_style = QStringLiteral("#vel--popup{background-color: rgb(47,47,47);border: 1px solid rgb(84,84,84);}");
    int popup_corner_radius = 8;
    QString extra_scroll_bar_style;
    quint64 press_time_stamp = 0;
    bool custom_frame = false;
    QFrame* popup = nullptr;
    QScrollArea* scroll_area = nullptr;
    QString scroll_bar_style;
    QWidget* container = nullptr;
    QVBoxLayout* container_layout = nullptr;

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build_popup();
    void apply_popup_styles();
};

// The push buttons of a layout in order, nested layouts included; other widgets are not searched.
QList<QPushButton*> get_buttons(QLayout* layout);

} // namespace vel
