/*
 * Checks what the user gets when a folder, a file or a web page is to be opened, with and without
 * a desktop able to do so. initTestCase() hides the desktop programs, so a launch fails unless a
 * test registers a desktop_sink as URL handler. Message boxes go to the scripted_answer hook
 * instead of waiting for a user. Hook and handlers are global, so cleanup() takes them back after
 * each test.
 */
#include "bl_test_main.h"
#include "test_environment.h"

#include "vel/ui/desktop_launcher.h"
#include "vel/ui/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

// Stands in for the file manager and the browser: records what would have been opened.
class desktop_sink : public QObject
{
    Q_OBJECT
public:
    // The URLs in the order they arrived, repeats included, so a test can compare the complete
    // sequence.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot with this name and one QUrl argument, because QDesktopServices looks it
    // up by the name "open" at run time.
    void open(const QUrl& url) { opened.append(url); }
};

// Folders, files and pages go to the desktop; when nothing there can open them, the user is told
// where they are instead of nothing happening.
class test_desktop_launcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No desktop program can be found: the platform cannot start a file manager or a browser.
        QVERIFY(bl::test::hide_desktop_programs());
        // The folder and the empty picture are the only things created here; "gone" and
        // "folder/vanished.png" are missing on purpose.
        QVERIFY(QDir(scratch.path()).mkpath("folder"));
        QFile file(scratch.filePath("folder/picture.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void cleanup()
    {
        // The hook captures local variables of the test by reference, so it must not outlive that
        // test. This runs after each data row too, and also when a check has failed.
        vel::message_box::scripted_answer = nullptr;
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // The %1 in an expected text stands for the scratch folder, whose path is known only at run
    // time. The page rows have none, so their text is compared as written.
    void tells_where_when_nothing_starts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder") << "folder" << "folder"
                                << "No file browser could be started. The folder is here:\n\n%1/folder";
        QTest::newRow("missing folder") << "folder" << "gone" << "The folder does not exist:\n\n%1/gone";
        QTest::newRow("file") << "file" << "folder/picture.png"
                              << "No file browser could be started. The file is here:\n\n%1/folder/picture.png";
        QTest::newRow("page") << "page" << "https://tutorials.example.org/start"
                              << "No web browser could be started. The page is at:\n\n"
                                 "https://tutorials.example.org/start";
        QTest::newRow("page refused") << "page" << "ftp://tutorials.example.org/start"
                                      << "Only https pages are opened, and this address is none:\n\n"
                                         "ftp://tutorials.example.org/start";
    }

    void tells_where_when_nothing_starts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QStringList shown;
        bool selectable = false;
        // Takes the place of the user: it notes title and text of the box and accepts it, so the
        // launch can return.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                shown << box->windowTitle() + "|" + box->text();
                selectable = box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
                box->accept();
            }
        };
        QCOMPARE(launch(kind, target), false);
        // Comparing the whole list also demands that exactly one box appeared.
        QCOMPARE(shown, QStringList{"Open it|" + text.arg(scratch.path())});
        // The text must be selectable by mouse, so that the user can copy the path or address from
        // it.
        QVERIFY(selectable);
    }

    // With a desktop that opens them, nothing is asked.
    void opens_silently_when_the_desktop_can()
    {
        desktop_sink sink;
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
        // Counts boxes of any kind; a single one would mean that the user was bothered although
        // the desktop could open the target.
        int boxes = 0;
        vel::message_box::scripted_answer = [&](QDialog*) { ++boxes; };
        QVERIFY(launch("folder", "folder"));
        // A file that went away still shows its folder.
        QVERIFY(launch("file", "folder/vanished.png"));
        QVERIFY(launch("page", "https://tutorials.example.org/start"));
        QCOMPARE(boxes, 0);
        const QUrl folder = QUrl::fromLocalFile(scratch.filePath("folder"));
        // The folder is expected twice: once for itself and once in place of the vanished file
        // inside it.
        QCOMPARE(sink.opened, (QList<QUrl>{folder, folder, QUrl("https://tutorials.example.org/start")}));
    }

private:
    // Targets of kind "page" are passed on as they are, the others are taken relative to the
    // scratch folder. A kind other than "page" or "folder" ends up in reveal_file().
    bool launch(const QString& kind, const QString& target)
    {
        if (kind == "page")
            return vel::desktop_launcher::open_web_page(nullptr, "Open it", QUrl(target));
        const QString path = scratch.filePath(target);
        return kind == "folder" ? vel::desktop_launcher::show_folder(nullptr, "Open it", path)
                                : vel::desktop_launcher::reveal_file(nullptr, "Open it", path);
    }

    // Removed from disk together with the test object, so the files live as long as the tests that
    // use them.
    QTemporaryDir scratch;
};

BL_TEST_MAIN(test_desktop_launcher)
#include "test_desktop_launcher.moc"
