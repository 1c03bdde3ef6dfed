#pragma once

#include "display_icc_lut.h"
#include "display_kernel.h"
#include "main_window_forward.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/grabbable_rect.h"

#include <QColor>
#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <lcms2.h>

#include <array>
#include <memory>
#include <optional>

class MainWindow;
class view_load_notice;

namespace vel {
class image_decode_ahead;
}

// The window's image view: loading, the display and its colour pipeline, the adjustments and the
// "AI" label, drawing and the text tool, the view's mouse handling and the composed output.
// Its methods are split over window_view_<part>.cpp.
class window_view : public QObject
{
public:
    explicit window_view(MainWindow& window);
    ~window_view() override;
    window_view(const window_view&) = delete;
    window_view& operator=(const window_view&) = delete;

    // Building, called once by the window's layout code (window_view.cpp, window_view_adjustments.cpp,
    // window_view_drawing.cpp)
    QWidget* setup_layout_view();
    void setup_layout_general_color_manipulation(QVBoxLayout* target);
    void setup_layout_drawing(QVBoxLayout* target);
    // The navigator of the tools sidebar, with its ICC and hatching buttons.
    void setup_navigator();
    // The view and the navigator take the checkerboard behind transparent pixels.
    void install_checkerboard();

    // Loading (window_view_loading.cpp)
    void do_load_image(const QString& path, bool keep_project_folder);
    void load_image(const QString& path);
    void show_cloud_image_in_view(vel::image_unified<vel::image_freeimage> image, const QString& asset_name);
    // A dropped or pasted picture that has no file: shown as a reference.
    void show_unsaved_image(const vel::image_unified<vel::image_freeimage>& image);
    void setup_main_view(MainViewKind kind, const QString& text);
    void setup_reference_image_view(int index);
    void step_loaded_image(int step);
    void relative_zoom_push();
    void relative_zoom_pop();
    QString source_image_basename() const;
    // Transparent pixels made white, the colours made sRGB. An `opaque` picture (one just
    // decoded without alpha) has no transparent pixel to look for.
    template<class Image>
    void fixup_image(Image& image, bool opaque = false) const;
    void show_empty_folder();
    // The shown file was renamed: the view keeps its picture under the new name; false when another is shown.
    bool follow_renamed_file(const QString& old_path, const QString& new_path);
    // The file at `ahead`'s path was just written with these tags from the bytes `ahead` decodes:
    // the next load of it takes those pixels and that description instead of reading them back,
    // as long as the file on disk is still the one written.
    void expect_written_file(std::unique_ptr<vel::image_decode_ahead> ahead, const vel::exif_tag_map& written_tags);

    // Display (window_view_display.cpp)
    void update_image(const QRect& area = QRect());
    void update_icc_lut();
    void zoom_to_fit();
    void calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest, const QRect& tile,
                    const QRect& area, bool no_clipping_hatch, bool apply_display_table, bool include_drawing_layer);
    // A fader's value as the kernel and the settings take it (10^(p / 100000) for a logarithmic one).
    static float fader_float(const vel::fader* fader);
    // The kernel's inputs from the colour controls and the current mapping; read on the GUI thread.
    display_kernel_input kernel_input() const;
    // The mapping of a display computation for that view (the view's or the navigator's) and its area.
    void set_mapping_from_view(QGraphicsView* view, QSize input, double device_pixel_ratio);
    QRect mapped_area() const { return visible_area; }
    // The next repaint recomputes the display even when the view did not move.
    void force_redraw() { view_redraw_forced = true; }

    // The start-up and the view's background (window_view.cpp)
    // The start-up is done: from now on the view computes and follows the navigator's changes.
    void become_ready();
    void follow_navigator_changes();
    // Colours of the view's background
    QColor background() const { return view_background_color; }
    QColor custom_background() const { return view_background_color_custom; }
    // Both as read from the settings, without redrawing.
    void restore_backgrounds(const QColor& custom, const QColor& shown);
    // A changed custom colour; a view that showed the old one shows the new one.
    void change_custom_background(const QColor& custom);

    // The "AI" label (window_view_adjustments.cpp)
    // The label images offered: the ".png" files of the label folder.
    static QStringList watermark_label_paths(const QString& folder);
    // The "AI" label's rectangle in image pixels for the chosen label and corner.
    QRectF ai_watermark_rect() const;

    // Drawing and the text tool (window_view_drawing.cpp, window_view_text_tool.cpp)
    void switch_drawing_tools_off();
    // Escape: the checked drawing tool is switched off and a pending text cancelled; false when none was on.
    bool leave_drawing_tool();
    // The window's event filter hands over every event while a text is dragged.
    void text_drag_event(QEvent::Type type);
    // Brush radius in scene pixels at the view's zoom; the eraser's is `eraser_scale` times larger.
    float brush_radius(bool eraser) const;

    // Output (window_view_output.cpp)
    vel::image_access_argb32 get_input_image();
    vel::grabbable_rect& rect_crop();
    const vel::grabbable_rect& rect_crop() const;
    vel::image_unified<vel::image_crossbreed> generate_full_image(bool include_annotations, const QRect& area,
                                                                  bool include_watermark);
    void save_image(); // shows "Saving..."; write_saved_image does the work on the next turn
    static QString image_output_filters(bool with_png);
    static vel::image_unified<vel::image_freeimage> image_unified_from_access(vel::image_access_argb32 access);

    // What the view shows
    MainViewKind kind() const { return main_view_kind; }
    const QString& shown_file() const { return main_view_file; }
    const QString& shown_asset() const { return main_view_asset; }
    const vel::image_unified<vel::image_freeimage>& image() const { return main_image; }
    const QDateTime& image_time() const { return main_image_time; }
    const vel::image_unified<vel::image_crossbreed>& drawing() const { return drawing_layer; }
    const vel::grabbable_rect& selection() const { return main_selection; }
    int shown_reference() const { return shown_reference_index; }
    // The prompt and model stored in the shown file.
    const QString& stored_prompt() const { return metadata_prompt; }
    const QString& stored_model() const { return metadata_model; }
    // Set once the start-up has laid out the window; before that the view computes nothing.
    bool ready() const { return view_ready; }
    bool fits_on_load() const { return fit_on_load; }
    void set_fit_on_load(bool on) { fit_on_load = on; }
    const display_icc_lut& lut() const { return icc_lut; }
    bool has_display_profile() const { return view_display_profile != nullptr; }
    const vel::image_unified<vel::image_crossbreed>& watermark() const { return watermark_image; }
    const QString& watermark_file() const { return watermark_path; }
    // The pending text annotation, in scene pixels; (-1, -1) when none.
    QPointF pending_text_position() const { return text_position; }
    bool text_dragged() const { return text_dragging; }
    // In view pixels, from the last overlay paint.
    QRect pending_text_rect() const { return text_rect; }
    bool pending_text_stuck_right() const { return text_stuck_right; }

    // The view's widgets
    vel::widget_image_area* area() const { return image_area; }
    vel::navigator_zoom_widget_2* zoom_navigator() const { return navigator; }
    vel::background_image_loader_freeimage* loader() const { return image_loader; }
    QMenu* background_menu() const { return view_background_menu; }
    vel::button_dark_flat* close_reference_view_button() const { return close_ref_view_button; }
    // Why the shown file gives no picture; hidden while it does.
    const view_load_notice* load_notice() const { return load_problem_notice; }
    // Contrast, chroma and luminance, in that order, and their x8 buttons.
    std::array<vel::fader_long_round*, 3> faders() const { return {contrast_fader, chroma_fader, luminance_fader}; }
    std::array<vel::button_dark_flat*, 3> x8_buttons() const
    {
        return {contrast_x8_button, chroma_x8_button, luminance_x8_button};
    }
    vel::button_dark* adjustments_toggle() const { return adjustments_button; }
    vel::widget_fold* adjustments_section() const { return adjustments_fold; }
    vel::native_button_combobox* watermark_menu() const { return watermark_chooser; }
    widget_watermark_corner* watermark_corner() const { return watermark_corner_button; }
    button_round_quillon* text_tool() const { return text_tool_button; }
    button_round_quillon* brush_tool() const { return brush_tool_button; }
    button_round_quillon* eraser_tool() const { return eraser_tool_button; }
    button_round_quillon* reset_drawing_tool() const { return reset_drawing_button; }
    // The drawing tools, which the processing lock disables with the reset button.
    QButtonGroup* drawing_tools() const { return drawing_tool_group; }
    QWidget* text_entry_panel() const { return text_panel; }
    vel::textedit* text_entry() const { return text_edit; }
    vel::button_dark* text_move() const { return text_move_button; }
    vel::button_dark* text_confirm() const { return text_confirm_button; }
    vel::button_dark* text_cancel() const { return text_cancel_button; }

    // In the window's translation context.
    static QString tr(const char* text);

private:
    // Fixtures of exact layer and selection contents that no bounded mouse input gives.
    friend struct window_view_test_access;

    // View area (window_view.cpp)
    void setup_text_panel(QWidget* view);
    void setup_view_background_menu();
    void set_view_background_color(const QColor& color);
    void paint_navigator_panel(QPainter& painter);

    // Display (window_view_display.cpp)
    // With `premultiplied`, the region also goes into that copy of dest, in the same bands.
    void compute_in_bands(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                          const QRect& region, bool no_clipping_hatch, bool apply_display_table,
                          bool include_drawing_layer, QImage* premultiplied = nullptr);
    void refit_for_new_input(vel::image_access_argb32 input);
    void fill_display_black();

    // Colour controls and the "AI" label (window_view_adjustments.cpp)
    void reset_adjustments();
    // The x8 button of a fader was clicked; `positive_only` keeps the fader unchanged at or below 0.
    void on_x8_clicked(vel::fader_long_round* fader, QAbstractButton* button, const std::array<float, 3>& normal,
                       const std::array<float, 3>& strong, bool positive_only);
    void setup_watermark_row(QVBoxLayout* content);
    // Corner from the pointer's place in the button, or the next corner when the pointer is elsewhere.
    void choose_watermark_corner();
    // An empty path chooses no label.
    void choose_watermark(const QString& path);
    void paint_watermark_chooser(QPainter& painter);

    // Drawing tools (window_view_drawing.cpp)
    void on_drawing_tool_toggled(QAbstractButton* button, bool on);
    void reset_drawing();
    // One segment of a brush or eraser stroke from p1 to p0 (scene points), repainting only its area.
    void draw_stroke(QPointF p0, QPointF p1, QPointF p2, bool pressed);

    // View interaction (window_view_interaction.cpp)
    void install_view_handlers();
    void pan_view(int dx, int dy);
    void centre_view_on_offset(QPoint delta);
    void view_pre_paint();
    void view_press(QMouseEvent* event);
    void view_release(QMouseEvent* event);
    void view_click(QMouseEvent* event);
    void view_move(QMouseEvent* event, bool& pass_on);
    void view_overlay_paint(QPainter& painter);
    void on_image_area_loaded();
    void on_view_change();

    // Text annotations (window_view_text_tool.cpp)
    // Keeps the pending text inside the image; true when it moved it (the caller lays it out again).
    bool correct_text_position();
    void paint_pending_text(QPainter& painter);
    int annotation_font_pixels(double zoom) const;
    void confirm_text();
    void cancel_text();
    void end_text_tool();
    void start_text_drag();
    void follow_text_drag();

    // Image loading (window_view_loading.cpp)
    // `opaque`: main_image was just decoded from a file without alpha.
    void prepare_main_image_for_view(bool opaque = false);
    void apply_zoom_on_load();
    // The prompt and model of the shown file's description tag (none: no tags).
    void show_metadata_prompt(const vel::exif_tag_map& tags);
    // The file expected by expect_written_file() when path is that file, unchanged since; forgets it.
    struct written_file
    {
        std::unique_ptr<vel::image_decode_ahead> ahead;
        QString path;
        qint64 size = -1;
        QDateTime modified;
        std::optional<QString> description;
    };
    std::optional<written_file> take_written_file(const QString& path);
    void preload_neighbours(const QString& path);
    // The file gave no picture: the view says why instead of staying silently black.
    void show_load_problem(const QString& path);

    // Output (window_view_output.cpp)
    void write_saved_image(QWidget* saving_box, const QString& target, bool from_dialog);
    QString save_target_from_dialog();
    QByteArray output_description() const;

    MainWindow& win;

    // Display state
    bool view_update_blocked = false;
    bool view_redraw_forced = false;
    bool view_ready = false;
    bool fit_on_load = true;
    vel::widget_image_area* image_area = nullptr;
    view_load_notice* load_problem_notice = nullptr;
    vel::navigator_zoom_widget_2* navigator = nullptr;
    vel::background_image_loader_freeimage* image_loader = nullptr;
    QImage checkerboard;
    QColor view_background_color_custom;
    QColor view_background_color;

    // What the main view shows
    MainViewKind main_view_kind = MainViewKind::none;
    QString main_view_file;
    QString main_view_asset;
    QString metadata_prompt;
    QString metadata_model;
    int shown_reference_index = -1;

    // Images of the view and the display colour pipeline
    vel::image_unified<vel::image_freeimage> main_image;
    vel::image_unified<vel::image_crossbreed> drawing_layer;
    QDateTime main_image_time;
    std::optional<written_file> expected_file;
    cmsHPROFILE view_display_profile = nullptr;
    cmsHPROFILE display_profile = nullptr;
    // The display look-up table, taken once with the window and refilled per image.
    display_icc_lut icc_lut;
    cmsHTRANSFORM icc_transform = nullptr;
    // The view's display image as the view's paint draws it (graphics_view::overlay_premultiplied).
    QImage display_premultiplied;

    // Mapping of the display or output computation in progress
    QRect visible_area;
    QPointF view_offset;
    float view_scale = 1;

    // The selection and the zoom kept across images
    vel::grabbable_rect main_selection;
    int zoom_long_side = 0;
    float zoom_centre_x = 0;
    float zoom_centre_y = 0;
    double zoom_scale = 0;

    // The "AI" label
    vel::image_unified<vel::image_crossbreed> watermark_image;
    QString watermark_path;
    widget_watermark_corner* watermark_corner_button = nullptr;
    vel::native_button_combobox* watermark_chooser = nullptr;

    // Colour controls
    vel::fader_long_round* chroma_fader = nullptr;
    vel::fader_long_round* contrast_fader = nullptr;
    vel::fader_long_round* luminance_fader = nullptr;
    vel::button_dark_flat* contrast_x8_button = nullptr;
    vel::button_dark_flat* chroma_x8_button = nullptr;
    vel::button_dark_flat* luminance_x8_button = nullptr;
    vel::button_dark* adjustments_button = nullptr;
    vel::widget_fold* adjustments_fold = nullptr;

    // Drawing tools
    button_round_quillon* text_tool_button = nullptr;
    button_round_quillon* brush_tool_button = nullptr;
    button_round_quillon* eraser_tool_button = nullptr;
    button_round_quillon* reset_drawing_button = nullptr;
    QButtonGroup* drawing_tool_group = nullptr;

    // View area widgets
    QWidget* text_panel = nullptr;
    vel::button_dark* text_move_button = nullptr;
    vel::textedit* text_edit = nullptr;
    vel::button_dark* text_confirm_button = nullptr;
    vel::button_dark* text_cancel_button = nullptr;
    vel::button_dark_flat* close_ref_view_button = nullptr;
    QMenu* view_background_menu = nullptr;

    // Drawing and the pending text annotation, in scene pixels unless said otherwise
    float text_size_factor = 0.02f;
    QColor draw_color{255, 0, 0};
    float eraser_scale = 5.0f;
    QPointF text_position{-1, -1};
    // In view pixels, from the last overlay paint
    QRect text_rect;
    bool text_stuck_right = false;
    bool text_stuck_bottom = false;
    QPointF text_drag_offset;
    bool text_dragging = false;
    // Radius of the last press's dot, where the next stroke starts
    float last_press_radius = -1;
    // The view transform of the previous paint and the visible area of the previous view change
    QTransform painted_transform;
    bool painted_transform_known = false;
    QRect old_visible_area;
};
