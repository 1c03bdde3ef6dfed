# The main window's images: our own SVG drawings rendered to PNG at build time.
set(bl_app_image_dir "${CMAKE_CURRENT_BINARY_DIR}/app_resources")
set(bl_app_svg_dir "${CMAKE_CURRENT_LIST_DIR}/svg")
set(bl_app_image_files)

# bl_app_image(<svg name> <resource path> <width> <height>)
function(bl_app_image svg resource width height)
  set(out "${bl_app_image_dir}/${resource}")
  get_filename_component(out_dir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:bl_render_svg> "${bl_app_svg_dir}/${svg}.svg" "${out}" ${width} ${height}
    DEPENDS bl_render_svg "${bl_app_svg_dir}/${svg}.svg"
    COMMENT "Rendering window image ${resource}"
    VERBATIM)
  set(bl_app_image_files ${bl_app_image_files} "${out}" PARENT_SCOPE)
endfunction()

bl_app_image(logo                 images/logo_pellwick.png               240 120)
bl_app_image(lockup               images/about-lockup-dark.png           360 120)
bl_app_image(lockup               images/about-lockup-dark@2x.png        720 240)
bl_app_image(assets_collapse      images/connected_assets_collapse.png   56 28)
bl_app_image(assets_expand        images/connected_assets_expand.png     56 28)
bl_app_image(settings             images/icon_settings.png               40 40)
bl_app_image(info                 images/icon_info.png                   40 40)
bl_app_image(create               images/button_gen_edit_create.png      28 28)
bl_app_image(system_prompt        images/icon_system_prompt.png          40 40)
bl_app_image(ai_chat              images/icon_ai_chat.png                40 40)
bl_app_image(back                 images/icon_back.png                   40 40)
bl_app_image(history              images/icon_prompt_history.png         24 24)
bl_app_image(hatching_off         images/icon_hatching_off.png           23 22)
bl_app_image(hatching_on          images/icon_hatching_on.png            23 22)
bl_app_image(send_to_ps           images/button_send_to_ps.png           28 28)
bl_app_image(add_from_ps          images/button_add_from_ps.png          28 28)
bl_app_image(annotations_move     images/annotations_move.png            30 30)
bl_app_image(annotations_confirm  images/annotations_confirm.png         30 30)
bl_app_image(annotations_cancel   images/annotations_cancel.png          30 30)
bl_app_image(arrow_down           gui/checkbox/icon_arrow_down_2.png     36 18)
bl_app_image(arrow_up             gui/checkbox/icon_arrow_up_2.png       36 18)
bl_app_image(panel_border         gui/panel/border.png                   12 12)
bl_app_image(panel_border_topless gui/panel/border_topless.png           12 12)
