#pragma once

#include "vel/image/background_image_loader.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

namespace bl::test {

// Records a loader's results in the thread that made the recorder, without
// touching them from the loader thread (QSignalSpy would, unguarded).
class loader_results : public QObject
{
    Q_OBJECT
public:
    struct result
    {
        QString path;
        QSize size;
        QSize original_size;
        int bytes_per_pixel = 0;
        bool valid = false;
        QString emitting_thread;
    };

    explicit loader_results(vel::background_image_loader& loader);

    // Processes events until n results have arrived or ms have passed.
    bool wait_for(int n, int ms);
    QStringList paths() const;

    QList<result> list;

signals:
    void arrived();
};

} // namespace bl::test
