#include "announced_image_size.h"

#include "image_header_bytes.h"

namespace vel {

namespace {

// Walks over at most this many blocks or chunks; real files have far fewer.
constexpr int max_steps = 1 << 20;

struct largest
{
    std::optional<announced_image> best;

    void offer(qint64 width, qint64 height, FREE_IMAGE_TYPE type = FIT_BITMAP, unsigned bits = 32,
               double extra = 0)
    {
        if (!best || double(width) * double(height) > double(best->width) * double(best->height))
            best = announced_image{width, height, type, bits, extra};
    }
};

// GIF: the logical screen and every frame's rectangle, each decoded 8 bits deep.
std::optional<announced_image> gif_size(const image_header_bytes& in)
{
    const QByteArray head = in.at(0, 13);
    if (!head.startsWith("GIF"))
        return std::nullopt;
    largest result;
    result.offer(qint64(read_number(head, 6, 2, false)), qint64(read_number(head, 8, 2, false)), FIT_BITMAP,
                 8);
    const auto table = [](quint64 packed) { return (packed & 0x80) ? qint64(3) << ((packed & 7) + 1) : 0; };
    qint64 at = 13 + table(read_number(head, 10, 1, false));
    const auto skip_sub_blocks = [&in, &at] {
        for (int step = 0; step < max_steps && in.ok(); ++step) {
            const qint64 length = qint64(in.number(at++, 1, false));
            if (length == 0)
                return;
            at += length;
        }
    };
    for (int step = 0; step < max_steps && in.ok(); ++step) {
        const quint64 block = in.number(at++, 1, false);
        if (block == 0x21) {
            ++at; // the extension's label
            skip_sub_blocks();
        } else if (block == 0x2C) {
            const QByteArray descriptor = in.at(at, 9);
            if (descriptor.isEmpty())
                break;
            result.offer(qint64(read_number(descriptor, 4, 2, false)),
                         qint64(read_number(descriptor, 6, 2, false)), FIT_BITMAP, 8);
            at += 9 + table(read_number(descriptor, 8, 1, false)) + 1; // and the LZW code size
            skip_sub_blocks();
        } else {
            break; // the trailer, or a block the decoder stops at too
        }
    }
    return result.best;
}

// MNG: the frame and every embedded PNG or JNG; 16-bit samples decode as 64-bit
// pixels. The decoder takes memory for each chunk as long as its length says,
// and a length it reads in part past the end of the file (as zeros) is any length.
std::optional<announced_image> mng_size(const image_header_bytes& in)
{
    if (in.at(0, 8) != QByteArray("\x8aMNG\r\n\x1a\n", 8))
        return std::nullopt;
    const auto damaged = [](const QString& why) {
        announced_image image;
        image.damage = why;
        return image;
    };
    largest result;
    qint64 at = 8;
    bool ended = false;
    for (int step = 0; step < max_steps && at + 12 <= in.size(); ++step) {
        const qint64 length = qint64(in.number(at, 4, true));
        const QByteArray type = in.at(at + 4, 4);
        if (length > in.size() - at - 12)
            return damaged(QStringLiteral("a chunk of %1 bytes runs past the end of the file").arg(length));
        if (type == "MHDR" || type == "IHDR" || type == "JHDR") {
            const QByteArray data = in.at(at + 8, 10);
            const bool deep = data.size() == 10 && quint8(data[8]) > 8;
            if (data.size() == 10)
                result.offer(qint64(read_number(data, 0, 4, true)), qint64(read_number(data, 4, 4, true)),
                             deep ? FIT_RGBA16 : FIT_BITMAP, deep ? 64 : 32);
        }
        if (!in.ok())
            break;
        if (type == "MEND") {
            ended = true;
            break;
        }
        at += 12 + length;
    }
    if (!ended && at != in.size())
        return damaged(QStringLiteral("it ends inside a chunk's header"));
    return result.best;
}

// A JPEG 2000 code stream's SIZ marker; the codec keeps 32 bits a sample of each component.
std::optional<announced_image> code_stream_size(const image_header_bytes& in, qint64 at)
{
    const QByteArray siz = in.at(at, 42);
    if (siz.size() < 42 || read_number(siz, 0, 2, true) != 0xFF4F || read_number(siz, 2, 2, true) != 0xFF51)
        return std::nullopt;
    const quint64 right = read_number(siz, 8, 4, true), bottom = read_number(siz, 12, 4, true);
    const quint64 left = read_number(siz, 16, 4, true), top = read_number(siz, 20, 4, true);
    const quint64 components = read_number(siz, 40, 2, true);
    if (left > right || top > bottom || components == 0)
        return std::nullopt;
    return announced_image{qint64(right - left), qint64(bottom - top), FIT_BITMAP, 32,
                           4.0 * double(components)};
}

// JP2: the image header box and the code stream, whichever is larger.
std::optional<announced_image> jp2_size(const image_header_bytes& in)
{
    largest result;
    qint64 at = 0;
    for (int step = 0; step < max_steps && at + 8 <= in.size(); ++step) {
        quint64 length = in.number(at, 4, true);
        const QByteArray type = in.at(at + 4, 4);
        qint64 header = 8;
        if (length == 1) {
            length = in.number(at + 8, 8, true);
            header = 16;
        } else if (length == 0) {
            length = quint64(in.size() - at);
        }
        if (!in.ok() || length < quint64(header) || length > quint64(in.size() - at))
            break;
        if (type == "jp2h") {
            at += header; // a super box: walk into it
            continue;
        }
        if (type == "ihdr") {
            const QByteArray data = in.at(at + header, 10);
            if (data.size() == 10)
                result.offer(qint64(read_number(data, 4, 4, true)), qint64(read_number(data, 0, 4, true)),
                             FIT_BITMAP, 32, 4.0 * double(read_number(data, 8, 2, true)));
        } else if (type == "jp2c") {
            if (const auto stream = code_stream_size(in, at + header))
                result.offer(stream->width, stream->height, FIT_BITMAP, 32, stream->decoder_bytes_per_pixel);
            break;
        }
        at += qint64(length);
    }
    return result.best;
}

// IFF ILBM or PBM: the bitmap header chunk. The decoder walks the chunks up to
// the picture data; a walk that misses it reads on past the end of the file
// for good, so a file whose chunks do not lead to it is refused.
std::optional<announced_image> iff_size(const image_header_bytes& in)
{
    if (in.at(0, 4) != "FORM")
        return std::nullopt;
    std::optional<announced_image> header;
    qint64 at = 12;
    for (int step = 0; step < max_steps && at + 8 <= in.size(); ++step) {
        const QByteArray id = in.at(at, 4);
        const qint64 length = qint64(in.number(at + 4, 4, true));
        if (!in.ok())
            break;
        if (id == "BODY")
            return header;
        if (id == "BMHD" && !header) {
            const QByteArray data = in.at(at + 8, 4);
            if (data.size() < 4)
                break;
            header = announced_image{qint64(read_number(data, 0, 2, true)), qint64(read_number(data, 2, 2, true))};
        }
        at += 8 + length + (length & 1);
    }
    announced_image damaged;
    damaged.damage = QStringLiteral("its chunks do not lead to its picture data");
    return damaged;
}

std::optional<announced_image> fixed_header_size(FREE_IMAGE_FORMAT fif, const image_header_bytes& in)
{
    switch (fif) {
    case FIF_SGI: {
        const QByteArray h = in.at(0, 12);
        if (h.size() < 12)
            return std::nullopt;
        const quint64 dimension = read_number(h, 4, 2, true);
        const qint64 width = qint64(read_number(h, 6, 2, true));
        const qint64 height = dimension < 2 ? 1 : qint64(read_number(h, 8, 2, true));
        return announced_image{width, height, FIT_BITMAP, read_number(h, 3, 1, true) > 1 ? 64u : 32u};
    }
    case FIF_DDS: {
        const QByteArray h = in.at(0, 20);
        if (h.size() < 20)
            return std::nullopt;
        return announced_image{qint64(read_number(h, 16, 4, false)), qint64(read_number(h, 12, 4, false))};
    }
    case FIF_KOALA:
        return announced_image{320, 200};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<announced_image> announced_image_size(FREE_IMAGE_FORMAT fif, const image_header_bytes& bytes)
{
    switch (fif) {
    case FIF_GIF:
        return gif_size(bytes);
    case FIF_MNG:
        return mng_size(bytes);
    case FIF_J2K:
        return code_stream_size(bytes, 0);
    case FIF_JP2:
        return jp2_size(bytes);
    case FIF_IFF:
        return iff_size(bytes);
    default:
        return fixed_header_size(fif, bytes);
    }
}

} // namespace vel
