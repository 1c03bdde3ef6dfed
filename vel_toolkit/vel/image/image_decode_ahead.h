#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct FIBITMAP;

namespace vel {

// The pixels of a file about to be written, decoded from the bytes it will
// hold on a thread of its own while the writing goes on, exactly as a load of
// that file decodes them (image_freeimage::decode_bytes_as_file).
class image_decode_ahead
{
public:
    image_decode_ahead(const QByteArray& bytes, const QString& path);
    // Does not wait: a decode still running frees its bitmap when it ends.
    ~image_decode_ahead();
    image_decode_ahead(const image_decode_ahead&) = delete;
    image_decode_ahead& operator=(const image_decode_ahead&) = delete;

    const QString& path() const { return path_; }
    // Waits for the decode; the bitmap passes to the caller (null when the
    // bytes did not decode, or on a second call).
    FIBITMAP* take();

private:
    struct state;
    std::shared_ptr<state> state_;
    QString path_;
};

} // namespace vel
