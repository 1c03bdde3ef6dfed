/*
 * Covers the settings dialog, the about box, the system information box and the update notice. The
 * dialog's results reach the window by two ways: stored settings are read again by
 * apply_stored_settings, while the set of disabled models is handed back through a pointer.
 * setup_preferences connects the header's buttons once; the boxes themselves are built anew each
 * time they open.
 */
#include "main_window.h"

#include "app_settings.h"
#include "dialog_settings.h"
#include "main_window_log.h"
#include "textedit.h"

#include "prompts/SnippetCollection.h"

#include "vel/image/image_freeimage.h"
#include "vel/system/git_version.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/dialog_about.h"
#include "vel/ui/language.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QShortcut>
#include <QSysInfo>
#include <QVBoxLayout>

// Static, so it is shared by all windows and lasts until the program ends; it is not stored, and a
// new start shows the notice again.
bool MainWindow::update_notice_dismissed = false;

namespace {

// The maker's pages; settings replace them.
const char* const website_text_default = "www.brightloom.example";
const char* const website_url_default = "https://www.brightloom.example/studio";
const char* const tutorials_url_default = "https://www.brightloom.example/studio/tutorials";

// Clang defines __GNUC__ too, so it must be tested first or it would be reported as GCC.
QString compiler_line()
{
#if defined(__clang__)
    return QStringLiteral("Clang Version: \"%1\"\n").arg(QStringLiteral(__clang_version__));
#elif defined(__GNUC__)
    return QStringLiteral("GCC Version: \"%1\"\n").arg(QStringLiteral(__VERSION__));
#else
    return QStringLiteral("Unknown compiler Version: \"\"\n");
#endif
}

} // namespace

// Either header button may be missing, and its box then has no button to open it. The constructor
// calls this once; a second call would connect the buttons twice and open each box two times.
void MainWindow::setup_preferences()
{
    if (header_concern->settings_button())
        connect(header_concern->settings_button(), &QPushButton::clicked, this, &MainWindow::open_settings);
    if (header_concern->info_button())
        connect(header_concern->info_button(), &QPushButton::clicked, this, &MainWindow::open_about_box);
    // The map starts empty and is shared with the shortcut's handler, so entries added later
    // appear in the box as well.
    information_entries = QSharedPointer<QMap<QString, QString>>::create();
    make_shortcut(information_entries);
}

// Maps the stored name to the number the image class uses: "srgb" gives 0 and "adobe" gives 1. Any
// other text leaves the present value as it was. It runs at construction and again after the
// settings dialog.
void MainWindow::apply_d50_fallback_setting()
{
    const QString fallback =
        settings_.value(app_settings::d50_fallback_profile, app_settings::d50_fallback_profile_default).toString();
    if (fallback == QLatin1String("srgb"))
        vel::image_freeimage::non_d50_profile_fallback = 0;
    else if (fallback == QLatin1String("adobe"))
        vel::image_freeimage::non_d50_profile_fallback = 1;
}

// Runs the settings dialog and then applies what is stored. The language and Photoshop version are
// noted before the dialog opens, because afterwards the settings may already hold the new values
// and a change could not be detected.
void MainWindow::open_settings()
{
    const QString version_key = vel::photoshop_api::default_ps_version_key;
    vel::photoshop_api* photoshop = host_apps_concern->photoshop_bridge_on_demand();
    const QString previous_language = vel::get_language_suffix(vel::language_setting);
    const QString previous_version = settings_.value(version_key, QString()).toString();

    // The window's own catalogue (image models): a model listed here can be switched off, which the
    // model list keeps only for the models it offers.
    const vel::api_proxy::model_catalogue models = generation_concern->models();
    // This is a local copy. The dialog gets its address, and changes made there reach the
    // generation object only through set_disabled_models below.
    QSet<QString> disabled = generation_concern->disabled_models();
    SettingsDialogParameters parameters;
    parameters.photoshop = photoshop;
    // Without a history the count is 0.
    parameters.prompt_history_count = library().history() ? int(library().history()->getItems().size()) : 0;
    parameters.available_models = &models;
    parameters.ai_models_disabled = &disabled;
    // The dialog is declared after the catalogue and the set it points to, so it is destroyed
    // before them.
    dialog_settings dialog(parameters, this);
    dialog.custom_background_color = view_->custom_background();
    connect(&dialog, &dialog_settings::settingsChanged, this, &MainWindow::onPromptHistorySettingsChanged);
    // Cancelled or not, the stored values are applied again below.
    vel::message_box::run_modal(&dialog);
    // Has to come before apply_stored_settings, whose update_model_list call should already work
    // with the new set.
    generation_concern->set_disabled_models(disabled);
    apply_stored_settings(previous_language, previous_version);
}

// Brings the window in line with the stored settings, whether or not they changed. The two
// previous values serve only to find out whether the language or the Photoshop version is a
// different one now.
void MainWindow::apply_stored_settings(const QString& previous_language, const QString& previous_photoshop_version)
{
    updateSendToButtonLabels();
    apply_transfer_arrow_setting();

    view_->change_custom_background(
        settings_.value(app_settings::view_background_color_custom, QColor(ui_color::view_custom)).value<QColor>());

    apply_d50_fallback_setting();

    // When this returns true the rest is skipped: the Photoshop bridge is not replaced and the
    // lists are not refreshed.
    if (vel::ask_for_application_restart_if_language_changed(this, previous_language))
        return;

    const QString version = settings_.value(vel::photoshop_api::default_ps_version_key, QString()).toString();
    // The bridge is replaced only on a real change, so closing the dialog with the same version
    // keeps the present one.
    if (version != previous_photoshop_version) {
        qCInfo(main_window_log, "Selected Photoshop version changed from '%s' to '%s'.",
               qUtf8Printable(previous_photoshop_version), qUtf8Printable(version));
        host_apps_concern->replace_photoshop_bridge(version);
    }
    update_model_list();
    update_image();
    update_thumbnail_bar();
}

// Builds the about box on the stack, adds a row of two buttons and the shortcut list, and blocks
// until it is closed. Web addresses come from the settings if present, otherwise from the defaults
// above.
void MainWindow::open_about_box()
{
    const QString style = QStringLiteral("#logobg{background-color:%1;}").arg(ui_color::css(ui_color::logo));
    vel::dialog_about about(this, true, style, 109, 20);
    about.set_website_url(settings_.value(QStringLiteral("about_website_text"), website_text_default).toString(),
                          QUrl(settings_.value(QStringLiteral("about_website_url"), website_url_default).toString()));

    auto* row = new QWidget(&about);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setSpacing(5);
    // With this stretch and the one after the buttons, the pair stays in the middle of the row.
    row_layout->addStretch(1);
    auto* tour_button = new button_round_quillon(tr("Show guided tour again"), QString(), row);
    auto* tutorials_button = new button_round_quillon(tr("Watch tutorials"), QString(), row);
    tour_button->setObjectName(QStringLiteral("show_tour_again"));
    tutorials_button->setObjectName(QStringLiteral("watch_tutorials"));
    row_layout->addWidget(tour_button, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    row_layout->addWidget(tutorials_button, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    row_layout->addStretch(1);
    about.layout->addWidget(row);
    // The box is captured by reference, which holds because it is also the connection's context:
    // the handler cannot outlive it. The tour goes back to step 0 before its widgets are updated,
    // and the box then closes to uncover the window.
    connect(tour_button, &QPushButton::clicked, &about, [this, &about] {
        tour_.set_step(0);
        tour_.update_widgets();
        about.close();
    });
    // Unlike the tour button, this one leaves the about box open. The address is read at the
    // click.
    connect(tutorials_button, &QPushButton::clicked, this, [this] {
        vel::desktop_launcher::open_web_page(
            this, tr("Watch tutorials"),
            QUrl(settings_.value(QStringLiteral("tutorials_url"), tutorials_url_default).toString()));
    });

    // Fixes the box to its size hint plus a fifth in width: a hint of 500 by 400 gives 600 by 400.
    // It is called again after the shortcut list is added, since the hint has grown by then and
    // the earlier fixed height would be too small.
    const auto fix_size = [&about] {
        const QSize hint = about.sizeHint();
        about.setFixedHeight(hint.height());
        about.setFixedWidth(int(hint.width() * 1.2));
    };
    fix_size();
    about.default_3rdparty_libs(true, true);

    auto* shortcuts = new vel::textedit(QString(), &about);
    shortcuts->setObjectName(QStringLiteral("shortcut_help"));
    shortcuts->setHtml(shortcut_help_html());
    shortcuts->setHtml(vel::replace_ctrl_on_mac(shortcuts->toHtml()));
    shortcuts->setReadOnly(true);
    shortcuts->setContextMenuPolicy(Qt::NoContextMenu);
    // The factor leaves room for the list beyond the height the text widget asks for by itself; a
    // hint of 100 gives 220.
    shortcuts->setFixedHeight(int(shortcuts->sizeHint().height() * 2.2));
    about.layout->addWidget(shortcuts);
    fix_size();

    about.exec_centered_on(this);
}

// Builds the table of keys for the about box in the current language. The list is kept by hand
// beside setup_shortcuts, so a key changed there needs its row changed here.
QString MainWindow::shortcut_help_html()
{
    // QT_TR_NOOP only marks the texts for the translation tools; the lookup happens in the loop
    // below, when the language is known.
    const std::pair<const char*, const char*> rows[] = {
        {QT_TR_NOOP("Left arrow key or A:"), QT_TR_NOOP("Loads the previous image (sorted by name)")},
        {QT_TR_NOOP("Right arrow key or D:"), QT_TR_NOOP("Loads the next image (sorted by name)")},
        {QT_TR_NOOP("CtXrl+0:"), QT_TR_NOOP("Fit image to view")},
        {QT_TR_NOOP("Alt+0:"), QT_TR_NOOP("Zoom to 1:1 (100%)")},
        {QT_TR_NOOP("Z:"), QT_TR_NOOP("Zoom to 1:1 (100%) view at the mouse cursor")},
        {QT_TR_NOOP("Q:"), QT_TR_NOOP("Toggles the photo editing area (eye icon)")},
        {QT_TR_NOOP("W:"), QT_TR_NOOP("Toggles color limit highlight mode")},
        {QT_TR_NOOP("CtXrl+C:"), QT_TR_NOOP("Copies the currently viewed image into the clipboard (without drawings)")},
        {QT_TR_NOOP("CtXrl+V:"), QT_TR_NOOP("Pastes an image from the clipboard")},
        {QT_TR_NOOP("F2 or Enter or Return:"), QT_TR_NOOP("Rename the currently loaded image file.")},
        {QT_TR_NOOP("F11:"), QT_TR_NOOP("Toggles fullscreen mode")},
        {QT_TR_NOOP("Escape:"),
         QT_TR_NOOP("Cancels dialog boxes, drawing mode and fullscreen mode. In this order one by one.")},
        {QT_TR_NOOP("Alt+I:"), QT_TR_NOOP("Toggles if image and monitor color profiles should be applied for the view")},
    };
    QString html = tr("<h3>Shortcuts:</h3>") + QLatin1Char('\n') + QStringLiteral("<table>\n");
    // Each pair becomes one table row, with the keys in the first cell and the description in the
    // second. Both are filled in by a single arg call, so a percent sign in the keys text cannot
    // be taken for the second place.
    for (const auto& [keys, description] : rows)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(tr(keys), tr(description));
    html += QStringLiteral("</table>\n<br><br>\n");
    return html;
}

// Ties Ctrl+Shift+G to the information box, in any window of the application.
void MainWindow::make_shortcut(QSharedPointer<QMap<QString, QString>> entries)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    // The handler holds its own shared pointer, so the map stays alive as long as the connection.
    // It is read at each key press and therefore shows the entries of that moment; a null pointer
    // counts as an empty map.
    connect(shortcut, &QShortcut::activated, this, [this, entries] {
        vel::message_box::information(this, QStringLiteral("Application Information"),
                                      system_information_text(entries ? *entries : QMap<QString, QString>()),
                                      QMessageBox::Ok);
    });
}

// Puts together plain text about the system, the compiler, the application and its build, followed
// by the extra entries if there are some.
QString MainWindow::system_information_text(const QMap<QString, QString>& entries)
{
    QString text = QStringLiteral("OS: %1\n").arg(QSysInfo::prettyProductName());
    text += QStringLiteral("ABI: %1\n").arg(QSysInfo::buildAbi());
    text += compiler_line();
    text += QStringLiteral("\nApplication: %1\nVersion: %2\n")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
    // The compiler fills in date and time when it compiles this source file, so a build that
    // leaves the file untouched keeps the older stamp.
    text += QStringLiteral("Build: ") + QStringLiteral(__DATE__ " " __TIME__) + QLatin1Char('\n');
    text += QLatin1Char('\n') + QString::fromStdString(git_version::versions_formatted());
    text += QStringLiteral("\nApplication does not use buildconfig system");
    if (!entries.isEmpty()) {
        text += QLatin1Char('\n');
        // QMap walks its entries in key order, so the lines come out sorted by key and not in the
        // order they were added.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            text += QStringLiteral("%1:\t\t%2\n").arg(it.key(), it.value());
    }
    return text;
}

// Shows the header's update button for a newer version and lets its click ask what to do. Nothing
// happens once the notice has been dismissed in this run, or if the header has no such button.
void MainWindow::update_available(const QString& version, const QUrl& url)
{
    if (update_notice_dismissed || !header_concern->update_button())
        return;
    // Removes the earlier click handlers, so a second notice replaces the first. Otherwise two
    // notices would bring up two questions on one click, the first with an outdated version.
    QObject::disconnect(header_concern->update_button(), &QPushButton::clicked, nullptr, nullptr);
    header_concern->update_button()->show();
    // Version and address are copied into the handler, as the references passed in may be gone by
    // the time of the click.
    connect(header_concern->update_button(), &QPushButton::clicked, this, [this, version, url] {
        const auto answer = vel::message_box::question(
            this, tr("Update Available"),
            tr("A new version of %1 is available.\n\nYou are using version %2 but %3 is available.")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(), version),
            tr("Open update page"), tr("Ignore for now"));
        // Any answer other than Yes counts as a dismissal for the rest of the run. After Yes the
        // flag stays unset, so a later notice can show the button again.
        if (answer == QMessageBox::Yes)
            vel::desktop_launcher::open_web_page(this, tr("Update Available"), url);
        else
            update_notice_dismissed = true;
        // The button goes away whichever answer was given.
        header_concern->update_button()->hide();
    });
}
