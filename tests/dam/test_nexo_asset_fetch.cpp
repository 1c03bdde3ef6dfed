/*
 * Runs the asset fetch of a nexo_fetch_fixture against a scripted DAM and checks what comes out of
 * its signals, message boxes and log. A test first fills f.dam, then calls f.open(), takes a tile
 * by asset id and hands it to one of the start_for_ methods; the result arrives later through the
 * event loop, so the tests wait with QTRY macros before they count. A download for the main view
 * ends either in view_bytes_ready or in view_wait_finished, and the counts of both are compared
 * together. The clock shared by the fixture and the fetch decides which downloads are out of date.
 */
#include "bl_test_main.h"
#include "nexo_fetch_fixture.h"
#include "prompt_ui/widget_reference.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace bl::test;
using file_answer = fake_dam_assets::file_answer;

// Needed because failures_data() uses file_answer as a column type, and Qt Test carries column
// values through the meta-type system.
Q_DECLARE_METATYPE(file_answer)

class test_nexo_asset_fetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clock_orders_changes();
    void newer_changes_make_older_downloads_stale();
    void starts_refused_and_busy();
    void failures_data();
    void failures();
    void renewal_by_reading_the_listing_again_data();
    void renewal_by_reading_the_listing_again();
    void renewal_without_a_bar_waits();
    void rendition_names_the_stored_file_data();
    void rendition_names_the_stored_file();
};

void test_nexo_asset_fetch::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the pointer types must be known before a
    // spy records them; the test of stale downloads reads a widget_reference* back from such a
    // record.
    qRegisterMetaType<widget_thumbnail*>();
    qRegisterMetaType<widget_reference*>();
}

// note_change() returns the time of the change, and each result must be later than the one before,
// even when the system clock has not moved on. is_stale() then compares a start time with the
// latest noted change.
void test_nexo_asset_fetch::clock_orders_changes()
{
    main_view_clock clock;
    QSignalSpy changed(&clock, &main_view_clock::changed);
    // With no change noted yet, even a time ten seconds ago is not stale.
    QVERIFY(!clock.is_stale(QDateTime::currentDateTimeUtc().addSecs(-10)));
    const QDateTime first = clock.note_change();
    const QDateTime second = clock.note_change();
    QVERIFY(second > first);
    QVERIFY(first.msecsTo(second) >= 1);
    const QDateTime third = clock.note_change();
    QVERIFY(third > second);
    QCOMPARE(changed.size(), 3);
    QVERIFY(clock.is_stale(first));
    QVERIFY(!clock.is_stale(third));
    // An invalid time, meaning no start was recorded, does not count as stale although a change
    // has been noted.
    QVERIFY(!clock.is_stale(QDateTime()));
    // Two changes within one millisecond: the later one lands 1 ms after.
    main_view_clock fast;
    const QDateTime a = fast.note_change();
    const QDateTime b = fast.note_change();
    // The exact distance is known only if the system clock still shows the millisecond of the
    // first change. With a at 100 and the clock still at 100, b must be 101. On a slower run the
    // clock may have moved on by itself, so the check is skipped.
    if (a.msecsTo(QDateTime::currentDateTimeUtc()) < 1)
        QCOMPARE(a.msecsTo(b), 1);
}

void test_nexo_asset_fetch::newer_changes_make_older_downloads_stale()
{
    nexo_fetch_fixture f;
    f.dam.add("a1", "one.jpg", "bytes-1");
    f.dam.add("a2", "two.jpg", "bytes-2");
    f.dam.add("a3", "three.jpg", "bytes-3");
    f.dam.add("a4", "four.jpg", "bytes-4");
    f.open();
    QSignalSpy view(f.fetch.get(), &nexo_asset_fetch::view_bytes_ready);
    QSignalSpy waits(f.fetch.get(), &nexo_asset_fetch::view_wait_finished);
    QSignalSpy workspace(f.fetch.get(), &nexo_asset_fetch::workspace_bytes_ready);
    QSignalSpy reference(f.fetch.get(), &nexo_asset_fetch::reference_bytes_ready);

    // Two opens: only the newer one reaches the view.
    QVERIFY(f.fetch->start_for_main_view(f.tile("a1")));
    QVERIFY(f.fetch->start_for_main_view(f.tile("a2")));
    // Waiting for the idle state, not for the first signal, lets the counts below also catch a
    // stale download that is delivered by mistake.
    QTRY_VERIFY(!f.fetch->is_busy());
    QCOMPARE(view.size(), 1);
    QCOMPARE(view.first().at(1).toByteArray(), QByteArray("bytes-2"));
    QCOMPARE(view.first().at(2).toString(), QStringLiteral("two.jpg"));
    // The one finished wait belongs to the overtaken download of a1. A delivered view download
    // does not send this signal, as failures() also checks, so the newer open adds nothing here.
    QCOMPARE(waits.size(), 1);
    QCOMPARE(waits.first().first().toBool(), false);

    // A workspace download makes the running view download stale, and is itself delivered
    // stale-marked after a newer change; a reference download is never stale.
    auto* slot = new widget_reference(1, f.bar.get());
    QVERIFY(f.fetch->start_for_main_view(f.tile("a1")));
    QVERIFY(f.fetch->start_for_workspace(f.tile("a3"), true));
    QVERIFY(f.fetch->start_for_reference(f.tile("a4"), slot));
    // This change comes after all three starts. It makes the workspace download stale as well,
    // while the view download was already overtaken by the workspace start.
    f.clock->note_change();
    QTRY_VERIFY(!f.fetch->is_busy());
    // Still the one delivery from the first half: a1 was dropped again, and its ended wait raises
    // the other count from 1 to 2.
    QCOMPARE(view.size(), 1);
    QCOMPARE(waits.size(), 2);
    QCOMPARE(workspace.size(), 1);
    QCOMPARE(workspace.first().at(1).toByteArray(), QByteArray("bytes-3"));
    QCOMPARE(workspace.first().at(2).toString(), QStringLiteral("three.jpg"));
    // Both flags are true in this run, since the download was started with true and a change was
    // noted after it began. Staleness does not stop a workspace delivery; the receiver gets the
    // bytes and the mark.
    QCOMPARE(workspace.first().at(4).toBool(), true);
    QCOMPARE(workspace.first().at(5).toBool(), true);
    QCOMPARE(reference.size(), 1);
    // The slot given at the start comes back with the bytes, so the receiver knows which reference
    // they belong to.
    QCOMPARE(reference.first().at(0).value<widget_reference*>(), slot);
    QCOMPARE(reference.first().at(1).toByteArray(), QByteArray("bytes-4"));
    QVERIFY(f.boxes.isEmpty());
}

void test_nexo_asset_fetch::starts_refused_and_busy()
{
    nexo_fetch_fixture f;
    f.dam.add("a1", "one.jpg", "bytes-1");
    f.open();
    QSignalSpy view(f.fetch.get(), &nexo_asset_fetch::view_bytes_ready);
    widget_thumbnail* t = f.tile("a1");
    QVERIFY(f.fetch->start_for_main_view(t));
    QVERIFY(f.fetch->is_busy());
    // Both flags are set by the time the start call returns, before any reply has arrived. The
    // refusal of a second start on the same tile depends on this immediate marking.
    QVERIFY(t->fetch_busy && t->transfer_active);
    QVERIFY(!f.fetch->start_for_main_view(t));
    QTRY_COMPARE(view.size(), 1);
    QVERIFY(!t->fetch_busy && !t->transfer_active);
    // One request in total shows that the refused second start did not reach the server.
    QCOMPARE(f.dam.file_requests("a1"), 1);

    // The tile's own origin is what the fetch reads, so clearing the URL here is enough to have
    // the start refused.
    t->origin.download_url.clear();
    QVERIFY(!f.fetch->start_for_workspace(t, false));
    widget_thumbnail* other = f.tile("a1");
    // A chosen rendition id that the asset does not have is refused with the same message, instead
    // of quietly fetching the stored original.
    other->set_chosen_rendition("missing");
    QVERIFY(!f.fetch->start_for_main_view(other));
    QCOMPARE(f.boxes, QStringList(2, QStringLiteral("Nexo: This asset has no download URL.")));
    // A refused start must leave the tile unmarked, or later starts on it would be turned away as
    // busy.
    QVERIFY(!t->fetch_busy);

    // A tile made from a local path has no cloud asset behind it. It is refused like a null tile,
    // and neither leaves the fetch busy.
    widget_thumbnail local(QStringLiteral("/tmp/x.jpg"));
    QVERIFY(!f.fetch->start_for_main_view(&local));
    QVERIFY(!f.fetch->start_for_main_view(nullptr));
    QVERIFY(!f.fetch->is_busy());
}

// The rows separate plain failures from those that look like an outdated link. A plain failure
// costs one file request and no read of the asset; an outdated link costs one read for a fresh URL
// and a second file request. After that second request there is no further retry.
void test_nexo_asset_fetch::failures_data()
{
    QTest::addColumn<file_answer>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("file_requests");
    QTest::addColumn<int>("reads");
    QTest::addColumn<bool>("delivered");

    // The markup in the message must reach the box unchanged, as the text the server sent.
    QTest::newRow("404") << file_answer::error << 404 << "Gone <b>away</b>."
                         << "Nexo: Download failed: Gone <b>away</b>." << 1 << 0 << false;
    QTest::newRow("403 then fresh url") << file_answer::expired << 403 << "Link expired." << "" << 2 << 1 << true;
    QTest::newRow("401 then fresh url") << file_answer::expired << 401 << "Link expired." << "" << 2 << 1 << true;
    QTest::newRow("403 again") << file_answer::refused << 403 << "Link expired."
                               << "Nexo: The file could not be downloaded." << 2 << 1 << false;
    // A status of 500 normally says nothing about the link, but the word OAUTH in the message has
    // it handled like a 401 or 403: one read, one retry.
    QTest::newRow("500 with OAUTH") << file_answer::refused << 500 << "Bad OAUTH grant"
                                    << "Nexo: The file could not be downloaded." << 2 << 1 << false;
    // Status 200 with no bytes still counts as a failure, and it is not taken for an outdated
    // link, so nothing is read again.
    QTest::newRow("empty body") << file_answer::empty << 200 << ""
                                << "Nexo: Download returned an empty file." << 1 << 0 << false;
}

void test_nexo_asset_fetch::failures()
{
    QFETCH(file_answer, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    nexo_fetch_fixture f;
    fake_dam_assets::entry& e = f.dam.add("a1", "one.jpg", "bytes-1");
    e.download = answer;
    // Both pairs are filled because the row's answer decides which of them the fake server uses.
    e.error_status = e.refuse_status = status;
    e.error_message = e.refuse_message = message;
    f.open();
    QSignalSpy view(f.fetch.get(), &nexo_asset_fetch::view_bytes_ready);
    QSignalSpy waits(f.fetch.get(), &nexo_asset_fetch::view_wait_finished);
    widget_thumbnail* t = f.tile("a1");
    QVERIFY(f.fetch->start_for_main_view(t));
    QTRY_VERIFY(!f.fetch->is_busy());
    // Leaves time for a late box, request or signal to show up, so that the exact counts below
    // also rule out extras.
    QTest::qWait(20);

    QFETCH(QString, box);
    QCOMPARE(f.boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QFETCH(int, file_requests);
    QCOMPARE(f.dam.file_requests("a1"), file_requests);
    QFETCH(int, reads);
    QCOMPARE(f.dam.reads("a1"), reads);
    QFETCH(bool, delivered);
    QCOMPARE(view.size(), delivered ? 1 : 0);
    QCOMPARE(waits.size(), delivered ? 0 : 1);
    if (delivered)
        QCOMPARE(view.first().at(1).toByteArray(), QByteArray("bytes-1"));
    // Where a renewal was tried, the box text no longer carries the server's words, so the log has
    // to. For the first 403 row the line reads "Download failed: HTTP 403 code=link-expired
    // text=Link expired."
    if (reads > 0)
        QVERIFY(f.log.contains(QString("Download failed: HTTP %1 code=link-%2 text=%3")
                                   .arg(status)
                                   .arg(answer == file_answer::expired ? "expired" : "refused", message)));
    QVERIFY(!t->fetch_busy && !t->transfer_active);
    QVERIFY(!f.bar->is_connection_refresh());
}

void test_nexo_asset_fetch::renewal_by_reading_the_listing_again_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("listed again") << "listed";
    QTest::newRow("gone from the listing") << "gone";
    QTest::newRow("folder gone") << "path";
}

// Covers the second way to a fresh URL. The asset is read once, that answer has no URL, and so the
// folder listing is read again; the three endings differ in what this listing brings.
void test_nexo_asset_fetch::renewal_by_reading_the_listing_again()
{
    QFETCH(QString, ending);
    nexo_fetch_fixture f;
    fake_dam_assets::entry& e = f.dam.add("a1", "one.jpg", "bytes-1");
    e.download = file_answer::expired;
    e.read_without_url = true;
    f.open();
    QSignalSpy view(f.fetch.get(), &nexo_asset_fetch::view_bytes_ready);
    QSignalSpy waits(f.fetch.get(), &nexo_asset_fetch::view_wait_finished);
    widget_thumbnail* t = f.tile("a1");
    // Opening the fixture has already read listings, so the number before the start is kept and
    // compared later. The replies are replaced only after that, because the first listing must
    // still contain the asset.
    const int listings = f.nexo->count("/assets/folder/*");
    if (ending == "gone") {
        // Listed again without the asset.
        f.nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [](const recorded_request&) {
            return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", QJsonArray{}}});
        });
    } else if (ending == "path") {
        f.nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [](const recorded_request&) {
            return fake_connector::error_reply(404, "folder-not-found", "No such folder.");
        });
    }
    QVERIFY(f.fetch->start_for_main_view(t));
    QTRY_VERIFY(!f.fetch->is_busy());
    QTest::qWait(20);
    QVERIFY(f.nexo->count("/assets/folder/*") > listings);
    QCOMPARE(f.dam.reads("a1"), 1);
    if (ending == "listed") {
        QCOMPARE(view.size(), 1);
        QCOMPARE(waits.size(), 0);
        // The outdated URL and the fresh one make two requests. In the other endings no fresh URL
        // turns up, so the count stays at 1.
        QCOMPARE(f.dam.file_requests("a1"), 2);
        QVERIFY(f.boxes.isEmpty());
    } else {
        QCOMPARE(view.size(), 0);
        QCOMPARE(waits.size(), 1);
        QCOMPARE(f.dam.file_requests("a1"), 1);
        // The bar itself tells of a folder that is gone; the fetch adds nothing.
        const QStringList fetch_boxes = f.boxes.filter("Nexo: ");
        QCOMPARE(fetch_boxes, ending == "gone" ? QStringList{"Nexo: The file could not be downloaded."} : QStringList());
    }
    QVERIFY(!f.bar->is_connection_refresh());
}

void test_nexo_asset_fetch::renewal_without_a_bar_waits()
{
    nexo_fetch_fixture f;
    fake_dam_assets::entry& e = f.dam.add("a1", "one.jpg", "bytes-1");
    e.download = file_answer::expired;
    e.read_without_url = true;
    f.open();
    widget_thumbnail* t = f.tile("a1");
    // The tile is taken first, since it comes from the fixture's open bar; from here on the fetch
    // has no bar to give it a renewed tile.
    f.fetch->set_bar(nullptr);
    QSignalSpy waits(f.fetch.get(), &nexo_asset_fetch::view_wait_finished);
    QSignalSpy listed(&f.store(), &nexo_store::browse_result);
    QVERIFY(f.fetch->start_for_main_view(t));
    QTRY_COMPARE(f.dam.reads("a1"), 1);
    // The listing read again has arrived, not only been asked for.
    QTRY_VERIFY(!listed.isEmpty() && f.store().is_shown_listing_final());
    // The new listing is complete, yet the fetch must still be waiting some time later, with no
    // box and no finished wait.
    QTest::qWait(50);
    QVERIFY(f.fetch->is_busy());
    QCOMPARE(waits.size(), 0);
    QVERIFY(f.boxes.isEmpty());
    // A new open ends the refresh and the wait for it.
    f.dam["a1"].download = file_answer::bytes;
    QVERIFY(f.fetch->start_for_main_view(f.tile("a1")));
    // Compared without waiting: the old wait has to end inside the start call itself.
    QCOMPARE(waits.size(), 1);
    QTRY_VERIFY(!f.fetch->is_busy());
}

void test_nexo_asset_fetch::rendition_names_the_stored_file_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("png") << "png" << "photo.png";
    QTest::newRow("no extension") << "" << "photo.tif";
    // The extension comes from the server and must not add folders to the name. Its two slashes
    // become underscores, so "photo." and "png/../x" give "photo.png_.._x".
    QTest::newRow("path in the extension") << "png/../x" << "photo.png_.._x";
}

void test_nexo_asset_fetch::rendition_names_the_stored_file()
{
    QFETCH(QString, extension);
    nexo_fetch_fixture f;
    f.dam.add("a1", "photo.tif", "bytes-1").conversions =
        QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Preview"}, {"extension", extension}}};
    f.open();
    QSignalSpy workspace(f.fetch.get(), &nexo_asset_fetch::workspace_bytes_ready);
    widget_thumbnail* t = f.tile("a1");
    t->set_chosen_rendition("r1");
    QVERIFY(f.fetch->start_for_workspace(t, false));
    QTRY_COMPARE(workspace.size(), 1);
    QFETCH(QString, file_name);
    // The suffix "@r1" shows that the bytes came from the rendition's URL and not from the
    // original's.
    QCOMPARE(workspace.first().at(1).toByteArray(), QByteArray("bytes-1@r1"));
    QCOMPARE(workspace.first().at(2).toString(), file_name);
    // The fourth argument keeps the extension as the server gave it, slashes included, while the
    // third is the cleaned file name. Only the third is fit for building a path.
    const QString crumb = extension.isEmpty() ? "photo.tif" : "photo." + extension;
    QCOMPARE(workspace.first().at(3).toString(), crumb);
    const QDir project(QDir::tempPath());
    QVERIFY(project.absoluteFilePath(file_name).startsWith(project.absolutePath() + "/"));
    // The prefix check above is not enough alone, because absoluteFilePath() does not resolve ".."
    // parts. A name without a slash cannot leave the folder that way.
    QVERIFY(!file_name.contains('/'));
}

BL_TEST_MAIN(test_nexo_asset_fetch)
#include "test_nexo_asset_fetch.moc"
