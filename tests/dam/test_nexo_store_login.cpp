/*
 * Checks which login addresses the store passes to the browser and what it logs about them. URL
 * handlers send opened addresses to a recording object, and each test row emits the client's
 * login_redirect signal directly, so no connector is needed.
 */
#include "bl_test_main.h"

#include "connector/nexo_client.h"
#include "dam/nexo_store.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>

// QDesktopServices calls the handler by its slot name, so open has to stay a slot that takes a
// QUrl.
class browser_stand_in : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The store opens the connector's login pages in the browser, but only web pages.
class test_nexo_store_login : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // "file" is handled too, so a wrongly opened file would be recorded here and not reach the
        // desktop.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
    }

    void opens_login_pages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://connector.example.com/login?state=x" << true;
        QTest::newRow("local service") << "http://127.0.0.1:4711/api/v1/auth/login" << true;
        // Plain http is accepted for the local address only; elsewhere the page must use https.
        QTest::newRow("plain http elsewhere") << "http://connector.example.com/login" << false;
        QTest::newRow("file") << "file:///home/user/.bashrc" << false;
    }

    void opens_login_pages()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        vel::nexo::client client;
        nexo_store store(&client);
        QSignalSpy lines(&store, &nexo_store::log_line);
        // The recorder is shared by all rows, so entries of the row before are dropped.
        browser.opened.clear();
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not opening a URL"));
        emit client.login_redirect(QStringLiteral("nexo"), QUrl(url));
        QCOMPARE(browser.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().first().toString().startsWith(QStringLiteral("Open login for nexo: ")));
        // The login state from the query must stay out of the log.
        QVERIFY(!lines.first().first().toString().contains(QStringLiteral("state=")));
    }

private:
    browser_stand_in browser;
};

BL_TEST_MAIN(test_nexo_store_login)
#include "test_nexo_store_login.moc"
