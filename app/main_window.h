#pragma once

#include "ai/api_proxy.h"
#include "ai/full_token_info.h"
#include "ai/prompt_visualizer_service.h"
#include "ai/token_info.h"
#include "ai/usage_price.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompts/PromptSaveRequest.h"
#include "prompts/SnippetMultiCollection.h"
#include "bridges/affinity_api.h"
#include "display_icc_lut.h"
#include "display_kernel.h"
#include "bridges/gimp_api.h"
#include "account/myvel_main_window.h"
#include "bridges/photoshop_api.h"

#include "prompts/PromptVariant.h"
#include "prompts/SnippetPictureVariant.h"
#include "ai_request_data.h"
#include "job_ai_processing.h"
#include "main_window_reference_host.h"
#include "window_dam.h"
#include "ai/model_catalogue.h"
#include "reference_images_result.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/grabbable_rect.h"
#include "vel/ui/guided_tour.h"
#include "vel/ui/palette.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QFileInfoList>
#include <QFileSystemWatcher>
#include <QList>
#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QUrl>

#include <lcms2.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "main_window_forward.h"

// The program's one main window. Its methods are split by concern over main_window_<concern>.cpp.
class MainWindow : public myvel::main_window
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* instance_;

    // Application events reach this while the window is shown.
    bool event(QEvent* event) override;

    // Construction (main_window_construction.cpp)
    void setup_ai_services();
    void setup_connector();
    void setup_guided_tour();
    void on_tour_step_changed();
    void on_tour_finished();
    void set_account_credentials(const QString& token, const QString& second_credential);
    // The account layer's current pair, given to the AI services when both parts are known.
    void refresh_account_credentials();

    // Settings (main_window_settings.cpp)
    void load_settings();
    void save_settings();
    void run_deferred_startup_step(int step);
    static QStringList normalised_recent_folders(const QStringList& stored);
    // Keys of the faders and of the x8 buttons, in the order they are read and written.
    std::vector<std::pair<QString, vel::fader*>> fader_keys() const;
    std::vector<std::pair<QString, QAbstractButton*>> x8_keys() const;

    // Header (main_window_header.cpp)
    QWidget* setup_layout_header();
    int getMaxGenCreateEditReplaceCropButtonWidth() const;
    void setup_header_prompt_box();
    void setup_header_generation_column();
    void setup_header_settings_column();
    // Spacing before the settings column for an Edit button of that width: 20 at 97 px, 0 from 121 px.
    static int settings_column_spacing(int edit_button_width);
    QAbstractButton* make_prompt_action_button(int kind);
    void on_header_fold_clicked();
    void on_header_resized();
    void on_header_height_changed(int height);

    // Sidebars (main_window_sidebars.cpp)
    QWidget* setup_sidebar_left();
    QWidget* setup_sidebar_right();
    void place_left_sidebar_fold_buttons();
    void on_left_fold_clicked();
    void on_right_fold_clicked();
    void setup_navigator();
    void paint_navigator_panel(QPainter& painter);

    // View area (main_window_view.cpp)
    QWidget* setup_layout_view();
    void setup_text_panel(QWidget* view);
    QWidget* setup_quick_start_page();
    void setup_view_background_menu();
    void set_view_background_color(const QColor& color);
    void show_quick_start_page();

    // Styles (main_window_styles.cpp)
    static void applyGlowEffect(QWidget* widget, int duration_ms);

    // Tokens and prices (main_window_tokens.cpp)
    void on_api_token_info(const vel::api_proxy::token_info& info);
    void on_visualizer_token_info(const vel::api_proxy::token_info& info);
    void update_ai_token_display();
    void update_token_prices();
    void update_visualizer_action_button_prices();
    void update_model_list();
    QString model_name(const QString& model_id) const;
    void update_gen_edit_warning_icon();

    // Model list and model choice (main_window_models.cpp)
    QMap<QString, vel::api_proxy::ai_model_info> ai_models_enabled() const;
    void set_ai_model(const QString& model_id, const QString& model_name);
    void setModelInActiveVariantAndDefault(const QString& model_id, const QString& model_name);
    void set_gen_size(QPair<int, int> size, const QString& text);
    void setGenParamsInUI(const QString& modelId, const QString& modelName, int aspectW, int aspectH, bool glow);
    QString formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                       const QString& several) const;
    void connect_prompt_box_variant_signals();
    // Ids of the relay's first models; they count as seen for settings older than the seen list.
    static const QStringList& builtin_seen_model_ids();

    // Prices, token display and the processing lock (main_window_prices.cpp)
    void set_ai_processing_locked(bool locked);
    std::pair<bool, QString> check_fit_for_edit() const;
    // The annotation layer holds marks: it exists and is not of one colour.
    bool annotation_layer_marked() const;
    int selected_thumbnail_count() const;
    void ai_cancel_jobs();

    // Generation requests: one relay request per variant (main_window_requests.cpp)
    // True when every variant was sent or skipped, false when a check stopped the run.
    bool ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants, bool replace,
                                         bool true_size, bool multi_mode);
    bool send_ai_requests(bool generate, const QList<vel::PromptVariant>& variants, bool replace, bool true_size,
                          bool multi_mode);
    bool send_ai_generate_request(const vel::PromptVariant& variant, const ai_request_data& request,
                                  const vel::api_proxy::ai_model_info& model, bool labels, bool multi_mode);
    bool send_ai_edit_request(const vel::PromptVariant& variant, ai_request_data request,
                              const vel::api_proxy::ai_model_info& model, bool labels);
    // The variant's ratio when it has both terms, else the current size.
    std::pair<int, int> variant_aspect_ratio(const vel::PromptVariant& variant) const;
    bool colour_adjustments_active() const;
    // The loaded JPEG file whose own bytes an unchanged edit sends; empty when the rendering must go.
    QString unchanged_source_file() const;
    // Unlocks, shows the failed check and ends the run (false).
    bool stop_ai_run(const QString& title, const QString& text);
    void register_ai_job(const QPointer<vel::api_proxy::handle>& handle, const ai_request_data& request, bool edit);
    // A sent request that was not cancelled is still waiting for its completion.
    bool has_live_ai_job() const;

    // Reference pictures and prompt rewriting of a request (main_window_references.cpp)
    bool hasSidebarReferenceImagesForVisibilityMap(const QMap<QString, vel::SnippetPictureVariant>& map) const;
    // mainSize with a side below 1 means no main image; a null map takes every slot holding a picture.
    vel::reference_images_result getReferenceImagesFromSidebar(const vel::api_proxy::ai_model_info& model,
                                                               bool labels, QSize mainSize,
                                                               const QMap<QString, vel::SnippetPictureVariant>* map,
                                                               std::pair<int, int> aspect);
    static QString check_minimum_size(const vel::api_proxy::ai_model_info& model, int width, int height,
                                      const QString& name);
    static QString check_aspect_ratio_limits(const vel::api_proxy::ai_model_info& model, int width, int height,
                                             const QString& name);
    // sent_slots: the slot numbers of the pictures sent, in label order.
    static void replace_refs_with_names_in_prompt(QString& prompt, int imageCount, bool labels,
                                                  const QList<int>& sent_slots);

    // AI results (main_window_results.cpp)
    void finish_ai_job(job_ai_processing* job, const QPointer<vel::api_proxy::handle>& handle,
                       const ai_request_data& request, bool edit);
    void save_ai_result(job_ai_processing& job, vel::api_proxy::handle& handle, const ai_request_data& request);
    // The relay's bytes as they came, tagged; false (errno when known) when the decoded image must go instead.
    bool save_ai_result_bytes(const QByteArray& bytes, const QString& base_name, const vel::exif_tag_map& tags,
                              int* error_number);
    void save_ai_result_image(job_ai_processing& job, vel::api_proxy::handle& handle, const ai_request_data& request,
                              unsaved_ai_result& kept);
    void show_ai_processing_error(const QString& text);
    // Image bytes of the visual inspiration tool, named from name_text.
    bool save_raw_image_bytes_to_workspace(const QByteArray& bytes, const QString& name_text,
                                           QString* saved_path = nullptr, QString* error_text = nullptr);

    // Create and Edit buttons and the checked, recorded, locked request (main_window_generation.cpp)
    void setup_generation_buttons();
    void on_generation_button_clicked(button_round_quillon* button);
    bool ai_generate_or_edit_image(bool generate, bool replace, button_round_quillon* button, bool from_multi_run,
                                   bool multi_mode);
    void ai_generate_or_edit_multiple_images(bool generate, bool replace, button_round_quillon* button,
                                             bool multi_mode);
    // Shows the first failed check in a critical box (or the model question for Replace).
    bool check_generation_request(bool generate, bool replace);
    void uncheck_annotation_tools();

    // Prompt history popup (main_window_history.cpp)
    void populatePromptHistory();
    bool restorePromptFromHistory(const vel::Snippet& entry);
    QHBoxLayout* createHistoryItemUI(const vel::Snippet& entry);
    // Appends the prompt box to the history, drops copies and the oldest over the limit, adds the row.
    void record_prompt_in_history();
    void onPromptHistorySettingsChanged();
    void loadPromptFromExifToGui();

    // Prompt variants and the reference sidebar (main_window_variants.cpp)
    void update_prompt_references();
    void syncSidebarToActiveVariant();
    void applyActiveVariantToSidebar();
    void syncRefSlotUIToCurrentTab();
    QMap<QString, vel::SnippetPictureVariant> getCurrentTabPictureVariants() const;
    void syncOneRefSlotToAllVariants(const QString& name);
    void onReferenceImageLoaded(const QString& name);
    // Makes the window the reference slots' host and wires the bar's picture arrivals.
    void install_reference_host();

    // Display (main_window_display.cpp)
    void update_image(const QRect& area = QRect());
    void update_icc_lut();
    void zoom_to_fit();
    void calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest, const QRect& tile,
                    const QRect& area, bool no_clipping_hatch, bool apply_display_table, bool include_drawing_layer);
    // A fader's value as the kernel and the settings take it (10^(p / 100000) for a logarithmic one).
    static float fader_float(const vel::fader* fader);
    // The kernel's inputs from the colour controls and the current mapping; read on the GUI thread.
    display_kernel_input kernel_input() const;
    void compute_in_bands(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                          const QRect& region, bool no_clipping_hatch, bool apply_display_table,
                          bool include_drawing_layer);
    void set_mapping_from_view(QGraphicsView* view, QSize input, double device_pixel_ratio);
    void refit_for_new_input(vel::image_access_argb32 input);
    void fill_display_black();

    // Colour controls and the "AI" label (main_window_adjustments.cpp)
    void setup_layout_general_color_manipulation(QVBoxLayout* target);
    void reset_adjustments();
    // The x8 button of a fader was clicked; `positive_only` keeps the fader unchanged at or below 0.
    void on_x8_clicked(vel::fader_long_round* fader, QAbstractButton* button, const std::array<float, 3>& normal,
                       const std::array<float, 3>& strong, bool positive_only);
    void setup_watermark_row(QVBoxLayout* content);
    // Corner from the pointer's place in the button, or the next corner when the pointer is elsewhere.
    void choose_watermark_corner();
    // An empty path chooses no label.
    void choose_watermark(const QString& path);
    // The label images offered: the ".png" files of the label folder.
    static QStringList watermark_label_paths(const QString& folder);
    void paint_watermark_chooser(QPainter& painter);
    // The "AI" label's rectangle in image pixels for the chosen label and corner.
    QRectF ai_watermark_rect() const;

    // Drawing tools (main_window_drawing.cpp)
    void setup_layout_drawing(QVBoxLayout* target);
    void on_drawing_tool_toggled(QAbstractButton* button, bool on);
    void switch_drawing_tools_off();
    void reset_drawing();
    // Brush radius in scene pixels at the view's zoom; the eraser's is `eraser_scale` times larger.
    float brush_radius(bool eraser) const;
    // One segment of a brush or eraser stroke from p1 to p0 (scene points), repainting only its area.
    void draw_stroke(QPointF p0, QPointF p1, QPointF p2, bool pressed);

    // View interaction (main_window_interaction.cpp)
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
    void mouseMoveEvent(QMouseEvent* event) override;

    // Text annotations (main_window_text_tool.cpp)
    // Keeps the pending text inside the image; true when it moved it (the caller lays it out again).
    bool correct_text_position();
    void paint_pending_text(QPainter& painter);
    int annotation_font_pixels(double zoom) const;
    void confirm_text();
    void cancel_text();
    void end_text_tool();
    void start_text_drag();
    void follow_text_drag();

    // Image loading (main_window_loading.cpp)
    void do_load_image(const QString& path, bool keep_project_folder);
    void load_image(const QString& path);
    void show_cloud_image_in_view(vel::image_unified<vel::image_freeimage> image, const QString& asset_name);
    void setup_main_view(MainViewKind kind, const QString& text);
    void setup_reference_image_view(int index);
    void step_loaded_image(int step);
    void relative_zoom_push();
    void relative_zoom_pop();
    QString source_image_basename() const;
    template<class Image>
    void fixup_image(Image& image) const;
    void prepare_main_image_for_view();
    void apply_zoom_on_load();
    void read_metadata_prompt(const QString& path);
    void preload_neighbours(const QString& path);
    void switch_project_folder(const QString& folder, const QString& path);
    void show_empty_folder();

    // Output (main_window_output.cpp)
    vel::image_access_argb32 get_input_image();
    vel::grabbable_rect& rect_crop();
    const vel::grabbable_rect& rect_crop() const;
    vel::image_unified<vel::image_crossbreed> generate_full_image(bool include_annotations, const QRect& area,
                                                                  bool include_watermark);
    void save_image(); // shows "Saving..."; write_saved_image does the work on the next turn
    void write_saved_image(QWidget* saving_box, const QString& target, bool from_dialog);
    QString save_target_from_dialog();
    QByteArray output_description() const;
    static QString image_output_filters(bool with_png);
    static vel::image_unified<vel::image_freeimage> image_unified_from_access(vel::image_access_argb32 access);

    // Prompt library selector row (main_window_library_selects.cpp)
    void setup_layout_selects(QVBoxLayout* target);

    // Opening a stored prompt into the prompt box, the reference bar and the model settings
    // (main_window_open_prompt.cpp); false when it is not found or there is no prompt box.
    bool openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetCollection* collection);
    bool openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetPictureMap pictures);

    // Prompt library choosers (main_window_library.cpp)
    void refreshPromptLibraryUiFromCollections();
    void rebuildCategoryComboBox();
    QHBoxLayout* createCategoryItemUI(const QString& category);
    void populatePromptsForCategory(const QString& category);
    QHBoxLayout* createPromptItemUI(const vel::Snippet& snippet, const QString& category);
    void onLibraryCategorySelectedFromUi(const QString& category);
    void renameLibraryCategoryFromGui(const QString& category);
    // An empty category means the prompt history; `row` is the history popup's row, if any.
    void removeSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart,
                                  QHBoxLayout* row);

    // Saving and editing library prompts (main_window_library_editing.cpp, main_window_library_edit_saved.cpp)
    struct PromptNameConflictResolution
    {
        vel::SnippetCollection* collection = nullptr;
        QStringList seedsToReplace;
    };
    QList<DialogEditPrompt::ModelOption> promptDialogModelOptions() const;
    QList<DialogEditPrompt::AspectRatioOption> promptDialogRatioOptions() const;
    vel::SnippetCollection* collectionForCategory(vel::SnippetMultiCollection& tree, const QString& root,
                                                  const QString& category, bool* created);
    vel::SnippetCollection* collectionForLibraryCategory(const QString& category, bool* created = nullptr);
    vel::SnippetCollection* quickStartCollectionForCategory(const QString& category, bool* created = nullptr);
    bool preparePromptNameReplacement(vel::SnippetCollection* collection, const QString& name,
                                      const QString& excludeSeed, PromptNameConflictResolution* resolution);
    void applyPromptNameReplacement(const PromptNameConflictResolution& resolution, const QString& keptSeed);
    // False when saved; true when the caller's dialog should open again. With `inPlace` the
    // stored prompt's own file is replaced.
    bool savePromptWithConflictResolution(const QString& name, const QString& excludeSeed,
                                          vel::SnippetCollection* collection, vel::PromptSaveRequest request,
                                          const QString& failureTitle, const QString& failureText,
                                          vel::Snippet* stored = nullptr,
                                          PromptNameConflictResolution* resolution = nullptr,
                                          const vel::Snippet* inPlace = nullptr);
    void addPromptToLibraryFromGui();
    void editSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart);
    void duplicateSavedPrompt(const DialogEditPrompt& edited, const QStringList& categories, const QString& category,
                              const vel::SnippetPictureMap& pictures);

    // Assistant, system prompt and visualizer launchers (main_window_launchers.cpp)
    void connect_launchers();
    void positionDialogUnderPromptBox(QDialog* dialog);
    void openImageSystemPromptDialogFromGui();
    void openPromptAssistantFromGui();
    void openVisualInspirationFromGui();
    void onVisualizerTakeMainImage();
    // Plain text or a prompt file's JSON into the prompt box; `error` gets the reason on failure.
    bool openVisualizerPromptInMainUi(const QString& promptData, QString* error);
    // Saves the full-size picture of an example into the project folder.
    void onVisualizerFullImageReady(const QByteArray& bytes, const QString& sourceId);
    void openPromptLibraryFolderFromGui();

    // Quick Start (main_window_quick_start.cpp)
    void showEvent(QShowEvent* event) override;
    void loadPromptStoresOnFirstShow();
    QString quickStartBundledResourcePath() const;
    bool extractBundledQuickStartPrompts();
    void ensureQuickStartLoaded();
    // The "Open quick start prompts" button: loads the cards once, then shows their page.
    // Ctrl or Meta held opens the cards for editing.
    void openQuickStartPageFromGui(Qt::KeyboardModifiers modifiers);
    void connectQuickStartGrid();
    void openQuickStartSnippet(const QString& seed);
    void editQuickStartPromptFromGui(const QString& seed);
    void importQuickStartPromptFromGui();
    void revealQuickStartFileInSystemBrowser(const QString& path);
    void saveQuickStartCardTextFromGui(const QString& seed, const QString& title, const QString& description);
    void updateQuickStartThumbnailFromGui(const QString& seed, const QImage& picture);

    // Thumbnail bar and project folder watching (main_window_thumbnails.cpp)
    QWidget* setup_layout_thumbnail_bar();
    void update_thumbnail_bar();
    void follow_renamed_file(const QString& old_path, const QString& new_path);
    void follow_gone_file(const QFileInfoList& previous);
    void newcomer_detector(bool only_remember);
    void set_newcomer_detector_path(const QString& folder);
    void handle_loaded_thumbnail(const vel::image_unified<vel::image_freeimage>& image, const QString& path,
                                 QSize full_size);
    void sync_local_bar_icon();
    void update_menu_project_folder();
    void warn_folder_change_during_ai_processing();
    void apply_transfer_arrow_setting();
    void select_project_folder();
    void on_local_bar_fold_clicked();
    void show_local_bar_context_menu(const QPoint& pos);
    // Folder of a recent-folders entry: the entry itself when it is a folder, else the folder of its file.
    static QString folder_of_recent_entry(const QString& entry);

    // Drop and paste intake (main_window_intake.cpp)
    void load_mime(const QMimeData* data, Qt::KeyboardModifiers modifiers);
    void setFileDragHovering(bool on);
    void updateFileDragCopyCursorFromModifiers();
    void applyIncomingFileDropAction(QDropEvent* event);
    // The view widget's drop: reference slots and cloud tiles open in the view, the rest loads.
    void view_drop(QDropEvent* event);
    // True when the window point lies in the local thumbnail bar.
    bool inside_local_bar(QPoint window_point) const;
    // Copy (Ctrl) or Alt held, from the given and the current keyboard modifiers.
    static bool copy_modifier_held(Qt::KeyboardModifiers modifiers);
    void show_unsaved_image(const vel::image_unified<vel::image_freeimage>& image);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Keyboard shortcuts and window events (main_window_events.cpp)
    void setup_shortcuts();
    // The composed output, without annotations and label, as a clipboard image.
    void copy_output_to_clipboard();
    // Shows 1:1 centred on the scene point under the cursor.
    void zoom_one_to_one_at_cursor();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Tile selection, marks and breadcrumb (main_window_selection.cpp)
    QList<QPointer<widget_thumbnail>> get_selected_thumbnails() const;
    void deselect_thumbnails();
    void assign_selected_thumbnail(QPointer<widget_thumbnail> tile);
    void on_local_thumbnail_clicked(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers);
    void mark_thumbnail_for_multi_edit(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers);
    void open_cloud_asset_in_view(widget_thumbnail* tile, bool keep_marks);
    bool draw_bt_press_checks();
    void update_local_breadcrumb();
    void sync_thumbnail_breadcrumb_hover(QWidget* row, QPoint cursor);
    void clear_thumbnail_breadcrumb_hover(widget_thumbnail* tile);
    // Index of the tile whose gap-widened range holds the point, -1 for none.
    static int tile_hit_by(const QList<QRect>& tiles, QPoint point);
    QList<widget_thumbnail*> local_row_tiles() const;

    // Project folder files (main_window_project_files.cpp)
    // True when a usable project folder is set or has just been chosen.
    bool validate_dir_save();
    // The folder chosen in the folder dialog; empty when cancelled.
    QString ask_project_folder();
    // Makes the folder the project folder: watched and listed.
    void use_project_folder(const QString& folder);
    static QString existing_file_in_folder(const QString& folder, const QString& name);
    static bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path);

    // The DAM side's entry points, calls into window_dam (main_window_connector.cpp)
    bool wait_for_cloud_thumbnail(widget_thumbnail* tile);
    void finish_cloud_view_wait(bool arrived);
    void remember_open_cloud_folder(const QString& connection_id);
    void download_cloud_asset_to_workspace(widget_thumbnail* tile);
    bool download_cloud_asset_to_reference(widget_thumbnail* tile, widget_reference* slot);
    void set_thumbnail_breadcrumb_hover(widget_thumbnail* tile);
    void on_thumbnail_hover_left(widget_thumbnail* tile);
    void place_nexo_logo_toggle();

    // Settings dialog, about box, update notice and system information (main_window_preferences.cpp)
    void setup_preferences();
    void apply_d50_fallback_setting(); // non-D50 conversions' target, from "d50_fallback_profile"
    void open_settings();
    void apply_stored_settings(const QString& previous_language, const QString& previous_photoshop_version);
    void open_about_box();
    static QString shortcut_help_html();
    void make_shortcut(QSharedPointer<QMap<QString, QString>> entries);
    static QString system_information_text(const QMap<QString, QString>& entries);
    void update_available(const QString& version, const QUrl& url);
    // Set by "Ignore for now"; no further update notice shows in this run.
    static bool update_notice_dismissed;

    // Host applications (main_window_host_apps.cpp)
    struct host_app
    {
        QString key;
        QString display_name;
    };
    void setup_host_apps();
    void updateSendToButtonLabels();
    static QString send_to_app_short_name();
    static QString send_to_app_display_name();
    void start_host_app_step(const host_app& app, const QString& overlay_text, bool send);
    void send_to_host_app(const host_app& app);
    void take_from_host_app(const host_app& app);
    vel::photoshop_api* photoshop_bridge_on_demand();
    vel::gimp_api* gimp_bridge_on_demand();
    vel::affinity_api* affinity_bridge_on_demand();
    static QString host_app_hint(const host_app& app);

    // --- Members in declaration order ---

    // Display state and the tour
    bool view_update_blocked = false;
    guided_tour tour;
    vel::widget_image_area* image_area = nullptr;
    float text_size_factor = 0.02f;
    QColor view_background_color_custom;
    QColor view_background_color;
    QStackedWidget* view_stack = nullptr;
    QuickStartGridWidget* quickstart_grid = nullptr;

    // AI services, tokens and models
    vel::api_proxy::api_proxy api_service;
    vel::api_proxy::prompt_visualizer_service visualizer_service;
    // The Visual Inspiration window: made on first use, kept and deleted with the main window.
    std::unique_ptr<QDialog> visualizer_dialog;
    VisualizerWidget* visualizer_widget = nullptr;
    bool token_valid = false;
    QString token_plan;
    int tokens_used = 0;
    int tokens_limit = 0;
    QString current_ai_model_id;
    bool ai_processing_locked = false;
    QSet<QString> ai_models_disabled;
    QSharedPointer<QMap<QString, vel::api_proxy::usage_price>> model_prices;
    QSharedPointer<QMap<QString, vel::api_proxy::usage_price>> visualizer_prices;
    int visualizer_price_create = 0;
    int visualizer_price_edit = 0;
    // Model state: the relay's image models, the chosen size lives in gen_aspect_ratio
    vel::api_proxy::model_catalogue ai_models_available;
    int ai_reference_limit_widest = 1;
    int ai_reference_limit = 0;
    // The button whose click started the running requests; null when none runs
    button_round_quillon* ai_starter_button = nullptr;
    // Sent requests whose completion has not run yet
    std::vector<std::unique_ptr<job_ai_processing>> running_ai_jobs;
    // The annotation tools that the lock disables (the drawing tools fill them in)
    QButtonGroup* annotation_tools = nullptr;
    QAbstractButton* annotation_reset_button = nullptr;
    std::unique_ptr<main_window_reference_host> reference_host_adapter;

    // Prompt stores
    vel::PromptBox* prompt_box = nullptr;
    vel::SnippetCollection* history_collection = nullptr;
    vel::SnippetMultiCollection library_collection;
    vel::SnippetMultiCollection quickstart_collection;
    bool quickstart_loaded = false;
    // Built by the library selector row; the library code works without them.
    vel::native_button_combobox* category_chooser = nullptr;
    vel::native_button_combobox* prompt_chooser = nullptr;
    vel::panel* library_selects_panel = nullptr;
    vel::button_dark* library_folder_button = nullptr;
    vel::button_dark* visual_inspiration_button = nullptr;
    vel::button_dark* quick_start_home_button = nullptr;
    bool library_refreshing = false;
    bool library_refresh_pending = false;

    // Header, view background and project folder watching
    vel::widget_with_events* header = nullptr;
    QImage checkerboard;
    QFileSystemWatcher folder_watcher;
    QTimer newcomer_timer;
    bool newcomer_detection_enabled = true;
    vel::background_image_loader_freeimage* image_loader = nullptr;
    vel::background_image_loader_freeimage* thumbnail_loader = nullptr;

    // What the main view shows
    MainViewKind main_view_kind = MainViewKind::none;
    ::main_view_clock* main_view_clock = nullptr;
    QString main_view_file;
    // The file named on the command line; it stays the shown image at start.
    QString command_line_file;
    QString project_folder;
    QStringList recent_project_folders;
    cmsHPROFILE view_display_profile = nullptr;
    QPushButton* update_button = nullptr;
    bool view_redraw_forced = false;
    bool view_ready = false;

    // The DAM side: connector client, browser model, asset bar and sidebar panel
    std::unique_ptr<window_dam> dam;

    // Fold arrows, remembered choices and settings
    QImage arrow_down_image;
    QImage arrow_up_image;
    QImage arrow_left_image;
    QImage arrow_right_image;
    QString last_manually_selected_category;
    QPoint gen_aspect_ratio;
    QSettings settings;
    SystemPromptManager* system_prompt_manager = nullptr;
    int shown_reference_index = -1;
    bool blink_phase = false;
    QTimer blink_timer;
    vel::navigator_zoom_widget_2* navigator = nullptr;
    bool fit_on_load = true;
    vel::image_unified<vel::image_crossbreed> watermark_image;
    QString watermark_path;
    widget_watermark_corner* watermark_corner_button = nullptr;
    QFont ui_bold_font;

    // Storage folders
    QString app_data_folder;
    QString history_folder;
    QString library_folder;
    QString quickstart_folder;

    // Images of the view and the display colour pipeline
    vel::image_unified<vel::image_freeimage> main_image;
    vel::image_unified<vel::image_crossbreed> drawing_layer;
    QDateTime main_image_time;
    cmsHPROFILE display_profile = nullptr;
    // The display look-up table, taken once with the window and refilled per image.
    display_icc_lut icc_lut;
    cmsHTRANSFORM icc_transform = nullptr;

    // Mapping of the display or output computation in progress
    QRect visible_area;
    QPointF view_offset;
    float view_scale = 1;

    // Per-image state of the view: asset name, stored prompt, selection and the zoom kept across images
    QString main_view_asset;
    QString metadata_prompt;
    QString metadata_model;
    vel::grabbable_rect main_selection;
    int zoom_long_side = 0;
    float zoom_centre_x = 0;
    float zoom_centre_y = 0;
    double zoom_scale = 0;

    // Host-application bridge overlay and view change hook
    vel::photoshop_waiting_overlay* photoshop_overlay = nullptr;
    std::function<void()> lambda_view_change = [this] { on_view_change(); };
    bool create_expand_aspect_ratio = false;
    bool first_show_done = false;

    // Host-application bridges, made on first use; a changed version setting replaces the Photoshop one
    std::unique_ptr<vel::photoshop_api> photoshop_bridge;
    std::unique_ptr<vel::gimp_api> gimp_bridge;
    std::unique_ptr<vel::affinity_api> affinity_bridge;
    // Extra lines of the system information text
    QSharedPointer<QMap<QString, QString>> information_entries;

    // --- Widgets of the layout ---

    // Header widgets
    QSize fold_button_size{18, 9};
    vel::widget_with_events* header_content = nullptr;
    QHBoxLayout* header_layout = nullptr;
    widget_resize_handle* header_resize_handle = nullptr;
    vel::button_dark_flat* header_fold_button = nullptr;
    vel::native_button_combobox* model_combo = nullptr;
    vel::native_button_combobox* aspect_combo = nullptr;
    button_round_quillon* create_button = nullptr;
    button_round_quillon* edit_button = nullptr;
    checkbox_quillon* selection_checkbox = nullptr;
    checkbox_quillon* true_size_checkbox = nullptr;
    vel::button_dark* settings_button = nullptr;
    vel::button_dark* info_button = nullptr;

    // Sidebar widgets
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

    // Widgets of the thumbnail bar and the tool sections, which their own builders fill in; the tour
    // points at them
    vel::button_dark* select_project_folder_button = nullptr;
    vel::button_dark_flat* local_bar_fold_button = nullptr;
    button_round_quillon* text_tool_button = nullptr;
    button_round_quillon* brush_tool_button = nullptr;
    button_round_quillon* eraser_tool_button = nullptr;
    button_round_quillon* reset_drawing_button = nullptr;
    QButtonGroup* drawing_tool_group = nullptr;
    vel::native_button_combobox* watermark_chooser = nullptr;
    vel::fader_long_round* chroma_fader = nullptr;
    vel::fader_long_round* contrast_fader = nullptr;
    vel::fader_long_round* luminance_fader = nullptr;
    vel::button_dark_flat* contrast_x8_button = nullptr;
    vel::button_dark_flat* chroma_x8_button = nullptr;
    vel::button_dark_flat* luminance_x8_button = nullptr;
    vel::button_dark* adjustments_button = nullptr;
    vel::widget_fold* adjustments_fold = nullptr;

    // Thumbnail bar, its folder listing and the tile states
    QHBoxLayout* local_thumbnail_layout = nullptr;
    vel::scrollarea_with_events* local_thumbnail_scroll = nullptr;
    thumbnail_bar_icon* local_bar_icon = nullptr;
    QSet<QString> pending_thumbnails;
    QMap<QString, int> thumbnail_ratings;
    QString rated_folder;
    QMenu* project_folder_menu = nullptr;
    vel::button_dark* recent_folders_button = nullptr;
    vel::label* local_breadcrumb_label = nullptr;
    QWidget* local_bar = nullptr;
    QWidget* local_bar_header = nullptr;
    QWidget* local_bar_body = nullptr;
    QFileInfoList last_listing;
    QSet<QString> known_files;
    QPointer<widget_thumbnail> hovered_thumbnail;

    // Drag hover over the window or the view
    bool file_drag_hovering = false;
    bool file_drag_copy_cursor_shown = false;
    QTimer* file_drag_cursor_timer = nullptr;

    // View area widgets
    QWidget* text_panel = nullptr;
    vel::button_dark* text_move_button = nullptr;
    vel::textedit* text_edit = nullptr;
    vel::button_dark* text_confirm_button = nullptr;
    vel::button_dark* text_cancel_button = nullptr;
    vel::button_dark_flat* close_ref_view_button = nullptr;
    vel::button_dark_flat* close_quick_start_button = nullptr;
    QMenu* view_background_menu = nullptr;

    // Drawing and the pending text annotation, in scene pixels unless said otherwise
    QColor draw_color{255, 0, 0};
    float eraser_scale = 5.0f;
    QPointF text_position{-1, -1};
    // In view pixels, from the last overlay paint
    QRect text_rect;
    bool text_stuck_right = false;
    bool text_stuck_bottom = false;
    QPointF text_drag_offset;
    bool text_dragging = false;
    // Window coordinates of the last mouse move the window saw
    QPoint last_mouse_position;
    // Radius of the last press's dot, where the next stroke starts
    float last_press_radius = -1;
    // The view transform of the previous paint and the visible area of the previous view change
    QTransform painted_transform;
    bool painted_transform_known = false;
    QRect old_visible_area;
};
