/*
 * Draws a push button in layers and adds press and check behaviour that plain Qt buttons lack. Its
 * background comes from a style sheet assembled from templates, which the style setters rebuild as
 * a whole. Icons go through an img_highlighter, which prepares normal, highlighted and disabled
 * variants in advance and hands out a function that picks one at paint time. Optional callbacks
 * run before the base class handling or replace it, and that order decides which button state a
 * callback sees.
 */
#include "vel/ui/button_dark.h"
#include "vel/log/toolkit_log.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vel {

// Read only while a button is constructed, so a change affects buttons created afterwards.
bool button_dark::enable_padding = true;

namespace {

// Format_ARGB32 lets the scan lines be read as QRgb with plain, not premultiplied, alpha. An
// unreadable file yields a null image, over which the pixel loops do nothing.
QImage load_argb32(const QString& path)
{
    QImage image(path);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

template<typename PixelOp>
void for_each_pixel(QImage& image, PixelOp op)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = op(row[x]);
    }
}

// The pixel's own alpha survives, which keeps the icon's shape and soft edges; the alpha of colour
// is ignored.
QRgb with_colour(QRgb pixel, vel::pixel_argb colour)
{
    return qRgba(colour.r(), colour.g(), colour.b(), qAlpha(pixel));
}

QRgb half_alpha(QRgb pixel)
{
    return qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) >> 1);
}

// The colour of the first pixel closest to target by the sum of channel differences.
QRgb closest_pixel(const QImage& image, vel::pixel_argb target)
{
    // 765 is 3 * 255, the largest possible difference. The target colour itself is the result when
    // no pixel comes closer than that, for example in an empty image.
    int best = 765;
    QRgb found = qRgb(target.r(), target.g(), target.b());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int d = std::abs(qRed(p) - target.r()) + std::abs(qGreen(p) - target.g())
                          + std::abs(qBlue(p) - target.b());
            if (d < best) {
                best = d;
                found = p;
                if (d == 0)
                    return found;
            }
        }
    }
    return found;
}

// Without the clamp a sum such as 240 + 30 = 270 would be masked to 8 bits by qRgba and come out
// as 14.
int shifted(int channel, int shift)
{
    return std::clamp(channel + shift, 0, 255);
}

} // namespace

void button_dark::img_highlighter::update()
{
    create_images(normal, highlight, disabled);
}

// Single-colour icons get every pixel repainted. Multicolour icons keep their normal look, and for
// the highlight all pixels move by one common offset: with normal_color (200,200,200), a closest
// pixel of (190,200,200) and highlight_color (240,240,240), red rises by 50, green and blue by 40.
// With an empty path the outputs keep their former content.
void button_dark::img_highlighter::create_images(std::optional<QImage>& normal_out,
                                                 std::optional<QImage>& highlight_out,
                                                 std::optional<QImage>& disabled_out) const
{
    if (path.isEmpty())
        return;
    QImage n = load_argb32(path), h = load_argb32(path), d = load_argb32(path);
    if (!multicolor) {
        const auto normal_c = normal_color, highlight_c = highlight_color;
        for_each_pixel(n, [&](QRgb p) { return with_colour(p, normal_c); });
        for_each_pixel(h, [&](QRgb p) { return with_colour(p, highlight_c); });
        for_each_pixel(d, [&](QRgb p) { return half_alpha(with_colour(p, normal_c)); });
    } else {
        const QRgb reference = closest_pixel(n, normal_color);
        const int dr = highlight_color.r() - qRed(reference), dg = highlight_color.g() - qGreen(reference),
                  db = highlight_color.b() - qBlue(reference);
        for_each_pixel(h, [&](QRgb p) {
            return qRgba(shifted(qRed(p), dr), shifted(qGreen(p), dg), shifted(qBlue(p), db), qAlpha(p));
        });
        for_each_pixel(d, half_alpha);
    }
    normal_out = n;
    highlight_out = h;
    disabled_out = d;
}

// The returned function holds a pointer to this highlighter, so the highlighter must stay alive
// and in place as long as the function is used. In return, variants rebuilt later show up at the
// next paint without fetching a new function.
std::function<void(QPainter&, QPushButton*)> button_dark::img_highlighter::get_custom_paint_ex(int x, int y) const
{
    return [this, x, y](QPainter& painter, QPushButton* button) {
        auto* owner = qobject_cast<button_dark*>(button);
        if (!owner || !normal || !highlight || !disabled)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool checked = owner->isCheckable() && owner->isChecked();
        // Disabled wins over everything else; hovering and, if enabled, being checked both select
        // the highlight.
        const QImage& variant = !owner->isEnabled()                                                 ? *disabled
                                : owner->underMouse() || (owner->highlight_when_checked && checked) ? *highlight
                                                                                                    : *normal;
        const int w = owner->width(), h = owner->height();
        if (!owner->scale_icon) {
            // A coordinate of -1 centres that axis on its own: a 16 pixel icon in a 40 pixel wide
            // button starts at 12.
            const int px = x == -1 ? (w - normal->width()) / 2 : x;
            const int py = y == -1 ? (h - normal->height()) / 2 : y;
            painter.drawImage(QPoint(px, py), variant);
        } else {
            QRect target = owner->rect();
            if (owner->scaled_icon_width >= 1) {
                const int tw = owner->scaled_icon_width;
                // The height follows the button's proportions, not the image's: a 40 x 20 button
                // with scaled_icon_width 20 gives a height of 10 and a target of 20 x 10 at (10,
                // 5).
                const int th = int(std::lround(float(h) * float(tw) / float(w)));
                target = QRect(w / 2 - tw / 2, h / 2 - th / 2, tw, th);
            }
            painter.drawImage(target, variant);
        }
        if (owner->frame_when_checked && checked) {
            QPen pen(QColor(129, 136, 133), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(0, 0, w, h));
        }
    };
}

button_dark::button_dark(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    init();
}

button_dark::button_dark(QWidget* parent) : QPushButton(parent)
{
    init();
}

button_dark::~button_dark() = default;

void button_dark::init()
{
    // The placeholders are filled in update_stylesheet: %1 is the type, %2 the text alignment, %3
    // the extra padding. The rule's brace stays open here so that the default padding can still be
    // added inside it.
    base_style = QStringLiteral("QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;border-image:"
                                "url(:/gui/button/%1_normal.png) 3 stretch;text-align:%2;%3;background:transparent;");
    if (enable_padding)
        base_style += QStringLiteral("padding: 0.25em 1em;");
    base_style += QStringLiteral("}QPushButton::hover{color:#f0f0f0;}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
    disabled_style = QStringLiteral("QPushButton::disabled{color:rgba(129,136,133,50%);}");
    checked_style = QStringLiteral("QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/"
                                   "button/%1_pressed.png) 3 stretch;}");
    pressed_style = QStringLiteral("QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/"
                                   "button/%1_pressed.png) 3 stretch;}");
    hover_style = QStringLiteral("QPushButton::hover{border-style:none;border-width:3px;border-image:url(:/gui/button/"
                                 "%1_hover.png) 3 stretch;}");
    padding_style = QStringLiteral("padding-left: %1px; padding-right: %1px;");
    setFocusPolicy(Qt::NoFocus);
    update_stylesheet();
}

void button_dark::set_type(const QString& new_type)
{
    type = new_type;
    update_stylesheet();
}

void button_dark::set_style(bool frame, bool checked_style_on, bool highlight, bool pressed_style_on, bool hover_on)
{
    frame_when_checked = frame;
    use_checked_style = checked_style_on;
    highlight_when_checked = highlight;
    use_pressed_style = pressed_style_on;
    use_hover_style = hover_on;
    update_stylesheet();
}

void button_dark::set_extra_padding(int pixels)
{
    extra_padding = pixels;
    update_stylesheet();
}

// Builds the sheet anew from the templates, which keep their placeholders for the next call. Where
// rules are equally specific the later one wins, so hover overrides pressed and pressed overrides
// checked.
void button_dark::update_stylesheet()
{
    QString s = base_style;
    if (use_checked_style)
        s += checked_style;
    if (use_pressed_style)
        s += pressed_style;
    if (use_hover_style)
        s += hover_style;
    // Fills %1 and %2 in all parts appended so far and leaves %3 for the next arg call. An extra
    // padding of 4 puts "padding-left: 4px; padding-right: 4px;" there, while 0 puts in nothing.
    s = s.arg(type, text_align);
    const QString extra = extra_padding != 0 ? padding_style.arg(extra_padding) : QString();
    s += disabled_style;
    s = s.arg(extra);
    setStyleSheet(s);
}

bool button_dark::set_highlighter(img_highlighter& target, const QString& path, vel::pixel_argb highlight_color,
                                  vel::pixel_argb normal_color)
{
    target.normal_color = normal_color;
    target.highlight_color = highlight_color;
    // Recolours the picture loaded earlier, if there is one. When the new file does not exist,
    // that old picture therefore stays, but in the new colours.
    target.update();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCWarning(core_log, "Can't open icon: '%s'.", qUtf8Printable(path));
        return false;
    }
    target.path = path;
    target.update();
    return true;
}

// Replaces the whole icon paint function, including one that switches between two icons, so
// set_icon has to come before set_checked_icon. The function is installed even if the file is
// missing; it then draws the earlier picture or nothing.
void button_dark::set_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                           vel::pixel_argb normal_color)
{
    set_highlighter(icon, path, highlight_color, normal_color);
    icon_paint = icon.get_custom_paint_ex(x, y);
    update();
}

void button_dark::set_multicolor_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                                      vel::pixel_argb normal_color)
{
    // Must be set before the variants are built in set_icon. It stays on afterwards, so a later
    // plain set_icon call shifts colours as well.
    icon.multicolor = true;
    set_icon(path, x, y, highlight_color, normal_color);
}

// Combines two paint functions and chooses by the checked state at each paint. The position given
// here applies to the normal icon too and replaces the one passed to set_icon.
void button_dark::set_checked_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                                   vel::pixel_argb normal_color)
{
    set_highlighter(checked_icon, path, highlight_color, normal_color);
    use_checked_style = false;
    auto checked_paint = checked_icon.get_custom_paint_ex(x, y);
    auto normal_paint = icon.get_custom_paint_ex(x, y);
    icon_paint = [checked_paint, normal_paint](QPainter& painter, QPushButton* button) {
        (button->isChecked() ? checked_paint : normal_paint)(painter, button);
    };
    update();
}

void button_dark::set_multicolor_checked_icon(const QString& path, int x, int y, vel::pixel_argb highlight_color,
                                              vel::pixel_argb normal_color)
{
    checked_icon.multicolor = true;
    set_checked_icon(path, x, y, highlight_color, normal_color);
}

void button_dark::mousePressEvent(QMouseEvent* event)
{
    press_modifiers = event->modifiers();
    if (isCheckable() && check_on_press
        && (event->button() == Qt::RightButton || event->button() == Qt::LeftButton)) {
        // With check_on_press a left press checks the button only while it is held, since the
        // release unchecks it, whereas a right press toggles a state that stays. The base class is
        // skipped, so the button never counts as down and the release produces no click.
        setChecked(event->button() == Qt::RightButton ? !isChecked() : true);
        return;
    }
    QPushButton::mousePressEvent(event);
}

// Lets a click uncheck the checked button of an exclusive group, which Qt refuses as long as the
// group is exclusive. Returns true when it has handled the release completely, so the caller must
// do nothing more; false leaves the event untouched.
bool button_dark::release_in_exclusive_group(QMouseEvent* event)
{
    QButtonGroup* g = group();
    if (!g || !g->exclusive() || !uncheck_in_group || g->checkedButton() != this || !isChecked())
        return false;
    // Exclusivity is lifted only around the base handling and the explicit uncheck, which also
    // covers a release that the base class does not count as a click. It is back before on_release
    // runs.
    g->setExclusive(false);
    QPushButton::mouseReleaseEvent(event);
    setChecked(false);
    g->setExclusive(true);
    if (on_release)
        on_release(event);
    return true;
}

void button_dark::mouseReleaseEvent(QMouseEvent* event)
{
    if (release_in_exclusive_group(event))
        return;
    if (isCheckable() && isChecked() && check_on_press && event->button() == Qt::LeftButton)
        setChecked(false);
    // Runs before the base class, so an ordinary checkable button still shows its old state here
    // and clicked has not been emitted yet. A button released from check_on_press is already
    // unchecked.
    if (on_release)
        on_release(event);
    if (event->button() == Qt::RightButton)
        emit rightClicked();
    QPushButton::mouseReleaseEvent(event);
    // Cleared after the base call so that handlers of clicked can still read the modifiers held at
    // the press.
    press_modifiers = {};
}

void button_dark::mouseMoveEvent(QMouseEvent* event)
{
    if (on_mouse_move)
        on_mouse_move(event);
    QPushButton::mouseMoveEvent(event);
}

void button_dark::enterEvent(QEnterEvent* event)
{
    if (on_enter)
        on_enter(event);
    QPushButton::enterEvent(event);
}

void button_dark::paintEvent(QPaintEvent* event)
{
    if (paint_base)
        QPushButton::paintEvent(event);
    // Created only after the base class has painted, because a widget can have just one active
    // painter at a time. The icon goes on top of the background, and custom_paint on top of both.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (icon_paint)
        icon_paint(painter, this);
    if (custom_paint)
        custom_paint(painter);
}

void button_dark::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts the drag whatever it carries; judging the content is left to the drop.
    event->acceptProposedAction();
}

void button_dark::dropEvent(QDropEvent* event)
{
    // A set callback takes over the drop entirely, and the base class does not see the event.
    if (on_drop) {
        on_drop(event);
        return;
    }
    QPushButton::dropEvent(event);
}

} // namespace vel

void add_tooltip_style(vel::button_dark* button)
{
    if (!button)
        return;
    // Added in two places: base_style keeps the rule through later rebuilds of the sheet, and the
    // current sheet shows it at once without a rebuild.
    button->base_style += ui_color::tooltip_css();
    button->setStyleSheet(button->styleSheet() + ui_color::tooltip_css());
}
