/*
 * Checks the two pure text builders of the breadcrumb, one for the result count and one for the
 * whole line, with tables of inputs and expected strings. No widget is created, so the cases fix
 * only wording, order and separators.
 */
#include "dam/nexo_breadcrumb.h"

#include <QTest>

class test_nexo_breadcrumb : public QObject
{
    Q_OBJECT
private slots:
    void count_text_data();
    void count_text();
    void full_text_data();
    void full_text();
};

void test_nexo_breadcrumb::count_text_data()
{
    QTest::addColumn<int>("filters");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("expected");
    // A total of -1 means unknown. The number loaded so far then stands in, with a full-width plus
    // sign to show that there may be more.
    QTest::newRow("unknown total, filtered") << 1 << -1 << 50 << QStringLiteral("(filtered, 50\uFF0B results)");
    QTest::newRow("unknown total") << 0 << -1 << 50 << QStringLiteral("(50\uFF0B results)");
    // With an unknown total and nothing loaded there is no number worth showing. Only the filter
    // note is left, and without filters the text is empty.
    QTest::newRow("nothing loaded, filtered") << 2 << -1 << 0 << QStringLiteral("(filtered)");
    QTest::newRow("nothing loaded") << 0 << -1 << 0 << QString();
    QTest::newRow("one") << 0 << 1 << 1 << QStringLiteral("(1 result)");
    QTest::newRow("one, filtered") << 1 << 1 << 1 << QStringLiteral("(filtered, 1 result)");
    // A known total of 0 is shown, unlike an unknown one, and takes the plural. Only 1 is
    // singular.
    QTest::newRow("none") << 0 << 0 << 0 << QStringLiteral("(0 results)");
    QTest::newRow("many, filtered") << 1 << 12 << 12 << QStringLiteral("(filtered, 12 results)");
}

void test_nexo_breadcrumb::count_text()
{
    QFETCH(int, filters);
    QFETCH(int, total);
    QFETCH(int, loaded);
    QFETCH(QString, expected);
    QCOMPARE(nexo_breadcrumb::count_text(filters, total, loaded), expected);
}

void test_nexo_breadcrumb::full_text_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("search") << QStringLiteral("Photos") << QStringLiteral("Docs > 2024") << QStringLiteral("cat") << 12
                            << QString()
                            << QStringLiteral("Nexo / Photos > Docs > 2024 > Search > \u201Ccat\u201D (12 results)");
    // Without a connection label, the folder, count and file are all dropped, even though they are
    // set here.
    QTest::newRow("no label") << QString() << QStringLiteral("Docs") << QString() << 3 << QStringLiteral("a.jpg")
                              << QStringLiteral("Nexo");
    // The count belongs to the folder, so it stands before the file name.
    QTest::newRow("folder and file") << QStringLiteral("Photos") << QStringLiteral("Docs") << QString() << 1
                                     << QStringLiteral("a.jpg")
                                     << QStringLiteral("Nexo / Photos > Docs (1 result) > a.jpg");
    QTest::newRow("no path") << QStringLiteral("Photos") << QString() << QString() << -1 << QString()
                             << QStringLiteral("Nexo / Photos");
    // Names may contain %1 or markup. Filling a template step by step would replace such text in
    // names already inserted, so each must come out unchanged.
    QTest::newRow("placeholders stay literal")
        << QStringLiteral("%1 <b>x</b>") << QStringLiteral("%2") << QStringLiteral("%3") << -1 << QString()
        << QStringLiteral("Nexo / %1 <b>x</b> > %2 > Search > \u201C%3\u201D");
}

void test_nexo_breadcrumb::full_text()
{
    QFETCH(QString, label);
    QFETCH(QString, path);
    QFETCH(QString, search);
    QFETCH(int, total);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The parts not set here keep their defaults, so these rows cover neither filters nor a loaded
    // count.
    nexo_breadcrumb::parts p;
    p.connection_label = label;
    p.folder_path = path;
    p.search_text = search;
    p.total = total;
    p.file_name = file;
    QCOMPARE(nexo_breadcrumb::full_text(p), expected);
}

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(test_nexo_breadcrumb)
#include "test_nexo_breadcrumb.moc"
