#pragma once

#include <QByteArray>
#include <QImage>
#include <QRunnable>
#include <QString>

// Makes one tile preview on a pool thread: decodes downloaded bytes or reads the disk cache,
// shrinks the image to 150 x 100 at most, writes it back to the cache and reports it through
// the thumbnail relay (a null image when there is none).
class thumbnail_job : public QRunnable
{
public:
    // Thumbnail bytes above this are not decoded: no preview.
    static constexpr qint64 max_bytes = 8 * 1024 * 1024;

    thumbnail_job(quint64 ticket, const QString& connection_id, const QString& asset_id, const QByteArray& bytes);

    void run() override;

    // Fits the image into 150 x 100, keeping its aspect; smaller images come back as they are.
    static QImage fitted(const QImage& image);
    // Decodes bytes from the DAM within the decoding limits: never on the GUI thread.
    static QImage decode(const QByteArray& bytes);

private:
    quint64 ticket;
    QString connection_id;
    QString asset_id;
    QByteArray bytes;
};
