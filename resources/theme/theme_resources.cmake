# Theme images (our own SVG drawings rendered to PNG at build time) and the FreeSans fonts,
# embedded into the toolkit under the resource paths its widgets use.

add_executable(bl_render_svg "${CMAKE_CURRENT_LIST_DIR}/render_svg.cpp")
target_link_libraries(bl_render_svg PRIVATE Qt6::Gui Qt6::Svg)

set(bl_theme_dir "${CMAKE_CURRENT_BINARY_DIR}/theme_resources")
set(bl_theme_svg "${CMAKE_CURRENT_LIST_DIR}/svg")
set(bl_theme_files)

# bl_theme_image(<svg name> <resource path> <width> <height>)
function(bl_theme_image svg resource width height)
  set(out "${bl_theme_dir}/${resource}")
  get_filename_component(out_dir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:bl_render_svg> "${bl_theme_svg}/${svg}.svg" "${out}" ${width} ${height}
    DEPENDS bl_render_svg "${bl_theme_svg}/${svg}.svg"
    COMMENT "Rendering theme image ${resource}"
    VERBATIM)
  set(bl_theme_files ${bl_theme_files} "${out}" PARENT_SCOPE)
endfunction()

bl_theme_image(button_dark_normal   gui/button/dark_normal.png    24 24)
bl_theme_image(button_dark_pressed  gui/button/dark_pressed.png   24 24)
bl_theme_image(button_dark_hover    gui/button/dark_hover.png     24 24)
bl_theme_image(button_blank_normal  gui/button/blank_normal.png   24 24)
bl_theme_image(button_blank_pressed gui/button/blank_pressed.png  24 24)
bl_theme_image(button_header_normal gui/button/header_normal.png  24 24)
bl_theme_image(button_header_pressed gui/button/header_pressed.png 24 24)
bl_theme_image(checkbox_unchecked   gui/checkbox/unchecked.png    14 14)
bl_theme_image(checkbox_checked     gui/checkbox/checked.png      14 14)
bl_theme_image(checkbox_disabled_unchecked gui/checkbox/disabled_unchecked.png 14 14)
bl_theme_image(checkbox_disabled_checked   gui/checkbox/disabled_checked.png   14 14)
bl_theme_image(tinted_checkbox_checked   images/checkbox_checked.png   38 38)
bl_theme_image(tinted_checkbox_unchecked images/checkbox_unchecked.png 38 38)
bl_theme_image(fold_closed          gui/fold_closed.png           12 12)
bl_theme_image(fold_open            gui/fold_open.png             12 12)
bl_theme_image(combobox_arrow       gui/combobox/arrow.png        10 10)
bl_theme_image(slider_knob          gui/fader/slider_knob.png     38 38)
bl_theme_image(dropdown_icon        images/dropdown_icon.png      24 24)
bl_theme_image(icon_pencil          images/icon_pencil.png        34 32)
bl_theme_image(icon_trash           images/icon_trash.png         34 32)
bl_theme_image(icon_plus            images/icon_plus.png          28 28)

# Fonts: Debian's fonts-freefont-ttf, copied into the build tree at configure time.
set(bl_freefont_dir "/usr/share/fonts/truetype/freefont")
foreach(font FreeSans.ttf FreeSansBold.ttf)
  if(NOT EXISTS "${bl_freefont_dir}/${font}")
    message(FATAL_ERROR "${bl_freefont_dir}/${font} is missing: install fonts-freefont-ttf")
  endif()
  file(COPY "${bl_freefont_dir}/${font}" DESTINATION "${bl_theme_dir}/images")
  list(APPEND bl_theme_files "${bl_theme_dir}/images/${font}")
endforeach()

qt_add_resources(vel_toolkit "theme"
  PREFIX "/"
  BASE "${bl_theme_dir}"
  FILES ${bl_theme_files})
