/*
 * Covers colours as style sheet text, fitting and tinting of images, hover icons, elided menu
 * entries and local files as mime data. The drawing tests paint into memory and read back single
 * pixels, so their expected positions are device pixels, twice the logical ones where the ratio is
 * 2. The hover test sends enter and leave events straight to a widget and looks at the icon its
 * setter last received.
 */
#include "bl_test_main.h"

#include "vel/ui/icon_hover_filter.h"
#include "vel/ui/menu_helpers.h"
#include "vel/ui/palette.h"
#include "vel/ui/tinted_icons.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

// The handlers see only events that the event filters let through, so a hover filter that
// swallowed one would leave its counter at zero.
class enter_counter : public QWidget
{
public:
    int enters = 0;
    int leaves = 0;

protected:
    void enterEvent(QEnterEvent*) override { ++enters; }
    void leaveEvent(QEvent*) override { ++leaves; }
};

// Samples the centre pixel only, so it suits icons of one solid colour, such as those made from
// the filled sources below. A null icon gives an empty image and so an invalid colour, which fails
// the comparison.
QColor normal_pixmap_colour(const QIcon& icon, QSize logical)
{
    const QImage image = icon.pixmap(logical, 2.0, QIcon::Normal).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class test_palette : public QObject
{
    Q_OBJECT

private slots:
    void css_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("expected");
        QTest::newRow("opaque") << QColor(1, 2, 3, 255) << "rgb(1,2,3)";
        // One step below opaque already needs the rgba form. Alpha is written as 0 to 255, not as
        // a fraction.
        QTest::newRow("alpha 254") << QColor(1, 2, 3, 254) << "rgba(1,2,3,254)";
        QTest::newRow("transparent") << QColor(0, 0, 0, 0) << "rgba(0,0,0,0)";
        QTest::newRow("palette rgb") << QColor(ui_color::focus) << "rgb(100,150,255)";
        QTest::newRow("palette alpha from source") << QColor(ui_color::tile_scrim_hover) << "rgba(62,62,62,235)";
    }
    void css()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, expected);
        QCOMPARE(ui_color::css(colour), expected);
    }

    void style_sheet_texts()
    {
        QCOMPARE(ui_color::tooltip_css(), QStringLiteral("QToolTip{border:1px solid rgb(99,99,99);background-image:"
                                                         "none;background-color:rgb(47,47,47);color:rgb(148,148,148);"
                                                         "font-size:12px;}"));
        // The menu text starts with the palette's rules and ends with those for disabled items.
        // The order counts, because among style rules of equal specificity the last one wins.
        QVERIFY(menu_css().startsWith(ui_color::menu_css()));
        QVERIFY(menu_css().endsWith(
            "QMenu::item:disabled{color:rgb(110,110,110);}QMenu::item:disabled:selected{background-color:rgb(40,40,"
            "40);color:rgb(110,110,110);}"));
        QVERIFY(ui_color::menu_css().contains("border-radius:8px;"));
        QCOMPARE(dialog_css(), QStringLiteral("QDialog{background-color:rgb(40,40,40);color:rgb(228,228,228);}"));
    }

    void fit_size_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("expected");
        // The height limits the scale: 100 / 400 = 0.25, so both sides become 100.
        QTest::newRow("square into wide box") << QSize(400, 400) << QSize(200, 100) << QSize(100, 100);
        QTest::newRow("landscape into square") << QSize(32, 16) << QSize(16, 16) << QSize(16, 8);
        // The scale is 12 / 30 = 0.4, which makes the width 10 * 0.4 = 4.
        QTest::newRow("portrait into square") << QSize(10, 30) << QSize(12, 12) << QSize(4, 12);
        // The height would be 1 * 10 / 1000 = 0.01 and round to nothing, so a side is held at 1 or
        // more.
        QTest::newRow("thin line keeps one pixel") << QSize(1000, 1) << QSize(10, 10) << QSize(10, 1);
        // A width of zero allows no ratio, so the box itself is the answer.
        QTest::newRow("empty image gives the box") << QSize(0, 5) << QSize(12, 12) << QSize(12, 12);
        // Scaling up works too: the height is 3 * 5 / 4 = 3.75, which rounds to 4 where truncation
        // would give 3.
        QTest::newRow("rounds half away from zero") << QSize(4, 3) << QSize(5, 5) << QSize(5, 4);
    }
    void fit_size()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, box);
        QFETCH(QSize, expected);
        QCOMPARE(vel::fit_size(image, box), expected);
    }

    void draw_image_fitted_is_sharp_and_centred_at_ratio_two()
    {
        QImage canvas(200, 100, QImage::Format_ARGB32);
        // 200 x 100 pixels at ratio 2 make a logical area of 100 x 50, which is the box passed to
        // the draw call.
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::transparent);
        QImage source(400, 400, QImage::Format_ARGB32);
        source.fill(QColor(10, 20, 30));
        {
            // The inner scope ends the painter before the canvas is read.
            QPainter painter(&canvas);
            draw_image_fitted(painter, QRect(0, 0, 100, 50), source, QColor(200, 100, 50));
        }
        // 100 x 100 device pixels at logical x 25: device columns 50..149, every row.
        QCOMPARE(qAlpha(canvas.pixel(49, 50)), 0);
        // Full tint colour in the outermost covered pixels shows that the edges are not blended.
        // The source's channels are all below 40, yet it is tinted here, while tint_image leaves
        // such dark pixels alone.
        QCOMPARE(canvas.pixelColor(50, 0), QColor(200, 100, 50));
        QCOMPARE(canvas.pixelColor(149, 99), QColor(200, 100, 50));
        QCOMPARE(qAlpha(canvas.pixel(150, 50)), 0);
    }

    void draw_image_fitted_keeps_colours_without_tint()
    {
        QImage canvas(10, 10, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QImage source(10, 10, QImage::Format_ARGB32);
        source.fill(QColor(10, 20, 30));
        QPainter painter(&canvas);
        // An invalid QColor means no tint, so the source colour has to come through unchanged.
        draw_image_fitted(painter, QRect(0, 0, 10, 10), source, QColor());
        painter.end();
        QCOMPARE(canvas.pixelColor(5, 5), QColor(10, 20, 30));
    }

    void tint_image_recolours_only_visible_light_pixels()
    {
        QTemporaryDir dir;
        QImage fixture(4, 1, QImage::Format_ARGB32);
        fixture.setPixel(0, 0, qRgba(39, 39, 39, 255));
        // One channel at 40 is enough to be recoloured, though the mean is only about 13. The
        // pixel before it has 39 in all three channels and stays as it is.
        fixture.setPixel(1, 0, qRgba(40, 0, 0, 255));
        fixture.setPixel(2, 0, qRgba(200, 200, 200, 0));
        fixture.setPixel(3, 0, qRgba(200, 200, 200, 128));
        // tint_image takes a path, so the fixture goes through a file. PNG is lossless, which
        // keeps the values 39 and 40 exact on either side of the limit.
        const QString path = dir.filePath("fixture.png");
        QVERIFY(fixture.save(path));

        const QImage tinted = vel::tint_image(path, ui_color::rgb(255, 0, 0));
        QCOMPARE(tinted.format(), QImage::Format_ARGB32);
        QCOMPARE(tinted.pixel(0, 0), qRgba(39, 39, 39, 255));
        QCOMPARE(tinted.pixel(1, 0), qRgba(255, 0, 0, 255));
        // Only alpha is compared, as the colour of a fully transparent pixel cannot be seen.
        QCOMPARE(qAlpha(tinted.pixel(2, 0)), 0);
        // The tint replaces the colour but keeps the pixel's own alpha of 128.
        QCOMPARE(tinted.pixel(3, 0), qRgba(255, 0, 0, 128));
        QVERIFY(vel::tint_image(dir.filePath("missing.png"), ui_color::white).isNull());
    }

    void make_tinted_icon_sizes_and_modes()
    {
        QImage source(32, 16, QImage::Format_ARGB32);
        source.fill(Qt::white);
        const QIcon icon = ui_color::make_tinted_icon(source, 16, 2, QColor(255, 0, 0));
        // Only the normal mode shows the colour passed in; the active and disabled modes take
        // theirs from the palette.
        const struct
        {
            QIcon::Mode mode;
            QColor colour;
        } expected[] = {{QIcon::Normal, QColor(255, 0, 0)},
                        {QIcon::Active, QColor(ui_color::text_preview)},
                        {QIcon::Disabled, QColor(ui_color::border_faint)}};
        for (const auto& e : expected) {
            // The 32 x 16 source fits into 16 as 16 x 8. A margin of 2 on each side makes that 20
            // x 12 logical, or 40 x 24 device pixels.
            const QPixmap pixmap = icon.pixmap(QSize(20, 12), 2.0, e.mode);
            QCOMPARE(pixmap.size(), QSize(40, 24));
            QCOMPARE(pixmap.devicePixelRatio(), 2.0);
            const QImage image = pixmap.toImage();
            // Image drawn 16 x 8 at (2, 2) logical: device 4..35 by 4..19.
            QCOMPARE(qAlpha(image.pixel(3, 10)), 0);
            QCOMPARE(image.pixelColor(4, 4), e.colour);
            QCOMPARE(image.pixelColor(35, 19), e.colour);
            QCOMPARE(qAlpha(image.pixel(36, 10)), 0);
            QCOMPARE(qAlpha(image.pixel(10, 20)), 0);
        }
    }

    void bind_hover_icon_follows_the_mouse_without_eating_events()
    {
        enter_counter widget;
        QImage source(8, 8, QImage::Format_ARGB32);
        source.fill(Qt::white);
        QIcon shown;
        int calls = 0;
        ui_color::bind_hover_icon(&widget, source, 8, 0, [&](const QIcon& icon) {
            shown = icon;
            ++calls;
        });
        // Binding calls the setter once by itself, so the normal icon is there before any event
        // arrives.
        QCOMPARE(calls, 1);
        QCOMPARE(normal_pixmap_colour(shown, QSize(8, 8)), QColor(ui_color::icon));

        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        // sendEvent returns only after the filters and the handler have run, so the icon can be
        // checked at once.
        QApplication::sendEvent(&widget, &enter);
        QCOMPARE(normal_pixmap_colour(shown, QSize(8, 8)), QColor(ui_color::text_preview));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(normal_pixmap_colour(shown, QSize(8, 8)), QColor(ui_color::icon));
        QCOMPARE(widget.enters, 1);
        QCOMPARE(widget.leaves, 1);
    }

    void bind_hover_icon_without_setter_throws_before_filtering()
    {
        QWidget widget;
        // Calling an empty std::function throws. That has to happen before a filter is attached,
        // so that the failed call leaves no icon_hover_filter child on the widget.
        QVERIFY_THROWS_EXCEPTION(std::bad_function_call,
                                 ui_color::bind_hover_icon(&widget, QImage(4, 4, QImage::Format_ARGB32), 4, 0, {}));
        QVERIFY(widget.findChildren<ui_color::icon_hover_filter*>().isEmpty());
    }

    void elided_action_doubles_ampersands_and_explains_cuts()
    {
        QMenu menu;
        QAction* short_action = add_elided_action(&menu, "Tom & Jerry", Qt::ElideRight);
        // A single & in an action's text marks the mnemonic and is not shown, so a literal one
        // must be doubled.
        QCOMPARE(short_action->text(), QStringLiteral("Tom && Jerry"));
        const QString long_text = QString(200, QLatin1Char('w'));
        QAction* long_action = add_elided_action(&menu, long_text, Qt::ElideMiddle);
        // 200 wide letters do not fit, so the entry is cut and the tooltip carries the full text.
        QVERIFY(long_action->text().size() < long_text.size());
        QCOMPARE(long_action->toolTip(), long_text);
        QCOMPARE(menu.actions().size(), 2);
    }

    void mime_local_file_only_for_regular_files()
    {
        QTemporaryDir dir;
        QMimeData mime;
        // The directory exists but is not a regular file, so the call is refused and the mime data
        // stays without URLs.
        QVERIFY(!set_mime_local_file(&mime, dir.path()));
        QVERIFY(!mime.hasUrls());
        QVERIFY(!set_mime_local_file(nullptr, dir.path()));
        QFile file(dir.filePath("a.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An empty file is enough, as this depends on the kind of entry and not on its content.
        QVERIFY(set_mime_local_file(&mime, file.fileName()));
        QCOMPARE(mime.urls(), QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
    }
};

BL_TEST_MAIN(test_palette)
#include "test_palette.moc"
