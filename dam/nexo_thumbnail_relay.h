#pragma once

#include <QImage>
#include <QObject>

// Carries decoded DAM thumbnails from pool threads back to the GUI thread.
class nexo_thumbnail_relay : public QObject
{
    Q_OBJECT

public:
    // The one relay of the process; made on first use, never deleted.
    static nexo_thumbnail_relay* instance();

signals:
    void ready(quint64 ticket, const QImage& image);

private:
    nexo_thumbnail_relay() = default;
};
