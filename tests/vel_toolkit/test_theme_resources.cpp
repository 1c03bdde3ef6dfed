/*
 * Checks that the theme's images and fonts are compiled into the program as Qt resources and can
 * be decoded. One test goes through a table of paths and expected sizes, another counts solid
 * pixels in three of the images, and the last loads two font files and asks Qt which font it
 * really picks.
 */
#include "bl_test_main.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

class test_theme_resources : public QObject
{
    Q_OBJECT

private slots:
    void images_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // Each name serves as the row's label and as the file name, so "dark_hover" becomes
        // ":/gui/button/dark_hover.png".
        for (const char* type : {"dark_normal", "dark_pressed", "dark_hover", "blank_normal", "blank_pressed",
                                 "header_normal", "header_pressed"})
            QTest::newRow(type) << QStringLiteral(":/gui/button/%1.png").arg(type) << QSize(24, 24);
        for (const char* box : {"unchecked", "checked", "disabled_unchecked", "disabled_checked"})
            QTest::newRow(box) << QStringLiteral(":/gui/checkbox/%1.png").arg(box) << QSize(14, 14);
        QTest::newRow("tinted checked") << ":/images/checkbox_checked.png" << QSize(38, 38);
        QTest::newRow("tinted unchecked") << ":/images/checkbox_unchecked.png" << QSize(38, 38);
        QTest::newRow("fold closed") << ":/gui/fold_closed.png" << QSize(12, 12);
        QTest::newRow("fold open") << ":/gui/fold_open.png" << QSize(12, 12);
        QTest::newRow("combo arrow") << ":/gui/combobox/arrow.png" << QSize(10, 10);
        QTest::newRow("slider knob") << ":/gui/fader/slider_knob.png" << QSize(38, 38);
        QTest::newRow("dropdown icon") << ":/images/dropdown_icon.png" << QSize(24, 24);
    }
    void images()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        // A missing or unreadable file gives a null image. Checked first, so that the failure
        // names the path and not just a wrong size.
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
    }

    void drawn_images_are_visible()
    {
        for (const char* path : {":/gui/button/dark_normal.png", ":/images/dropdown_icon.png", ":/gui/fold_open.png"}) {
            const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 200;
            // Guards against an image that loads but is blank. A 24x24 button needs more than 24
            // of its 576 pixels with an alpha above 200, so a single solid row is not enough.
            QVERIFY2(opaque > image.width(), path);
        }
    }

    void fonts_register_as_one_family()
    {
        const int regular = QFontDatabase::addApplicationFont(":/images/FreeSans.ttf");
        const int bold = QFontDatabase::addApplicationFont(":/images/FreeSansBold.ttf");
        // addApplicationFont returns -1 on failure.
        QVERIFY(regular >= 0 && bold >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(regular), QStringList{"FreeSans"});
        QCOMPARE(QFontDatabase::applicationFontFamilies(bold), QStringList{"FreeSans"});
        QFont font("FreeSans");
        font.setWeight(QFont::Weight(700));
        // QFontInfo tells what was matched, not what was asked for, so a fallback font or a
        // missing bold face shows up here.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("FreeSans"));
        QCOMPARE(info.weight(), 700);
    }
};

BL_TEST_MAIN(test_theme_resources)
#include "test_theme_resources.moc"
