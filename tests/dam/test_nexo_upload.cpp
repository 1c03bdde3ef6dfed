/*
 * Tests nexo_upload, which runs a separate helper process and turns its output lines and exit code
 * into one final signal. The earlier tests script a fake helper, so they can fix what it prints,
 * how it exits and whether it crashes or hangs. The later ones run the real helper against a fake
 * connector and DAM on loopback addresses and check what arrives there. In both halves
 * request_for() supplies a complete request that a test then alters, and an outcome_spy, attached
 * before start(), records the signals that the test waits for.
 */
#include "bl_test_main.h"
#include "fake_dam_assets.h"
#include "fake_upload_helper.h"
#include "dam/nexo_upload.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace bl::test;
using run = fake_upload_helper::run;

// Qt Test keeps data columns as meta types, so this lets outcomes_data() hold a whole scripted run
// in a column.
Q_DECLARE_METATYPE(run)

namespace {

// How one run ended: "succeeded <asset id> <session id>", "failed <code> | <technical>" or "cancelled".
struct outcome_spy
{
    // The connections belong to the upload, not to the spy, so the spy has to exist for as long as
    // the upload can still emit.
    explicit outcome_spy(nexo_upload& u)
    {
        QObject::connect(&u, &nexo_upload::succeeded, &u, [this](const nexo_upload::result& r) {
            ends << "succeeded " + r.asset_id + " " + r.session_id;
        });
        QObject::connect(&u, &nexo_upload::failed, &u,
                         [this](const QString& code, const QString& technical) { ends << "failed " + code + " | " + technical; });
        QObject::connect(&u, &nexo_upload::cancelled, &u, [this] { ends << "cancelled"; });
        QObject::connect(&u, &nexo_upload::progress, &u, [this](int p) { percents << p; });
        QObject::connect(&u, &nexo_upload::log_line, &u, [this](const QString& l) { log << l; });
    }
    // One entry is added for each final signal, so comparing the whole list also catches a run
    // that ends twice.
    QStringList ends;
    QList<int> percents;
    QStringList log;
};

// Scripts a helper run that prints the given lines and exits with the code. The rest is output
// that has no line feed after it.
run exits(const QList<QByteArray>& lines, int code, const QByteArray& rest = {})
{
    run r;
    r.lines = lines;
    r.exit_code = code;
    r.rest = rest;
    return r;
}

} // namespace

class test_nexo_upload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void command_line_and_input_data();
    void command_line_and_input();
    void refused_starts_data();
    void refused_starts();
    void outcomes_data();
    void outcomes();
    void progress_and_log_lines();
    void cancel_ends_cancelled();
    void our_helper_against_the_connector_data();
    void our_helper_against_the_connector();
    void our_helper_keeps_the_network_rules_data();
    void our_helper_keeps_the_network_rules();

private:
    nexo_upload::request request_for(const QString& helper) const;
    // Holds the two input files that initTestCase() writes once for the tests to share. Tests only
    // read them, so their order does not matter.
    QTemporaryDir files;
    QString png;
    QString blob;
};

void test_nexo_upload::initTestCase()
{
    png = files.filePath("photo.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    blob = files.filePath("data.bin");
    QFile f(blob);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is given because one of the bytes is zero, where a plain C string would end.
    f.write(QByteArray("\x01\x02\x03\x00\xff", 5));
}

// Fills in the fields that refused_starts() breaks one at a time. The tokens contain the word
// "secret", so a test can search log lines and URLs for that word to see whether one leaked.
nexo_upload::request test_nexo_upload::request_for(const QString& helper) const
{
    nexo_upload::request r;
    r.helper = helper;
    r.file_path = png;
    r.server = "http://127.0.0.1:9";
    r.provider_id = "archive";
    r.parent_id = "folder-1";
    r.name = "Photo.png";
    r.nexo_token = "nexo-secret";
    r.provider_token = "dam-secret";
    return r;
}

void test_nexo_upload::command_line_and_input_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("octet_stream");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // "PNG" and "BIN" in the rows stand for the file path, which the test puts in, as it lies in a
    // temporary folder.
    const QStringList head{"upload", "--server", "http://127.0.0.1:9", "--provider", "archive", "--file"};
    // The tokens are expected on standard input and not among the arguments, which other processes
    // on the machine may be able to list.
    QTest::newRow("new asset") << false << false << ""
                               << (head + QStringList{"PNG", "--parent", "folder-1", "--name", "Photo.png", "--type", "image/png"})
                               << QByteArray(R"({"nexoToken":"nexo-secret","providerToken":"dam-secret"})");
    // Replacing names the asset in place of a parent folder. The session id travels with the
    // tokens, and its key is left out of the input when there is none, as the other rows show.
    QTest::newRow("replacing, with session") << true << false << "s-7"
                                             << (head + QStringList{"PNG", "--asset-id", "a-9", "--name", "Photo.png", "--type", "image/png"})
                                             << QByteArray(R"({"nexoToken":"nexo-secret","providerToken":"dam-secret","sessionId":"s-7"})");
    // The test clears the name for this row, so "data.bin" has to come from the file path. No
    // --type is passed for such a file.
    QTest::newRow("octet stream") << false << true << ""
                                  << (head + QStringList{"BIN", "--parent", "folder-1", "--name", "data.bin"})
                                  << QByteArray(R"({"nexoToken":"nexo-secret","providerToken":"dam-secret"})");
}

void test_nexo_upload::command_line_and_input()
{
    QFETCH(bool, replace);
    QFETCH(bool, octet_stream);
    QFETCH(QString, session);
    QFETCH(QStringList, arguments);
    fake_upload_helper helper;
    helper.runs = {exits({R"({"type":"result","asset":{"id":"a1"}})"}, 0)};
    helper.write();
    nexo_upload::request r = request_for(helper.path());
    if (replace)
        r.asset_id = "a-9";
    if (octet_stream) {
        r.file_path = blob;
        r.name.clear();
    }
    r.session_id = session;
    arguments.replace(arguments.indexOf(octet_stream ? "BIN" : "PNG"), r.file_path);
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(r));
    QVERIFY(upload.is_running());
    // A second start while the first is running must be refused without disturbing it; the single
    // helper start checked below confirms that.
    QVERIFY(!upload.start(r));
    QTRY_COMPARE(spy.ends.size(), 1);
    QCOMPARE(helper.starts(), 1);
    QCOMPARE(helper.arguments(), arguments);
    QFETCH(QByteArray, input);
    // Compared byte for byte, so the order of the keys and the lack of spaces count as well.
    QCOMPARE(helper.input(), input);
    // The scripted result carries no session id, which leaves the recorded text ending in a space.
    QCOMPARE(spy.ends.first(), QStringLiteral("succeeded a1 "));
    QVERIFY(!spy.log.join('\n').contains("secret"));
}

void test_nexo_upload::refused_starts_data()
{
    QTest::addColumn<QString>("broken");
    for (const char* field : {"no file", "folder as file", "helper not executable", "no helper", "server",
                              "provider", "parent", "nexo token", "provider token"})
        QTest::newRow(field) << QString(field);
}

// A refused start is told by the return value alone: no final signal follows and no helper process
// is started, so a caller must not wait for one.
void test_nexo_upload::refused_starts()
{
    QFETCH(QString, broken);
    fake_upload_helper helper;
    nexo_upload::request r = request_for(helper.path());
    if (broken == "no file")
        r.file_path = files.filePath("missing.png");
    else if (broken == "folder as file")
        r.file_path = files.path();
    else if (broken == "helper not executable")
        QFile::setPermissions(helper.path(), QFile::ReadOwner | QFile::WriteOwner);
    else if (broken == "no helper")
        r.helper = files.filePath("nowhere/nexo-upload");
    else if (broken == "server")
        r.server.clear();
    else if (broken == "provider")
        r.provider_id.clear();
    else if (broken == "parent")
        r.parent_id.clear();
    else if (broken == "nexo token")
        r.nexo_token.clear();
    else
        r.provider_token.clear();
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(!upload.start(r));
    QVERIFY(!upload.is_running());
    // Runs the event loop for a moment, so that a signal emitted late or through the queue would
    // still be caught.
    QTest::qWait(20);
    QVERIFY(spy.ends.isEmpty());
    QCOMPARE(helper.starts(), 0);
}

void test_nexo_upload::outcomes_data()
{
    QTest::addColumn<run>("helper_run");
    QTest::addColumn<QString>("end");
    const QByteArray result = R"({"type":"result","asset":{"id":"a1","name":"n"},"sessionId":"s-2","message":"ok"})";
    const QByteArray error = R"({"type":"error","code":"quota","message":"Quota exceeded","status":507})";
    QTest::newRow("result, exit 0") << exits({result}, 0) << "succeeded a1 s-2";
    // An error line decides the end even when a result follows it and the exit code is 0.
    QTest::newRow("error wins over result and exit 0") << exits({error, result}, 0) << "failed quota | Quota exceeded";
    // Without an error line or a result the exit code picks the failure: 2 is usage, 3
    // reauth_required, 4 provider_unavailable, and other codes upload_failed. With no message to
    // pass on, the technical text repeats the code.
    QTest::newRow("exit 3 alone") << exits({}, 3) << "failed reauth_required | reauth_required";
    QTest::newRow("exit 2") << exits({}, 2) << "failed usage | usage";
    QTest::newRow("exit 4") << exits({}, 4) << "failed provider_unavailable | provider_unavailable";
    QTest::newRow("exit 7") << exits({}, 7) << "failed upload_failed | upload_failed";
    // A clean exit is not enough for success; without a result the caller would have no asset id.
    QTest::newRow("exit 0 without result") << exits({}, 0) << "failed upload_failed | upload_failed";
    // The last piece of output must be read even though no line feed ends it, or a finished upload
    // would be reported as failed.
    QTest::newRow("result without line feed") << exits({}, 0, result) << "succeeded a1 s-2";
    run crash = exits({result}, 0);
    crash.crash = true;
    // Once the result has arrived the asset exists in the DAM, so a later crash of the helper does
    // not turn the upload into a failure.
    QTest::newRow("crash after a result") << crash << "succeeded a1 s-2";
    run bare_crash;
    bare_crash.crash = true;
    QTest::newRow("crash without a result") << bare_crash << "failed upload_failed | upload_failed";
    // Text that is not JSON, JSON that is not an object and an object of an unknown type are all
    // passed over, which leaves the exit code to decide.
    QTest::newRow("garbage then exit 1") << exits({"not json", "[1]", R"({"type":"other"})"}, 1)
                                         << "failed upload_failed | upload_failed";
}

void test_nexo_upload::outcomes()
{
    QFETCH(run, helper_run);
    fake_upload_helper helper;
    helper.runs = {helper_run};
    helper.write();
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(request_for(helper.path())));
    QTRY_COMPARE(spy.ends.size(), 1);
    // QProcess reports a crash both as an error and as a finish. This pause gives a wrong second
    // end time to show up before the list is compared.
    QTest::qWait(20);
    QFETCH(QString, end);
    QCOMPARE(spy.ends, QStringList{end});
    QVERIFY(!upload.is_running());
}

void test_nexo_upload::progress_and_log_lines()
{
    fake_upload_helper helper;
    run r = exits({R"({"type":"start","action":"create","provider":"archive","bytes":12.7})",
           R"({"type":"progress","percent":150})", "", "   ", R"({"type":"progress","percent":-5})",
           R"({"type":"progress"})", R"({"type":"progress","percent":40})", "garbage"},
                  5);
    r.error_text = QByteArray(5000, 'e') + "\nsecond\n";
    helper.runs = {r};
    helper.write();
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(request_for(helper.path())));
    QTRY_COMPARE(spy.ends.size(), 1);
    // The -1 comes before any percentage is known. The four progress lines then give 100 for 150,
    // 0 for -5, 0 for the missing percent, and 40 unchanged.
    QCOMPARE(spy.percents, (QList<int>{-1, 100, 0, 0, 40}));
    // Lines the upload understands and blank lines stay out of the log, so of the eight lines only
    // "garbage" is logged as raw output.
    QCOMPARE(spy.log.filter("helper stdout:"), QStringList{"helper stdout: garbage"});
    const QStringList errors = spy.log.filter("helper stderr:");
    QCOMPARE(errors.size(), 2);
    // Long error lines are cut: of the 5000 characters 4000 are kept, with an ellipsis added. The
    // next line is still logged on its own.
    QCOMPARE(errors[0], "helper stderr: " + QString(4000, 'e') + QChar(0x2026));
    QCOMPARE(errors[1], QStringLiteral("helper stderr: second"));
    // The exit line comes last, so what the helper wrote to stderr has to be logged before it.
    QCOMPARE(spy.log.last(), QStringLiteral("helper exit 5"));
}

void test_nexo_upload::cancel_ends_cancelled()
{
    fake_upload_helper helper;
    run r = exits({R"({"type":"result","asset":{"id":"a1"}})"}, 0);
    // The run is scripted with a good result but does not exit by itself, so it can only end
    // through the cancel.
    r.hang = true;
    helper.runs = {r};
    helper.write();
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(request_for(helper.path())));
    // Waits until the helper has really started, so that cancel() meets a running process and not
    // one still being launched.
    QTRY_COMPARE(helper.starts(), 1);
    upload.cancel();
    QTRY_COMPARE(spy.ends.size(), 1);
    QTest::qWait(20);
    // Cancelled must be the only end: neither the scripted result nor the death of the process may
    // add a success or a failure.
    QCOMPARE(spy.ends, QStringList{"cancelled"});
    upload.cancel(); // idle: nothing
    QCOMPARE(spy.ends.size(), 1);
}

void test_nexo_upload::our_helper_against_the_connector_data()
{
    QTest::addColumn<fake_dam_assets::upload_answer>("answer");
    QTest::addColumn<bool>("bad_input");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("end");
    QTest::newRow("created") << fake_dam_assets::upload_answer::created << false << 0
                             << "succeeded uploaded-1 upload-session-1";
    QTest::newRow("401") << fake_dam_assets::upload_answer::unauthorized << false << 3
                         << "failed reauth_required | Log in again.";
    QTest::newRow("refused") << fake_dam_assets::upload_answer::refused << false << 4
                             << "failed provider_unavailable | This DAM takes no uploads.";
    QTest::newRow("500") << fake_dam_assets::upload_answer::error << false << 1
                         << "failed upload_failed | The DAM failed.";
    QTest::newRow("bad stdin") << fake_dam_assets::upload_answer::created << true << 2 << "failed usage | ";
}

Q_DECLARE_METATYPE(fake_dam_assets::upload_answer)

void test_nexo_upload::our_helper_against_the_connector()
{
    QFETCH(fake_dam_assets::upload_answer, answer);
    QFETCH(bool, bad_input);
    fake_connector nexo;
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    // The provider token matches the one from request_for(), and both sessions are valid, so a
    // failure in a row comes from the scripted answer and not from the login.
    nexo.add_provider_session("dam-secret", "dam-refresh");
    fake_dam_assets dam(nexo);
    dam.upload = answer;
    nexo_upload::request r = request_for(QString());
    r.server = nexo.server().base_url();
    r.nexo_token = nexo.access_token;
    r.session_id = "s-0";
    // The request names no helper here, so the upload has to find one through helper_path(), which
    // must give an executable file.
    nexo_upload::set_helper_path_for_tests(QString());
    QVERIFY(QFileInfo(nexo_upload::helper_path()).isExecutable());

    QFETCH(int, exit_code);
    QFETCH(QString, end);
    if (bad_input) {
        // The helper itself, given input that is no credential object.
        QProcess p;
        p.start(nexo_upload::helper_path(), nexo_upload::arguments_for(r));
        // The token is a number where a string is expected, and the provider token is missing.
        p.write("{\"nexoToken\":1}");
        // Ends the helper's input; a reader waiting for the end of the stream would otherwise not
        // go on.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), exit_code);
        QVERIFY(p.readAllStandardOutput().contains("\"usage\""));
        // The helper has to reject bad input before it contacts the DAM.
        QCOMPARE(dam.uploads().size(), 0);
        return;
    }
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(r));
    // A real process and real HTTP requests are involved, so the wait is longer than the default
    // of five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(spy.ends.size(), 1, 20000);
    // Failures are compared by their beginning only, since the technical text may carry more
    // detail after the message.
    if (end.startsWith("failed")) {
        QVERIFY2(spy.ends.first().startsWith(end), qPrintable(spy.ends.first()));
    } else {
        QCOMPARE(spy.ends.first(), end);
    }
    // The signals do not carry the exit code, so it is read from the log line.
    QVERIFY(spy.log.contains(QString("helper exit %1").arg(exit_code)));
    QCOMPARE(dam.uploads().size(), 1);
    const recorded_request sent = dam.uploads().first();
    QCOMPARE(sent.header("provider-authorization"), QByteArray("Bearer dam-secret"));
    QCOMPARE(sent.query().queryItemValue("parentId"), QStringLiteral("folder-1"));
    QCOMPARE(sent.query().queryItemValue("sessionId"), QStringLiteral("s-0"));
    // The provider token belongs in the header; request targets tend to end up in server logs.
    QVERIFY(!sent.target.contains("secret"));
    QVERIFY(!spy.log.join('\n').contains("secret"));
    if (exit_code == 0) {
        QFile f(png);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The DAM must hold the file byte for byte, under the requested name and with the type
        // from the command line.
        QCOMPARE(dam["uploaded-1"].bytes, f.readAll());
        QCOMPARE(dam["uploaded-1"].name, QStringLiteral("Photo.png"));
        QCOMPARE(dam["uploaded-1"].mime, QStringLiteral("image/png"));
    }
}

// The helper sends through the program's network layer: its tokens never reach
// another origin, never go over plain http to another machine, and an answer
// too large or a transfer that stalls ends the upload, saying why.
void test_nexo_upload::our_helper_keeps_the_network_rules_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<QString>("end");
    QTest::newRow("redirect elsewhere") << "redirect" << "failed upload_failed | HTTP 307";
    QTest::newRow("plain http elsewhere")
        << "plain http" << "failed usage | Refused to send a request over plain http to \"dam.example\"";
    // The expected text stops before the port, which is known only once the fake server runs. The
    // test compares beginnings for the same reason.
    QTest::newRow("answer too large") << "oversized" << "failed upload_failed | The reply from http://127.0.0.1:";
    QTest::newRow("stalled") << "stall" << "failed upload_failed | The transfer with http://127.0.0.1:";
}

void test_nexo_upload::our_helper_keeps_the_network_rules()
{
    QFETCH(QString, case_name);
    QFETCH(QString, end);
    fake_connector nexo;
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    nexo.add_provider_session("dam-secret", "dam-refresh");
    fake_dam_assets dam(nexo);
    // A different loopback address makes this another origin. It counts requests, so zero at the
    // end shows that nothing was sent there.
    fake_http_server elsewhere(QHostAddress("127.0.0.2"));
    // Answers like a successful upload, so a helper that followed the redirect would report the
    // asset "stolen" and fail the comparison.
    elsewhere.route("*", "/*", scripted_reply::json(QJsonObject{{"asset", QJsonObject{{"id", "stolen"}}}}));
    nexo_upload::request r = request_for(QString());
    r.server = nexo.server().base_url();
    r.nexo_token = nexo.access_token;
    // Status 307 asks the client to repeat the same method and body, so following it would send
    // the file itself to the other server.
    if (case_name == "redirect")
        nexo.script("/assets/upload", {scripted_reply::raw({}, 307).with_header("Location", elsewhere.url("/up").toEncoded())});
    else if (case_name == "plain http")
        r.server = "http://dam.example";
    else if (case_name == "oversized")
        nexo.script("/assets/upload", {scripted_reply::raw(QByteArray(9 * 1024 * 1024, ' ') + "{}", 200, "application/json")});
    else
        dam.upload = fake_dam_assets::upload_answer::stall;
    // The helper's idle time-out, shortened for this run only.
    qputenv("BL_UPLOAD_IDLE_TIMEOUT_MS", "300");
    nexo_upload::set_helper_path_for_tests(QString());
    nexo_upload upload;
    outcome_spy spy(upload);
    QVERIFY(upload.start(r));
    QTRY_COMPARE_WITH_TIMEOUT(spy.ends.size(), 1, 20000);
    // Child processes inherit the environment, so a value left set would also shorten the time-out
    // of helpers started later.
    qunsetenv("BL_UPLOAD_IDLE_TIMEOUT_MS");
    QVERIFY2(spy.ends.first().startsWith(end), qPrintable(spy.ends.first()));
    QCOMPARE(elsewhere.request_count(), 0);
    // Plain http must be refused before anything is sent. The other cases reach the DAM exactly
    // once, which also shows that a failed upload is not repeated.
    QCOMPARE(dam.uploads().size(), case_name == "plain http" ? 0 : 1);
    QVERIFY(!spy.log.join('\n').contains("secret"));
}

BL_TEST_MAIN(test_nexo_upload)
#include "test_nexo_upload.moc"
