/*
 * Runs uploads through the file bar against a fake connector and DAM, and checks what the user
 * sees, what is logged and what the helper process is given. Most cases script the helper: the
 * test fills helper.runs, writes them out, opens the bar and only then starts the upload, since
 * each launch takes the next run. Waiting on busy() marks the end of the jobs, but a placeholder
 * tile, called a ghost, can outlive a successful job until a listing or a timeout retires it. The
 * later cases skip the helper or stall the listing to test that hand-over alone.
 */
#include "bl_test_main.h"
#include "nexo_asset_upload_test_access.h"
#include "dam/nexo_upload.h"
#include "nexo_upload_run_fixture.h"
#include "vel/ui/progress_spinner.h"

#include <QDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace bl::test;
using upload_access = nexo_asset_upload_test_access;

// Lets failed_probe_data() keep a list of scripted replies in a table column. The macro has to
// stand at global scope, ahead of the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(QList<bl::test::scripted_reply>)

namespace {

// Builds the line a helper prints on success. Empty optional values are left out entirely, so a
// result without a session has no sessionId key at all. For example, result_line("n1",
// "photo.png") gives {"asset":{"id":"n1","name":"photo.png"},"type":"result"}.
QByteArray result_line(const QString& id, const QString& name, const QString& session = QString(),
                       const QString& message = QString())
{
    QJsonObject o{{"type", "result"}, {"asset", QJsonObject{{"id", id}, {"name", name}}}};
    if (!session.isEmpty())
        o.insert("sessionId", session);
    if (!message.isEmpty())
        o.insert("message", message);
    // Compact output has no line breaks, so the object stays one line of the helper's output.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Describes a helper launch that prints the given lines and exits with the given code. Without
// lines it exits silently, so ends(3) tests the exit code alone.
fake_upload_helper::run ends(int exit_code, QList<QByteArray> lines = {})
{
    fake_upload_helper::run r;
    r.lines = std::move(lines);
    r.exit_code = exit_code;
    return r;
}

// Gives the asset id of the latest open request, or an empty string while there is none, so a
// waiting compare can poll it. The tile in the signal is dereferenced, so it must be non-null and
// still alive when this is called.
QString opened_asset(const QSignalSpy& spy)
{
    return spy.isEmpty() ? QString() : spy.last().first().value<widget_thumbnail*>()->origin.asset_id;
}

} // namespace

// Each test slot builds its own fixture, so no session, tile or log line carries over to the next.
// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class test_nexo_asset_upload_run : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void real_helper_uploads_and_the_asset_opens();
    void failed_probe_data();
    void failed_probe();
    void reauth_relaunches_once_without_the_session();
    void failures_data();
    void failures();
    void cancel_starts_the_next_job_silently();
    void temporary_png_goes_in_every_ending_data();
    void temporary_png_goes_in_every_ending();
    void replace_logs_and_fetches_the_thumbnail_again();
    void arrival_after_a_failure_data();
    void arrival_after_a_failure();
    void cloud_error_during_the_check_reports_the_failure();
    void ghost_without_listing_goes_after_its_time();
    void ghost_follows_the_listing_data();
    void ghost_follows_the_listing();
    void folder_change_during_the_check_reports_the_failure();
};

void test_nexo_asset_upload_run::initTestCase()
{
    // QSignalSpy can record the tile pointer only if its type is registered, and opened_asset()
    // reads that pointer back.
    qRegisterMetaType<widget_thumbnail*>();
}

void test_nexo_asset_upload_run::real_helper_uploads_and_the_asset_opens()
{
    nexo_upload_run_fixture f;
    nexo_upload::set_helper_path_for_tests(QString());
    // Checked before any upload so that a helper that was not built fails here with its path, and
    // not later as a puzzling upload failure.
    QVERIFY2(QFileInfo(nexo_upload::helper_path()).isExecutable(), qPrintable(nexo_upload::helper_path()));
    f.dam.add("a1", "old.png", "old");
    f.open();
    QSignalSpy opened(f.bar.get(), &nexo_file_bar::thumbnail_open_requested);

    f.upload(f.local_file("photo.png", "first-bytes"));
    // Neither this check nor the next one waits: by the time upload() returns, the job must count
    // as busy and its placeholder must be in the bar.
    QVERIFY(f.busy());
    QCOMPARE(f.upload_tiles().size(), 1);
    QTRY_VERIFY(!f.busy());
    // The ghost stays until the re-read lists the new asset, which then opens.
    QTRY_COMPARE(opened_asset(opened), QStringLiteral("uploaded-1"));
    QTRY_VERIFY(f.upload_tiles().isEmpty());
    QCOMPARE(f.boxes, QStringList{"Uploaded: Uploaded"});
    QCOMPARE(f.log_with("Uploaded photo.png").size(), 1);
    QCOMPARE(f.dam.uploads().size(), 1);
    const QUrlQuery first = f.dam.uploads().first().query();
    QCOMPARE(first.queryItemValue("name"), QStringLiteral("photo.png"));
    QCOMPARE(first.queryItemValue("parentId"), QStringLiteral("root"));
    // No session is known before the first answer, so the request must leave the key out.
    QVERIFY(!first.hasQueryItem("sessionId"));
    QCOMPARE(f.dam.uploads().first().body, QByteArray("first-bytes"));

    // A second upload soon after probes no tokens and sends the session the first one returned.
    f.upload(f.local_file("second.png", "second-bytes"));
    QTRY_COMPARE(f.dam.uploads().size(), 2);
    QTRY_VERIFY(!f.busy());
    QCOMPARE(f.dam.uploads().at(1).query().queryItemValue("sessionId"), QStringLiteral("upload-session-1"));
    QCOMPARE(f.nexo->count("/system/providerInfo"), 1);
    // The log of both uploads is searched line by line, because neither access token may end up in
    // text the user can read.
    for (const QString& line : f.log) {
        QVERIFY2(!line.contains(f.nexo->access_token), qPrintable(line));
        QVERIFY2(!line.contains("archive-access-c1"), qPrintable(line));
    }
}

void test_nexo_asset_upload_run::failed_probe_data()
{
    QTest::addColumn<QList<scripted_reply>>("answers");
    QTest::addColumn<bool>("launched");

    // Each row queues its reply twice, so a second request to the same endpoint would meet the
    // same answer as the first.
    const auto dropped = scripted_reply::failing(fault::accept_then_close);
    const auto refused = fake_connector::error_reply(403, "integration-auth-failed", "The DAM refused.");
    // A network fault lets the helper try; refused tokens stop the job.
    QTest::newRow("network fault") << QList<scripted_reply>{dropped, dropped} << true;
    QTest::newRow("session refused") << QList<scripted_reply>{refused, refused} << false;
}

void test_nexo_asset_upload_run::failed_probe()
{
    QFETCH(QList<scripted_reply>, answers);
    QFETCH(bool, launched);
    nexo_upload_run_fixture f;
    // The helper is scripted to succeed in both rows. In the refused row the run must stay unused,
    // which the start count shows.
    f.helper.runs = {ends(0, {result_line("n1", "photo.png")})};
    f.helper.write();
    f.open();
    // The job asks this endpoint to probe the tokens, so the replies must be queued before the
    // upload starts.
    f.nexo->script("/system/providerInfo", answers);
    f.upload(f.local_file("photo.png", "bytes"));
    QTRY_VERIFY(!f.busy());
    QCOMPARE(f.helper.starts(), launched ? 1 : 0);
    if (launched) {
        // The scripted result has no message, and such a success shows no box. The log line is
        // then the only trace of it.
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.log_with("Uploaded photo.png").size(), 1);
    } else {
        QCOMPARE(f.boxes, QStringList{"Upload: Log in to Nexo again to upload."});
        QCOMPARE(f.log_with("Upload failed (photo.png)").size(), 1);
    }
    // In the launched row the scripted helper puts nothing into the DAM, so n1 is never listed.
    // The ghost goes when a complete listing lacks it or its time runs out, hence the wait.
    QTRY_VERIFY(f.upload_tiles().isEmpty());
}

// A session from one upload is reused by the next until the helper asks for a new login. That
// drops the session, probes again and launches once more; a second refusal ends the job.
void test_nexo_asset_upload_run::reauth_relaunches_once_without_the_session()
{
    nexo_upload_run_fixture f;
    // Run 0 uploads one.png and hands out s-1. Run 1 starts two.png with s-1 and exits with 3. Run
    // 2 is its relaunch, which exits with 3 again and so gives the failure.
    f.helper.runs = {ends(0, {result_line("n1", "one.png", "s-1")}), ends(3), ends(3)};
    f.helper.write();
    f.open();
    f.upload(f.local_file("one.png", "1"));
    f.upload(f.local_file("two.png", "22"));
    // The box is awaited first because it belongs to two.png: the success of one.png has no
    // message and shows none.
    QTRY_COMPARE(f.boxes.size(), 1);
    QTRY_VERIFY(!f.busy());
    // Three starts for two files: a further relaunch would make four. The probe count below
    // follows from the same path: one probe for one.png, none for the first launch of two.png, one
    // for its relaunch.
    QCOMPARE(f.helper.starts(), 3);
    QVERIFY(!f.helper.input(0).contains("sessionId"));
    QCOMPARE(QJsonDocument::fromJson(f.helper.input(1)).object().value("sessionId").toString(), QStringLiteral("s-1"));
    // The relaunch must not repeat s-1, since the launch that used it was refused.
    QVERIFY(!f.helper.input(2).contains("sessionId"));
    QVERIFY(f.helper.arguments(2).contains("two.png"));
    // The relaunch probed the tokens again.
    QCOMPARE(f.nexo->count("/system/providerInfo"), 2);
    QCOMPARE(f.boxes, QStringList{"Upload: Log in to Nexo again to upload."});
    QCOMPARE(f.log_with("Upload failed (two.png): reauth_required").size(), 1);
}

void test_nexo_asset_upload_run::failures_data()
{
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("log");

    // The code in the error line picks the text of the box, while its message goes to the log
    // only. Exit code 0 does not turn the job into a success.
    QTest::newRow("error line wins over exit 0")
        << 0 << QByteArray(R"({"type":"error","code":"provider_unavailable","message":"No uploads here"})")
        << "Upload: This DAM cannot accept uploads." << "Upload failed (photo.png): No uploads here";
    // Without an error line the exit code decides: 2 is taken as usage, and that word stands in
    // the log where a message would be.
    QTest::newRow("usage") << 2 << QByteArray() << "Upload: The upload could not be started."
                           << "Upload failed (photo.png): usage";
    // A clean exit proves nothing by itself. Without a result line there is no asset id, and the
    // job counts as upload_failed.
    QTest::newRow("exit 0 without a result") << 0 << QByteArray() << "Upload: The file could not be uploaded."
                                             << "Upload failed (photo.png): upload_failed";
}

void test_nexo_asset_upload_run::failures()
{
    QFETCH(int, exit_code);
    QFETCH(QByteArray, line);
    QFETCH(QString, box);
    QFETCH(QString, log);
    nexo_upload_run_fixture f;
    // An empty column means that the helper prints nothing, not that it prints an empty line.
    f.helper.runs = {ends(exit_code, line.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{line})};
    f.helper.write();
    f.open();
    f.upload(f.local_file("photo.png", "bytes"));
    QTRY_COMPARE(f.boxes, QStringList{box});
    // Once the box has been seen, the job must already be over and its tile gone. A failed upload
    // leaves no ghost behind.
    QVERIFY(!f.busy());
    QCOMPARE(f.log_with(log).size(), 1);
    QVERIFY(f.upload_tiles().isEmpty());
    // These failures are final. The relaunch is kept for exit code 3.
    QCOMPARE(f.helper.starts(), 1);
}

void test_nexo_asset_upload_run::cancel_starts_the_next_job_silently()
{
    nexo_upload_run_fixture f;
    fake_upload_helper::run hang;
    // The first run has to stay alive until the cross is clicked, or there would be nothing to
    // cancel.
    hang.hang = true;
    f.helper.runs = {hang, ends(0, {result_line("n2", "two.png")})};
    f.helper.write();
    f.open();
    f.upload(f.local_file("one.png", "1"));
    f.upload(f.local_file("two.png", "22"));
    QTRY_COMPARE(f.helper.starts(), 1);
    // A started helper is not enough: the uploader must have reached its running phase too, so
    // that the click cancels a running process and not a job still in preparation.
    QTRY_COMPARE(upload_access::phase(f.uploader()), int(nexo_asset_upload::running));
    widget_thumbnail* running = upload_access::current(f.uploader()).tile;
    QVERIFY(running && running->transfer_spinner());
    // One tile belongs to the running job, the other to two.png, which waits in the queue but
    // already has its placeholder.
    QCOMPARE(f.upload_tiles().size(), 2);
    emit running->transfer_spinner()->cross_clicked();
    // Checked straight after the click, before the event loop runs again. The tile must vanish at
    // once, and the pointer is not used after this line.
    QVERIFY(running->isHidden());
    QTRY_COMPARE(f.helper.starts(), 2);
    QTRY_VERIFY(!f.busy());
    QVERIFY(f.boxes.isEmpty());
    // A cancelled job writes neither "Uploaded one.png" nor "Upload failed (one.png)". Other log
    // lines that name the file are allowed.
    QVERIFY(f.log_with("one.png").filter("Upload").isEmpty());
    QCOMPARE(f.log_with("Uploaded two.png").size(), 1);
}

void test_nexo_asset_upload_run::temporary_png_goes_in_every_ending_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("succeeded") << "succeeded";
    QTest::newRow("failed") << "failed";
    QTest::newRow("cancelled") << "cancelled";
}

// A file the uploader holds in its temp_files set must be deleted however its job ends.
void test_nexo_asset_upload_run::temporary_png_goes_in_every_ending()
{
    QFETCH(QString, ending);
    nexo_upload_run_fixture f;
    // All rows print the same result line. "failed" exits with 1, "succeeded" with 0, and
    // "cancelled" hangs, so its exit code of 0 plays no part.
    fake_upload_helper::run run = ends(ending == "failed" ? 1 : 0, {result_line("n1", "Image.png")});
    run.hang = ending == "cancelled";
    f.helper.runs = {run};
    f.helper.write();
    f.open();
    const QString temp = f.local_file("Image.png", "png");
    // The entry must be there before the upload starts. It marks the file as temporary, unlike the
    // plain local files of the other tests.
    upload_access::temp_files(f.uploader()).insert(temp);
    f.upload(temp);
    QTRY_COMPARE(f.helper.starts(), 1);
    if (ending == "cancelled") {
        QTRY_COMPARE(upload_access::phase(f.uploader()), int(nexo_asset_upload::running));
        emit upload_access::current(f.uploader()).tile->transfer_spinner()->cross_clicked();
    }
    QTRY_VERIFY(!f.busy());
    // Both halves count: the file must be gone from the disk and its path from the set.
    QVERIFY(!QFileInfo::exists(temp));
    QVERIFY(upload_access::temp_files(f.uploader()).isEmpty());
}

void test_nexo_asset_upload_run::replace_logs_and_fetches_the_thumbnail_again()
{
    nexo_upload_run_fixture f;
    // The listed name differs from the local photo.png only in case. That is enough for the
    // uploader to ask about replacing it.
    f.dam.add("a1", "Photo.png", "old");
    f.helper.runs = {ends(0, {result_line("a1", "Photo.png", QString(), "Replaced it")})};
    f.helper.write();
    f.other_dialog = [](QDialog* d) { d->done(1); }; // Replace
    f.open();
    f.upload(f.local_file("photo.png", "new-bytes"));
    QTRY_VERIFY(!f.busy());
    const QStringList args = f.helper.arguments(0);
    // A replacement names its target by asset id, without a parent folder, and keeps the DAM's
    // spelling of the name. If an option were absent, indexOf() would give -1 and the first
    // argument would be compared, which fails the test.
    QCOMPARE(args.at(args.indexOf("--asset-id") + 1), QStringLiteral("a1"));
    QVERIFY(!args.contains("--parent"));
    QCOMPARE(args.at(args.indexOf("--name") + 1), QStringLiteral("Photo.png"));
    // The title tells a replacement from a new upload, and the text is the message of the result
    // line.
    QCOMPARE(f.boxes, QStringList{"Replaced: Replaced it"});
    QCOMPARE(f.log_with("Replaced Photo.png").size(), 1);
    // The key waits for the re-read listing, which takes it and asks for the thumbnail again.
    QTRY_VERIFY(upload_access::replaced_keys(f.uploader()).isEmpty());
    QTRY_VERIFY(f.upload_tiles().isEmpty());
}

void test_nexo_asset_upload_run::arrival_after_a_failure_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("arrived");

    // The local file has 5 bytes; a listed size 0 is unknown.
    QTest::newRow("same name, same size") << QStringList{"photo.png"} << QList<int>{5} << true;
    QTest::newRow("same name, unknown size") << QStringList{"photo.png"} << QList<int>{0} << true;
    // One candidate with 7 bytes against 5 is a different file, even though no other asset has the
    // name.
    QTest::newRow("lone same name, other size") << QStringList{"photo.png"} << QList<int>{7} << false;
    // Neither 7 nor 9 equals 5, so having more candidates does not help.
    QTest::newRow("two same name, other sizes") << QStringList{"photo.png", "photo.png"} << QList<int>{7, 9} << false;
    // The size fits, but this check compares names exactly, unlike the question about replacing a
    // file, which ignores case.
    QTest::newRow("name differs in case") << QStringList{"Photo.png"} << QList<int>{5} << false;
}

// After a failed launch the uploader reads the folder again, because the file may have arrived
// although the answer was lost. A match turns the failure into a success.
void test_nexo_asset_upload_run::arrival_after_a_failure()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, arrived);
    nexo_upload_run_fixture f;
    // Listed from the start and similar in name, so it must not be taken for the upload.
    f.dam.add("old", "photo.png.bak", "x");
    f.helper.runs = {ends(1, {R"({"type":"error","code":"upload_failed","message":"answer lost"})"})};
    f.helper.write();
    f.open();
    QSignalSpy opened(f.bar.get(), &nexo_file_bar::thumbnail_open_requested);
    // What reached the DAM before the helper failed; the listing read before does not hold it.
    for (int i = 0; i < names.size(); ++i)
        f.dam.add(QString("new%1").arg(i), names.at(i), QByteArray(sizes.at(i), 'b'));
    f.upload(f.local_file("photo.png", "bytes"));
    QTRY_VERIFY(!f.busy());
    if (arrived) {
        // A file that is found counts as a normal upload: no failure box, the usual log line, and
        // the asset opens.
        QVERIFY(f.boxes.isEmpty());
        QCOMPARE(f.log_with("Uploaded photo.png").size(), 1);
        QTRY_COMPARE(opened_asset(opened), QStringLiteral("new0"));
    } else {
        QCOMPARE(f.boxes, QStringList{"Upload: The file could not be uploaded."});
        QCOMPARE(f.log_with("Upload failed (photo.png): answer lost").size(), 1);
        QVERIFY(opened.isEmpty());
    }
    QVERIFY(f.upload_tiles().isEmpty());
}

void test_nexo_asset_upload_run::cloud_error_during_the_check_reports_the_failure()
{
    nexo_upload_run_fixture f;
    f.helper.runs = {ends(1)};
    f.helper.write();
    f.open();
    // The file did arrive with a matching name and size, but the check cannot see it because its
    // listing fails. The job must then report the failure and not stay busy.
    f.dam.add("new", "photo.png", "bytes");
    // Queued after open(), so the error meets the re-read and not the first listing.
    f.nexo->script("/assets/folder/*", {fake_connector::error_reply(500, "broken", "Broken.")});
    f.upload(f.local_file("photo.png", "bytes"));
    QTRY_VERIFY(!f.busy());
    // Filtered because other boxes are allowed here. The upload's own failure must appear exactly
    // once.
    QCOMPARE(f.boxes.filter("Upload: The file could not be uploaded.").size(), 1);
    QCOMPARE(f.log_with("Upload failed (photo.png)").size(), 1);
}

void test_nexo_asset_upload_run::ghost_without_listing_goes_after_its_time()
{
    nexo_upload_run_fixture f;
    f.helper.runs = {ends(0, {result_line("n1", "photo.png")})};
    f.helper.write();
    f.open();
    // Set through a reference, and before the upload, so that the ghost created at its end gets
    // the short time.
    upload_access::ghost_timeout_ms(f.uploader()) = 200;
    // The re-read after the upload never answers.
    f.nexo->script("/assets/folder/*", {scripted_reply::failing(fault::stall)});
    f.upload(f.local_file("photo.png", "bytes"));
    QTRY_VERIFY(!f.busy());
    // Read right after the job ends, within the 200 ms. The job is finished, yet its ghost and the
    // id to select are still held for the listing.
    QCOMPARE(upload_access::ghosts(f.uploader()).size(), 1);
    QCOMPARE(f.upload_tiles().size(), 1);
    QCOMPARE(upload_access::select_asset(f.uploader()), QStringLiteral("n1"));
    QTRY_VERIFY(f.upload_tiles().isEmpty());
    QVERIFY(upload_access::ghosts(f.uploader()).isEmpty());
    // The timeout must also forget the id to select, or a much later listing could still act on
    // it.
    QVERIFY(upload_access::select_asset(f.uploader()).isEmpty());
}

void test_nexo_asset_upload_run::ghost_follows_the_listing_data()
{
    QTest::addColumn<QString>("ghost_id");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("after_page");
    QTest::addColumn<bool>("after_loading");

    // An incomplete page is enough when it holds n1: the real tile takes over from the ghost.
    QTest::newRow("page holds its id") << "n1" << "c1" << QStringList{"a1", "n1"} << false << false << false;
    QTest::newRow("complete listing without it") << "n1" << "c1" << QStringList{"a1"} << true << false << false;
    QTest::newRow("no id, complete listing") << "" << "c1" << QStringList{} << true << false << false;
    QTest::newRow("page without it, then loading ends") << "n1" << "c1" << QStringList{"a1"} << false << true << false;
    QTest::newRow("no id never matches a page") << "" << "c1" << QStringList{"a1"} << false << true << false;
    // The listing is complete and even holds n1, but it comes from c2 while the ghost belongs to
    // c1. Neither the page nor the end of loading may touch it.
    QTest::newRow("another connection's page") << "n1" << "c2" << QStringList{"n1"} << true << true << true;
}

// Tests the ghost rules without any job: a ghost is planted by hand and the store's signals are
// emitted directly.
void test_nexo_asset_upload_run::ghost_follows_the_listing()
{
    QFETCH(QString, ghost_id);
    QFETCH(QString, connection);
    QFETCH(QStringList, listed);
    QFETCH(bool, complete);
    QFETCH(bool, after_page);
    QFETCH(bool, after_loading);
    nexo_upload_run_fixture f;
    f.open();
    // The bar is the parent and so owns the tile; the test never deletes it.
    auto* tile = new widget_thumbnail(QStringLiteral("up"), f.bar.get());
    tile->set_entry_kind(widget_thumbnail::upload);
    f.bar->add_upload_slot(tile, 0);
    upload_access::keep_ghost(f.uploader(), tile, "c1", "root", ghost_id);
    QList<vel::nexo::asset> assets;
    for (const QString& id : listed) {
        vel::nexo::asset a;
        a.id = id;
        a.name = id + ".png";
        assets << a;
    }
    emit f.store().browse_result(connection, {}, assets, false, complete);
    // Counted without waiting, so the tile must leave the bar while the signal is being handled.
    QCOMPARE(f.upload_tiles().size(), after_page ? 1 : 0);
    emit f.store().loading_more_changed(false);
    QCOMPARE(f.upload_tiles().size(), after_loading ? 1 : 0);
    // A cloud error retires every ghost.
    emit f.store().cloud_error_occurred(nexo_store::cloud_error::connection_failed);
    QVERIFY(f.upload_tiles().isEmpty());
    QVERIFY(upload_access::ghosts(f.uploader()).isEmpty());
}

void test_nexo_asset_upload_run::folder_change_during_the_check_reports_the_failure()
{
    nexo_upload_run_fixture f;
    // The root folder answers with one subfolder and the DAM's assets, other folders with nothing,
    // so that there is a folder to change to. The handler refers to the fixture and must not
    // outlive it.
    f.nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [&f](const recorded_request& r) {
        const bool root = r.path().endsWith("/root");
        const QJsonArray folders = root ? QJsonArray{QJsonObject{{"id", "f1"}, {"name", "Sub"}}} : QJsonArray{};
        return scripted_reply::json(QJsonObject{{"folders", folders}, {"assets", root ? f.dam.listing() : QJsonArray{}}});
    });
    f.helper.runs = {ends(1)};
    f.helper.write();
    f.open();
    // The check's re-read of the folder never answers; the user opens another folder meanwhile.
    f.nexo->script("/assets/folder/*", {scripted_reply::failing(fault::stall)});
    f.upload(f.local_file("photo.png", "bytes"));
    // In this phase the helper has already failed and the uploader waits for the listing. Changing
    // the folder earlier would test a different path.
    QTRY_COMPARE(upload_access::phase(f.uploader()), int(nexo_asset_upload::confirming));
    // The awaited listing of root can no longer decide the job, so it must end as failed and not
    // wait for the stalled answer.
    f.store().select_folder("f1", {"root", "f1"}, "Root > Sub");
    QTRY_VERIFY(!f.busy());
    QCOMPARE(f.boxes, QStringList{"Upload: The file could not be uploaded."});
    QCOMPARE(f.log_with("Upload failed (photo.png)").size(), 1);
}

BL_TEST_MAIN(test_nexo_asset_upload_run)
#include "test_nexo_asset_upload_run.moc"
