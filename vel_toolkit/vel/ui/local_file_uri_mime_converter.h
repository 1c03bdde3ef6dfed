#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class QMimeData;

// Maps the platform's file-URL drag type to "text/uri-list" and back for local
// files. Qt carries file URLs natively in drags here, so nothing registers it;
// the mapping is kept for the drag code that names the type.
class MacLocalFileUriMimeConverter
{
public:
    static QString file_url_type() { return QStringLiteral("public.file-url"); }

    QList<QByteArray> convertFromMime(const QString& mime, const QVariant& data, const QString& uti) const;
    QString utiForMime(const QString& mime) const;
    QString mimeForUti(const QString& uti) const;
    QVariant convertToMime(const QString& mime, const QList<QByteArray>& data, const QString& uti) const;
    int count(const QMimeData* mime_data) const;
};

// Installs the converter once per process; does nothing on this platform.
void installMacLocalFileDragMimeConverter();
