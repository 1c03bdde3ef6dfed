/*
 * Connects to a request's progress and finished signals and copies the results into plain fields
 * that a test can compare later. Call watch() before the event loop can deliver the end, then
 * wait(), then read the fields.
 */
#pragma once

#include "vel/net/network_request.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>

// Records what a request handle reports through `finished`, reading the
// network reply at that moment.
struct finished_recorder
{
    // Counts every emission, so a test can also notice a request that finishes twice.
    int count = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
    int status = 0;
    QByteArray body;
    bool raw_reply_present = false;
    qint64 last_progress = -1;
    QElapsedTimer clock;
    qint64 finished_at = -1; // ms after watch()

    // The connected lambdas hold this recorder's address, so it must stay in place while the reply
    // can still emit.
    void watch(vel::network_request::Reply* reply)
    {
        clock.start();
        QObject::connect(reply, &vel::network_request::Reply::progress,
                         [this](qint64 received, qint64) { last_progress = received; });
        QObject::connect(reply, &vel::network_request::Reply::finished,
                         [this](vel::network_request::Reply*, QNetworkReply* raw) {
                             ++count;
                             finished_at = clock.elapsed();
                             raw_reply_present = raw != nullptr;
                             // Without a network reply, the error, status and body fields keep
                             // their earlier values.
                             if (!raw)
                                 return;
                             error = raw->error();
                             error_text = raw->errorString();
                             status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             // Reading takes the bytes out of the reply, so later readers must use
                             // this copy.
                             body = raw->readAll();
                         });
    }

    // n is the total since the recorder was made, not the number of further ends; if it is already
    // reached, the call returns true at once.
    bool wait(int n = 1, int timeout_ms = 20000)
    {
        return QTest::qWaitFor([this, n] { return count >= n; }, timeout_ms);
    }
};
