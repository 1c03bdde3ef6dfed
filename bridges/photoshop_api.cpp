#include "photoshop_api.h"

#include "platform/photoshop_host.h"

#include "vel/core/temp_filename.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lc_photoshop, "photoshop.api")

// The scripts live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void init_photoshop_scripts()
{
    Q_INIT_RESOURCE(photoshop_scripts);
}

namespace vel {

const QString photoshop_api::default_ps_version_key = QStringLiteral("photoshop_version");

std::function<std::optional<QString>(const QString&, const QString&)> photoshop_api::script_runner;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("vel::photoshop_api", text);
}

std::optional<QString> read_script(const QString& resource)
{
    init_photoshop_scripts();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lc_photoshop, "Script resource missing: %s", qUtf8Printable(resource));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

photoshop_api::photoshop_api(const QString& location, bool) : bound_location(location) {}

photoshop_api::~photoshop_api() = default;

bool photoshop_api::load_document(const QString& path)
{
    const auto script = read_script(QStringLiteral(":/photoshop_scripts/jsx/load_document.jsx"));
    if (!script)
        return false;
    return eval_js(fill_placeholders(*script, {script_string_content(path)}), true) == QLatin1String("undefined");
}

QString photoshop_api::save_active_layer(ImageResolution resolution, const QString& path)
{
    const auto script = read_script(QStringLiteral(":/photoshop_scripts/jsx/save_active_layer.jsx"));
    if (!script)
        return {};
    QString output = path;
    if (output.isEmpty())
        output = get_temp_filename(QStringLiteral("png"),
                                   QCoreApplication::applicationName().replace(QLatin1Char(' '), QLatin1Char('-')));
    output = QDir::toNativeSeparators(output);
    const QString reduced_flag = resolution == reduced ? QStringLiteral("true") : QStringLiteral("false");
    const QString result = eval_js(fill_placeholders(*script, {script_string_content(output), reduced_flag}), true);
    return result == QLatin1String("undefined") ? output : QString();
}

QString photoshop_api::eval_js(const QString& script, bool wrap)
{
    const QString prepared = prepare_js(script, wrap);
    const std::optional<QString> result = script_runner ? script_runner(bound_location, prepared)
                                                        : platform::photoshop_host::run_script(bound_location, prepared);
    return result.value_or(QString());
}

QString photoshop_api::prepare_js(const QString& script, bool wrap)
{
    if (!wrap)
        return script;
    return QStringLiteral("(function(){\n") + script + QStringLiteral("\n})()");
}

std::optional<photoshop_api::version_entry> photoshop_api::version_from_location(const QString& location) const
{
    const QString bundle = platform::photoshop_host::bundle_path(location);
    if (bundle.isEmpty()) {
        qCWarning(lc_photoshop, "Failed to get app bundle for Photoshop bundle URL %s", qUtf8Printable(location));
        return std::nullopt;
    }
    return version_entry{display_name_for_bundle_path(bundle), location};
}

QMap<QString, QString> photoshop_api::installed_versions() const
{
    QMap<QString, QString> versions;
    for (const QString& location : platform::photoshop_host::installed_locations()) {
        const auto entry = version_from_location(location);
        if (entry && !versions.contains(entry->first))
            versions.insert(entry->first, entry->second);
    }
    return versions;
}

photoshop_api::version_entry photoshop_api::default_version() const
{
    const QString location = platform::photoshop_host::default_location();
    if (location.isEmpty())
        return {};
    return version_from_location(location).value_or(version_entry{});
}

QString photoshop_api::default_version_label(const version_entry& entry)
{
    if (entry.second.isEmpty())
        return tr("System Default");
    const QString name = entry.first.isEmpty() ? tr("Unknown PS Version (%1)").arg(entry.second) : entry.first;
    return tr("System Default (%1)").arg(name);
}

void photoshop_api::log_ps_version_report() const
{
    const QString default_location = default_version().second;
    const QMap<QString, QString> versions = installed_versions();
    QString report;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        report += QStringLiteral("- %1 (%2)%3\n")
                      .arg(it.key(), it.value(),
                           it.value() == default_location ? QStringLiteral(" (default)") : QString());
    report.chop(1);
    qCDebug(lc_photoshop, "Detected PS Versions:\n%s", qUtf8Printable(report));
}

QString photoshop_api::get_platform_start_hint(bool leading_breaks)
{
    const QString hint = platform::photoshop_host::failure_hint();
    return leading_breaks ? QStringLiteral("\n\n") + hint : hint;
}

QString photoshop_api::display_name_for_bundle_path(const QString& bundle_path)
{
    static const QRegularExpression pattern(QStringLiteral("/Adobe Photoshop ([^\\./]+)\\.app"));
    if (!pattern.isValid()) {
        qCCritical(lc_photoshop, "Invalid version match expression: %s", qUtf8Printable(pattern.pattern()));
        return bundle_path;
    }
    const QRegularExpressionMatch match = pattern.match(bundle_path);
    return match.hasMatch() ? QStringLiteral("Photoshop %1").arg(match.captured(1)) : bundle_path;
}

QString photoshop_api::script_string_content(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            // Control characters and the two line separators JavaScript ends a literal at.
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString photoshop_api::fill_placeholders(const QString& script, const QStringList& values)
{
    QString out;
    out.reserve(script.size());
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('%') && i + 1 < script.size() && script.at(i + 1).isDigit()) {
            const int n = script.at(i + 1).digitValue();
            if (n >= 1 && n <= values.size()) {
                out += values.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace vel
