/*
 * Checks how the bar fills its tiles with previews: from the disk cache if it can, else by a
 * limited number of downloads, which are decoded, scaled down and cached. The tests script replies
 * per asset id in fx.thumbs.replies, call show_assets and wait for the tile's image or its
 * load_failed. The fake counts the downloads, which tells a cache hit from a fetch. The cache lies
 * on disk and outlives a fixture, so init() empties it before each test and data row.
 */
#include "bl_test_main.h"
#include "nexo_bar_fixture.h"
#include "dam/nexo_thumbnail_cache.h"
#include "dam/thumbnail_job.h"
#include "vel/image/image_freeimage.h"
#include "dam/widget_thumbnail.h"

#include <FreeImage.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

using bl::test::fake_dam_thumbnails;
using bl::test::nexo_bar_fixture;
using bl::test::scripted_reply;

Q_DECLARE_METATYPE(bl::test::scripted_reply)

class test_nexo_file_bar_thumbnails : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void only_near_tiles_get_work_six_downloads_at_once();
    void cold_cache_downloads_warm_cache_does_not();
    void relisting_cancels_downloads_and_drops_late_results();
    void large_cached_preview_is_rewritten_smaller();
    void downloads_without_a_preview_data();
    void downloads_without_a_preview();
    void bytes_only_freeimage_reads_still_give_a_preview();
    void reload_of_asset_without_tile_clears_cache();
    void previews_past_the_pixel_cap_are_not_decoded_data();
    void previews_past_the_pixel_cap_are_not_decoded();
};

void test_nexo_file_bar_thumbnails::init()
{
    // The asset id "x" serves only to form a path, whose folder is then removed.
    QDir(QFileInfo(nexo_thumbnail_cache::filePath("a1", "x")).absolutePath()).removeRecursively();
}

void test_nexo_file_bar_thumbnails::only_near_tiles_get_work_six_downloads_at_once()
{
    {
        // Stalled downloads pile up: what the fake has seen is what runs at once.
        nexo_bar_fixture fx;
        fx.thumbs.stall_all = true;
        fx.bar->show_assets("a1", fx.assets(500), false, true);
        QTRY_COMPARE(fake_dam_thumbnails::count(*fx.f.nexo), 6);
        QCOMPARE(fx.bar->downloads_in_flight(), 6);
        // Reaching six proves little by itself; the pause gives a seventh download time to appear.
        QTest::qWait(100);
        QCOMPARE(fake_dam_thumbnails::count(*fx.f.nexo), 6);
    }
    // Tiles are 95 px apart: the viewport and 400 px either side hold at most 15 of them.
    nexo_bar_fixture fx;
    fx.bar->show_assets("a1", fx.assets(500, "b"), false, true);
    const QList<widget_thumbnail*> tiles = fx.bar->thumbnails();
    QTRY_VERIFY(!tiles.at(0)->image.isNull());
    QTRY_VERIFY(fake_dam_thumbnails::count(*fx.f.nexo) >= 10);
    QTest::qWait(100);
    const int near = fake_dam_thumbnails::count(*fx.f.nexo);
    QVERIFY2(near <= 15, qPrintable(QString::number(near)));
    // With at most 15 downloads this looks no further than tile 20, which lies beyond the range
    // that gets work.
    QVERIFY(tiles.at(near + 5)->image.isNull());

    // Scrolling serves the next ones.
    auto* scroller = fx.bar->findChild<QScrollArea*>();
    // 95 * 100 = 9500 px brings tile 100 to the left edge; tile 105 is 475 px to its right.
    scroller->horizontalScrollBar()->setValue(95 * 100);
    QTRY_VERIFY(!tiles.at(105)->image.isNull());
}

void test_nexo_file_bar_thumbnails::cold_cache_downloads_warm_cache_does_not()
{
    {
        nexo_bar_fixture fx;
        fx.bar->show_assets("a1", {fx.asset("c0", "c0.png")}, false, true);
        widget_thumbnail* tile = fx.bar->thumbnails().at(0);
        QTRY_VERIFY(!tile->image.isNull());
        QCOMPARE(fake_dam_thumbnails::count(*fx.f.nexo), 1);
        QCOMPARE(tile->image.size(), QSize(150, 100));
        const QString cached = nexo_thumbnail_cache::filePath("a1", "c0");
        QVERIFY(cached.contains("nexo_thumbnails/"));
        QVERIFY(cached.endsWith(".png"));
        QVERIFY(QFileInfo::exists(cached));
    }
    // A second bar with its own fake starts from a count of zero, so a filled tile without a
    // download can only come from the disk.
    nexo_bar_fixture fx;
    fx.bar->show_assets("a1", {fx.asset("c0", "c0.png")}, false, true);
    QTRY_VERIFY(!fx.bar->thumbnails().at(0)->image.isNull());
    QCOMPARE(fake_dam_thumbnails::count(*fx.f.nexo), 0);
}

void test_nexo_file_bar_thumbnails::relisting_cancels_downloads_and_drops_late_results()
{
    nexo_bar_fixture fx;
    // The reply takes 300 ms and the wait below 400 ms, so a late result would have arrived by the
    // time of the checks.
    fx.thumbs.replies["s0"] = scripted_reply::raw(fake_dam_thumbnails::png({40, 40}), 200, "image/png").with_delay(300);
    fx.bar->show_assets("a1", {fx.asset("s0", "s0.png")}, false, true);
    // Listing again may delete the tile, and QPointer then turns null instead of dangling.
    QPointer<widget_thumbnail> old = fx.bar->thumbnails().at(0);
    QTRY_COMPARE(fx.bar->downloads_in_flight(), 1);
    fx.f.add_connection("b1", "vault");
    fx.bar->show_assets("b1", {}, false, true);
    // The count falls to zero at once, without waiting for the delayed reply.
    QCOMPARE(fx.bar->downloads_in_flight(), 0);
    QTest::qWait(400);
    QVERIFY(!old || old->image.isNull());
    QVERIFY(!QFileInfo::exists(nexo_thumbnail_cache::filePath("a1", "s0")));
}

void test_nexo_file_bar_thumbnails::large_cached_preview_is_rewritten_smaller()
{
    QImage big(300, 200, QImage::Format_ARGB32);
    big.fill(Qt::red);
    nexo_thumbnail_cache::store("a1", "big", big);
    nexo_bar_fixture fx;
    fx.bar->show_assets("a1", {fx.asset("big", "big.png")}, false, true);
    QTRY_VERIFY(!fx.bar->thumbnails().at(0)->image.isNull());
    // 300 x 200 is halved to 150 x 100 for the tile, and the cached file is replaced by that size
    // a little later, hence the retrying check below.
    QCOMPARE(fx.bar->thumbnails().at(0)->image.size(), QSize(150, 100));
    QCOMPARE(fake_dam_thumbnails::count(*fx.f.nexo), 0);
    QTRY_COMPARE(nexo_thumbnail_cache::load("a1", "big").size(), QSize(150, 100));
}

void test_nexo_file_bar_thumbnails::downloads_without_a_preview_data()
{
    QTest::addColumn<scripted_reply>("reply");
    // The bytes begin with a valid small PNG, so only the length, max_bytes plus the PNG itself,
    // can be the reason to refuse them.
    QByteArray huge = fake_dam_thumbnails::png({20, 20});
    huge.append(QByteArray(thumbnail_job::max_bytes, '\0'));
    QTest::newRow("over 8 MiB") << scripted_reply::raw(huge, 200, "image/png");
    QTest::newRow("server error") << scripted_reply::raw("no", 500, "text/plain");
    QTest::newRow("not an image") << scripted_reply::raw("<html></html>", 200, "text/html");
    QTest::newRow("empty body") << scripted_reply::raw(QByteArray(), 200, "image/png");
}

void test_nexo_file_bar_thumbnails::downloads_without_a_preview()
{
    QFETCH(scripted_reply, reply);
    nexo_bar_fixture fx;
    fx.thumbs.replies["n0"] = reply;
    vel::nexo::asset no_url = fx.asset("n1", "n1.png");
    no_url.thumbnail_url.clear();
    fx.bar->show_assets("a1", {fx.asset("n0", "n0.png"), no_url}, false, true);
    const QList<widget_thumbnail*> tiles = fx.bar->thumbnails();
    QTRY_VERIFY(tiles.at(0)->load_failed);
    QVERIFY(tiles.at(0)->image.isNull());
    // This needs no wait of its own: an asset without a preview address counts as failed.
    QVERIFY(tiles.at(1)->load_failed);
}

// A grey TIFF of 32-bit float samples: Qt's TIFF reader refuses it, FreeImage reads it.
QByteArray float_tiff(int w, int h)
{
    FIBITMAP* dib = FreeImage_AllocateT(FIT_FLOAT, w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<float*>(FreeImage_GetScanLine(dib, y));
        // Samples rise from 0 to just under 1 across the row; at w = 300, x = 150 gives 0.5.
        for (int x = 0; x < w; ++x)
            row[x] = float(x) / float(w);
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_TIFF, dib, memory, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    // The pointer leads into the stream's own memory, so the bytes are copied before the stream is
    // closed.
    FreeImage_AcquireMemory(memory, &data, &size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(dib);
    return bytes;
}

void test_nexo_file_bar_thumbnails::bytes_only_freeimage_reads_still_give_a_preview()
{
    const QByteArray bytes = float_tiff(300, 200);
    // If Qt could read these bytes, the rest would say nothing about FreeImage.
    QVERIFY(QImage::fromData(bytes).isNull());
    nexo_bar_fixture fx;
    fx.thumbs.replies["f0"] = scripted_reply::raw(bytes, 200, "image/tiff");
    fx.bar->show_assets("a1", {fx.asset("f0", "f0.tif")}, false, true);
    widget_thumbnail* tile = fx.bar->thumbnails().at(0);
    // Waiting for either outcome lets a failed load show at once instead of as a timeout.
    QTRY_VERIFY(!tile->image.isNull() || tile->load_failed);
    QVERIFY(!tile->load_failed);
    QCOMPARE(tile->image.size(), QSize(150, 100));
    QCOMPARE(nexo_thumbnail_cache::load("a1", "f0").size(), QSize(150, 100));
}

void test_nexo_file_bar_thumbnails::reload_of_asset_without_tile_clears_cache()
{
    QImage small(30, 20, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    nexo_thumbnail_cache::store("a1", "gone", small);
    nexo_bar_fixture fx;
    // No tile was ever shown for "gone", yet its cached file has to go, and by the time the call
    // returns.
    fx.bar->reload_thumbnail("a1", "gone");
    QVERIFY(!QFileInfo::exists(nexo_thumbnail_cache::filePath("a1", "gone")));
}

void test_nexo_file_bar_thumbnails::previews_past_the_pixel_cap_are_not_decoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("png through Qt") << fake_dam_thumbnails::png({300, 200});
    QTest::newRow("tiff only FreeImage decodes") << float_tiff(300, 200);
}

// A few hundred bytes may announce any size: the setting's cap holds for
// thumbnails too, whichever decoder would read them.
void test_nexo_file_bar_thumbnails::previews_past_the_pixel_cap_are_not_decoded()
{
    QFETCH(QByteArray, bytes);
    nexo_bar_fixture fx;
    // 300 x 200 is 60,000 pixels or 0.06 megapixels, just above this cap of 0.05, so both rows
    // have to be refused.
    QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 0.05);
    // A failing check returns early, and the guard removes the setting then too, so later tests do
    // not run under the cap.
    const auto restore = qScopeGuard([] { QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key); });
    // The decoder is asked directly first; the bar then has to turn its null image into a failed
    // tile and cache nothing.
    QVERIFY(thumbnail_job::decode(bytes).isNull());
    fx.thumbs.replies["c0"] = scripted_reply::raw(bytes, 200, "image/png");
    fx.bar->show_assets("a1", {fx.asset("c0", "c0.png")}, false, true);
    widget_thumbnail* tile = fx.bar->thumbnails().at(0);
    QTRY_VERIFY(tile->load_failed);
    QVERIFY(tile->image.isNull());
    QVERIFY(!QFileInfo::exists(nexo_thumbnail_cache::filePath("a1", "c0")));
}

BL_TEST_MAIN(test_nexo_file_bar_thumbnails)
#include "test_nexo_file_bar_thumbnails.moc"
