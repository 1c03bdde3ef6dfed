#include "bl_test_main.h"

#include "app/save_image_name.h"

// Save Image names its file after the shown file or DAM asset; an asset's name
// is outside text and must end up as one plain file name.
class test_save_image_name : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        const QString ts = QStringLiteral(" 2025-01-02 03-04-05-678");
        QTest::newRow("earlier timestamp goes") << "/p/fox 2024-01-02 03-04-05-678.PNG" << ".png"
                                                << "fox" + ts + ".png";
        QTest::newRow("control characters") << QStringLiteral("bad\x01na\x1bme\n.jpg") << ".jpeg"
                                            << "bad_na_me_" + ts + ".jpeg";
        QTest::newRow("backslashes") << "a\\..\\b.jpg" << ".jpeg" << "a_.._b" + ts + ".jpeg";
        QTest::newRow("only the last part of a path") << "../../etc/x.jpg" << ".jpeg" << "x" + ts + ".jpeg";
    }
    void names()
    {
        QFETCH(QString, shown);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QCOMPARE(save_image_name(shown, QStringLiteral(" 2025-01-02 03-04-05-678"), suffix), name);
    }
};

BL_TEST_GUILESS_MAIN(test_save_image_name)
#include "test_save_image_name.moc"
