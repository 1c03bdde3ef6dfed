/*
 * Checks the About box, the library list it opens and the clickable labels. Dialogs run without a
 * user through vel::message_box::scripted_answer, a process-wide callback that is handed the
 * dialog and records what the test needs; whoever sets it clears it again, as it refers to objects
 * of one test. initTestCase() provides the logo and the version that later tests expect to find in
 * the box.
 */
#include "bl_test_main.h"

#include "vel/ui/clickable_label.h"
#include "vel/ui/dialog_3rd_part_lib_info.h"
#include "vel/ui/dialog_about.h"
#include "vel/system/git_version.h"
#include "vel/core/global_storage.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"

#include <QEnterEvent>
#include <QLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

namespace {

// The names of a library dialog's entries, in order (each entry's first label).
QStringList entry_names(QDialog* dialog)
{
    QStringList names;
    QLayout* layout = dialog->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Items that are not layouts themselves, such as plain widgets and spacers, are skipped.
        // An entry has to begin with a QLabel, because the cast is not checked.
        if (QLayout* entry = layout->itemAt(i)->layout())
            names << qobject_cast<QLabel*>(entry->itemAt(0)->widget())->text();
    }
    return names;
}

// Adds one list of names for each library dialog shown, so an empty `shown` means that none was
// opened. The callback holds `this`, so the object must stay where it was made.
struct scripted_dialogs
{
    QList<QStringList> shown;
    scripted_dialogs()
    {
        vel::message_box::scripted_answer = [this](QDialog* dialog) {
            if (qobject_cast<vel::dialog_3rd_part_lib_info*>(dialog))
                shown << entry_names(dialog);
        };
    }
    ~scripted_dialogs() { vel::message_box::scripted_answer = nullptr; }
};

// Relies on the library link being the first clickable label that findChild() meets.
vel::clickable_label* library_link(vel::dialog_about& box) { return box.findChild<vel::clickable_label*>(); }

void left_press(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(2, 2)); }

} // namespace

class test_about_box : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The logo is read once per process, so it is named before the first box.
        const QString path = dir.filePath("logo.png");
        // The 3:1 ratio matters below: at a height of 89 the logo has to be 267 wide.
        QImage logo(600, 200, QImage::Format_ARGB32);
        logo.fill(Qt::darkCyan);
        QVERIFY(logo.save(path));
        vel::global_storage<std::string, std::string>::insert("image_logo", path.toStdString());
        QCoreApplication::setApplicationVersion("2.4.1");
    }

    void logo_keeps_its_ratio_at_the_reduced_height()
    {
        vel::dialog_about box(nullptr, false, "#logobg{background-color:rgb(25,25,25);}", 109, 20);
        QWidget* header = box.findChild<QWidget*>("logobg");
        QVERIFY(header);
        QCOMPARE(header->height(), 97);
        auto* logo = header->findChild<vel::label*>();
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSize(267, 89));
    }

    void logo_size_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("wide") << QSize(600, 200) << QSize(267, 89);
        // 100 * 89 / 300 is 29.67, and the fraction is dropped.
        QTest::newRow("tall, truncated") << QSize(100, 300) << QSize(29, 89);
        // At height 89 the width would be 1,780,000. It is limited to 999999, and the height
        // follows: 999999 / 20000 is 49 without its fraction.
        QTest::newRow("absurdly wide") << QSize(20000, 1) << QSize(999999, 49);
        // A default QSize is invalid (-1 x -1), as for a picture that could not be read; the
        // height is kept and the width becomes 0.
        QTest::newRow("unreadable") << QSize() << QSize(0, 89);
    }
    void logo_size()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, expected);
        QCOMPARE(vel::dialog_about::logo_size(image, 89), expected);
    }

    void texts_of_the_box()
    {
        vel::dialog_about box(nullptr, false, QString(), 109, 20);
        QStringList texts;
        for (QLabel* l : box.findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains("2.4.1 - 64 Bit "));
        QVERIFY(!QImage(":/images/logo.png").isNull()); // the default logo is linked in
        // The footer is recognised by its end and the current year, so its other wording is free
        // to change.
        const QString footer_end = QString(" (%1)").arg(QString::fromStdString(git_version::version()));
        const QString year = QString::number(QDateTime::currentDateTimeUtc().date().year());
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [&](const QString& t) { return t.endsWith(footer_end) && t.contains(year); }));

        box.set_website_url("Example site", QUrl("https://example.com/a b?x=1"));
        // The space in the address is expected as it is, not as %20.
        QCOMPARE(box.website()->text(),
                 QString("<a style=\"color:#728a84;\" href=\"https://example.com/a b?x=1\">Example site</a>"));
    }

    void library_link_lists_the_chosen_libraries()
    {
        scripted_dialogs dialogs;
        vel::dialog_about box(nullptr, false, QString(), 109, 20);
        left_press(library_link(box));
        QVERIFY(dialogs.shown.isEmpty()); // no list chosen yet

        const QString qt = QStringLiteral("Qt " QT_VERSION_STR);
        // The first pair of flags brings FreeImage and Little CMS, the second Exiftool, and Qt is
        // in both. The second list lacks the first one's libraries, which shows that a new call
        // replaces the choice instead of adding to it.
        box.default_3rdparty_libs(false, true);
        left_press(library_link(box));
        box.default_3rdparty_libs(true, false);
        left_press(library_link(box));
        QCOMPARE(dialogs.shown, (QList<QStringList>{{qt, "FreeImage", "Little CMS"}, {qt, "Exiftool"}}));
    }

    void missing_licence_resource_is_named()
    {
        vel::dialog_3rd_part_lib_info libraries;
        // The dialog is never run: add() alone has to create the text field, with the error in
        // place of the licence.
        libraries.add("Thing", "Uses a thing.", ":/licences/not-there.txt");
        auto* text = libraries.findChild<QTextEdit*>();
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QString("Could not open license text resource at :/licences/not-there.txt"));
    }

    void centred_only_when_it_stays_on_the_first_screen()
    {
        QRect seen;
        // Runs while the dialog is up, when its final geometry is known. A failing QCOMPARE in
        // here leaves just the lambda; the test function goes on.
        vel::message_box::scripted_answer = [&seen](QDialog* dialog) {
            seen = dialog->geometry();
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        };
        vel::dialog_about box(nullptr, false, QString(), 109, 20);
        const QRect screen = QGuiApplication::screens().first()->geometry();
        QWidget owner;
        // An equal margin on all sides keeps the owner's centre at the screen's centre, where the
        // box has room.
        owner.setGeometry(screen.adjusted(10, 10, -10, -10));
        box.exec_centered_on(&owner);
        QCOMPARE(seen.center(), owner.geometry().center());

        const QRect before = seen;
        // The owner's centre now lies about 100 pixels beyond the corner of the screen (-50 +
        // 150), so the box has to stay where it was.
        owner.setGeometry(screen.right() - 50, screen.bottom() - 50, 300, 300);
        box.exec_centered_on(&owner);
        QCOMPARE(seen.topLeft(), before.topLeft());
        vel::message_box::scripted_answer = nullptr;
    }

    void clickable_label_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::newRow("clickable") << true;
        QTest::newRow("not clickable") << false;
    }
    void clickable_label()
    {
        QFETCH(bool, clickable);
        vel::clickable_label label("Link", clickable);
        QSignalSpy clicked(&label, &vel::clickable_label::clicked);
        QTest::mousePress(&label, Qt::RightButton, {}, QPoint(2, 2));
        QCOMPARE(clicked.count(), 0);
        // The signal comes with the press, without a release, and also for a label that is not
        // clickable: the flag affects just the cursor and the underline.
        left_press(&label);
        QCOMPARE(clicked.count(), 1);

        QCOMPARE(label.cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Enter and leave are sent by hand, so the test does not depend on where the real pointer
        // is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.styleSheet().contains("text-decoration: underline;"), clickable);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QVERIFY(label.styleSheet().contains("text-decoration: none;"));
    }
};

BL_TEST_MAIN(test_about_box)
#include "test_about_box.moc"
