/*
 * Renders the file bar with tiles in several states, and a row of local tiles, into pictures for
 * viewing by eye. Only the loading and saving are checked, not the look. The bar comes first
 * because the local tiles borrow its loaded previews.
 */
#include "nexo_bar_fixture.h"
#include "screenshot_support.h"
#include "dam/widget_thumbnail.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QTest>

using bl::test::nexo_bar_fixture;

class test_nexo_file_bar_screenshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { screenshot::applyTheme(); }
    void bar_with_tiles_and_local_row();
};

void test_nexo_file_bar_screenshot::bar_with_tiles_and_local_row()
{
    nexo_bar_fixture fx;
    fx.f.provider_list = QJsonArray{bl::test::provider_json("archive", "Photos")};
    fx.f.restore();
    QTRY_VERIFY(fx.f.store().is_open_folder_complete());
    QList<vel::nexo::asset> assets = fx.assets(7);
    // The next lines vary what a tile has to draw: an SVG known only by its MIME type, a PSD, and
    // an asset without a preview address.
    assets[1].mime_type = "image/svg+xml";
    assets[1].name = "drawing";
    assets[2].name = "layers.psd";
    assets[3].thumbnail_url.clear();
    fx.bar->resize(900, 124);
    fx.bar->show_assets("a1", assets, false, true);
    const QList<widget_thumbnail*> tiles = fx.bar->thumbnails();
    QTRY_VERIFY(!tiles.at(0)->image.isNull() && !tiles.at(6)->image.isNull());
    widget_thumbnail::widget_thumbnail_selected = tiles.at(4);
    tiles.at(4)->update();
    tiles.at(5)->set_transfer_active(true);
    fx.bar->refresh_breadcrumb();

    // A row of local tiles as the project bar shows them.
    QWidget local;
    local.setStyleSheet("background:#1a1a1a;");
    auto* row = new QHBoxLayout(&local);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new widget_thumbnail(QString("/tmp/picture %1.%2").arg(i).arg(i % 2 ? "jpg" : "png"), &local);
        // i % 3 picks bar tiles 0, 1, 2 and 0 again, so tile 3, which has no preview, is not
        // borrowed from.
        tile->image = tiles.at(i % 3)->image;
        tile->star_rating = i + 1;
        tile->multi_edit_mark = i == 2;
        row->addWidget(tile);
    }
    local.move(0, 200);
    local.show();
    QVERIFY(QTest::qWaitForWindowExposed(&local));
    QTest::qWait(300);
    const QString bar_path = screenshot::save(screenshot::pictureOf(*fx.bar), "nexo_file_bar");
    const QString local_path = screenshot::save(screenshot::pictureOf(local), "local_tiles");
    QVERIFY(!bar_path.isEmpty() && !local_path.isEmpty());
    qInfo("%s\n%s", qPrintable(bar_path), qPrintable(local_path));
    // The selection is a static pointer and would otherwise outlast the tile it points to.
    widget_thumbnail::widget_thumbnail_selected = nullptr;
}

BL_SCREENSHOT_TEST_MAIN(test_nexo_file_bar_screenshot)
#include "test_nexo_file_bar_screenshot.moc"
