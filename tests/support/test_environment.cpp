/*
 * Gives the test process a throwaway home, so that its settings, data and caches stay apart from
 * the user's. The first prepare_environment() creates the folder and sets the variables; later
 * calls just repeat the Qt settings. hide_desktop_programs() needs that home and fails without it.
 */
#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace bl::test {

namespace {
std::unique_ptr<QTemporaryDir>& home_dir()
{
    // Static, so the folder lasts until the process exits normally and is then removed.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void prepare_environment()
{
    if (!home_dir()) {
        home_dir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bl-test-home-XXXXXX");
        const QString home = home_dir()->path();
        const auto set = [](const char* name, const QString& value) {
            QDir().mkpath(value);
            qputenv(name, value.toLocal8Bit());
        };
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_CACHE_HOME", home + "/.cache");
        qputenv("QT_LOGGING_RULES", "qt.network.*=false");
    }
    QStandardPaths::setTestModeEnabled(true);
    // A default-constructed QSettings takes its location from these two names.
    QCoreApplication::setOrganizationName("Nexo");
    QCoreApplication::setApplicationName("Nexo Brightloom");
}

QString temporary_home()
{
    return home_dir() ? home_dir()->path() : QString();
}

bool hide_desktop_programs()
{
    const QString empty = temporary_home() + QStringLiteral("/no-programs");
    // The home is checked before mkpath(), as without one the path would be "/no-programs" at the
    // root. PATH then stays changed for the rest of the process.
    if (temporary_home().isEmpty() || !QDir().mkpath(empty))
        return false;
    qputenv("PATH", QFile::encodeName(empty));
    qunsetenv("BROWSER");
    return true;
}

QString source_dir()
{
    return qEnvironmentVariable("BL_SOURCE_DIR");
}

QString binary_dir()
{
    return qEnvironmentVariable("BL_BINARY_DIR");
}

} // namespace bl::test
