#pragma once

#include "ai/api_proxy.h"
#include "ai/full_token_info.h"
#include "ai/prompt_visualizer_service.h"
#include "ai/token_info.h"
#include "ai/usage_price.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompts/PromptSaveRequest.h"
#include "prompts/SnippetMultiCollection.h"
#include "display_icc_lut.h"
#include "display_kernel.h"
#include "account/myvel_main_window.h"

#include "prompts/PromptVariant.h"
#include "prompts/SnippetPictureVariant.h"
#include "ai_request_data.h"
#include "job_ai_processing.h"
#include "main_window_reference_host.h"
#include "window_dam.h"
#include "window_library.h"
#include "window_generation.h"
#include "window_header.h"
#include "window_host_apps.h"
#include "window_project_folder.h"
#include "window_sidebars.h"
#include "ai/model_catalogue.h"
#include "reference_images_result.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/grabbable_rect.h"
#include "vel/ui/guided_tour.h"
#include "vel/ui/palette.h"

#include <QDialog>
#include <QList>
#include <QFont>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QRectF>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

#include "main_window_forward.h"
#include "window_view.h"

// The program's one main window: the composition of its concern objects (header, view, sidebars,
// host applications, project folder, DAM side, generation, library), each owning its state in
// window_<concern>.h, and the entry points the rest of the program calls, handed to them. The window
// itself keeps construction, settings and preferences, events and shortcuts, the guided tour, the
// reference host, the prompt variants and the view area's pages, split over main_window_<part>.cpp.
class MainWindow : public myvel::main_window
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The concerns the window is composed of; each owns its state.
    window_project_folder& folder() const { return *folder_concern; }
    // The prompt box, the choosers, Create and Edit and the header's buttons (window_header.h).
    window_header& header() const { return *header_concern; }
    window_sidebars& sidebars() const { return *sidebars_concern; }
    window_host_apps& host_apps() const { return *host_apps_concern; }
    // The reference images of the left sidebar; null before the layout is built.
    ref_image_bar* ref_bar() const { return sidebars_concern->reference_bar(); }
    // The DAM side: connector client, browser model, asset bar, sidebar panel and the cloud wait.
    window_dam& dam() const { return *dam_concern; }
    // Generation jobs with the relay, tokens, prices, models and the processing lock.
    window_generation& generation() const { return *generation_concern; }

    // The window's own parts that the concerns use.
    guided_tour& tour() { return tour_; }
    const guided_tour& tour() const { return tour_; }
    // Every main-window settings key.
    QSettings& settings() { return settings_; }
    const QSettings& settings() const { return settings_; }
    const QFont& ui_bold_font() const { return ui_bold_font_; }
    // The application-data folder, with "/".
    const QString& app_data_folder() const { return app_data_folder_; }
    // The view area's pages: the image view (0) and the Quick Start page (1).
    QStackedWidget* view_stack() const { return view_stack_; }
    QuickStartGridWidget* quickstart_grid() const { return quickstart_grid_; }
    vel::button_dark_flat* close_quick_start_button() const { return close_quick_start_button_; }
    // Notes each change of what the main view shows.
    ::main_view_clock* main_view_clock() const { return main_view_clock_; }
    // The file named on the command line; it stays the shown image at start.
    const QString& command_line_file() const { return command_line_file_; }
    // Window coordinates of the last mouse move the window saw.
    QPoint last_mouse_position() const { return last_mouse_position_; }

private:
    // The image view goes last: the window's event filter reads it while the folder's widgets go.
    std::unique_ptr<window_view> view_;
    // The header goes after the concerns that read its widgets.
    std::unique_ptr<window_header> header_concern = std::make_unique<window_header>(*this);
    // The event filter reads the sidebars too.
    std::unique_ptr<window_sidebars> sidebars_concern;
    std::unique_ptr<window_host_apps> host_apps_concern;
    std::unique_ptr<window_project_folder> folder_concern;

public:
    // Application events reach this while the window is shown (main_window_events.cpp).
    bool event(QEvent* event) override;

    // Construction (main_window_construction.cpp)
    void setup_connector();

    // The AI services and the account's credentials (main_window_tokens.cpp)
    void setup_ai_services();
    void set_account_credentials(const QString& token, const QString& second_credential);
    // The account layer's current pair, given to the AI services when both parts are known.
    void refresh_account_credentials();

    // The guided tour (main_window_tour.cpp)
    void setup_guided_tour();
    void on_tour_step_changed();
    void on_tour_finished();

    // Settings (main_window_settings.cpp)
    void load_settings();
    void save_settings();
    void run_deferred_startup_step(int step);
    static QStringList normalised_recent_folders(const QStringList& stored);
    // Keys of the faders and of the x8 buttons, in the order they are read and written.
    std::vector<std::pair<QString, vel::fader*>> fader_keys() const;
    std::vector<std::pair<QString, QAbstractButton*>> x8_keys() const;

    // Sidebars and host applications; window_sidebars and window_host_apps do the work
    // (main_window_sidebars.cpp)
    QWidget* setup_sidebar_left();
    QWidget* setup_sidebar_right();
    void place_left_sidebar_fold_buttons();
    void updateSendToButtonLabels();
    static QString send_to_app_short_name();
    static QString send_to_app_display_name();

    // View area (main_window_view.cpp)
    QWidget* setup_layout_view();
    QWidget* setup_quick_start_page();

    // Styles (main_window_styles.cpp)
    static void applyGlowEffect(QWidget* widget, int duration_ms);

    // Generation entry points; the jobs, models, prices and the lock are the generation object's
    // (window_generation.h, main_window_generation.cpp)
    void update_token_prices();
    void update_model_list();
    QString model_name(const QString& model_id) const;
    void update_gen_edit_warning_icon();
    QMap<QString, vel::api_proxy::ai_model_info> ai_models_enabled() const;
    void set_ai_model(const QString& model_id, const QString& model_name);
    void set_gen_size(QPair<int, int> size, const QString& text);
    void setGenParamsInUI(const QString& modelId, const QString& modelName, int aspectW, int aspectH, bool glow);
    QString formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                       const QString& several) const;
    void set_ai_processing_locked(bool locked);
    bool ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants, bool replace,
                                         bool true_size, bool multi_mode);
    bool save_raw_image_bytes_to_workspace(const QByteArray& bytes, const QString& name_text,
                                           QString* saved_path = nullptr, QString* error_text = nullptr);
    // The annotation layer holds marks: it exists and is not of one colour (main_window_prices.cpp).
    bool annotation_layer_marked() const;
    int selected_thumbnail_count() const;

    // Prompt stores, history, Quick Start and the launchers (window_library.h); the window's
    // construction, layout, generation and settings call these (main_window_library.cpp).
    window_library& library() const { return *library_concern; }
    void setup_layout_selects(QVBoxLayout* target);
    void connect_launchers();
    void connectQuickStartGrid();
    void showEvent(QShowEvent* event) override;
    void loadPromptStoresOnFirstShow();
    void populatePromptHistory();
    void record_prompt_in_history();
    void onPromptHistorySettingsChanged();
    void loadPromptFromExifToGui();
    void refreshPromptLibraryUiFromCollections();
    void addPromptToLibraryFromGui();
    void ensureQuickStartLoaded();
    void show_quick_start_page();
    void positionDialogUnderPromptBox(QDialog* dialog);
    bool openVisualizerPromptInMainUi(const QString& promptData, QString* error);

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

    // The image view's entry points; the work and the state are window_view's (main_window_view.cpp)
    void update_image(const QRect& area = QRect());
    void update_icc_lut();
    void zoom_to_fit();
    void setup_layout_general_color_manipulation(QVBoxLayout* target);
    // The "AI" label's rectangle in image pixels for the chosen label and corner.
    QRectF ai_watermark_rect() const;
    void setup_layout_drawing(QVBoxLayout* target);
    void do_load_image(const QString& path, bool keep_project_folder);
    void load_image(const QString& path);
    void show_cloud_image_in_view(vel::image_unified<vel::image_freeimage> image, const QString& asset_name);
    void setup_reference_image_view(int index);
    // A dropped or pasted picture that has no file: shown as a reference.
    void show_unsaved_image(const vel::image_unified<vel::image_freeimage>& image);
    void step_loaded_image(int step);
    void relative_zoom_push();
    void relative_zoom_pop();
    QString source_image_basename() const;
    template<class Image>
    void fixup_image(Image& image) const;
    vel::image_access_argb32 get_input_image();
    vel::grabbable_rect& rect_crop();
    const vel::grabbable_rect& rect_crop() const;
    vel::image_unified<vel::image_crossbreed> generate_full_image(bool include_annotations, const QRect& area,
                                                                  bool include_watermark);
    void save_image(); // shows "Saving..."; the file is written on the next turn
    void mouseMoveEvent(QMouseEvent* event) override;
    window_view& image_view() const { return *view_; }

    // The project folder follows an image opened in the view (main_window_loading.cpp)
    void switch_project_folder(const QString& folder, const QString& path);

    // Project folder: thumbnail bar, watching, tile selection and intake, held by window_project_folder
    // (main_window_project_folder.cpp)
    QWidget* setup_layout_thumbnail_bar();
    void update_thumbnail_bar();
    void newcomer_detector(bool only_remember);
    void set_newcomer_detector_path(const QString& folder);
    void update_menu_project_folder();
    void apply_transfer_arrow_setting();
    QList<QPointer<widget_thumbnail>> get_selected_thumbnails() const;
    void deselect_thumbnails();
    void assign_selected_thumbnail(QPointer<widget_thumbnail> tile);
    void mark_thumbnail_for_multi_edit(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers);
    void open_cloud_asset_in_view(widget_thumbnail* tile, bool keep_marks);
    bool draw_bt_press_checks();
    void update_local_breadcrumb();
    void sync_thumbnail_breadcrumb_hover(QWidget* row, QPoint cursor);
    // True when a usable project folder is set or has just been chosen.
    bool validate_dir_save();
    void load_mime(const QMimeData* data, Qt::KeyboardModifiers modifiers);
    // The view widget's drop: reference slots and cloud tiles open in the view, the rest loads.
    void view_drop(QDropEvent* event);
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

    // Project folder files (main_window_project_files.cpp)
    static QString existing_file_in_folder(const QString& folder, const QString& name);
    static bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path);

    // The DAM side's entry points, calls into window_dam (main_window_connector.cpp)
    bool wait_for_cloud_thumbnail(widget_thumbnail* tile);
    void finish_cloud_view_wait(bool arrived);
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

private:
    friend struct main_window_test_access;

    // Set by "Ignore for now"; no further update notice shows in this run.
    static bool update_notice_dismissed;

    // --- Members in declaration order ---

    std::unique_ptr<window_generation> generation_concern = std::make_unique<window_generation>(*this);

    guided_tour tour_;
    QStackedWidget* view_stack_ = nullptr;
    QuickStartGridWidget* quickstart_grid_ = nullptr;

    std::unique_ptr<main_window_reference_host> reference_host_adapter;

    ::main_view_clock* main_view_clock_ = nullptr;
    QString command_line_file_;

    // Remembered choices and settings
    QSettings settings_;
    QFont ui_bold_font_;

    // Storage folders
    QString app_data_folder_;

    bool first_show_done = false;

    // Extra lines of the system information text
    QSharedPointer<QMap<QString, QString>> information_entries;

    // View area widgets
    vel::button_dark_flat* close_quick_start_button_ = nullptr;

    QPoint last_mouse_position_;

    // --- The concerns the window is composed of ---
    std::unique_ptr<window_dam> dam_concern;
    std::unique_ptr<window_library> library_concern;
};
