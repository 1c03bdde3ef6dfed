/*
 * Tests small helpers that have little to do with each other: a store of values by key, the text
 * and type of toolkit exceptions, the emptying of a layout, and names for temporary files. The
 * store is static and shared by the whole process, so its test erases the key it added.
 */
#include "bl_test_main.h"

#include "vel/ui/clear_layout.h"
#include "vel/core/exception.h"
#include "vel/core/global_storage.h"
#include "vel/core/temp_filename.h"
#include "vel/core/toolkit_assert.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

class test_toolkit_helpers : public QObject
{
    Q_OBJECT
private slots:
    void global_storage_keeps_the_first_value()
    {
        using store = vel::global_storage<std::string, std::string>;
        QCOMPARE(store::get("image_logo", ":/images/logo.png"), std::string(":/images/logo.png"));
        // The default of the call before must not have been stored, or it would come back here.
        QCOMPARE(store::get("image_logo", "other"), std::string("other")); // get added nothing
        store::insert("image_logo", ":/first.png");
        store::insert("image_logo", ":/second.png");
        QCOMPARE(store::get("image_logo", ""), std::string(":/first.png"));
        // Another value type is another store.
        QCOMPARE((vel::global_storage<std::string, int>::get("image_logo", 5)), 5);
        store::erase("image_logo");
        QCOMPARE(store::get("image_logo", "gone"), std::string("gone"));
    }

    void failed_assertion_text()
    {
        // An assertion that holds must pass without a throw, whatever the other arguments are.
        QVERIFY_THROWS_NO_EXCEPTION(vel::toolkit_assert(true, "f", 1, "g", "x"));
        try {
            vel::toolkit_assert(false, "vel_toolkit/vel/image_simple", 1174,
                                "pixel_argb &vel::image_freeimage::get(int, int) const", "bpp_==4");
            QFAIL("no exception");
        } catch (const std::exception& e) {
            // The whole text is compared, including the line break at its end: expression, file,
            // line number, then function.
            QCOMPARE(QByteArray(e.what()), QByteArray("assert \"bpp_==4\" failed at vel_toolkit/vel/image_simple:1174 in "
                                                      "pixel_argb &vel::image_freeimage::get(int, int) const\n"));
        }
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, VEL_ASSERT(1 + 1 == 3));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, throw vel::exception("blur failed"));
    }

    void clear_layout_empties_nested_layouts()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // A QPointer turns null when its object is deleted, which lets the checks below tell
        // hidden from deleted.
        QPointer<QLabel> top = new QLabel("a");
        layout->addWidget(top);
        auto* nested = new QVBoxLayout;
        QPointer<QLabel> n1 = new QLabel("b");
        QPointer<QLabel> n2 = new QLabel("c");
        nested->addWidget(n1);
        nested->addWidget(n2);
        layout->addLayout(nested);
        // Widgets that were never shown count as hidden, so without this the isHidden() checks
        // would pass for nothing.
        window.show();

        vel::clear_layout(layout);
        // A null layout is allowed and does nothing.
        vel::clear_layout(nullptr);
        QCOMPARE(layout->count(), 0);
        // The widgets are hidden at once but deleted later, so code that still holds a pointer to
        // one in the same event can go on using it.
        QVERIFY(top && n1 && n2);
        QVERIFY(top->isHidden() && n1->isHidden() && n2->isHidden());
        // Delivers the pending deletions now, without a return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!top && !n1 && !n2);
    }

    void temp_filename_shape_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("bare extension") << "png" << "shot";
        // Both spellings must give a single dot before "png".
        QTest::newRow("dotted extension") << ".png" << "shot";
        QTest::newRow("empty prefix") << "png" << "";
    }
    void temp_filename_shape()
    {
        QFETCH(QString, extension);
        QFETCH(QString, prefix);
        const QString path = vel::get_temp_filename(extension, prefix);
        // The expected form is the temporary directory, the prefix, a dash and six letters, such
        // as "shot-AbCdEf.png". With an empty prefix the name starts with the dash. The directory
        // is escaped because its path may hold characters that mean something in a pattern.
        const QRegularExpression shape(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QDir::tempPath() + "/" + prefix + "-") + "[A-Za-z]{6}\\.png"));
        QVERIFY2(shape.match(path).hasMatch(), qPrintable(path));
        // Only a name is made up. Creating the file is left to the caller.
        QVERIFY(!QFile::exists(path));
    }
};

BL_TEST_MAIN(test_toolkit_helpers)
#include "test_toolkit_helpers.moc"
