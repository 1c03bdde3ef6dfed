/*
 * Checks which URLs vel::open_web_url passes on to the desktop. Handlers registered with
 * QDesktopServices send the listed schemes to a recording slot instead of a browser, and each row
 * then compares both the return value and the number of URLs recorded.
 */
#include "bl_test_main.h"

#include "vel/system/open_web_url.h"

#include <QDesktopServices>
#include <QUrl>

// Stands in for the browser: records what would have been opened.
class url_sink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class test_open_web_url : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Handlers work per scheme, so the refused schemes need one too: without it a wrongly
        // opened file or ftp URL would go to the real desktop and not be counted.
        for (const char* scheme : {"https", "http", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    }

    void opens_only_web_urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://login.example.com/auth?state=1" << true;
        QTest::newRow("http to localhost") << "http://localhost:8080/login" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:4000/login" << true;
        QTest::newRow("http to ::1") << "http://[::1]:4000/login" << true;
        QTest::newRow("http elsewhere") << "http://login.example.com/" << false;
        QTest::newRow("http to a loopback-looking name") << "http://127.0.0.1.example.com/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://files.example.com/" << false;
        QTest::newRow("no host") << "https:///path" << false;
    }

    void opens_only_web_urls()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // The rows share one sink, so URLs left from an earlier row would spoil the count.
        sink.opened.clear();
        // An expected message that never arrives fails the test, so a refusal has to warn as well.
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not opening a URL"));
        QCOMPARE(vel::open_web_url(QUrl(url)), opened);
        QCOMPARE(sink.opened.size(), opened ? 1 : 0);
    }

private:
    url_sink sink;
};

BL_TEST_MAIN(test_open_web_url)
#include "test_open_web_url.moc"
