#pragma once

#include "bridges/affinity_api.h"
#include "bridges/gimp_api.h"
#include "bridges/photoshop_api.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class MainWindow;

namespace vel {
class photoshop_waiting_overlay;
}

// The window's host applications: the "Send to" and "Add from" buttons of the tools sidebar, the
// bridges to the hosts (made on first use; a changed version setting replaces the Photoshop one)
// and the overlay over the window while a host works.
class window_host_apps : public QObject
{
public:
    struct host_app
    {
        QString key;
        QString display_name;
    };

    explicit window_host_apps(MainWindow& window);
    ~window_host_apps() override;
    window_host_apps(const window_host_apps&) = delete;
    window_host_apps& operator=(const window_host_apps&) = delete;

    // The overlay over the window, hidden; made once by the window's construction.
    void setup_overlay();
    // Wires the sidebar's buttons and labels them.
    void setup();
    void updateSendToButtonLabels();
    static QString send_to_app_short_name();
    static QString send_to_app_display_name();
    // The overlay covers the window at its new size.
    void follow_window_size(QSize size);
    vel::photoshop_waiting_overlay* overlay() const { return photoshop_overlay; }

    // Shows the overlay, then sends or takes on a later turn, so the overlay is painted before the
    // host blocks this thread.
    void start_host_app_step(const host_app& app, const QString& overlay_text, bool send);
    // The shown picture, as the user sees it, opened in the host; a box tells when no host took it.
    void send_to_host_app(const host_app& app);
    // The host's active layer saved into the project folder under the first free number.
    void take_from_host_app(const host_app& app);

    vel::photoshop_api* photoshop_bridge_on_demand();
    // Null until the first use.
    const vel::photoshop_api* photoshop_bridge_made() const { return photoshop_bridge.get(); }
    // A new Photoshop bridge for that version setting.
    void replace_photoshop_bridge(const QString& version);

private:
    vel::gimp_api* gimp_bridge_on_demand();
    vel::affinity_api* affinity_bridge_on_demand();
    static QString host_app_hint(const host_app& app);

    MainWindow& window;
    // A child of the window.
    vel::photoshop_waiting_overlay* photoshop_overlay = nullptr;
    std::unique_ptr<vel::photoshop_api> photoshop_bridge;
    std::unique_ptr<vel::gimp_api> gimp_bridge;
    std::unique_ptr<vel::affinity_api> affinity_bridge;
};
