#include "bl_test_main.h"

#include "vel/core/run_off_gui_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <memory>

class test_run_off_gui_thread : public QObject
{
    Q_OBJECT

private slots:
    // Taking the result resets the future's state, so a promise that goes
    // afterwards (its worker lets go of it) cancels and finishes it a second
    // time, with nothing left to take. The watcher is not deleted yet while
    // done shows a modal question.
    void done_runs_once_when_the_promise_goes_while_done_runs()
    {
        QObject context;
        int calls = 0;
        int taken = 0;
        auto promise = std::make_unique<QPromise<int>>();
        promise->start();
        vel::when_ready(&context, promise->future(), [&](int value) {
            ++calls;
            taken = value;
            promise.reset();
            QEventLoop modal;
            QTimer::singleShot(0, &modal, &QEventLoop::quit);
            modal.exec();
        });
        promise->addResult(7);
        promise->finish();
        QTRY_COMPARE(calls, 1);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(taken, 7);
    }

    // A promise dropped before it gave a result leaves done uncalled.
    void done_is_not_called_without_a_result()
    {
        QObject context;
        int calls = 0;
        auto promise = std::make_unique<QPromise<int>>();
        promise->start();
        vel::when_ready(&context, promise->future(), [&](int) { ++calls; });
        promise.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

BL_TEST_GUILESS_MAIN(test_run_off_gui_thread)
#include "test_run_off_gui_thread.moc"
