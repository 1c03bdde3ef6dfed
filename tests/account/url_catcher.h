#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace bl::test {

// Collects the URLs that the program asks the desktop to open, instead of opening them.
class url_catcher : public QObject {
    Q_OBJECT
public:
    url_catcher();
    ~url_catcher() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);
};

} // namespace bl::test
