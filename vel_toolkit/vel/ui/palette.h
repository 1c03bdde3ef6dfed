/*
 * Defines two small colour types and a table of compile-time constants for widgets, painters and
 * style sheet text. An rgb carries no alpha; given one, it packs into an argb, and both turn into
 * a QColor without a cast, so a constant can be passed straight to a function that takes a QColor.
 * Going from rgb to argb is implicit and yields an opaque colour, while no conversion is offered
 * the other way. The functions declared at the end return text, not colours.
 */
#pragma once

// The one dark theme of the program: named colours and the CSS text built from them.

#include "vel/image/pixel_argb.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace ui_color {

// An opaque palette colour.
struct rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr rgb() = default;
    constexpr rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) : r(red), g(green), b(blue) {}
    // Implicit on purpose of use: tint_image hands an rgb to a helper that takes a QColor, and it
    // arrives with alpha 255.
    operator QColor() const { return QColor(r, g, b, 255); }
    constexpr bool operator==(const rgb&) const = default;
};

// A palette colour with alpha: a vel::pixel_argb (0xAARRGGBB, not premultiplied) that also turns into a
// QColor with its alpha (a plain pixel value would pass through QColor(QRgb) and lose it).
struct argb
{
    std::uint32_t value = 0xFF000000u;

    constexpr argb() = default;
    // The top byte is taken as alpha, so a bare 0x282828 is fully transparent; an opaque one needs
    // 0xFF282828.
    constexpr argb(std::uint32_t v) : value(v) {}
    constexpr argb(vel::pixel_argb p) : value(p.value) {}
    // The channels are widened before shifting because a std::uint8_t would be promoted to signed
    // int, and an alpha of 128 or more would then reach the sign bit. For example canvas with
    // alpha 128 becomes 0x80282828.
    constexpr argb(rgb c, std::uint8_t alpha = 255)
        : value((std::uint32_t(alpha) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b)
    {}
    constexpr int red() const { return int((value >> 16) & 0xFF); }
    constexpr int green() const { return int((value >> 8) & 0xFF); }
    constexpr int blue() const { return int(value & 0xFF); }
    // No mask is needed here: the shift is unsigned, so zeros fill in from the left.
    constexpr int alpha() const { return int(value >> 24); }
    operator QColor() const { return QColor(red(), green(), blue(), alpha()); }
    constexpr operator vel::pixel_argb() const { return vel::pixel_argb(value); }
    // Compares all 32 bits, so two invisible colours can differ: transparent is 0x00000000, but
    // white with alpha 0 is 0x00FFFFFF.
    constexpr bool operator==(const argb&) const = default;
};

inline constexpr rgb canvas{40, 40, 40};
inline constexpr rgb panel{47, 47, 47};
inline constexpr rgb section{52, 52, 52};
inline constexpr rgb logo{25, 25, 25};
inline constexpr rgb cloud_bar{26, 26, 26};
inline constexpr rgb field{38, 38, 38};
inline constexpr rgb field_alt{42, 42, 42};
inline constexpr rgb field_hover{44, 44, 44};
inline constexpr rgb control{36, 36, 36};
inline constexpr rgb button_hover{62, 62, 62};
inline constexpr rgb button_pressed{72, 72, 72};
inline constexpr rgb tab_active{60, 60, 60};
inline constexpr rgb error_fill{60, 40, 40};
inline constexpr rgb selected{77, 77, 77};
inline constexpr rgb selected_field{78, 78, 78};
inline constexpr rgb button_mid{43, 43, 43};
inline constexpr rgb button_low{34, 34, 34};
inline constexpr rgb button_on{62, 62, 62};
inline constexpr rgb button_on_low{50, 50, 50};
inline constexpr rgb button_disabled{45, 45, 45};
inline constexpr rgb border{80, 80, 80};
inline constexpr rgb border_on{120, 120, 120};
inline constexpr rgb header_line{60, 60, 60};
inline constexpr rgb border_soft{78, 78, 78};
inline constexpr rgb tooltip_border{99, 99, 99};
// Also the tint of disabled icons in make_tinted_icon.
inline constexpr rgb border_faint{66, 66, 66};
inline constexpr rgb border_quiet{72, 72, 72};
inline constexpr rgb border_hairline{86, 86, 86};
inline constexpr rgb border_disabled{64, 64, 64};
inline constexpr rgb separator{74, 74, 74};
inline constexpr rgb navigator{68, 68, 68};
inline constexpr rgb focus{100, 150, 255};
inline constexpr rgb dashed{112, 112, 112};
inline constexpr rgb text{148, 148, 148};
// The resting tint in bind_hover_icon, which switches to text_preview while the mouse is over the
// widget.
inline constexpr rgb icon{130, 140, 130};
inline constexpr rgb checkbox_quiet{100, 100, 100};
inline constexpr rgb text_body{228, 228, 228};
inline constexpr rgb text_sage{146, 152, 148};
inline constexpr rgb text_faint{150, 150, 150};
inline constexpr rgb text_dim{180, 180, 180};
inline constexpr rgb text_list{245, 245, 245};
inline constexpr rgb text_preview{240, 240, 240};
inline constexpr rgb text_dialog{198, 213, 210};
inline constexpr rgb text_settings{220, 220, 220};
inline constexpr rgb text_disabled{120, 120, 120};
inline constexpr rgb text_disabled_menu{110, 110, 110};
inline constexpr rgb text_tag{238, 238, 238};
inline constexpr rgb text_prompt{170, 170, 170};
inline constexpr rgb white{255, 255, 255};
inline constexpr rgb black{0, 0, 0};
inline constexpr rgb error{255, 100, 100};
inline constexpr rgb error_soft{255, 120, 120};
inline constexpr rgb warning{255, 165, 0};
inline constexpr rgb warning_banner{255, 128, 128};
inline constexpr rgb link{114, 138, 132};
inline constexpr rgb status_on{76, 217, 100};
inline constexpr rgb status_attention{255, 165, 0};
inline constexpr rgb slider_handle{175, 175, 175};
inline constexpr rgb card{106, 108, 112};
inline constexpr rgb card_selected{140, 140, 140};
inline constexpr rgb selection{128, 128, 255};
inline constexpr rgb field_disabled{200, 200, 200};
inline constexpr rgb popup_fill{38, 38, 38};
inline constexpr rgb popup_border{80, 80, 80};
inline constexpr rgb popup_text_selected{148, 148, 148};
// The scroll bar style sheets in style_appliers.cpp spell out this track colour and the black
// handle as literal text, so a change here does not reach them.
inline constexpr rgb popup_scrollbar_track{47, 47, 47};
inline constexpr rgb popup_scrollbar_handle{0, 0, 0};
inline constexpr rgb view_default{32, 32, 32};
inline constexpr rgb view_custom{64, 64, 128};
inline constexpr rgb view_light_gray{192, 192, 192};
inline constexpr rgb view_gray{128, 128, 128};
inline constexpr rgb view_dark_gray{64, 64, 64};
// The translucent colours are built from constants above, so they must stay below them and follow
// when a base colour changes.
inline constexpr argb overlay{canvas, 128};
inline constexpr argb tile_scrim{field, 220};
inline constexpr argb tile_scrim_hover{button_hover, 235};
inline constexpr argb text_translucent{text, 128};
inline constexpr argb tour_bubble{white, 192};
inline constexpr argb tour_dim{black, 172};
// Not the same as a default argb, which is opaque black.
inline constexpr argb transparent{black, 0};
inline constexpr rgb checker_dark{60, 60, 60};
inline constexpr rgb checker_light{70, 70, 70};

// "rgb(r,g,b)" for an opaque colour, "rgba(r,g,b,a)" with a from 0 to 255 otherwise.
QString css(const QColor& color);
QString text_css(rgb color, int pixel_size);
QString tooltip_css();
// Another menu_css is declared at global scope below. Unqualified calls inside this namespace find
// this one, and calls outside need the ui_color prefix to reach it.
QString menu_css();

} // namespace ui_color

QString text_color_css(ui_color::rgb color);
// Context and drop-down menus: the palette menu plus the disabled-entry rules.
QString menu_css();
QString line_edit_css();
QString dialog_css();
QString scrollarea_widget_css(ui_color::rgb color);
