/*
 * Paints a rounded button by hand from one icon file and a few public settings. The constructor
 * derives four tinted variants of the icon, and current_image picks one by state at paint time.
 * paintEvent draws the background, offers the content to paint_content, then draws text and icon
 * and, while spinning, a moving light band driven by spin_timer. A negative corner_radius selects
 * the pill shape, and both sizeHint and layout_content branch on it, so their spacing has to be
 * changed together.
 */
#include "vel/ui/button_round_quillon.h"

#include "vel/image/image_tint.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// SourceIn keeps the image's alpha as a mask and replaces its colours, so an opaque fill leaves
// the icon's shape in one flat colour. A null image has no pixels to paint on and is left alone.
void recolour_source_in(QImage& image, const QColor& colour)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
}

struct background_state
{
    ui_color::rgb top, bottom, pen;
};

// The numbers come from paint_background: 1 hovered, 2 checked, 3 checked and hovered, 4 disabled,
// and 0 falls to the default. States 2 and 3 differ just in the outline.
background_state state_colours(int state)
{
    switch (state) {
    case 1: return {ui_color::panel, ui_color::button_mid, ui_color::text_faint};
    case 2: return {ui_color::button_on, ui_color::button_on_low, ui_color::border_on};
    case 3: return {ui_color::button_on, ui_color::button_on_low, ui_color::text_faint};
    case 4: return {ui_color::button_disabled, ui_color::button_disabled, ui_color::border_faint};
    default: return {ui_color::button_mid, ui_color::button_low, ui_color::border};
    }
}

} // namespace

button_round_quillon::button_round_quillon(const QString& text, const QString& icon_path, QWidget* parent)
    : vel::button_dark_flat(text, parent)
{
    spin_timer.setInterval(16);
    add_tooltip_style(this);
    if (!icon_path.isEmpty()) // an empty path means no icon, not a file to open
        normal_image = QImage(icon_path);
    // An image without an alpha channel becomes fully opaque here, so the recolouring below would
    // fill its whole rectangle.
    if (!normal_image.isNull() && normal_image.format() != QImage::Format_ARGB32)
        normal_image = normal_image.convertToFormat(QImage::Format_ARGB32);
    // The copy and both products must be made before the recolouring, which wipes out the original
    // colours. QImage shares data until written, so painting on normal_image does not touch
    // hover_image.
    hover_image = normal_image;
    if (!normal_image.isNull()) {
        accent_image = vel::operator*(normal_image, vel::pixel_argb_float{1.601f, 0.943f, 0.285f, 1.0f});
        dimmed_image = vel::operator*(normal_image, vel::pixel_argb_float{0.47f, 0.47f, 0.47f, 1.0f});
    }
    recolour_source_in(normal_image, QColor(ui_color::icon));
    recolour_source_in(hover_image, QColor(240, 240, 240));
    connect(&spin_timer, &QTimer::timeout, this, &button_round_quillon::on_spin_tick);
}

button_round_quillon::~button_round_quillon() = default;

void button_round_quillon::on_spin_tick()
{
    if (!spinning)
        return;
    // At 0.018 per 16 ms tick a sweep takes 56 ticks, about 0.9 seconds. Subtracting 1 instead of
    // resetting to 0 keeps the overshoot: 0.99 goes to 1.008 and then 0.008.
    spin_phase += 0.018;
    if (spin_phase >= 1.0)
        spin_phase -= 1.0;
    update();
}

// Calling this while already spinning restarts the sweep from the left.
void button_round_quillon::startSpinner()
{
    spinning = true;
    spin_phase = 0.0;
    spin_timer.start();
    update();
}

void button_round_quillon::stopSpinner()
{
    spin_timer.stop();
    spinning = false;
    update();
}

void button_round_quillon::setIconRotation(double degrees)
{
    // An unchanged angle skips the repaint. NaN compares unequal even to itself, so it is stored
    // and repainted each time.
    if (degrees == icon_rotation && !std::isnan(degrees) && !std::isnan(icon_rotation))
        return;
    icon_rotation = degrees;
    update();
}

int button_round_quillon::effective_corner_radius() const
{
    // A height of 30 gives 13, one less than half of the 28 pixel content rectangle. Zero is a
    // real radius and means square corners.
    return corner_radius < 0 ? height() / 2 - 2 : corner_radius;
}

QSize button_round_quillon::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const bool has_icon = !normal_image.isNull();
    // With a 14 pixel icon and a base width of 60, the pill asks for 99 with text, 74 without
    // text, and 70 when there is no icon.
    if (corner_radius < 0) {
        int w = base.width() + 10;
        if (has_icon)
            w = base.width() + icon_size + (text().isEmpty() ? 0 : 25);
        return QSize(w, base.height() + 4);
    }
    const QFontMetrics metrics(font());
    // Glyphs can reach beyond their advance width, so the larger measure is used. A text 40 wide
    // gives t = 47, then 72 with a 14 pixel icon or 54 without.
    const int t = text().isEmpty()
                      ? 7
                      : std::max(metrics.horizontalAdvance(text()), metrics.boundingRect(text()).width()) + 7;
    return QSize(has_icon ? t + icon_size + 11 : t + 7, base.height());
}

QSize button_round_quillon::minimumSizeHint() const
{
    // With an explicit radius the minimum equals the hint, so a layout that honours it does not
    // squeeze out the icon or text.
    return corner_radius < 0 ? QPushButton::minimumSizeHint() : sizeHint();
}

bool button_round_quillon::paint_content(QPainter&, const QRect&)
{
    return false;
}

void button_round_quillon::paint_background(QPainter& painter, const QRect& content)
{
    const bool hovered = underMouse();
    // The order sets the priority: a disabled button gets state 4 even if it is checked or
    // hovered.
    const int state = !isEnabled()              ? 4
                      : isChecked() && hovered ? 3
                      : isChecked()            ? 2
                      : hovered                ? 1
                                               : 0;
    const background_state colours = state_colours(state);
    QLinearGradient gradient(0, 1, 0, height() - 1);
    gradient.setColorAt(0.0, QColor(colours.top));
    gradient.setColorAt(1.0, QColor(colours.bottom));
    painter.setPen(QPen(QColor(colours.pen), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(gradient);
    const int r = effective_corner_radius();
    painter.drawRoundedRect(content, r, r);
}

// Disabled wins over accent, and accent over hover. Whether an icon is drawn at all depends on
// normal_image, so an owner who sets another variant must set that one too.
const QImage& button_round_quillon::current_image() const
{
    if (!isEnabled())
        return dimmed_image;
    if (accent)
        return accent_image;
    if (hover_highlight && (underMouse() || isDown()))
        return hover_image.isNull() ? normal_image : hover_image;
    return normal_image;
}

button_round_quillon::content_geometry button_round_quillon::layout_content(QRect content) const
{
    content_geometry g{QRect(), content};
    if (normal_image.isNull())
        return g;
    // The longer side gets icon_size and the other shrinks in proportion: at size 14, a 28x14
    // image gets a 14x7 box and a 14x28 image a 7x14 box.
    const double a = double(normal_image.width()) / normal_image.height();
    const int box_w = int(icon_size * std::min(a, 1.0));
    const int box_h = int(icon_size / std::max(a, 1.0));
    const int top = content.top() + (content.height() - box_h) / 2;
    if (text().isEmpty()) {
        g.icon_box = QRect(content.left() + (content.width() - box_w) / 2, top, box_w, box_h);
        return g;
    }
    const bool pill = corner_radius < 0;
    g.icon_box = QRect(content.left() + 6 + (pill ? 4 : 0), top, box_w, box_h);
    // The offset uses icon_size rather than box_w, so texts line up across icons of different
    // shapes. For size 14 the text starts at 29 in a pill and at 24 otherwise; setLeft leaves the
    // right edge in place.
    g.text_rect.setLeft(content.left() + icon_size + 10 + (pill ? 5 : 0));
    return g;
}

void button_round_quillon::paint_icon_and_text(QPainter& painter, const QRect& content)
{
    painter.setPen(QColor(isEnabled() ? ui_color::text : ui_color::text_disabled));
    const content_geometry g = layout_content(content);
    if (normal_image.isNull()) {
        painter.drawText(content, Qt::AlignCenter, text());
        return;
    }
    if (!text().isEmpty())
        painter.drawText(g.text_rect, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.save();
    // Moving the origin to the box centre and back makes the icon turn in place. The text is drawn
    // before this, and restore keeps the rotation from reaching the shimmer.
    if (icon_rotation != 0.0) {
        const QPointF centre = QRectF(g.icon_box).center();
        painter.translate(centre);
        painter.rotate(icon_rotation);
        painter.translate(-centre);
    }
    painter.drawImage(g.icon_box, current_image());
    painter.restore();
}

void button_round_quillon::paint_shimmer(QPainter& painter)
{
    painter.save();
    const int r = effective_corner_radius();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), r, r);
    painter.setClipPath(clip);
    // SourceAtop keeps the alpha already painted, so the band tints existing pixels and adds none
    // where the surface is transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const double band = 0.65 * width();
    // At width 100 the band is 65 wide and its start runs from -65 to 100, so it lies outside the
    // button at both ends and the wrap of the phase does not show.
    const double start = (width() + band) * spin_phase - band;
    QLinearGradient gradient(start, 0, start + band, 0);
    gradient.setColorAt(0.0, QColor(200, 200, 200, 0));
    gradient.setColorAt(0.5, QColor(200, 200, 200, 170));
    gradient.setColorAt(1.0, QColor(200, 200, 200, 0));
    painter.fillRect(rect(), gradient);
    painter.restore();
}

// The base paintEvent is not called, so the button's face comes from this code rather than from
// the style-sheet rules.
void button_round_quillon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect content = rect().adjusted(1, 1, -1, -1);
    if (draw_background)
        paint_background(painter, content);
    if (paint_content(painter, content))
        return;
    paint_icon_and_text(painter, content);
    if (spinning)
        paint_shimmer(painter);
}
