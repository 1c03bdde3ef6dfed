/*
 * Puts the process into its sandbox once, then serves each input with a folder, file writing, byte
 * cutting and a failure exit. Static flags guard the setup because a fuzzer calls its target many
 * times in one process. The sandbox must come first: the pixel cap is stored through QSettings,
 * and the input folder lies under the temporary home.
 */
#include "fuzz_support.h"

#include "test_environment.h"
#include "vel/image/image_decode_guard.h"
#include "vel/image/image_freeimage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace bl::fuzz {

namespace {

// Millions of inputs each log a warning: printing them would be most of the work.
void drop_message(QtMsgType, const QMessageLogContext&, const QString&) {}

// Whichever of init and init_gui runs first decides the kind of application object for the whole
// process; a later call of either returns at once.
void prepare(bool gui)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bl::test::prepare_environment();
    // Qt refers to argc and argv for as long as the application object lives, so they must outlive
    // this call.
    static int argc = 1;
    static char name[] = "bl_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of the targets live to the end of the process.
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("BL_FUZZ_VERBOSE"))
        qInstallMessageHandler(drop_message);
}

} // namespace

void init()
{
    prepare(false);
}

void init_gui()
{
    prepare(true);
}

void use_pixel_cap()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vel::image_freeimage::init();
    const QString cap = qEnvironmentVariable("BL_FUZZ_MAX_MEGAPIXELS", QStringLiteral("16"));
    QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, cap.toDouble());
}

void check_pixel_cap(qint64 width, qint64 height)
{
    // The 64-bit sides keep the product of two int sizes from overflowing.
    const qint64 pixels = width * height;
    if (pixels > vel::outside_image_pixel_cap())
        fail("the decode stays within the pixel cap", QStringLiteral("%1 x %2").arg(width).arg(height));
}

QString fresh_folder()
{
    QDir folder(bl::test::temporary_home() + "/fuzz-input");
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

// Cuts at the first match only: "a:b:c" at ':' gives "a" and "b:c". Without a separator the tail
// is empty.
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
