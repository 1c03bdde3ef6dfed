/*
 * Follows a file from a drop, a pasted web image or a tile to a queued upload job, using a
 * nexo_upload_fixture with a scripted DAM. Requests pass the refusal checks, wait until the open
 * folder has been listed completely, and then have their name compared with listed assets and
 * queued jobs before a job and its tile are made. Private steps are reached through
 * nexo_asset_upload_test_access. Dialogs are answered by a dialog_answer, which has to be in place
 * before the request that opens one.
 */
#include "bl_test_main.h"
#include "nexo_asset_upload_test_access.h"
#include "nexo_upload_fixture.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/progress_spinner.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace bl::test;
using upload_access = nexo_asset_upload_test_access;

namespace {

// Answers the name dialog or the clash question: notes what it showed and clicks the button
// with that caption (closes the dialog when there is none).
struct dialog_answer
{
    // Installs itself as the fixture's dialog handler and captures this, so the object must stay
    // in place for as long as dialogs can open. A second dialog_answer on the same fixture takes
    // over from the first, as the web image test does.
    dialog_answer(nexo_fetch_fixture& f, const QString& click, const QString& typed = QString())
    {
        f.other_dialog = [this, click, typed](QDialog* d) {
            titles << d->windowTitle();
            for (const QLabel* l : d->findChildren<QLabel*>())
                texts << l->text();
            if (auto* edit = d->findChild<QLineEdit*>()) {
                offered = edit->text();
                // Read before the text is replaced, because setText() would drop the selection the
                // dialog started with.
                selected = edit->selectedText();
                // A null string means leave the offered name alone, whereas an empty or blank one
                // is really typed in. The web image test needs this difference.
                if (!typed.isNull())
                    edit->setText(typed);
            }
            // The buttons are looked at after the typing, so their enabled state already reflects
            // the typed name.
            QPushButton* chosen = nullptr;
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                QString entry = b->text();
                // State and tooltip are written into the noted entry, for example "Upload [off]".
                // The caption to click is compared without these additions.
                if (!b->isEnabled())
                    entry += " [off]";
                if (!b->toolTip().isEmpty())
                    entry += " {" + b->toolTip() + "}";
                buttons << entry;
                if (b->text() == click)
                    chosen = b;
            }
            // click() does nothing on a disabled button, so asking for one that is off does not
            // force the action through.
            if (chosen)
                chosen->click();
        };
    }
    QStringList titles;
    QStringList texts;
    QStringList buttons;
    QString offered;
    QString selected;
};

// Qt hands a drop only to the widget that accepted the drag's entry.
void drop(nexo_file_bar& bar, QMimeData& data)
{
    // Drag and drop events hold only a pointer to the mime data, so the caller's object has to
    // outlive both of them.
    QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &enter);
    QDropEvent event(QPointF(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &event);
    QCoreApplication::processEvents(); // the deferred step
}

} // namespace

class test_nexo_asset_upload_intake : public QObject
{
    Q_OBJECT

private slots:
    void server_of_the_base_url_data();
    void server_of_the_base_url();
    void dropped_data_data();
    void dropped_data();
    void drops_through_the_bar();
    void web_image_is_named_and_uploaded_as_png();
    void refusals_data();
    void refusals();
    void paging_folder_is_read_to_its_end();
    void folder_switch_drops_waiting_uploads();
    void name_clash_data();
    void name_clash();
    void cancel_cross_removes_only_its_job();
    void local_tile_upload_takes_its_preview();
};

void test_nexo_asset_upload_intake::server_of_the_base_url_data()
{
    QTest::addColumn<QString>("base_url");
    QTest::addColumn<QString>("server");
    // Without the brackets, the colons of the IPv6 address could not be told from the one before
    // the port.
    QTest::newRow("ipv6 keeps brackets") << "http://[::1]:8080/api" << "http://[::1]:8080";
    QTest::newRow("path and query dropped") << " https://nexo.example.com/v1?x=1 " << "https://nexo.example.com";
    QTest::newRow("port kept") << "http://127.0.0.1:4711" << "http://127.0.0.1:4711";
    QTest::newRow("no host") << "file:///tmp/x" << "";
    QTest::newRow("not a url") << "nexo" << "";
}

void test_nexo_asset_upload_intake::server_of_the_base_url()
{
    QFETCH(QString, base_url);
    QFETCH(QString, server);
    nexo_upload_fixture f;
    f.open();
    // Changed after open(), so the connection was already set up through the fixture's working
    // address and can still be looked up as c1.
    f.client->set_base_url(base_url);
    const auto c = upload_access::credentials_for(f.uploader(), "c1");
    QCOMPARE(c.server, server);
    QCOMPARE(c.provider_id, QStringLiteral("archive"));
    QVERIFY(!c.nexo_token.isEmpty());
    QVERIFY(!c.provider_token.isEmpty());
    // The provider token belongs to a connection, so with no connection id there is none to hand
    // over.
    QVERIFY(upload_access::credentials_for(f.uploader(), QString()).provider_token.isEmpty());
}

// The file column is the local path expected from the drop, and empty means none. The last column
// can still be true then, because a web image is accepted without any local file.
void test_nexo_asset_upload_intake::dropped_data_data()
{
    QTest::addColumn<QStringList>("urls"); // names in the temporary folder, or full URLs
    QTest::addColumn<QString>("local_asset");
    QTest::addColumn<bool>("own_drag");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("three files: the first") << QStringList{"a.jpg", "b.jpg", "c.jpg"} << "" << false << false
                                             << "a.jpg" << true;
    QTest::newRow("our tile's drag") << QStringList{} << "b.jpg" << true << false << "b.jpg" << true;
    // The private marker for a local asset counts only when the drag began in our own window. From
    // elsewhere it is ignored, and c.jpg from the URL list is taken instead of the marked b.jpg.
    QTest::newRow("marker from elsewhere: urls decide")
        << QStringList{"c.jpg"} << "b.jpg" << false << false << "c.jpg" << true;
    QTest::newRow("marker from elsewhere alone") << QStringList{} << "b.jpg" << false << false << "" << false;
    // "." stands for the temporary folder itself. It exists but is not a file, so nothing can be
    // uploaded from it.
    QTest::newRow("a folder") << QStringList{"."} << "" << false << false << "" << false;
    QTest::newRow("missing file") << QStringList{"gone.jpg"} << "" << false << false << "" << false;
    QTest::newRow("web image") << QStringList{"https://example.com/i.png"} << "" << false << true << "" << true;
    // A local URL that is not a usable file refuses the drop even though image data comes with it.
    // The same image beside a remote URL is accepted.
    QTest::newRow("image beside a local folder") << QStringList{"."} << "" << false << true << "" << false;
    QTest::newRow("remote url alone") << QStringList{"https://example.com/i.png"} << "" << false << false << ""
                                      << false;
}

void test_nexo_asset_upload_intake::dropped_data()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, local_asset);
    QFETCH(bool, own_drag);
    QFETCH(bool, image);
    QFETCH(QString, file);
    QFETCH(bool, acceptable);
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QFile f(dir.filePath(name));
        // The files stay empty, since the drop check needs them to exist and does not look for
        // content.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QMimeData data;
    QList<QUrl> list;
    for (const QString& u : urls)
        list << (u.contains("://") ? QUrl(u) : QUrl::fromLocalFile(dir.filePath(u)));
    // With no URLs the format is left out entirely, as in a real drag that carries only a marker
    // or an image.
    if (!list.isEmpty())
        data.setUrls(list);
    if (!local_asset.isEmpty())
        data.setData("application/x-quillon-local-asset", dir.filePath(local_asset).toUtf8());
    if (image)
        data.setImageData(QImage(4, 4, QImage::Format_RGB32));
    const QString expected = file.isEmpty() ? QString() : QFileInfo(dir.filePath(file)).absoluteFilePath();
    QCOMPARE(upload_access::dropped_local_file(&data, own_drag), expected);
    QCOMPARE(upload_access::is_acceptable_drop(&data, own_drag), acceptable);
}

// Sends real Qt events to the bar to check that the uploader receives them there: an unusable drag
// leaves no trace, and a usable one is marked active, opens the bar and ends in one job.
void test_nexo_asset_upload_intake::drops_through_the_bar()
{
    nexo_upload_fixture f;
    f.open();
    nexo_asset_upload& u = f.uploader();
    QMimeData refused;
    refused.setText("words");
    QDragEnterEvent enter_refused(QPoint(20, 60), Qt::CopyAction, &refused, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.bar.get(), &enter_refused);
    QVERIFY(!upload_access::drag_active(u));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(f.local_file("first.jpg")), QUrl::fromLocalFile(f.local_file("second.jpg"))});
    // Collapsed on purpose, to show that an acceptable drag opens the bar so that there is
    // somewhere to drop.
    f.bar->set_collapsed(true);
    QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.bar.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QVERIFY(upload_access::drag_active(u));
    QVERIFY(!upload_access::drag_refused(u));
    QVERIFY(!f.bar->is_collapsed());

    // This sends a new enter event before the drop, so the drag state is set once more and must be
    // cleared by the drop itself.
    drop(*f.bar, files);
    QVERIFY(!upload_access::drag_active(u));
    // Two files were dropped and one job exists: the first file is taken, as in the rows of
    // dropped_data_data().
    QCOMPARE(f.job_names(), QStringList{"first.jpg"});
    const auto job = f.jobs().constFirst();
    QCOMPARE(job.connection_id, QStringLiteral("c1"));
    // The job carries its own connection, folder and provider, so it does not depend on what the
    // user opens later.
    QCOMPARE(job.folder_id, f.store().open_folder_id());
    QCOMPARE(job.provider_id, QStringLiteral("archive"));
    QVERIFY(job.tile);
    QVERIFY(f.bar->thumbnail_layout()->indexOf(job.tile) >= 0);
    QCOMPARE(job.tile->size(), QSize(85, 76));
    QVERIFY(f.boxes.isEmpty());
}

void test_nexo_asset_upload_intake::web_image_is_named_and_uploaded_as_png()
{
    nexo_upload_fixture f;
    f.open();
    // The spaces around the typed name are removed and the ending is added, so "  Sunset  "
    // becomes "Sunset.png".
    dialog_answer answer(f, "Upload", "  Sunset  ");
    QMimeData data;
    data.setUrls({QUrl("https://example.com/photo.png")});
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    data.setImageData(image);
    drop(*f.bar, data);
    QTRY_COMPARE(f.job_names(), QStringList{"Sunset.png"});
    QCOMPARE(answer.titles, QStringList{"Create Asset from Image"});
    QVERIFY2(answer.offered.startsWith("Image "), qPrintable(answer.offered));
    // The whole offered name is selected, so that typing replaces it at once.
    QCOMPARE(answer.selected, answer.offered);
    QVERIFY(answer.texts.contains("Name of the new asset in the cloud folder"));
    const QString temp = f.jobs().constFirst().path;
    // The image has no file of its own, so it is written to a temporary one. The uploader keeps a
    // list of these paths to know which files it may delete.
    QVERIFY(upload_access::temp_files(f.uploader()).contains(temp));
    QCOMPARE(QImage(temp).size(), QSize(32, 24));

    // An empty name cannot be sent; cancelling removes the temporary file.
    dialog_answer cancelled(f, "Upload", "   ");
    image.fill(Qt::blue);
    data.setImageData(image);
    drop(*f.bar, data);
    QTRY_COMPARE(cancelled.titles.size(), 1);
    // Three spaces count as empty once trimmed, which turns the button off. The click then has no
    // effect and no second job appears.
    QVERIFY(cancelled.buttons.contains("Upload [off]"));
    QCOMPARE(f.job_names(), QStringList{"Sunset.png"});
    // The first image's file must remain, because its job still needs it; only the one of the
    // cancelled dialog is gone from the list.
    QCOMPARE(upload_access::temp_files(f.uploader()), QSet<QString>{temp});
}

// The setup number picks what is broken in refusals(): 0 the helper path, 1 an active search, 2
// the provider's abilities, 3 the base URL.
void test_nexo_asset_upload_intake::refusals_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no helper") << 0 << "The Nexo upload helper is not in the application.";
    QTest::newRow("search active") << 1 << "Clear the search and filters before uploading.";
    QTest::newRow("provider takes no uploads") << 2 << "This DAM cannot accept uploads.";
    QTest::newRow("connection logged out") << 3 << "Connect a DAM before uploading.";
}

void test_nexo_asset_upload_intake::refusals()
{
    QFETCH(int, setup);
    QFETCH(QString, reason);
    nexo_upload_fixture f;
    // This one has to be set before open(), which loads the provider list. The other three are
    // changed on a fixture that is already open and working.
    if (setup == 2)
        f.provider_list = QJsonArray{QJsonObject{{"id", "archive"}, {"name", "Archive"}}};
    f.open();
    if (setup == 0)
        nexo_upload::set_helper_path_for_tests(f.files.filePath("nowhere"));
    if (setup == 1)
        QVERIFY(f.store().set_search_text("harbour", nexo_store::search_scope::open_folder));
    // As server_of_the_base_url_data() shows, "nexo" has no host and gives an empty server, so
    // there is nothing to upload to.
    if (setup == 3)
        f.client->set_base_url("nexo");
    upload_access::request_upload(f.uploader(), f.local_file("photo.jpg"), false);
    // The list is compared as a whole, so a refusal must show exactly one box with its own reason.
    // The checks after it make sure that no job, waiting entry or upload tile stays behind.
    QCOMPARE(f.boxes, QStringList{"Upload: " + reason});
    QVERIFY(f.jobs().isEmpty());
    QVERIFY(upload_access::waiting(f.uploader()).isEmpty());
    for (const widget_thumbnail* tile : f.bar->thumbnails())
        QVERIFY(tile->kind != widget_thumbnail::upload);
}

void test_nexo_asset_upload_intake::paging_folder_is_read_to_its_end()
{
    nexo_upload_fixture f;
    // Five assets at two per page need three pages, and the delay keeps the listing unfinished
    // while the upload is requested. The asset that clashes is added last.
    f.page_size = 2;
    f.page_delay_ms = 300;
    for (int i = 0; i < 4; ++i)
        f.dam.add(QString("a%1").arg(i), QString("other %1.jpg").arg(i), "x");
    f.dam.add("a9", "Photo.jpg", "x");
    // With false the fixture returns before the folder has been read completely, which the next
    // check confirms.
    f.open(false);
    QVERIFY(!f.store().is_open_folder_final());
    dialog_answer answer(f, "Replace");
    upload_access::request_upload(f.uploader(), f.local_file("photo.JPG"), false);
    // A clash cannot be ruled out while names are still missing, so the request waits and no
    // question is asked yet.
    QCOMPARE(upload_access::waiting(f.uploader()).size(), 1);
    // Replacing takes over the spelling of the cloud asset: the local file is photo.JPG, the job
    // is named Photo.jpg.
    QTRY_COMPARE(f.job_names(), QStringList{"Photo.jpg"});
    QCOMPARE(f.store().open_folder_assets().size(), 5);
    QCOMPARE(answer.titles, QStringList{"File already exists"});
    QVERIFY(answer.texts.contains("\"Photo.jpg\" already exists in this cloud folder."));
    // The job points at the existing asset by id, so the upload updates that asset instead of
    // creating a second one.
    QCOMPARE(f.jobs().constFirst().target.asset.id, QStringLiteral("a9"));
}

void test_nexo_asset_upload_intake::folder_switch_drops_waiting_uploads()
{
    nexo_upload_fixture f;
    f.page_size = 1;
    // Long enough for the listing to be still incomplete when the folder is switched, so both
    // requests are certain to be waiting.
    f.page_delay_ms = 2000;
    f.dam.add("a1", "one.jpg", "x");
    f.dam.add("a2", "two.jpg", "x");
    f.open(false);
    nexo_asset_upload& u = f.uploader();
    upload_access::request_upload(u, f.local_file("first.jpg"), false);
    upload_access::request_upload(u, f.local_file("second.jpg"), false);
    QCOMPARE(upload_access::waiting(u).size(), 2);
    f.store().select_folder("id-Docs", {"root", "id-Docs"}, "Root/Docs");
    // Both files are named in a single box, in the order of their requests. Uploading them into
    // the newly opened folder would put them where the user did not ask for them.
    QTRY_COMPARE(f.boxes,
                 QStringList{"Upload: The cloud folder changed, so this was not uploaded:\nfirst.jpg\nsecond.jpg"});
    QVERIFY(upload_access::waiting(u).isEmpty());
    QVERIFY(f.jobs().isEmpty());
}

void test_nexo_asset_upload_intake::name_clash_data()
{
    QTest::addColumn<QStringList>("listed");  // asset names, ids "l0", "l1", ...
    QTest::addColumn<QStringList>("queued");  // uploaded first, without a clash
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("text");        // the question; empty: not asked
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("name");        // the last job's name; empty: none made
    QTest::addColumn<QString>("replaced");

    const QStringList all{"Cancel", "Duplicate", "Replace"};
    QTest::newRow("no clash") << QStringList{"other.jpg"} << QStringList{} << "photo.jpg" << "" << ""
                              << QStringList{} << "photo.jpg" << "";
    QTest::newRow("case-insensitive match replaced")
        << QStringList{"Photo.jpg"} << QStringList{} << "photo.JPG" << "Replace"
        << "\"Photo.jpg\" already exists in this cloud folder." << all << "Photo.jpg" << "l0";
    // Both listed names match when case is ignored, but one is identical. It is the one replaced,
    // hence l1 and not l0.
    QTest::newRow("exact match wins") << QStringList{"Photo.jpg", "photo.jpg"} << QStringList{} << "photo.jpg"
                                      << "Replace" << "\"photo.jpg\" already exists in this cloud folder." << all
                                      << "photo.jpg" << "l1";
    // Without an identical name there is no telling which of the two is meant, so Replace is not
    // offered. The duplicate takes the first free number, here 2.
    QTest::newRow("two loose matches") << QStringList{"Photo.jpg", "PHOTO.JPG"} << QStringList{} << "photo.jpg"
                                       << "Duplicate" << "There are 2 files named \"photo.jpg\" in this cloud folder."
                                       << QStringList{"Cancel", "Duplicate"} << "photo 2.jpg" << "";
    // A queued file has no asset yet, so there is nothing to replace. Its name still counts as
    // taken: photo.jpg is queued and photo 2.jpg is listed, which makes 3 the first free number.
    QTest::newRow("queued only: duplicate")
        << QStringList{"photo 2.jpg"} << QStringList{"photo.jpg"} << "photo.jpg" << "Duplicate"
        << "\"photo.jpg\" is already being uploaded to this cloud folder." << QStringList{"Cancel", "Duplicate"}
        << "photo 3.jpg" << "";
    QTest::newRow("cancel") << QStringList{"photo.jpg"} << QStringList{} << "photo.jpg" << "Cancel"
                            << "\"photo.jpg\" already exists in this cloud folder." << all << "" << "";
    // An empty caption matches no button, so the question is closed without a choice. That must
    // have the same result as Cancel.
    QTest::newRow("closed") << QStringList{"photo.jpg"} << QStringList{} << "photo.jpg" << ""
                            << "\"photo.jpg\" already exists in this cloud folder." << all << "" << "";
    // Replace stays visible but off, with the reason in its tooltip. As the click has no effect,
    // no job is made.
    QTest::newRow("update not allowed")
        << QStringList{"locked.jpg"} << QStringList{} << "locked.jpg" << "Replace"
        << "\"locked.jpg\" already exists in this cloud folder."
        << QStringList{"Cancel", "Duplicate", "Replace [off] {This DAM does not allow replacing this file.}"} << ""
        << "";
}

void test_nexo_asset_upload_intake::name_clash()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, queued);
    QFETCH(QString, file);
    QFETCH(QString, click);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(QString, name);
    QFETCH(QString, replaced);
    nexo_upload_fixture f;
    for (int i = 0; i < listed.size(); ++i) {
        auto& e = f.dam.add(QString("l%1").arg(i), listed[i], "x");
        // The permission belongs to the single asset, so it is set on the entry before open()
        // lists it.
        if (listed[i] == "locked.jpg")
            e.capabilities = QJsonObject{{"canUpdateAsset", false}};
    }
    f.open();
    // These go in before the answering object exists, because they must not raise a question. The
    // check that follows makes sure they were all queued.
    for (const QString& q : queued)
        upload_access::request_upload(f.uploader(), f.local_file(q), false);
    QCOMPARE(f.job_names(), queued);
    const int before = f.jobs().size();

    dialog_answer answer(f, click);
    upload_access::request_upload(f.uploader(), f.local_file(file), false);
    if (text.isEmpty()) {
        QVERIFY(answer.titles.isEmpty());
    } else {
        QCOMPARE(answer.titles, QStringList{"File already exists"});
        // The question is one of several labels in the dialog, so it is searched for; on failure
        // the labels found are printed.
        QVERIFY2(answer.texts.contains(text), qPrintable(answer.texts.join(" | ")));
        QCOMPARE(answer.buttons, buttons);
    }
    const auto jobs = f.jobs();
    if (name.isEmpty()) {
        QCOMPARE(jobs.size(), before);
        return;
    }
    QCOMPARE(jobs.size(), before + 1);
    QCOMPARE(jobs.last().target.name, name);
    // An empty id means that a new asset will be created, as in the duplicate and no clash rows.
    QCOMPARE(jobs.last().target.asset.id, replaced);
    QVERIFY(f.boxes.isEmpty());
}

void test_nexo_asset_upload_intake::cancel_cross_removes_only_its_job()
{
    nexo_upload_fixture f;
    f.open();
    nexo_asset_upload& u = f.uploader();
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        upload_access::request_upload(u, f.local_file(name), false);
    QCOMPARE(f.job_names(), (QStringList{"one.jpg", "two.jpg", "three.jpg"}));
    // The second one's file is a temporary one: it goes with its job.
    auto& second = upload_access::queue(u)[upload_access::queue(u).size() - 2];
    upload_access::temp_files(u).insert(second.path);
    // Path and tile are copied now, because second refers to an entry of the queue and is no
    // longer valid once the job has been removed.
    const QString second_path = second.path;
    QPointer<widget_thumbnail> tile = second.tile;
    QVERIFY(tile && tile->transfer_spinner());
    QVERIFY(tile->transfer_spinner()->cross_is_shown());
    // Emitting the spinner's signal stands in for a mouse click on the cross, so the connection
    // between tile and uploader is tested as well.
    emit tile->transfer_spinner()->cross_clicked();
    QCOMPARE(f.job_names(), (QStringList{"one.jpg", "three.jpg"}));
    QVERIFY(!QFileInfo::exists(second_path));
    QVERIFY(upload_access::temp_files(u).isEmpty());
    QVERIFY(f.bar->thumbnail_layout()->indexOf(tile.data()) < 0);
    // The tile leaves the layout at once but is deleted later through the event loop. The QPointer
    // turns null when that has happened.
    QTRY_VERIFY(!tile);
    // The files of other jobs are the user's own and not on the temporary list, so they must never
    // be deleted with a job.
    QVERIFY(QFileInfo::exists(f.jobs().constFirst().path));
}

void test_nexo_asset_upload_intake::local_tile_upload_takes_its_preview()
{
    nexo_upload_fixture f;
    f.open();
    const QString path = f.local_file("photo.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // Overwrites the fixture's file with a real picture, since the preview at the end has to be
    // loaded from it.
    QVERIFY(picture.save(path));
    widget_thumbnail cloud("cloud");
    cloud.set_entry_kind(widget_thumbnail::cloud);
    // The path is valid, so the refusal of this tile can come only from its kind: a cloud asset is
    // already uploaded.
    cloud.path = path;
    f.bar->upload_file(&cloud);
    widget_thumbnail missing(f.files.filePath("gone.png"));
    // Here the kind is right but the file does not exist. Like the null tile after it, this must
    // pass without a job.
    missing.path = f.files.filePath("gone.png");
    f.bar->upload_file(&missing);
    f.bar->upload_file(nullptr);
    QVERIFY(f.jobs().isEmpty());

    widget_thumbnail local(path);
    local.path = path;
    f.bar->upload_file(&local);
    QCOMPARE(f.job_names(), QStringList{"photo.png"});
    widget_thumbnail* tile = f.jobs().constFirst().tile;
    QVERIFY(tile);
    // The job's tile stores the absolute path, whatever form the local tile held.
    QCOMPARE(tile->path, QFileInfo(path).absoluteFilePath());
    // The local tile had no image yet: the loader brings one.
    QTRY_VERIFY(!tile->image.isNull());
    // The preview has to stay within 150 by 100. The picture of 40 by 30 fits already, so this
    // would show an enlargement beyond those bounds.
    QVERIFY(tile->image.width() <= 150 && tile->image.height() <= 100);
}

BL_TEST_MAIN(test_nexo_asset_upload_intake)
#include "test_nexo_asset_upload_intake.moc"
