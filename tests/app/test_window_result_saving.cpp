/*
 * Runs a real main window against a fake relay and checks what becomes of a generated image when
 * its folder takes it and when it does not. Each test builds its folder, opens a window on it,
 * installs scripted answers for the dialogs and then triggers one generation, in that order,
 * because the dialogs appear while that generation is awaited. The relay's reply handler can make
 * the project folder vanish just before it answers, through a pointer the test sets beforehand.
 * The checks then compare the view, the dialogs and the files on disk.
 */
#include "bl_test_main.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "scratch_filesystem.h"
#include "scripted_boxes.h"
#include "test_files.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "bridges/exiftool.h"
#include "app/service_urls.h"

#include "vel/image/metadata_bridge.h"
#include "vel/ui/button_round_quillon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using bl::test::fake_relay_models;

namespace {

// Forms the relay route answered in initTestCase, "proxy/img-gen"; the model chooser is searched
// for the upper-case form instead.
const QString model_id = QStringLiteral("img-gen");

// Every entry, hidden ones included: a part file or temporary left behind shows up.
QStringList entries_of(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // An entry called "filler" is not counted as something a save left behind.
    names.removeAll(QStringLiteral("filler"));
    return names;
}

QString prompt_in(const QString& path)
{
    // One tag is requested and read back by position, so the spelling of the returned key does not
    // matter; the map must hold at least one entry. The description is itself JSON, and the prompt
    // is its "prompt" member.
    const auto tags = vel::exiftool::read_specific_tags(path, {QStringLiteral("XMP-dc:Description")});
    return QJsonDocument::fromJson(tags.value(tags.firstKey()).toUtf8()).object().value("prompt").toString();
}

// A project folder a result cannot be written to: on a full or read-only
// tmpfs (root only), or one that is gone by the time the answer comes, a
// plain file in its place so that no folder can be made there again.
struct unwritable_folder
{
    bl::test::scratch_filesystem scratch{256 * 1024};
    QTemporaryDir plain;
    QString path;
    QString reason;
    // Not empty when the wanted state could not be set up here; a test has to look at it before
    // relying on path.
    QString skipped;
    // Set for "gone" alone. It makes happen() act and moves the listing in left() up to the parent
    // folder.
    bool vanishes = false;

    explicit unwritable_folder(const QString& kind)
    {
        if (kind == QLatin1String("gone")) {
            // A subfolder rather than the temporary directory itself, so the parent survives and
            // can be listed after the folder has gone.
            path = plain.filePath("project");
            QDir().mkpath(path);
            vanishes = true;
            reason = QStringLiteral("The folder no longer exists.");
            // Leaves before the scratch disk is consulted, so this kind also runs where no scratch
            // disk is available.
            return;
        }
        if (!scratch.available()) {
            skipped = scratch.reason();
            return;
        }
        path = scratch.path();
        // Any kind other than "gone" and "full" ends up read-only.
        const bool full = kind == QLatin1String("full");
        reason = full ? QStringLiteral("The disk is full.") : QStringLiteral("The folder is on a read-only disk.");
        if (!(full ? scratch.fill() : scratch.set_read_only(true)))
            skipped = QStringLiteral("the scratch disk did not take the state");
    }

    // While the request is out: the folder goes.
    void happen()
    {
        // The full and read-only states already hold from construction on.
        if (!vanishes)
            return;
        // The folder must go first, since a file cannot be created under a name a directory still
        // holds. The empty file then blocks any attempt to make the folder again.
        QDir(path).removeRecursively();
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }

    // What a write left behind: in the folder, or beside the file that took its place.
    QStringList left() const
    {
        QStringList names = entries_of(vanishes ? plain.path() : path);
        names.removeAll(QStringLiteral("project"));
        return names;
    }
};

} // namespace

// A result the project folder does not take is told with its reason, stays in
// the view and can be saved elsewhere; nothing half-written is left behind.
class test_window_result_saving : public QObject
{
    Q_OBJECT

    bl::test::fake_relay relay{"/relay"};
    fake_relay_models models{relay};
    // Not owned: points to a local of the running test, or is null when the folder should stay as
    // it is.
    unwritable_folder* project = nullptr;

    std::unique_ptr<MainWindow> window_on(const QString& folder)
    {
        // A returning user: the project folder, the relay and the ratio as a run before left them.
        auto w = bl::test::make_main_window({{QLatin1String(relay_base_url_key), relay.base_url()},
                                             {QStringLiteral("dir_save"), folder},
                                             {QStringLiteral("project_folder_previous"), QStringList{folder}},
                                             {QStringLiteral("gen_aspect_ratio"), QPoint(1, 1)}});
        w->show();
        w->set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
        // The spy exists before the refresh, so a signal sent during that call is not missed. The
        // wait of up to 10 seconds is entered only while the model list is still empty.
        QSignalSpy loaded(&w->generation().relay(), &vel::api_proxy::base_service::available_models_changed);
        w->generation().relay().refresh_model_info();
        if (w->generation().models().isEmpty())
            loaded.wait(10000);
        // Only a warning, because QVERIFY returns without a value and cannot be used in a function
        // that returns the window.
        if (!bl::test::pick(w->header().model_combo(), QStringLiteral("IMG-GEN")))
            qWarning("The model chooser offers no IMG-GEN");
        bl::test::type_prompt(*w, QStringLiteral("a red fox"));
        return w;
    }

    static void create(MainWindow& w)
    {
        // The click starts the job and the macro below keeps the event loop turning until no job
        // runs and the lock is off. A timeout after 20 seconds fails the test but returns only
        // from this helper, so the caller's next checks still run.
        w.header().create_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.generation().running_jobs() == 0 && !w.generation().locked(), 20000);
    }

private slots:
    void initTestCase()
    {
        vel::exiftool::install_metadata_bridge();
        // The folder goes after the request has arrived and before the reply exists, so the window
        // started with a usable folder and finds it missing only when saving.
        relay.on(QStringLiteral("proxy/") + model_id, [this](const bl::test::recorded_request&, const QJsonObject&) {
            if (project)
                project->happen();
            return models.image_reply(fake_relay_models::png_of(fake_relay_models::drawn_image()));
        });
    }

    // Runs after each test and data row, so the reply handler never follows a pointer to a
    // destroyed local.
    void cleanup() { project = nullptr; }

    void unsaved_result_is_kept_and_saved_elsewhere_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("full disk") << "full";
        QTest::newRow("read-only disk") << "read-only";
        QTest::newRow("folder gone") << "gone";
    }
    void unsaved_result_is_kept_and_saved_elsewhere()
    {
        QFETCH(QString, folder);
        unwritable_folder folder_state(folder);
        if (!folder_state.skipped.isEmpty())
            QSKIP(qPrintable(folder_state.skipped));
        project = &folder_state;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("kept.png");
        auto w = window_on(folder_state.path);

        // The single Yes picks "Save Elsewhere…", which leads on to the file dialog handled below.
        scripted_boxes boxes({QMessageBox::Yes});
        bool shown_while_asked = false;
        // Runs while the file dialog is open. The view is sampled here and checked after the job,
        // which proves the result was already visible before it was saved anywhere.
        boxes.other_dialog = [&](QDialog* dialog) {
            shown_while_asked = w->image_view().kind() == MainViewKind::reference
                                && w->image_view().image().width() == fake_relay_models::drawn_image().width();
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            // The last path part has to begin with the ten characters "a red fox ", the trailing
            // space included; what follows varies and is not compared.
            QCOMPARE(files->selectedFiles().value(0).section('/', -1).left(10), QStringLiteral("a red fox "));
            QCOMPARE(files->selectedNameFilter(), QStringLiteral("PNG(*.png)"));
            files->selectFile(target);
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(files, "accept");
        };
        create(*w);

        // The count comes first, since the lines below index the list.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Save AI Result Failed"));
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith("One of the AI result images could not be saved to:\n\n" + folder_state.path
                                 + "/a red fox "),
                 qPrintable(text));
        QVERIFY2(text.contains(folder_state.reason), qPrintable(text));
        QCOMPARE(boxes.boxes[0].buttons, (QStringList{"Save Elsewhere…", "Don't Save"}));
        QVERIFY(shown_while_asked);
        // The relay's bytes as they came, with the prompt, and nothing left in the project folder.
        const QByteArray saved = bl::test::file_bytes(target);
        QVERIFY(saved.startsWith("\x89PNG"));
        QCOMPARE(fake_relay_models::image_of(saved).pixel(0, 0), fake_relay_models::left_colour);
        QCOMPARE(prompt_in(target), QStringLiteral("a red fox"));
        QCOMPARE(entries_of(elsewhere.path()), QStringList{"kept.png"});
        QCOMPARE(folder_state.left(), QStringList());
    }

    void declined_result_stays_in_the_view()
    {
        unwritable_folder folder_state(QStringLiteral("gone"));
        project = &folder_state;
        auto w = window_on(folder_state.path);
        scripted_boxes boxes({QMessageBox::No});
        create(*w);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(w->image_view().kind(), MainViewKind::reference);
        QCOMPARE(w->image_view().image().width(), fake_relay_models::drawn_image().width());
        QVERIFY(QFileInfo(folder_state.path).isFile());
    }

    // The folder watcher or a crash never sees the result without its prompt:
    // the tags go into the part file before it takes the result's name.
    void result_is_tagged_before_it_is_named()
    {
        QTemporaryDir folder;
        QStringList written;
        QStringList named_at_write;
        vel::metadata_bridge bridge;
        // Reading and filtering pass straight through to exiftool; only the write is observed.
        bridge.read_tags = [](const QString& path, bool prefixes, bool) { return vel::exiftool::read_tags(path, prefixes); };
        bridge.remove_nonwriteable_tags = [](const vel::exif_tag_map& tags, bool keep) {
            return vel::exiftool::remove_nonwriteable_tags(tags, keep);
        };
        bridge.write_tags = [&](const QString& path, const vel::exif_tag_map& tags) {
            written << QFileInfo(path).fileName();
            // Collects finished names present at the moment of tagging. "*.png" does not match "a
            // red fox ….png.part", so the list stays empty as long as the rename comes later.
            named_at_write << QDir(folder.path()).entryList({"*.png"}, QDir::Files);
            return vel::exiftool::write_tags(path, tags);
        };
        vel::set_metadata_bridge(std::move(bridge));
        // Puts the usual bridge back even when a check returns early; the one installed above
        // refers to locals of this test and must not outlive them.
        const auto restore = qScopeGuard([] { vel::exiftool::install_metadata_bridge(); });
        auto w = window_on(folder.path());
        scripted_boxes boxes;
        create(*w);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().startsWith("a red fox ") && written.first().endsWith(".png.part"),
                 qPrintable(written.first()));
        QVERIFY(named_at_write.isEmpty());
        const QStringList results = entries_of(folder.path());
        QCOMPARE(results.size(), 1);
        // The part name is the final name plus ".part", so the tagged file is the very one that
        // was renamed.
        QCOMPARE(results.first() + ".part", written.first());
        QCOMPARE(prompt_in(folder.filePath(results.first())), QStringLiteral("a red fox"));
    }

    // The saved result in the view is the picture, the tags and the prompt that opening the file gives.
    void saved_result_is_shown_as_opening_it_shows_it()
    {
        QTemporaryDir folder;
        auto w = window_on(folder.path());
        scripted_boxes boxes;
        create(*w);
        QVERIFY(boxes.boxes.isEmpty());
        const QStringList results = entries_of(folder.path());
        QCOMPARE(results.size(), 1);
        const QString saved = QDir(folder.path()).absoluteFilePath(results.first());
        // Polled, as the view may take up the saved file after the job count has dropped to zero.
        QTRY_COMPARE(w->image_view().shown_file(), saved);
        QCOMPARE(w->image_view().stored_prompt(), QStringLiteral("a red fox"));
        QCOMPARE(w->image_view().image_time(), QFileInfo(saved).lastModified());

        vel::image_unified<vel::image_freeimage> opened;
        QVERIFY(opened.load(saved, false, false, true));
        // The freshly loaded file gets the same 32-bit form and view fix-up before the comparison,
        // so that pixels are compared like with like.
        opened.convert_to_32_bits();
        w->image_view().fixup_image(opened);
        const vel::image_unified<vel::image_freeimage>& shown = w->image_view().image();
        QCOMPARE(shown.to_crossbreed(), opened.to_crossbreed());
        QCOMPARE(shown.exif_tags.value(QStringLiteral("Description")), opened.exif_tags.value(QStringLiteral("Description")));
        // Must be the final name, not the ".part" name the file carried while it was tagged.
        QCOMPARE(shown.exif_tags.value(QStringLiteral("FileName")), results.first());
    }

    // A second place that fails too is told in turn; the user may go on trying.
    void failing_second_place_asks_again()
    {
        unwritable_folder folder_state(QStringLiteral("gone"));
        project = &folder_state;
        QTemporaryDir elsewhere;
        const QString bad = folder_state.path + "/kept.png"; // a plain file stands where its folder was
        const QString good = elsewhere.filePath("kept.png");
        auto w = window_on(folder_state.path);
        scripted_boxes boxes({QMessageBox::Yes, QMessageBox::Yes});
        // Used up one per file dialog: the impossible path first, then the good one. A third
        // dialog would find the list empty.
        QStringList targets{bad, good};
        boxes.other_dialog = [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->selectFile(targets.takeFirst());
            QMetaObject::invokeMethod(files, "accept");
        };
        create(*w);
        // One box for the project folder and one for the bad second place; the good place raises
        // none.
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY2(boxes.boxes[1].text.contains(bad), qPrintable(boxes.boxes[1].text));
        QVERIFY(QFileInfo(good).isFile());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
BL_TEST_MAIN(test_window_result_saving)
#include "test_window_result_saving.moc"
