/*
 * Finds image files whose names Qt leaves out of its listings, by reading the folder through the
 * POSIX directory calls, where names arrive as raw bytes. Each entry passes a UTF-8 check, the
 * name filters and a file type check before its name is escaped for display.
 */
#include "unlisted_file_names.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace unlisted_file_names {

namespace {

bool valid_utf8(const QByteArray& name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result becomes a string.
    const QString decoded = decoder(name);
    Q_UNUSED(decoded)
    return !decoder.hasError();
}

QString escaped(const QByteArray& name)
{
    QString text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII stays as it is; control bytes, 0x7F and bytes from 0x80 are
        // escaped, so 0x09 becomes "\x09".
        if (byte >= 0x20 && byte < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return text;
}

} // namespace

QStringList undecodable_image_names(const QString& folder, const QStringList& name_filters)
{
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // The suffix is plain ASCII in every name the filters take; Latin-1 keeps each byte as one letter.
        if (valid_utf8(name) || !QDir::match(name_filters, QString::fromLatin1(name)))
            continue;
        struct stat info;
        // The raw name is looked up relative to the open folder; symbolic links are not followed
        // and so do not count as regular files.
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        names << escaped(name);
    }
    // readdir gives no particular order.
    names.sort();
    return names;
}

} // namespace unlisted_file_names
