#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bl::fuzz {

namespace {

QTemporaryDir* sandbox()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bl-fuzz-XXXXXX");
    return dir.get();
}

// Millions of inputs each log a warning: printing them would be most of the work.
void drop_message(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString home = sandbox()->path();
    const auto set = [](const char* name, const QString& value) {
        QDir().mkpath(value);
        qputenv(name, value.toLocal8Bit());
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + "/.config");
    set("XDG_DATA_HOME", home + "/.local/share");
    set("XDG_CACHE_HOME", home + "/.cache");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nexo");
    QCoreApplication::setApplicationName("Nexo Brightloom Fuzz");
    static int argc = 1;
    static char name[] = "bl_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("BL_FUZZ_VERBOSE"))
        qInstallMessageHandler(drop_message);
}

QString fresh_folder()
{
    QDir folder(sandbox()->filePath("input"));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

QString write_file(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("the sandbox can be written", path);
    return path;
}

QByteArray bytes_of(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

split_input split_at(const QByteArray& input, char separator)
{
    const qsizetype at = input.indexOf(separator);
    if (at < 0)
        return {input, {}};
    return {input.left(at), input.mid(at + 1)};
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "Fuzz property broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace bl::fuzz
