/*
 * Checks the watermark label pictures in the resources, the chooser entry that scales and fits
 * them, and the button that picks a corner. The geometry is tested through static functions that
 * need no window; painting is tested by grabbing shown widgets. Corners are numbered clockwise
 * from the top right: 0 top right, 1 bottom right, 2 bottom left, 3 top left.
 */
#include "bl_test_main.h"

#include "app/widget_ai_watermark.h"
#include "app/widget_watermark_corner.h"

#include "vel/ui/palette.h"

#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

class test_watermark_widgets : public QObject
{
    Q_OBJECT

private slots:
    // Every delivered label is a readable PNG under ":/ai_watermarks/".
    void label_images_delivered()
    {
        const QStringList names = QDir(":/ai_watermarks/").entryList(QDir::Files);
        // An exact count, so a label added to or dropped from the resources must be matched here.
        QCOMPARE(names.size(), 12);
        for (const char* name :
             {"LABEL_AI_black.png", "LABEL_AI_white transparent.png", "LABEL_AI GENERATED_white.png",
              "LABEL_AI GENERATED_black transparent.png", "LABEL_AI MODIFIED_black.png",
              "LABEL_AI MODIFIED_white transparent.png"}) {
            QVERIFY2(names.contains(QLatin1String(name)), name);
            const QImage image(QStringLiteral(":/ai_watermarks/") + QLatin1String(name));
            QVERIFY2(!image.isNull(), name);
        }
        const QImage transparent(":/ai_watermarks/LABEL_AI_white transparent.png");
        // Two pixels below the middle of the top edge lies background, not lettering, so its alpha
        // tells the transparent kind from the filled one.
        QCOMPARE(transparent.pixelColor(transparent.width() / 2, 2).alpha(), 0);
        const QImage opaque(":/ai_watermarks/LABEL_AI_white.png");
        QCOMPARE(opaque.pixelColor(opaque.width() / 2, 2).alpha(), 255);
    }

    void chooser_entry_scales_label()
    {
        const widget_ai_watermark entry(":/ai_watermarks/LABEL_AI GENERATED_white.png");
        QCOMPARE(entry.path, QStringLiteral(":/ai_watermarks/LABEL_AI GENERATED_white.png"));
        QCOMPARE(entry.image.height(), 60);
        QVERIFY(entry.image.width() <= 320);
        // A path that cannot be loaded gives a null image and no failure, so a caller has to check
        // for that.
        const widget_ai_watermark missing(":/ai_watermarks/none.png");
        QVERIFY(missing.image.isNull());
    }

    void fitted_rect_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QRect>("target");
        // The smaller scale wins: 160 / 320 = 0.5 gives 160 x 20, centred with (40 - 20) / 2 = 10
        // above.
        QTest::newRow("wider than widget") << QSize(320, 40) << QSize(160, 40) << QRect(0, 10, 160, 20);
        QTest::newRow("taller than widget") << QSize(60, 60) << QSize(160, 40) << QRect(60, 0, 40, 40);
        // A small image is enlarged as well: 80 x 20 doubles to fill the widget.
        QTest::newRow("same aspect") << QSize(80, 20) << QSize(160, 40) << QRect(0, 0, 160, 40);
    }
    void fitted_rect()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, widget);
        QFETCH(QRect, target);
        QCOMPARE(widget_ai_watermark::fitted_rect(image, widget), target);
    }

    void hover_quadrant_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QRect>("quadrant");
        // QRect built from two points includes both, so 0 to 19 is 20 pixels, half of the 40.
        QTest::newRow("top left") << QPoint(3, 3) << QRect(QPoint(0, 0), QPoint(19, 19));
        QTest::newRow("bottom right") << QPoint(30, 39) << QRect(QPoint(20, 20), QPoint(39, 39));
        // The border case: x = 20 is the first column of the right half, y = 19 the last row of
        // the upper one.
        QTest::newRow("top right") << QPoint(20, 19) << QRect(QPoint(20, 0), QPoint(39, 19));
        // A position outside the widget counts as the nearest one inside, so -5 falls in the left
        // half.
        QTest::newRow("outside left is limited") << QPoint(-5, 30) << QRect(QPoint(0, 20), QPoint(19, 39));
        QTest::newRow("outside right is limited") << QPoint(60, 60) << QRect(QPoint(20, 20), QPoint(39, 39));
    }
    void hover_quadrant()
    {
        QFETCH(QPoint, pos);
        QFETCH(QRect, quadrant);
        QCOMPARE(widget_watermark_corner::hover_quadrant(pos, QSize(40, 40)), quadrant);
    }

    // The chosen corner's square is filled; hovering paints a quadrant but keeps the corner.
    void corner_button_paints_choice_and_hover_keeps_corner()
    {
        widget_watermark_corner button;
        QCOMPARE(button.corner, 1);
        // Without mouse tracking Qt sends move events only while a button is held, and hovering
        // would go unnoticed.
        QVERIFY(button.testAttribute(Qt::WA_MouseTracking));
        // The sample points and the hover position below are fixed for 40 x 40.
        button.resize(40, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QColor text = ui_color::text;
        for (int corner = 0; corner < 4; ++corner) {
            button.corner = corner;
            const QImage shot = button.grab().toImage();
            // The index is the corner number, so the order here must match the button's numbering.
            const QPoint centres[4] = {{34, 5}, {34, 34}, {5, 34}, {5, 5}};
            for (int i = 0; i < 4; ++i) {
                const QColor fill = shot.pixelColor(centres[i]);
                // Checks the three other squares too: exactly one may have the text colour.
                QCOMPARE(fill == text, i == corner);
            }
        }
        // The loop leaves corner at 3, top left. The move goes to the bottom left with no button
        // held, so a hover that chose a corner would change it to 2.
        QMouseEvent move(QEvent::MouseMove, QPointF(8, 30), QPointF(8, 30), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &move);
        QCOMPARE(button.corner, 3);
    }

    void screenshot()
    {
        QWidget panel;
        panel.setStyleSheet("background-color: rgb(48,48,48);");
        // The layout and the widgets belong to the panel and are deleted with it at the end of the
        // test.
        auto* row = new QHBoxLayout(&panel);
        auto* corner = new widget_watermark_corner(&panel);
        corner->setFixedSize(40, 40);
        row->addWidget(corner);
        for (const char* name : {"LABEL_AI_white.png", "LABEL_AI GENERATED_black.png", "LABEL_AI MODIFIED_white transparent.png"}) {
            auto* entry = new widget_ai_watermark(QStringLiteral(":/ai_watermarks/") + QLatin1String(name), &panel);
            // At its image's own size the label is drawn without further scaling.
            entry->setFixedSize(entry->image.size());
            row->addWidget(entry);
        }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString folder = bl::test::binary_dir() + "/screenshots";
        // Saving an image does not create folders, so the folder has to exist first.
        QDir().mkpath(folder);
        const QString path = folder + "/watermark_widgets.png";
        // The picture is for looking at; the test compares it with nothing and fails only if it
        // cannot be written.
        QVERIFY(panel.grab().toImage().save(path));
        qInfo("Watermark widgets screenshot: %s", qPrintable(path));
    }
};

BL_TEST_MAIN(test_watermark_widgets)
#include "test_watermark_widgets.moc"
