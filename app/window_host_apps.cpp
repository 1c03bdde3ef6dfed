/*
 * Exchanges pictures with external image editors: it sends a rendered copy of the current image,
 * or saves the editor's active layer into the project folder. A button click goes to
 * start_host_app_step, which shows the waiting overlay and defers the work to a later turn of the
 * event loop. There the host_app key selects the bridge, which is created on first use and kept,
 * while the display name only fills the messages. setup_overlay has to run before a step for the
 * overlay to show; without it the steps still work.
 */
#include "window_host_apps.h"

#include "main_window.h"

#include "app_settings.h"
#include "bridges/photoshop_waiting_overlay.h"
#include "main_window_log.h"
#include "window_sidebars.h"

#include "vel/core/temp_filename.h"
#include "vel/image/save_libraries.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace {

// Hides the overlay when the last step holding it has finished.
class overlay_guard
{
public:
    explicit overlay_guard(QWidget* overlay) : overlay(overlay) {}
    // The overlay may have been destroyed along with the window by now; the QPointer is then null
    // and nothing is hidden.
    ~overlay_guard()
    {
        if (overlay)
            overlay->hide();
    }
    overlay_guard(const overlay_guard&) = delete;
    overlay_guard& operator=(const overlay_guard&) = delete;

private:
    QPointer<QWidget> overlay;
};

// The key must match the strings compared in the send and take steps exactly, since an unmatched
// key reaches no bridge and ends in the failure message.
const window_host_apps::host_app photoshop_app{QStringLiteral("photoshop"), QStringLiteral("Adobe Photoshop")};

} // namespace

window_host_apps::window_host_apps(MainWindow& window) : window(window) {}

window_host_apps::~window_host_apps() = default;

// The overlay is a child of the window outside any layout, so it does not follow the window's size
// by itself; follow_window_size has to pass on each change.
void window_host_apps::setup_overlay()
{
    photoshop_overlay = new vel::photoshop_waiting_overlay(true, &window);
    photoshop_overlay->set_text_top(MainWindow::tr("Waiting for Photoshop"));
    photoshop_overlay->setFixedSize(window.size());
    photoshop_overlay->hide();
}

void window_host_apps::follow_window_size(QSize size)
{
    if (photoshop_overlay)
        photoshop_overlay->setFixedSize(size);
}

// The sidebar buttons must exist by now: a missing one is skipped and not connected later. The
// texts keep their %1, which start_host_app_step replaces with the host's display name.
void window_host_apps::setup()
{
    if (button_round_quillon* send_to_ps_button = window.sidebars().send_to_ps_button_widget())
        connect(send_to_ps_button, &QPushButton::clicked, this,
                [this] { start_host_app_step(photoshop_app, MainWindow::tr("Sending image to %1"), true); });
    if (button_round_quillon* add_from_ps_button = window.sidebars().add_from_ps_button_widget())
        connect(add_from_ps_button, &QPushButton::clicked, this, [this] {
            start_host_app_step(photoshop_app, MainWindow::tr("Loading reference image from %1"), false);
        });
    updateSendToButtonLabels();
}

void window_host_apps::updateSendToButtonLabels()
{
    button_round_quillon* send_to_ps_button = window.sidebars().send_to_ps_button_widget();
    button_round_quillon* add_from_ps_button = window.sidebars().add_from_ps_button_widget();
    // Both buttons are needed; if one is missing, the other keeps its old text and tooltip as
    // well.
    if (!send_to_ps_button || !add_from_ps_button)
        return;
    send_to_ps_button->setText(send_to_app_short_name());
    add_from_ps_button->setText(send_to_app_short_name());
    send_to_ps_button->setToolTip(MainWindow::tr("Send to %1").arg(send_to_app_display_name()));
    add_from_ps_button->setToolTip(MainWindow::tr("Add from %1").arg(send_to_app_display_name()));
}

QString window_host_apps::send_to_app_short_name()
{
    return QStringLiteral("Ps");
}

QString window_host_apps::send_to_app_display_name()
{
    return QStringLiteral("Adobe Photoshop");
}

void window_host_apps::start_host_app_step(const host_app& app, const QString& overlay_text, bool send)
{
    // The deferred call below holds a copy of this guard, so the overlay stays up until the step
    // has returned, including any failure message it shows. If the call is dropped because this
    // object is gone, releasing the guard still hides the overlay.
    auto guard = std::make_shared<overlay_guard>(photoshop_overlay);
    if (photoshop_overlay) {
        photoshop_overlay->set_text_bot(overlay_text.arg(app.display_name));
        // The size and stacking order are set again for each step, as the window may have been
        // resized and other child widgets raised since the last one.
        photoshop_overlay->setFixedSize(window.size());
        photoshop_overlay->move(0, 0);
        photoshop_overlay->raise();
        photoshop_overlay->show();
    }
    // The step runs on a later turn, so the overlay is painted before the host blocks this thread.
    QTimer::singleShot(0, this, [this, app, guard, send] {
        if (send)
            send_to_host_app(app);
        else
            take_from_host_app(app);
    });
}

// The version setting is read only when the bridge is first created. A later change takes effect
// through replace_photoshop_bridge, not through this call.
vel::photoshop_api* window_host_apps::photoshop_bridge_on_demand()
{
    if (!photoshop_bridge)
        photoshop_bridge = std::make_unique<vel::photoshop_api>(
            window.settings().value(vel::photoshop_api::default_ps_version_key, QString()).toString(), true);
    return photoshop_bridge.get();
}

void window_host_apps::replace_photoshop_bridge(const QString& version)
{
    // The previous bridge is destroyed here, so a pointer obtained earlier from
    // photoshop_bridge_on_demand must not be kept across this call.
    photoshop_bridge = std::make_unique<vel::photoshop_api>(version, true);
}

vel::gimp_api* window_host_apps::gimp_bridge_on_demand()
{
    if (!gimp_bridge)
        gimp_bridge = std::make_unique<vel::gimp_api>();
    return gimp_bridge.get();
}

vel::affinity_api* window_host_apps::affinity_bridge_on_demand()
{
    if (!affinity_bridge)
        affinity_bridge = std::make_unique<vel::affinity_api>();
    return affinity_bridge.get();
}

// Only the photoshop key has a start hint. For the others the empty string makes the %2 in the
// messages disappear.
QString window_host_apps::host_app_hint(const host_app& app)
{
    return app.key == QLatin1String("photoshop") ? vel::photoshop_api::get_platform_start_hint(true) : QString();
}

// Works through a temporary PNG. On success the file is left in place, because the host was given
// its path and not the pixels; on any failure it is removed and the user is warned.
void window_host_apps::send_to_host_app(const host_app& app)
{
    const QString temp = vel::get_temp_filename(QStringLiteral("png"), QCoreApplication::applicationName());
    // What the user sees: selection applied, without drawn notes and AI label.
    const vel::image_unified<vel::image_crossbreed> output = window.generate_full_image(false, QRect(), false);
    bool ok = false;
    vel::image_unified<vel::image_freeimage> copy;
    if (!output.isNull()) {
        copy = vel::image_unified<vel::image_freeimage>(output);
        // The colour profile is taken from the loaded image and set on the copy before saving, so
        // it can go out with the file.
        if (window.image_view().image().profile)
            copy.set_icc_profile(window.image_view().image().profile);
    }
    // If rendering gave no image, copy is still empty and its width keeps it from being saved; ok
    // then stays false and the warning follows.
    if (copy.width() > 0 && copy.save(temp, -1, vel::save_libraries::freeimage, false, false, true)) {
        if (app.key == QLatin1String("photoshop"))
            ok = photoshop_bridge_on_demand()->load_document(temp);
        else if (app.key == QLatin1String("gimp"))
            ok = gimp_bridge_on_demand()->load_document(temp);
        else if (app.key == QLatin1String("affinity"))
            ok = affinity_bridge_on_demand()->load_document(temp);
    }
    if (ok)
        return;
    // No host took the copy, so nobody else will delete it.
    QFile::remove(temp);
    const QString hint = host_app_hint(app);
    vel::message_box::warning(&window, MainWindow::tr("Sending image to %1 failed").arg(app.display_name),
                              MainWindow::tr("Failed to send the image to %1.\nPlease make sure %1 is running.%2")
                                  .arg(app.display_name, hint),
                              QMessageBox::Ok);
}

// The free file name is chosen first, then the bridge of the matching host is asked to save its
// active layer there. An empty result means failure; a success is only logged, with no further
// step here.
void window_host_apps::take_from_host_app(const host_app& app)
{
    // Without a project folder the layer would land where nobody looks.
    if (!window.validate_dir_save())
        return;
    // A translation of these names has to keep the %1. Without it the loop below would test the
    // same name again and again and never end once that file exists.
    const QString pattern = app.key == QLatin1String("photoshop") ? MainWindow::tr("From-Photoshop-%1.png")
                            : app.key == QLatin1String("gimp")    ? MainWindow::tr("From-GIMP-%1.png")
                                                                  : MainWindow::tr("From-Affinity-%1.png");
    const QDir folder(window.folder().project_folder());
    QString path;
    // Takes the lowest free number, so gaps are filled: with 1 and 3 present, the new file gets 2.
    for (int n = 1;; ++n) {
        path = folder.filePath(pattern.arg(n));
        if (!QFileInfo::exists(path))
            break;
    }
    const bool full = window.settings()
                          .value(app_settings::photoshop_transfer_full_res,
                                 app_settings::photoshop_transfer_full_res_default)
                          .toBool();
    QString result;
    if (app.key == QLatin1String("photoshop"))
        result = photoshop_bridge_on_demand()->save_active_layer(
            full ? vel::photoshop_api::full : vel::photoshop_api::reduced, path);
    else if (app.key == QLatin1String("gimp"))
        result = gimp_bridge_on_demand()->save_active_layer(full ? vel::gimp_api::reduced : vel::gimp_api::full, path);
    else if (app.key == QLatin1String("affinity"))
        result = affinity_bridge_on_demand()->save_active_layer(
            full ? vel::affinity_api::reduced : vel::affinity_api::full, path);
    if (!result.isEmpty()) {
        qCDebug(main_window_log, "Saved image from external editor at: '%s'.", qUtf8Printable(result));
        return;
    }
    const QString hint = host_app_hint(app);
    vel::message_box::information(
        &window, MainWindow::tr("Loading from %1 failed").arg(app.display_name),
        MainWindow::tr("Failed to load an image/layer from %1.\nPlease make sure %1 is running and a document is open.%2")
            .arg(app.display_name, hint),
        QMessageBox::Ok);
}
