/*
 * Builds the main window in one long constructor and saves its settings again when it goes. The
 * helper objects come first, then the header, the row of left sidebar, view and right sidebar, and
 * the bars below. After that come a file from the command line, the saved state and the settings,
 * and last the event filter, preferences, shortcuts and tour. Many steps use what an earlier one
 * made, so the order matters.
 */
#include "main_window.h"

#include "app_settings.h"
#include "join_path.h"
#include "main_window_log.h"
#include "service_urls.h"
#include "start_geometry.h"

#include "prompts/SnippetCollection.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/assistant_settings.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "dam/main_view_clock.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_asset_upload.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_session_state.h"
#include "account/myvel_session.h"
#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "dam/nexo_store.h"
#include "dam/nexo_thumbnail_cache.h"
#include "prompts/storage_paths.h"

#include "vel/core/settings_save_notice.h"
#include "vel/core/timer.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_freeimage.h"
#include "vel/log/application_log.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/input_dialog.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>


MainWindow::MainWindow(QWidget* parent)
    : myvel::main_window(parent), tour_(this)
{
    vel::timer::hierarchy_mode_default() = true;
    vel::button_dark::enable_padding = false;
    // The loaders' threads read the profile switches: set them before those start.
    vel::image_freeimage::ignore_non_d50_profile = true;
    // Reads the stored fallback profile into a static of the image class, so it too has to come
    // before the loader threads start.
    apply_d50_fallback_setting();
    view_ = std::make_unique<window_view>(*this);
    sidebars_concern = std::make_unique<window_sidebars>(*this);
    host_apps_concern = std::make_unique<window_host_apps>(*this);
    folder_concern = std::make_unique<window_project_folder>(*this);

    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSansBold.ttf"));
    QFont app_font(QStringLiteral("FreeSans"));
    app_font.setPixelSize(12);
    QApplication::setFont(app_font);

    setWindowTitle(QGuiApplication::applicationDisplayName());
    // Without an application log there is no instance, and the window simply gets no log shortcuts
    // or commands.
    if (auto* log = vel::application_log::instance()) {
        log->add_shortcuts_to(this);
        // The handler looks up generation_concern when the command runs, not while it is
        // registered here.
        log->add_command(QStringLiteral("toggle_create_expand_aspect_ratio"), [this](const QString&) {
            const bool expand = generation_concern->toggle_expand_aspect_ratio();
            qCInfo(main_window_log).noquote()
                << QStringLiteral("#### Set via command: create_expand_aspect_ratio: %1 ").arg(expand ? 1 : 0);
        }, false);
    }
    vel::input_dialog::new_flat_style = true;
    ui_bold_font_ = QFont(QStringLiteral("FreeSans"));
    ui_bold_font_.setWeight(QFont::Bold);
    ui_bold_font_.setPixelSize(12);

    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Making the path "." inside base creates base itself, together with missing parent folders.
    QDir(base).mkpath(QStringLiteral("."));
    // The slash at the end lets a file name be appended directly.
    app_data_folder_ = base + "/";
    library_concern = std::make_unique<window_library>(*this, base);

    // The window itself carries the name that the #central rule below selects, so that rule paints
    // the window's background.
    setObjectName(QStringLiteral("central"));
    setStyleSheet(QStringLiteral("*{color:%1;}#central{background-color:%2;}QComboBox{padding:3px 15px 3px 15px;"
                                 "border-radius:3px;border:1px %3;}")
                      .arg(ui_color::css(ui_color::text), ui_color::css(ui_color::canvas),
                           ui_color::css(ui_color::border))
                  + ui_color::menu_css());
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* central_layout = new QVBoxLayout(central);
    central_layout->setContentsMargins(0, 0, 0, 0);
    central_layout->setSpacing(0);

    // setup_connector passes the clock on and works through the dam object, so both are made
    // before it is called.
    main_view_clock_ = new ::main_view_clock(this);
    dam_concern = std::make_unique<window_dam>(*this);
    setup_connector();

    central_layout->addWidget(header_concern->setup_layout_header(), 0);
    generation_concern->setup_generation_buttons();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(setup_sidebar_left(), 0);
    // Only the view has a stretch factor, so it takes the width that the two sidebars leave over.
    row->addWidget(setup_layout_view(), 1);
    row->addWidget(setup_sidebar_right(), 0);
    central_layout->addLayout(row, 1);
    connect_launchers();

    // The asset bar sits between the view and the local bar.
    if (QWidget* asset_bar = dam().make_file_bar(sidebars_concern->arrow_down(), sidebars_concern->arrow_up()))
        central_layout->addWidget(asset_bar, 0);
    dam().connect_signals();
    central_layout->addWidget(setup_layout_thumbnail_bar(), 0);
    apply_transfer_arrow_setting();

    setup_ai_services();

    view_->install_checkerboard();

    // Child widgets that refuse drops let a drag go to the view itself, which is the object
    // eventFilter compares with.
    if (vel::widget_image_area* image_area = view_->area(); image_area && image_area->view) {
        for (QWidget* child : image_area->view->findChildren<QWidget*>())
            child->setAcceptDrops(false);
    }

    // Only a file is opened from the command line: any other argument leaves the last image to come back.
    const QStringList args = QCoreApplication::arguments();
    // Entry 0 is the program itself, so the first real argument is entry 1.
    if (args.size() > 1 && QFileInfo(args[1]).isFile()) {
        qCInfo(main_window_log).noquote() << "args[0]: " + args[1] + " ";
        command_line_file_ = args[1];
        load_image(command_line_file_);
    }

    dam().restore_saved_state();
    setAcceptDrops(true);

    // This start geometry comes from the first screen and holds only until a saved one is restored
    // further down.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        const start_geometry start = start_geometry::for_screen(screens.first()->geometry());
        setGeometry(start.geometry);
        setMinimumSize(start_geometry::minimum_width, start_geometry::minimum_height);
        if (start.move_to_corner)
            move(10, 10);
    }

    load_settings();

    // This check needs the file that loading and settings may have brought into the view; an empty
    // or vanished path shows the quick start page instead.
    if (view_->shown_file().isEmpty() || !QFileInfo(view_->shown_file()).isFile())
        show_quick_start_page();

    // From here on eventFilter sees the events of the application's objects, not just those of
    // this window.
    qApp->installEventFilter(this);

    // Restoring after setGeometry lets the stored position and size win; on a first run the key is
    // absent and the start geometry stays.
    if (settings_.contains(app_settings::window_geometry))
        restoreGeometry(settings_.value(app_settings::window_geometry).toByteArray());

    // Settings are written and synced while the application is still quitting; the destructor
    // saves once more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        save_settings();
        vel::settings_save_notice::sync(settings_);
    });

    host_apps_concern->setup_overlay();

    folder_concern->start_watching();

    setup_preferences();
    setup_shortcuts();
    host_apps_concern->setup();
    setup_guided_tour();
}

// The body runs before the members are destroyed, so the view's loader and the settings can still
// be used here. Pending loads are cancelled first.
MainWindow::~MainWindow()
{
    view_->loader()->cancel_pending();
    save_settings();
}

// The connector shares the window's settings object and clock, so the constructor has to create
// the clock before this call.
void MainWindow::setup_connector()
{
    dam().setup_connector(settings_, main_view_clock_);
}
