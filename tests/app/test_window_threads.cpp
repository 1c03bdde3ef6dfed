#include "bl_test_main.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>

namespace {

// Threads of this process whose name begins so (the kernel keeps 15 bytes of it).
int threads_named(const QByteArray& prefix)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix))
            ++count;
    }
    return count;
}

const QByteArray loader_thread = QByteArrayLiteral("Image Loading");

} // namespace

// A window's image loaders live and end with it.
class test_window_threads : public QObject
{
    Q_OBJECT

private slots:
    void closed_windows_leave_no_loader_thread()
    {
        const int before = threads_named(loader_thread);
        for (int i = 0; i < 4; ++i) {
            auto window = bl::test::make_main_window();
            QVERIFY(window);
            QVERIFY(threads_named(loader_thread) > before);
            window.reset();
            // A joined thread may stay listed for a moment while it exits.
            QTRY_COMPARE(threads_named(loader_thread), before);
        }
    }
};

BL_TEST_MAIN(test_window_threads)
#include "test_window_threads.moc"
