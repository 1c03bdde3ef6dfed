/*
 * Tests the thumbnail tile in its three kinds: local files, cloud assets and the upload
 * placeholder. Local tiles are built directly from a path, the other two through nexo_asset.
 * Geometry and badge tests query the tile without showing it, while the click tests send mouse
 * events to its inner widgets and watch the signals or callback that follow. The rating tests go
 * down to the file: the tile writes tags, and the tests read them back or compare bytes after a
 * write that cannot succeed.
 */
#include "bl_test_main.h"
#include "bridges/exiftool.h"
#include "dam/nexo_asset_tiles.h"
#include "scratch_filesystem.h"
#include "dam/thumbnail_button_events.h"
#include "vel/ui/button_dark_flat.h"
#include "dam/widget_thumbnail.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

vel::nexo::asset asset_named(const QString& id, const QString& name, const QString& mime = QString())
{
    vel::nexo::asset a;
    a.id = id;
    a.name = name;
    a.mime_type = mime;
    return a;
}

} // namespace

class test_widget_thumbnail : public QObject
{
    Q_OBJECT
private slots:
    // Done once before the tests, because the rating tests write and read tags in real image
    // files.
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }
    void init();
    void geometry_of_kinds();
    void preview_follows_aspect_data();
    void preview_follows_aspect();
    void badge_text_data();
    void badge_text();
    void made_tiles();
    void arrow_press_downloads_elsewhere_opens_data();
    void arrow_press_downloads_elsewhere_opens();
    void release_after_drag_does_nothing();
    void local_click_runs_callback_or_uploads();
    void drag_data();
    void stars_write_rating_tags();
    void failed_rating_write_keeps_old_rating();
    void rating_on_a_full_or_read_only_disk_keeps_the_file_data();
    void rating_on_a_full_or_read_only_disk_keeps_the_file();
    void hover_mode_arrow_rests_invisible();

private:
    // Parent of the tiles. Tests own their tiles and destroy them first, which takes them out of
    // the parent's child list, so they are not deleted twice.
    QWidget host;
};

// These flags are static and so shared by all tiles. Setting them before each test keeps a test
// that stops halfway from changing the next one.
void test_widget_thumbnail::init()
{
    widget_thumbnail::show_download_arrows = true;
    widget_thumbnail::show_upload_arrows = true;
    widget_thumbnail::transfer_arrows_on_hover = false;
}

void test_widget_thumbnail::geometry_of_kinds()
{
    std::unique_ptr<widget_thumbnail> cloud(
        nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), asset_named(QStringLiteral("a"), QString())));
    widget_thumbnail local(QStringLiteral("/tmp/x.jpg"), &host);
    QCOMPARE(local.size(), QSize(85, 81));
    QCOMPARE(cloud->size(), QSize(85, 81));
    // The transfer arrow sits at the left edge of a cloud tile but in the top right corner of a
    // local one, so tests that click it need different points.
    QCOMPARE(cloud->transfer_arrow_rect(), QRect(1, 32, 24, 27));
    QCOMPARE(local.transfer_arrow_rect(), QRect(60, 1, 24, 27));
    // The arrow's rectangle grown by 8 pixels on each side and cut off at the tile: left 60 - 8 =
    // 52, top 1 - 8 becomes 0, right 92 becomes 85, bottom 28 + 8 = 36.
    QCOMPARE(local.transfer_arrow_hit_rect(), QRect(52, 0, 33, 36));
    QCOMPARE(local.preview_rect(), QRect(5, 5, 75, 49));
    QCOMPARE(local.download_circle_rect(), QRect(31, 18, 24, 24));
    // The stars lie below the click area, which ends at y = 60, so a click on a star does not also
    // open the tile.
    QCOMPARE(local.star_buttons()->geometry(), QRect(12, 66, 59, 12));
    QVERIFY(!local.star_buttons()->isHidden());
    QVERIFY(cloud->star_buttons()->isHidden());
    QCOMPARE(local.click_area()->geometry(), QRect(0, 0, 85, 60));
    // Star positions are relative to the star widget, not to the tile. The last star ends at 47 +
    // 12 = 59, the width of that widget.
    const QList<int> star_x = {0, 11, 23, 35, 47};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(local.star_rating_rect(i), QRect(star_x.at(i), 0, 12, 11));
}

void test_widget_thumbnail::preview_follows_aspect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("preview");
    // The image is fitted into a box of 75 x 50 at (5, 5) and centred. Here the scale is one half,
    // giving 75 x 25, and the top is 5 + 25 / 2 = 17.5, cut to 17.
    QTest::newRow("wide fills 75 px of width") << QSize(150, 50) << QRect(5, 17, 75, 25);
    // Scaled by one half to 25 x 50, with the left edge at 5 + (75 - 25) / 2 = 30.
    QTest::newRow("tall fills 50 px of height") << QSize(50, 100) << QRect(30, 5, 25, 50);
    // The height limits it to 50 x 50, and the left edge is 5 + 12.5 = 17.5, cut to 17.
    QTest::newRow("square") << QSize(100, 100) << QRect(17, 5, 50, 50);
}

void test_widget_thumbnail::preview_follows_aspect()
{
    QFETCH(QSize, image);
    QFETCH(QRect, preview);
    widget_thumbnail tile(QStringLiteral("/tmp/x.png"), &host);
    // The preview follows the image member, which is set by hand here, so no file has to be
    // loaded.
    tile.image = QImage(image, QImage::Format_ARGB32);
    QCOMPARE(tile.preview_rect(), preview);
}

void test_widget_thumbnail::badge_text_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("rendition_extension");
    QTest::addColumn<QString>("local_path");
    QTest::addColumn<QString>("badge");
    // The part after the plus sign is dropped, so "svg+xml" gives SVG.
    QTest::newRow("svg type") << "drawing" << "image/svg+xml" << "" << "" << "SVG";
    // The last part of this type is "photoshop", so the usual PSD cannot be cut out of it and has
    // to be mapped.
    QTest::newRow("photoshop type") << "layered" << "application/vnd.adobe.photoshop" << "" << "" << "PSD";
    // The leading "x-" and the "+bar" at the end both go, which leaves FOO.
    QTest::newRow("other type") << "x" << "application/x-foo+bar" << "" << "" << "FOO";
    // For a vendor type the text after the last dot counts.
    QTest::newRow("vendor type") << "x" << "application/vnd.acme.raw" << "" << "" << "RAW";
    QTest::newRow("name suffix wins over type") << "a.tif" << "image/png" << "" << "" << "TIF";
    // The order for a cloud asset is the chosen rendition, then the suffix of the name, then the
    // type. Here all three are present and the rendition decides.
    QTest::newRow("chosen rendition wins") << "a.tif" << "image/tiff" << "webp" << "" << "WEBP";
    // The badge has room for five characters, so "jpeg2000" is cut to JPEG2.
    QTest::newRow("local five characters") << "" << "" << "" << "/tmp/a.jpeg2000" << "JPEG2";
    QTest::newRow("local punctuation dropped") << "" << "" << "" << "/tmp/a.j-p_g" << "JPG";
}

void test_widget_thumbnail::badge_text()
{
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(QString, rendition_extension);
    QFETCH(QString, local_path);
    QFETCH(QString, badge);
    std::unique_ptr<widget_thumbnail> tile;
    if (!local_path.isEmpty()) {
        tile = std::make_unique<widget_thumbnail>(local_path, &host);
    } else {
        vel::nexo::asset a = asset_named(QStringLiteral("id"), name, mime);
        // The asset gets a rendition in each cloud row, even when its extension is empty. It
        // affects the badge only once it is chosen below.
        a.renditions = {{QStringLiteral("r1"), QStringLiteral("R"), rendition_extension, QStringLiteral("u")}};
        tile.reset(nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), a));
        if (!rendition_extension.isEmpty())
            tile->set_chosen_rendition(QStringLiteral("r1"));
    }
    QCOMPARE(tile->file_ending(), badge);
}

void test_widget_thumbnail::made_tiles()
{
    std::unique_ptr<widget_thumbnail> named(nexo_asset::make_cloud_thumbnail(
        &host, QStringLiteral("c"), asset_named(QStringLiteral("id1"), QStringLiteral("cat.jpg"))));
    std::unique_ptr<widget_thumbnail> nameless(
        nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), asset_named(QStringLiteral("id2"), QString())));
    // A cloud tile stands for an asset in the DAM, not for a file on disk, so code that needs a
    // path has to check for an empty one.
    QVERIFY(named->path.isEmpty());
    QCOMPARE(named->kind, widget_thumbnail::cloud);
    QCOMPARE(named->toolTip(), QStringLiteral("cat.jpg"));
    // An asset without a name shows its id, so the tooltip is not left blank.
    QCOMPARE(nameless->toolTip(), QStringLiteral("id2"));
    QCOMPARE(named->arrow_opacity(), 0.42);
    QCOMPARE(named->origin.asset_id, QStringLiteral("id1"));
    named->set_star_rating(3);
    // A cloud tile has no local file to write a rating to, so the call must leave the rating at 0.
    QCOMPARE(named->star_rating, 0);

    std::unique_ptr<widget_thumbnail> ghost(nexo_asset::make_upload_thumbnail(&host));
    QCOMPARE(ghost->kind, widget_thumbnail::upload);
    QCOMPARE(ghost->size(), QSize(85, 76));
    QVERIFY(ghost->toolTip().isEmpty());
    QVERIFY(!ghost->has_transfer_arrow());
    // Discarding null must be accepted, so callers need no check of their own.
    nexo_asset::discard_thumbnail(nullptr);
}

void test_widget_thumbnail::arrow_press_downloads_elsewhere_opens_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("transferring");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<int>("opens");
    QTest::addColumn<bool>("add_to_selection");
    // (12, 45) lies inside the cloud arrow, which covers x from 1 to 24 and y from 32 to 58. (60,
    // 20) in the next rows is outside it.
    QTest::newRow("arrow") << QPoint(12, 45) << Qt::KeyboardModifiers() << false << 1 << 0 << false;
    QTest::newRow("preview") << QPoint(60, 20) << Qt::KeyboardModifiers() << false << 0 << 1 << false;
    QTest::newRow("preview with shift") << QPoint(60, 20) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << 0
                                        << 1 << true;
    // During a transfer the arrow does not start a second download; the same spot then acts like
    // the rest of the preview and opens the asset.
    QTest::newRow("arrow while transferring") << QPoint(12, 45) << Qt::KeyboardModifiers() << true << 0 << 1
                                              << false;
}

void test_widget_thumbnail::arrow_press_downloads_elsewhere_opens()
{
    QFETCH(QPoint, at);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, transferring);
    QFETCH(int, downloads);
    QFETCH(int, opens);
    QFETCH(bool, add_to_selection);
    std::unique_ptr<widget_thumbnail> tile(
        nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), asset_named(QStringLiteral("a"), QString())));
    tile->set_transfer_active(transferring);
    QSignalSpy download(tile.get(), &widget_thumbnail::download_requested);
    QSignalSpy open(tile.get(), &widget_thumbnail::open_requested);
    QTest::mouseClick(tile->click_area(), Qt::LeftButton, modifiers, at);
    QCOMPARE(download.size(), downloads);
    QCOMPARE(open.size(), opens);
    // The second signal argument tells whether to add to the selection, which shift asks for. It
    // can be read only if the signal was sent.
    if (opens)
        QCOMPARE(open.at(0).at(1).toBool(), add_to_selection);
}

void test_widget_thumbnail::release_after_drag_does_nothing()
{
    std::unique_ptr<widget_thumbnail> tile(
        nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), asset_named(QStringLiteral("a"), QString())));
    QSignalSpy open(tile.get(), &widget_thumbnail::open_requested);
    QTest::mousePress(tile->click_area(), Qt::LeftButton, {}, QPoint(60, 20));
    tile->drag_started = true; // what a started drag leaves behind
    QTest::mouseRelease(tile->click_area(), Qt::LeftButton, {}, QPoint(60, 20));
    QCOMPARE(open.size(), 0);
    // The release has to clear the flag, or the next plain click would be swallowed too.
    QVERIFY(!tile->drag_started);

    widget_thumbnail local(QStringLiteral("/tmp/x.jpg"), &host);
    int clicks = 0;
    // Local tiles report a click through this callback and not through open_requested, so the drag
    // rule is checked for them separately.
    local.on_click = [&](const QString&) { ++clicks; };
    QTest::mousePress(local.click_area(), Qt::LeftButton, {}, QPoint(30, 30));
    local.drag_started = true;
    QTest::mouseRelease(local.click_area(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(clicks, 0);
}

void test_widget_thumbnail::local_click_runs_callback_or_uploads()
{
    widget_thumbnail tile(QStringLiteral("/tmp/x.jpg"), &host);
    QStringList clicked;
    tile.on_click = [&](const QString& p) { clicked << p; };
    QSignalSpy upload(&tile, &widget_thumbnail::upload_requested);
    QTest::mouseClick(tile.click_area(), Qt::LeftButton, {}, QPoint(20, 30));
    // (72, 12) is inside the local arrow, at x 60 to 83 and y 1 to 27. The first click was outside
    // it. Each click must have one effect: the callback or the upload, not both.
    QTest::mouseClick(tile.click_area(), Qt::LeftButton, {}, QPoint(72, 12));
    QCOMPARE(clicked, QStringList{QStringLiteral("/tmp/x.jpg")});
    QCOMPARE(upload.size(), 1);
}

void test_widget_thumbnail::drag_data()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(file));
    widget_thumbnail local(file, &host);
    std::unique_ptr<QMimeData> data(local.make_drag_data());
    // The path goes under the tile's own type for this program, and the URL lets other programs
    // accept the same drag as a file.
    QCOMPARE(QString::fromUtf8(data->data(widget_thumbnail::local_asset_mime_type)), file);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});

    widget_thumbnail gone(dir.filePath(QStringLiteral("missing.png")), &host);
    std::unique_ptr<QMimeData> none(gone.make_drag_data());
    // A file that has gone gives an empty data object, not null, so the caller can test its
    // formats.
    QVERIFY(none->formats().isEmpty());

    std::unique_ptr<widget_thumbnail> cloud(nexo_asset::make_cloud_thumbnail(
        &host, QStringLiteral("c"), asset_named(QStringLiteral("id9"), QStringLiteral("cat.jpg"))));
    std::unique_ptr<QMimeData> asset(cloud->make_drag_data());
    // A cloud drag carries the asset id, which identifies it, while the readable name travels only
    // as text.
    QCOMPARE(asset->data(widget_thumbnail::cloud_asset_mime_type), QByteArray("id9"));
    QCOMPARE(asset->text(), QStringLiteral("cat.jpg"));
}

void test_widget_thumbnail::stars_write_rating_tags()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.jpg"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(file, "JPG"));
    widget_thumbnail tile(file, &host);
    // Reads the tags from the file at each call, so the checks see what was written to disk and
    // not what the tile remembers.
    auto tags = [&] { return vel::exiftool::read_specific_tags(file, {"Rating", "RatingPercent"}); };

    tile.set_star_rating(1);
    QCOMPARE(tile.star_rating, 1);
    // The percent tag is not the rating times twenty: one star is stored as 1 and three stars as
    // 50.
    QCOMPARE(tags().value(QStringLiteral("RatingPercent")), QStringLiteral("1"));
    tile.set_star_rating(3);
    QCOMPARE(tags().value(QStringLiteral("Rating")), QStringLiteral("3"));
    QCOMPARE(tags().value(QStringLiteral("RatingPercent")), QStringLiteral("50"));

    // Clicking the third star again takes the rating away.
    QTest::mouseClick(tile.star_buttons(), Qt::LeftButton, {}, tile.star_rating_rect(2).center());
    QCOMPARE(tile.star_rating, 0);
    // Taking the rating away removes both tags from the file and does not write a zero.
    QVERIFY(!tags().contains(QStringLiteral("Rating")));
    QVERIFY(!tags().contains(QStringLiteral("RatingPercent")));
}

void test_widget_thumbnail::failed_rating_write_keeps_old_rating()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.jpg"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(file, "JPG"));
    widget_thumbnail tile(file, &host);
    tile.set_star_rating(2);
    // With the file gone the next write cannot succeed, while the tile still holds the rating of 2
    // that was written before.
    QFile::remove(file);
    // The test also fails if this warning does not come, so the expected message is itself
    // checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not write the rating"));
    tile.set_star_rating(4);
    // The tile must show what was last written, so it changes its rating only after the write has
    // succeeded.
    QCOMPARE(tile.star_rating, 2);
}

void test_widget_thumbnail::rating_on_a_full_or_read_only_disk_keeps_the_file_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::newRow("full") << false;
    QTest::newRow("read-only") << true;
}

// The user's own original: a rating that cannot be written leaves it byte for byte.
void test_widget_thumbnail::rating_on_a_full_or_read_only_disk_keeps_the_file()
{
    QFETCH(bool, read_only);
    bl::test::scratch_filesystem disk;
    // Such a file system cannot be set up on each machine; the test is then skipped with the
    // reason and does not count as failed.
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    const QString file = disk.file_path(QStringLiteral("own.jpg"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(file, "JPG"));
    widget_thumbnail tile(file, &host);
    // One rating is written while the disk still works, so the later failure meets a file that
    // already has tags.
    tile.set_star_rating(2);
    QCOMPARE(tile.star_rating, 2);
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Taken after the first rating, as that write changed the file too.
    const QByteArray before = original.readAll();
    original.close();
    QVERIFY(read_only ? disk.set_read_only(true) : disk.fill());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not write the rating"));
    // Asks for five stars, so a rating of 2 afterwards shows that the tile did not accept the new
    // value.
    QTest::mouseClick(tile.star_buttons(), Qt::LeftButton, {}, tile.star_rating_rect(4).center());
    QCOMPARE(tile.star_rating, 2);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    // Hidden files are listed as well, so a half-written temporary copy beside the original would
    // be found.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QStringLiteral("own.jpg")});
}

void test_widget_thumbnail::hover_mode_arrow_rests_invisible()
{
    widget_thumbnail::transfer_arrows_on_hover = true;
    std::unique_ptr<widget_thumbnail> tile(
        nexo_asset::make_cloud_thumbnail(&host, QStringLiteral("c"), asset_named(QStringLiteral("a"), QString())));
    // The flag is already on when the tile is made, so the arrow starts out invisible and not at
    // the usual 0.42.
    QCOMPARE(tile->arrow_opacity(), 0.0);
    QCOMPARE(tile->download_arrow_rest_opacity(), 0.0);
    widget_thumbnail::transfer_arrows_on_hover = false;
    // After the flag has changed, this call brings an existing tile to the resting opacity of the
    // new mode.
    tile->set_download_arrow_at_rest();
    QCOMPARE(tile->arrow_opacity(), 0.42);
}

BL_TEST_MAIN(test_widget_thumbnail)
#include "test_widget_thumbnail.moc"
