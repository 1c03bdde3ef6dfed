#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace journey {

// Stands in for the web browser: it takes the pages the program opens (a DAM's login page),
// so that no real browser starts.
class browser : public QObject
{
    Q_OBJECT
public:
    browser();
    ~browser() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);
};

} // namespace journey
