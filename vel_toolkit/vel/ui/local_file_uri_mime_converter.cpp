/*
 * Converts local file URLs to the encoded byte strings of the platform's file-URL type and back,
 * dropping entries that are not local files. Both directions first ask mimeForUti whether the two
 * type names belong together and give an empty result if they do not. Outgoing data passes through
 * urls_of, which accepts a single URL or a list in either of two forms.
 */
#include "local_file_uri_mime_converter.h"

#include <QMimeData>
#include <QUrl>

namespace {
QList<QUrl> urls_of(const QVariant& data)
{
    QList<QUrl> urls;
    // A variant list is kept out of this branch, so its entries are collected one by one below.
    if (data.canConvert<QUrl>() && data.metaType().id() != QMetaType::QVariantList) {
        urls << data.toUrl();
        return urls;
    }
    if (data.canConvert<QVariantList>()) {
        for (const QVariant& v : data.toList())
            if (v.canConvert<QUrl>())
                urls << v.toUrl();
    }
    // The typed list is a fallback for when nothing was collected, so no URL is added twice.
    if (urls.isEmpty() && data.canConvert<QList<QUrl>>())
        urls = data.value<QList<QUrl>>();
    return urls;
}
} // namespace

QString MacLocalFileUriMimeConverter::utiForMime(const QString& mime) const
{
    return mime == QLatin1String("text/uri-list") ? file_url_type() : QString();
}

QString MacLocalFileUriMimeConverter::mimeForUti(const QString& uti) const
{
    return uti == file_url_type() ? QStringLiteral("text/uri-list") : QString();
}

QList<QByteArray> MacLocalFileUriMimeConverter::convertFromMime(const QString& mime, const QVariant& data,
                                                                const QString& uti) const
{
    QList<QByteArray> out;
    if (mimeForUti(uti) != mime)
        return out;
    for (const QUrl& url : urls_of(data)) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            out << QUrl::fromLocalFile(path).toEncoded();
    }
    return out;
}

QVariant MacLocalFileUriMimeConverter::convertToMime(const QString& mime, const QList<QByteArray>& data,
                                                     const QString& uti) const
{
    if (mimeForUti(uti) != mime)
        return {};
    QVariantList urls;
    for (QByteArray bytes : data) {
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        if (bytes.isEmpty())
            continue;
        const QUrl encoded = QUrl::fromEncoded(bytes);
        const QString path = encoded.isLocalFile() ? encoded.toLocalFile() : QString();
        if (path.isEmpty())
            continue;
        // Rebuilding the URL from its path drops a query or fragment.
        QUrl url = QUrl::fromLocalFile(path);
        if (url.host().toLower() == QLatin1String("localhost"))
            url.setHost(QString());
        if (url.isValid())
            urls << url;
    }
    // An invalid variant, not an empty list, reports that no usable URL was found.
    return urls.isEmpty() ? QVariant() : QVariant(urls);
}

int MacLocalFileUriMimeConverter::count(const QMimeData* mime_data) const
{
    return mime_data ? int(mime_data->urls().size()) : 0;
}

void installMacLocalFileDragMimeConverter()
{
}
