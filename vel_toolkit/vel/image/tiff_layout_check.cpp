/*
 * Walks the directories of a TIFF from its raw bytes and returns the first reason to refuse it, or
 * an empty string. The entry point settles byte order and offset width from the header, the reader
 * collects the few tags that matter from one directory, and the layout rules judge them before the
 * walk moves on to the first sub-directory. Errors travel as text, and failed reads are noticed
 * through the byte source's ok().
 */
#include "tiff_layout_check.h"

#include "image_header_bytes.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <limits>

namespace vel {

namespace {

// A tag added here is read only once it is also in the wanted set of reader::read().
enum tag : quint16 {
    image_width = 256,
    image_length = 257,
    bits_per_sample = 258,
    compression = 259,
    photometric = 262,
    samples_per_pixel = 277,
    planar_configuration = 284,
    sample_format = 339,
    sub_ifds = 330,
};

enum photometric_kind : quint64 {
    min_is_white = 0,
    min_is_black = 1,
    rgb = 2,
    palette = 3,
    separated = 5,
    ycbcr = 6,
    cie_lab = 8,
    icc_lab = 9,
    itu_lab = 10,
    log_l = 32844,
    log_luv = 32845,
};

enum sample_kind : quint64 { unsigned_integer = 1, signed_integer = 2, floating_point = 3 };

enum coding_kind : quint64 { sgi_log = 34676, sgi_log_24 = 34677 };

// Sub-directories deeper than this are not what a thumbnail chain looks like.
constexpr int max_depth = 4;
// The per-sample values read; layouts with more samples are refused anyway.
constexpr quint64 max_values = 8;

// A tag the file lacks is simply absent from values, and single_value() then supplies its default.
// With error set, values may be incomplete and must not be judged.
struct directory
{
    QMap<quint16, QList<quint64>> values; // the tags read, each with its values
    QString error;
};

// Both flags must be set from the header before read() is called, as they decide how each number,
// offset and entry size is taken.
struct reader
{
    const image_header_bytes& bytes;
    bool big_endian = false;
    bool big_tiff = false;

    int offset_width() const { return big_tiff ? 8 : 4; }

    quint64 number(qint64 offset, int width) const { return bytes.number(offset, width, big_endian); }

    // Zero marks a type that is not accepted, such as text, fractions or floats; values() turns it
    // into an error, so a wanted tag of such a type refuses the file.
    static int type_width(quint64 type)
    {
        switch (type) {
        case 1:
        case 6:
            return 1; // BYTE, SBYTE
        case 3:
        case 8:
            return 2; // SHORT, SSHORT
        case 4:
        case 9:
        case 13:
            return 4; // LONG, SLONG, IFD
        case 16:
        case 17:
        case 18:
            return 8; // LONG8, SLONG8, IFD8
        default:
            return 0;
        }
    }

    // The values of one entry whose field starts at `field`, at most max_values of them.
    QList<quint64> values(quint64 type, quint64 count, qint64 field, QString* error) const
    {
        const int width = type_width(type);
        if (width == 0 || count == 0) {
            *error = QStringLiteral("a tag of type %1 with %2 values").arg(type).arg(count);
            return {};
        }
        const quint64 wanted = qMin(count, max_values);
        qint64 start = field;
        // Values that fit into the field are stored in it; otherwise it holds their offset. In a
        // classic TIFF 4 / 2 = 2 SHORTs fit, so three bit depths lie elsewhere, while BigTIFF has
        // room for 8 / 2 = 4. The full count decides this, not the capped one.
        if (count > quint64(offset_width() / width)) {
            const quint64 at = number(field, offset_width());
            // Compared before the cast below, as a BigTIFF offset beyond the qint64 range would
            // turn negative there.
            if (at > quint64(bytes.size())) {
                *error = QStringLiteral("a tag's values lie past the end");
                return {};
            }
            start = qint64(at);
        }
        QList<quint64> list;
        for (quint64 i = 0; i < wanted; ++i) {
            quint64 value = number(start + qint64(i) * width, width);
            const bool is_signed = type == 6 || type == 8 || type == 9 || type == 17;
            // The shift isolates the sign bit: for an SSHORT, 0xFFFF >> 15 is 1, while 0x7FFF >>
            // 15 is 0 and the value is kept.
            if (is_signed && (value >> (8 * width - 1)) != 0)
                value = ~quint64(0); // negative: no sound value of any of these tags
            list.append(value);
        }
        if (!bytes.ok())
            *error = QStringLiteral("a tag's values lie past the end");
        return list;
    }

    directory read(qint64 offset) const
    {
        static const QSet<quint16> wanted{image_width,       image_length,  bits_per_sample,
                                          compression,       photometric,   samples_per_pixel,
                                          sample_format,     sub_ifds,      planar_configuration};
        directory dir;
        const int count_width = big_tiff ? 8 : 2;
        // An entry is tag, type, count and field: 2 + 2 + 4 + 4 = 12 bytes, or 2 + 2 + 8 + 8 = 20
        // in BigTIFF.
        const int entry_size = big_tiff ? 20 : 12;
        const quint64 entries = number(offset, count_width);
        // No more entries are accepted than the whole file could hold, say 100 classic ones in
        // 1200 bytes. This keeps a huge count from driving the loop or overflowing i * entry_size.
        if (!bytes.ok() || entries == 0 || entries > quint64(bytes.size()) / quint64(entry_size)) {
            dir.error = QStringLiteral("its directory cannot be read");
            return dir;
        }
        for (quint64 i = 0; i < entries && dir.error.isEmpty(); ++i) {
            const qint64 entry = offset + count_width + qint64(i) * entry_size;
            const auto id = quint16(number(entry, 2));
            // Other tags are passed over unread, so their types and values cannot refuse the file.
            if (!wanted.contains(id))
                continue;
            if (dir.values.contains(id)) {
                dir.error = QStringLiteral("tag %1 appears twice").arg(id);
                break;
            }
            const quint64 type = number(entry + 2, 2);
            const quint64 count = number(entry + 4, big_tiff ? 8 : 4);
            // The field follows the count, at entry + 8 in a classic TIFF and entry + 12 in
            // BigTIFF. An error set by this call ends the loop.
            dir.values.insert(id, values(type, count, entry + 4 + (big_tiff ? 8 : 4), &dir.error));
        }
        // Catches a failed read of an entry's tag number, which sets no error of its own.
        if (dir.error.isEmpty() && !bytes.ok())
            dir.error = QStringLiteral("its directory lies past the end");
        return dir;
    }
};

// One value for all samples; false when they differ.
bool single_value(const directory& dir, quint16 id, quint64 fallback, quint64* value)
{
    // A missing tag yields the fallback and true. When values differ, *value still holds the
    // first, which is what callers that ignore the result work with.
    const QList<quint64> list = dir.values.value(id);
    *value = list.isEmpty() ? fallback : list.first();
    for (const quint64 v : list) {
        if (v != *value)
            return false;
    }
    return true;
}

// The layouts the image library decodes soundly, by colour model.
bool decodable(quint64 kind, quint64 format, quint64 bits, quint64 samples, quint64 coding)
{
    int colours = 0;
    switch (kind) {
    case min_is_white:
    case min_is_black:
    case palette:
    case log_l:
        colours = 1;
        break;
    case rgb:
    case ycbcr:
    case cie_lab:
    case icc_lab:
    case itu_lab:
    case log_luv:
        colours = 3;
        break;
    case separated:
        colours = 4;
        break;
    default:
        return false;
    }
    // One sample beyond the colours is accepted and taken as alpha: rgb may have 3 or 4 samples,
    // separated 4 or 5.
    if (samples < quint64(colours) || samples > quint64(colours) + 1)
        return false;
    const bool alpha = samples > quint64(colours);
    // Every model let through above needs its own case here; one added only to the first switch
    // would be judged by the Lab rules in the default branch.
    switch (kind) {
    case log_l:
    case log_luv:
        // Bit depth and sample format are not looked at for these two models; the compression
        // alone decides.
        return !alpha && (coding == sgi_log || coding == sgi_log_24); // the codec decodes into floats
    case min_is_white:
    case min_is_black:
        if (format == unsigned_integer)
            return alpha ? bits == 8 : (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32);
        if (format == signed_integer)
            return !alpha && (bits == 16 || bits == 32);
        return format == floating_point && !alpha && (bits == 32 || bits == 64);
    case palette:
        return format == unsigned_integer && !alpha && (bits == 1 || bits == 4 || bits == 8);
    case rgb:
        if (format == unsigned_integer)
            return bits == 8 || bits == 16;
        return format == floating_point && (bits == 32 || (bits == 16 && !alpha));
    case separated:
        return format == unsigned_integer && (bits == 8 || bits == 16);
    case ycbcr:
        return format == unsigned_integer && bits == 8 && !alpha;
    default: // the Lab models
        return format == unsigned_integer && (bits == 8 || bits == 16) && !alpha;
    }
}

QString layout_refusal(const directory& dir)
{
    quint64 bits = 0, samples = 0, format = 0, kind = 0, coding = 0;
    single_value(dir, compression, 1, &coding);
    // Bit depth and sample format must agree across the samples, since decodable() judges one
    // value of each. The fallbacks are the TIFF defaults for missing tags: one unsigned sample of
    // 1 bit.
    if (!single_value(dir, bits_per_sample, 1, &bits) ||
        !single_value(dir, sample_format, unsigned_integer, &format))
        return QStringLiteral("its samples differ in size or format");
    single_value(dir, samples_per_pixel, 1, &samples);
    // Without the tag the codec guesses the colour model from the samples:
    // the layout must suit each model it may take.
    QList<quint64> kinds;
    if (dir.values.contains(photometric)) {
        single_value(dir, photometric, 0, &kind);
        kinds = {kind};
    } else if (samples < 3) {
        kinds = {min_is_black, min_is_white};
    } else if (samples == 3) {
        kinds = {rgb};
    } else {
        // Four 32-bit float samples would pass as rgb with alpha but not as separated, so without
        // the tag they are refused.
        kinds = {rgb, separated};
    }
    for (const quint64 k : kinds) {
        if (!decodable(k, format, bits, samples, coding))
            return QStringLiteral("a TIFF of %1 samples of %2 bits (sample format %3, colour model %4) "
                                  "cannot be decoded")
                .arg(samples)
                .arg(bits)
                .arg(format)
                .arg(k);
    }
    // Samples stored plane by plane are copied whole bytes at a time, even a
    // single sample of under 8 bits, on which the library asserts.
    quint64 planes = 1;
    single_value(dir, planar_configuration, 1, &planes);
    // A 1-bit grey image passes decodable() and is refused only here, when its planar
    // configuration is 2.
    if (planes == 2 && bits < 8)
        return QStringLiteral("a TIFF of samples of %1 bits stored plane by plane cannot be decoded").arg(bits);
    return {};
}

} // namespace

QString tiff_layout_refusal(const image_header_bytes& bytes, const tiff_size_check& size_refusal)
{
    // Sixteen bytes cover a BigTIFF header. A classic one takes 8, so the shorter length is enough
    // until the version is known.
    const QByteArray head = bytes.at(0, 16);
    if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM")))
        return QStringLiteral("it is not a TIFF");
    reader r{bytes, head.startsWith("MM")};
    const quint64 version = read_number(head, 2, 2, r.big_endian);
    if (version == 43) {
        r.big_tiff = true;
        // Bytes 4 and 5 of a BigTIFF header give the width of its offsets, which must be the 8
        // that offset_width() assumes.
        if (head.size() < 16 || read_number(head, 4, 2, r.big_endian) != 8)
            return QStringLiteral("its header cannot be read");
    } else if (version != 42) {
        return QStringLiteral("it is not a TIFF");
    }
    // The first directory's offset is at byte 4 and 4 bytes wide in a classic header, at byte 8
    // and 8 bytes wide in BigTIFF.
    qint64 offset = qint64(read_number(head, 4 + (r.big_tiff ? 4 : 0), r.offset_width(), r.big_endian));
    QSet<qint64> seen;
    for (int depth = 0; depth < max_depth; ++depth) {
        // The depth limit would end such a chain as well; this check ends it sooner and with its
        // own reason.
        if (seen.contains(offset))
            return QStringLiteral("its sub-directories form a loop");
        seen.insert(offset);
        const directory dir = r.read(offset);
        if (!dir.error.isEmpty())
            return dir.error;
        QString refusal = layout_refusal(dir);
        // The first directory's size is the header's; a thumbnail is decoded whole meanwhile.
        if (refusal.isEmpty() && depth > 0 && size_refusal) {
            quint64 width = 0, height = 0, bits = 0, samples = 0;
            single_value(dir, image_width, 0, &width);
            single_value(dir, image_length, 0, &height);
            single_value(dir, bits_per_sample, 1, &bits);
            single_value(dir, samples_per_pixel, 1, &samples);
            // The limits keep the casts harmless: a negative width, held as the largest quint64,
            // arrives as 2^31 and not as -1. An 8-bit rgb thumbnail passes 8 x 3 = 24 bits a
            // pixel.
            refusal =
                size_refusal(qint64(qMin<quint64>(width, 1u << 31)), qint64(qMin<quint64>(height, 1u << 31)),
                             unsigned(qMin<quint64>(bits * samples, 256)));
            if (!refusal.isEmpty())
                refusal = QStringLiteral("its thumbnail: ") + refusal;
        }
        if (!refusal.isEmpty())
            return refusal;
        // The library decodes the first sub-directory as the thumbnail, and so on down.
        const QList<quint64> children = dir.values.value(sub_ifds);
        // No sub-directory, or an offset of zero, ends the chain; every directory on it has passed
        // by now.
        if (children.isEmpty() || children.first() == 0)
            return {};
        // Capped so that the cast cannot produce a negative offset.
        offset = qint64(qMin<quint64>(children.first(), quint64(std::numeric_limits<qint64>::max())));
    }
    // Reached when four directories, the first included, have passed and the last still names
    // another.
    return QStringLiteral("its sub-directories nest too deep");
}

} // namespace vel
