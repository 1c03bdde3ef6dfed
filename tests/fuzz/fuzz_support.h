#pragma once

// Shared by the fuzz targets and their corpus replay: a sandboxed process
// (temporary HOME, test-mode paths, its own settings), no log output, and a
// property check that ends the run the way a sanitizer does.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace bl::fuzz {

// Sets up the sandbox once; every target calls it first.
void init();

// The same with a widget application on the offscreen platform, for targets
// that drive widgets; called instead of init.
void init_gui();

// Readies image decoding once, at the pixel cap BL_FUZZ_MAX_MEGAPIXELS or else
// 16 MP, so that decodes stay quick.
void use_pixel_cap();

// A decode's size is within the pixel cap of use_pixel_cap; fails the input otherwise.
void check_pixel_cap(qint64 width, qint64 height);

// A folder of the sandbox that the current input may fill; emptied on each call.
QString fresh_folder();

// Writes bytes to a file in the folder; its path.
QString write_file(const QString& folder, const QString& name, const QByteArray& bytes);

QByteArray bytes_of(const std::uint8_t* data, std::size_t size);

// The input cut at its first byte equal to separator: the part before and the part after.
struct split_input
{
    QByteArray head;
    QByteArray tail;
};
split_input split_at(const QByteArray& input, char separator);

// A property of the code under test that the input broke: prints it and aborts.
[[noreturn]] void fail(const char* what, const QString& detail = {});

} // namespace bl::fuzz

#define BL_FUZZ_CHECK(condition, detail)                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::bl::fuzz::fail(#condition, detail);                                                            \
    } while (false)
