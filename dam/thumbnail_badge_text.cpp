/*
 * Derives a short format name from a MIME type, and separately strips a text down to badge form.
 * from_mime_type tries fixed names first and falls back to the subtype, which comes out in lower
 * case and at any length; reduced does the capitals and the cut.
 */
#include "thumbnail_badge_text.h"

#include <QList>
#include <QPair>

namespace thumbnail_badge_text {

QString reduced(const QString& text)
{
    QString out;
    // Skipped characters do not count towards the five: "ab-12.cdx" becomes "AB12C".
    for (const QChar c : text) {
        if (out.size() == 5)
            break;
        if (c.isLetterOrNumber())
            out += c.toUpper();
    }
    return out;
}

QString from_mime_type(const QString& mime_type)
{
    const QString type = mime_type.toLower();
    static const QList<QPair<QStringList, QString>> known = {
        {{QStringLiteral("jpeg"), QStringLiteral("jpg")}, QStringLiteral("JPG")},
        {{QStringLiteral("png")}, QStringLiteral("PNG")},
        {{QStringLiteral("webp")}, QStringLiteral("WEBP")},
        {{QStringLiteral("gif")}, QStringLiteral("GIF")},
        {{QStringLiteral("tiff")}, QStringLiteral("TIFF")},
        {{QStringLiteral("heic")}, QStringLiteral("HEIC")},
        {{QStringLiteral("heif")}, QStringLiteral("HEIC")},
    };
    // A match anywhere in the type is enough, and the first entry that matches wins.
    for (const auto& [needles, name] : known)
        for (const QString& needle : needles)
            if (type.contains(needle))
                return name;
    if (type.contains(QLatin1String("photoshop")) || type.endsWith(QLatin1String("/psd")))
        return QStringLiteral("PSD");
    for (const char* tail : {"pdf", "svg", "bmp"})
        if (type.contains(QLatin1String(tail)))
            return QString::fromLatin1(tail).toUpper();
    // Without a slash the whole text is kept, as lastIndexOf gives -1.
    // application/vnd.oasis.opendocument.text ends as text, model/gltf+json as gltf and
    // image/x-icon as icon.
    QString sub = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
    sub = sub.left(sub.indexOf(QLatin1Char('+')) < 0 ? sub.size() : sub.indexOf(QLatin1Char('+')));
    if (sub.startsWith(QLatin1String("vnd.")))
        sub = sub.mid(sub.lastIndexOf(QLatin1Char('.')) + 1);
    if (sub.startsWith(QLatin1String("x-")))
        sub = sub.mid(2);
    return sub;
}

} // namespace thumbnail_badge_text
