#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace bl::test {

// One HTTP request as a fake server received it, bytes as sent.
struct recorded_request
{
    QByteArray request_line; // "GET /a?b=1 HTTP/1.1"
    QByteArray method;
    QByteArray target;       // raw request target: path and query, undecoded
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
    QByteArray body;
    int connection = 0;      // 1-based number of the connection it came on

    QString path() const;    // decoded path without the query
    QUrlQuery query() const;
    // First header of that name, compared without regard to case; empty if none.
    QByteArray header(const QByteArray& name) const;
    bool has_header(const QByteArray& name) const;
    int header_count(const QByteArray& name) const;
};

} // namespace bl::test
