#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace vel {

// Sends images to Photoshop and takes its active layer back by running scripts inside it; also lists
// the installed versions for the settings. The operating system part lives in platform::photoshop_host.
class photoshop_api
{
public:
    enum ImageResolution { reduced = 0, full = 1 };

    // Display name and location (bundle URL as text, empty for the system default).
    using version_entry = std::pair<QString, QString>;

    // Settings key of the chosen version's location; empty or absent means the system default.
    static const QString default_ps_version_key;

    // Binds to the version at location, or to the system default for an empty location.
    photoshop_api(const QString& location, bool unused);
    virtual ~photoshop_api();
    photoshop_api(const photoshop_api&) = delete;
    photoshop_api& operator=(const photoshop_api&) = delete;

    // Opens the file as a new document (Photoshop keeps a duplicate and deletes the file).
    bool load_document(const QString& path);
    // Exports the active or selected layers as PNG to path (a new temporary file when empty); returns
    // the written path, or empty on failure.
    QString save_active_layer(ImageResolution resolution, const QString& path);

    QString eval_js(const QString& script, bool wrap);
    static QString prepare_js(const QString& script, bool wrap);

    // Display name to location, ordered by name, first entry of a name kept.
    virtual QMap<QString, QString> installed_versions() const;
    virtual version_entry default_version() const;
    static QString default_version_label(const version_entry& entry);
    void log_ps_version_report() const;
    static QString get_platform_start_hint(bool leading_breaks);

    // "Photoshop <version>" for a bundle named "Adobe Photoshop <version>.app", else the path itself.
    static QString display_name_for_bundle_path(const QString& bundle_path);
    // The text as it must stand between the double quotes of a script string literal.
    static QString script_string_content(const QString& text);
    // Replaces %1, %2, ... in one pass, so a value holding "%2" stays as it is.
    static QString fill_placeholders(const QString& script, const QStringList& values);

    const QString& location() const { return bound_location; }

    // Test seam: when set, scripts run here instead of in the host (location, prepared script).
    static std::function<std::optional<QString>(const QString&, const QString&)> script_runner;

private:
    std::optional<version_entry> version_from_location(const QString& location) const;

    QString bound_location;
};

} // namespace vel
