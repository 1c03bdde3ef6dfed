/*
 * Declares a QPushButton whose look is kept as public style-sheet fragments, flags and icon
 * records, and whose painting and mouse handling can be extended through public callbacks. A
 * derived class or an owner customises it by assigning those members, as button_dark_flat does
 * with three of the style strings. The setters group related values, and the protected event
 * overrides are where Qt's input and paint events enter the class.
 */
#pragma once

#include "vel/ui/palette.h"
#include "vel/image/pixel_argb.h"

#include <QImage>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

// Forward declarations suffice because the signatures here use these types by pointer or
// reference; code that looks inside an event or painter needs its own include.
class QPainter;
class QDropEvent;
class QEnterEvent;
class QMouseEvent;

namespace vel {

// The themed push button: a 9-slice border image chosen by type, tinted icons, callbacks for paint and mouse.
class button_dark : public QPushButton
{
    Q_OBJECT

public:
    // One icon in a normal, a highlight and a disabled variant.
    struct img_highlighter
    {
        vel::pixel_argb normal_color{0xFF000000u};
        vel::pixel_argb highlight_color{0xFF000000u};
        QString path;
        // An empty optional means that no variant is stored, which differs from a stored QImage
        // that is null, so a reader may have to test both.
        std::optional<QImage> normal;
        std::optional<QImage> highlight;
        std::optional<QImage> disabled;
        bool multicolor = false;

        void update();
        // Being const, this hands its results to the caller's three optionals rather than
        // assigning the members itself.
        void create_images(std::optional<QImage>& normal_out, std::optional<QImage>& highlight_out,
                           std::optional<QImage>& disabled_out) const;
        // The returned callable has the signature of icon_paint, so it can be assigned to that
        // field directly.
        std::function<void(QPainter&, QPushButton*)> get_custom_paint_ex(int x, int y) const;
    };

    explicit button_dark(const QString& text, QWidget* parent = nullptr);
    explicit button_dark(QWidget* parent = nullptr);
    ~button_dark() override;

    void set_type(const QString& type);
    // Five adjacent bools let swapped arguments compile silently. The order also differs from the
    // fields below: highlight_when_checked is third here but second there.
    void set_style(bool frame_when_checked, bool use_checked_style, bool highlight_when_checked,
                   bool use_pressed_style, bool use_hover_style);
    void set_extra_padding(int pixels);
    void update_stylesheet();

    // The highlight colour comes before the normal one, the reverse of their order in
    // img_highlighter, and both have the same type.
    void set_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color, vel::pixel_argb normal_color);
    void set_multicolor_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                             vel::pixel_argb normal_color);
    void set_checked_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                          vel::pixel_argb normal_color);
    void set_multicolor_checked_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                                     vel::pixel_argb normal_color);

    // Off for the main window, whose buttons carry no padding.
    static bool enable_padding;

    // Assigning a fragment changes just the string; the widget's style sheet stays as it is until
    // it is built again.
    QString base_style;
    QString disabled_style;
    QString checked_style;
    QString pressed_style;
    QString hover_style;
    QString padding_style;
    QString default_type = QStringLiteral("dark");
    QString default_text_align = QStringLiteral("center");
    QString type = QStringLiteral("dark");
    QString text_align = QStringLiteral("center");
    img_highlighter icon;
    img_highlighter checked_icon;
    bool frame_when_checked = false;
    bool highlight_when_checked = true;
    bool use_checked_style = true;
    bool use_pressed_style = true;
    bool use_hover_style = false;
    bool uncheck_in_group = false;
    int extra_padding = 0;
    bool check_on_press = false;
    Qt::KeyboardModifiers press_modifiers;
    // These callbacks start empty, and calling an empty std::function throws
    // std::bad_function_call, so test each before use.
    std::function<void(QPainter&)> custom_paint;
    std::function<void(QPainter&, QPushButton*)> icon_paint;
    std::function<void(QDropEvent*)> on_drop;
    std::function<void(QMouseEvent*)> on_release;
    std::function<void(QMouseEvent*)> on_mouse_move;
    std::function<void(QEnterEvent*)> on_enter;
    bool scale_icon = false;
    int scaled_icon_width = 0;
    bool paint_base = true;

signals:
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Qt delivers a drop to a widget that has drops enabled and has accepted the drag, so
    // dropEvent depends on what happens here.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init();
    bool set_highlighter(img_highlighter& target, const QString& path, vel::pixel_argb highlight_color,
                         vel::pixel_argb normal_color);
    bool release_in_exclusive_group(QMouseEvent* event);
};

} // namespace vel

// Appends the tool-tip style to the button's base style and to its current style sheet.
void add_tooltip_style(vel::button_dark* button);
