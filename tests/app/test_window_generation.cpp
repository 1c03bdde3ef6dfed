/*
 * Drives the header's Create and Edit buttons of a real window and checks what follows: message
 * boxes, the lock, the prompt history and the requests sent. Most tests use the window that init
 * builds on an emptied project folder; those that need files at start-up drop it and build their
 * own. Tests that look at requests or results run against a fake relay, and one adds a fake cloud
 * library. Message boxes are answered from a script set up before the click, so that a click
 * handler can run through and the test can read the recorded boxes straight after it.
 */
#include "bl_test_main.h"
#include "connected_window.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "relay_catalogue.h"
#include "dam/nexo_asset_tiles.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "prompts/SnippetCollection.h"
#include "app/service_urls.h"
#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Without a model id the field stays empty and the tab names no model of its own. The checks for
// an unknown model pass an id that the catalogue does not have.
vel::PromptVariant tab(const QString& text, const QString& model_id = {})
{
    vel::PromptVariant v;
    v.text = text;
    v.aiModelId = model_id;
    return v;
}

void write_png(const QString& path)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

// The plain colour identifies the picture later, when a test reads pixels out of a request to see
// which file was sent.
void write_png(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

// The window against the fake relay with its catalogue loaded and "img-gen" current, started on
// the project folder (write its files first).
struct relay_window
{
    // Member order matters: the two references bind to relay_side, and the window, declared last,
    // is destroyed first while its relay still exists.
    bl::test::relay_fixture relay_side;
    bl::test::fake_relay& relay = relay_side.relay;
    bl::test::fake_relay_models& models = relay_side.models;
    std::unique_ptr<MainWindow> w;

    explicit relay_window(const QString& folder)
    {
        // The settings from stored go into the window when it is built; signing in needs the
        // finished window, and the ratio and prompt complete what Create requires.
        w = bl::test::make_window_on_folder(folder, relay_side.stored());
        relay_side.sign_in(*w);
        QTRY_VERIFY(w->image_view().ready());
        if (!bl::test::pick(w->header().aspect_combo(), QStringLiteral("1:1")))
            qWarning("The ratio chooser offers no 1:1");
        bl::test::type_prompt(*w, QStringLiteral("a red fox"));
    }

    // Lists the image requests received so far; they arrive through the event loop, so the list
    // can still be short just after a click.
    QList<bl::test::fake_relay_models::image_request> sent() const { return relay_side.sent(); }
};

void click(QWidget* widget, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, widget->rect().center());
}

// Ctrl-clicks every tile of the local bar, once all are listed.
void mark_all(MainWindow& w, int count)
{
    // Waits for the full count first, because tiles that appear after the loop has begun would
    // stay unmarked.
    QTRY_COMPARE(w.folder().local_row_tiles().size(), count);
    for (widget_thumbnail* t : w.folder().local_row_tiles())
        click(t->click_area(), Qt::ControlModifier);
}

// Prompt files of the history folder.
int history_files(const MainWindow& w)
{
    // The snippet index lives in the same folder and is not a prompt, so it is left out: a folder
    // with the index and one prompt counts as 1.
    const QStringList all = QDir(w.library().history_folder_path()).entryList(QDir::Files);
    int count = 0;
    for (const QString& name : all)
        count += name != QLatin1String("snippets.index.json") ? 1 : 0;
    return count;
}

QStringList history_rows(const MainWindow& w)
{
    // The prompt field has other buttons as well; a valid "seed" property picks out the history
    // rows, and "fullText" gives the prompt as it was entered.
    QStringList texts;
    for (const QPushButton* b : w.header().prompt_box()->promptField()->get_buttons())
        if (b->property("seed").isValid())
            texts << b->property("fullText").toString();
    return texts;
}

// A window with three image models, a current model and ratio, a project folder and a one-tab prompt.
std::unique_ptr<MainWindow> generation_window(const QString& folder)
{
    // Returns null when no window could be made, which callers check with QVERIFY. A missing model
    // or ratio only warns, and the test then fails at its own checks.
    auto w = bl::test::window_on_catalogue(
        {{"pro", "Nano Banana Pro"}, {"turbo", "FLUX.3 1K Turbo"}, {"flux2k", "FLUX.3 2K"}},
        bl::test::folder_settings(folder));
    if (!w)
        return w;
    w->show();
    if (!bl::test::pick(w->header().model_combo(), QStringLiteral("Nano Banana Pro"))
        || !bl::test::pick(w->header().aspect_combo(), QStringLiteral("1:1")))
        qWarning("The header offers no Nano Banana Pro at 1:1");
    bl::test::type_prompt(*w, QStringLiteral("a red fox"));
    return w;
}

} // namespace

// Holds one project folder for the whole run and one window per test. The folder is declared
// before the window, so it is removed only after the window has gone.
class test_window_generation : public QObject
{
    Q_OBJECT

    QTemporaryDir project;
    std::unique_ptr<MainWindow> w;

private slots:
    // Tests that write files first and build their own window drop this one: it would open the
    // files as newcomers, and the selected tile is shared by all windows.
    void init()
    {
        // Files, history and the static selection are all cleared before the window is built,
        // because it reads the folder and the history as it starts.
        QVERIFY(project.isValid());
        for (const QString& name : QDir(project.path()).entryList(QDir::Files))
            QFile::remove(project.filePath(name));
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/history")
            .removeRecursively();
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        w = generation_window(project.path());
        QVERIFY(w);
    }

    // Runs after failed tests too, so no window lives on into the next init, which deletes the
    // files it shows.
    void cleanup() { w.reset(); }

    void failed_checks_record_and_lock_nothing_data()
    {
        // Each row names the one thing that is spoiled, the button to press, and the box expected.
        // Tabs are lettered by position, so the second of three is B; a single tab gets a wording
        // without a letter.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no model") << "no model" << true << "No AI model selected"
                                  << "You have to select an AI model.";
        QTest::newRow("create without ratio") << "no ratio" << true << "No aspect ratio selected"
                                              << "You have to select an aspect ratio.";
        QTest::newRow("second of three tabs blank") << "blank B" << true << "No prompt entered"
                                                    << "The following enabled tab(s) have no prompt: B";
        QTest::newRow("single tab blank")
            << "blank" << true << "No prompt entered"
            << "You have to enter a prompt for the AI where you describe what you want.";
        QTest::newRow("unknown model") << "unknown model" << true << "No AI model selected"
                                       << "You have to select an AI model.";
        QTest::newRow("two tabs, unknown model")
            << "unknown model B" << true << "No AI model selected"
            << "The following enabled tab(s) have no valid AI model selected: B";
        QTest::newRow("edit without image") << "" << false << "No image loaded"
                                            << "You have to load a main image to edit.";
    }

    void failed_checks_record_and_lock_nothing()
    {
        // Everything but the named change is left as init made it, so the box that appears can be
        // traced to that one cause.
        QFETCH(QString, change);
        QFETCH(bool, create);
        if (change == "no model")
            w->set_ai_model(QString(), QString());
        else if (change == "no ratio")
            w->set_gen_size({0, 0}, QString());
        else if (change == "blank B")
            w->header().prompt_box()->setVariants({tab("fox"), tab(" "), tab("owl")});
        else if (change == "blank")
            w->header().prompt_box()->setVariants({tab("")});
        else if (change == "unknown model")
            w->header().prompt_box()->setVariants({tab("fox", "gone")});
        else if (change == "unknown model B")
            w->header().prompt_box()->setVariants({tab("fox"), tab("owl", "gone")});

        // Must exist before the click, so that the message box is recorded and answered by the
        // script.
        scripted_boxes boxes;
        (create ? w->header().create_button() : w->header().edit_button())->click();
        // One box only: the first check that fails ends the attempt, and no further question
        // follows.
        QCOMPARE(boxes.boxes.size(), 1);
        QTEST(boxes.boxes[0].title, "title");
        QTEST(boxes.boxes[0].text, "text");
        // A refused attempt must leave no trace, neither a file on disk nor a row in the header,
        // and the window must stay usable.
        QCOMPARE(history_files(*w), 0);
        QVERIFY(history_rows(*w).isEmpty());
        QVERIFY(!w->generation().locked());
    }

    void create_records_the_prompt_and_locks()
    {
        scripted_boxes boxes;
        w->header().create_button()->click();
        QVERIFY(boxes.boxes.isEmpty());
        // Checked right after the click without waiting: the prompt is stored and the window
        // locked before the handler returns.
        QCOMPARE(history_files(*w), 1);
        QCOMPARE(history_rows(*w), QStringList{"a red fox"});
        QVERIFY(w->generation().locked());
        QCOMPARE(w->generation().starter_button(), w->header().create_button());

        // A second click on the starter button asks to cancel; Yes unlocks.
        boxes.answers = {QMessageBox::Yes};
        // The same button now means cancel, because it is the starter button of the running
        // generation.
        w->header().create_button()->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Cancel Processing?"));
        QVERIFY(!w->generation().locked());
        // Cancelling takes back the lock but not the record: the prompt stays in the history.
        QCOMPARE(history_files(*w), 1);
    }

    void failed_history_append_still_sends()
    {
        // The history folder is taken by a file: nothing can be stored there.
        QDir().mkpath(QFileInfo(w->library().history_folder_path()).absolutePath());
        QDir(w->library().history_folder_path()).removeRecursively();
        // An ordinary file under the folder's own name makes it impossible to create the folder or
        // to write anything inside it.
        QFile blocker(w->library().history_folder_path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        scripted_boxes boxes;
        // Has to be announced before the click. QtTest also fails the test if the expected warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Prompt history: the prompt could not be stored"));
        w->header().create_button()->click();
        QVERIFY(boxes.boxes.isEmpty());
        // No row may appear for a prompt that was not stored, yet the lock shows that the
        // generation went ahead.
        QVERIFY(history_rows(*w).isEmpty());
        QVERIFY(w->generation().locked());
        // Takes the blocker away so that later tests can create their history folder at this path.
        QFile::remove(w->library().history_folder_path());
    }

    // The script answers with standard buttons: Yes presses the button labelled Ignore, No the one
    // labelled Cancel. Rows that expect no question carry NoButton.
    void replace_asks_for_some_models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Banana Pro") << "pro" << QMessageBox::NoButton << false << true;
        QTest::newRow("FLUX.3 2K") << "flux2k" << QMessageBox::NoButton << false << true;
        QTest::newRow("FLUX.3 1K Turbo, Ignore") << "turbo" << QMessageBox::Yes << true << true;
        QTest::newRow("FLUX.3 1K Turbo, Cancel") << "turbo" << QMessageBox::No << true << false;
    }

    void replace_asks_for_some_models()
    {
        QFETCH(QString, model);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, asks);
        QFETCH(bool, sent);
        write_png(project.filePath("main.png"));
        QVERIFY(bl::test::open_from_bar(*w, project.filePath("main.png")));
        QVERIFY(bl::test::pick(w->header().model_combo(), w->model_name(model)));
        // Ticked after the picture is open and the model chosen, so that the click on Edit finds
        // all three in place.
        w->header().selection_checkbox()->setChecked(true);

        scripted_boxes boxes({answer});
        w->header().edit_button()->click();
        QCOMPARE(boxes.boxes.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nano Banana Pro or FLUX.3 recommended"));
            QCOMPARE(boxes.boxes[0].buttons, (QStringList{"Ignore", "Cancel"}));
        }
        // Lock and history must agree: a declined question leaves the window unlocked and the
        // prompt unrecorded.
        QCOMPARE(w->generation().locked(), sent);
        QCOMPARE(history_files(*w), sent ? 1 : 0);
    }

    void selection_with_marked_thumbnails_data()
    {
        // Ok goes on with the single image and drops the marks; Cancel keeps them and starts
        // nothing.
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Ok") << QMessageBox::Ok;
        QTest::newRow("Cancel") << QMessageBox::Cancel;
    }

    void selection_with_marked_thumbnails()
    {
        w.reset();
        QFETCH(QMessageBox::StandardButton, answer);
        write_png(project.filePath("a.png"));
        write_png(project.filePath("b.png"));
        w = generation_window(project.path());
        QVERIFY(w);
        QVERIFY(bl::test::open_from_bar(*w, project.filePath("a.png")));
        mark_all(*w, 2);
        // The tiles are taken before the click, so the marks checked afterwards belong to the very
        // tiles that were marked.
        const QList<widget_thumbnail*> tiles = w->folder().local_row_tiles();
        w->header().selection_checkbox()->setChecked(true);

        scripted_boxes boxes({answer});
        w->header().create_button()->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Continue with single image edit?"));
        // All four outcomes turn on this one value: after Ok the marks are gone, the window is
        // locked and one prompt is stored; after Cancel each is the reverse.
        const bool ok = answer == QMessageBox::Ok;
        QCOMPARE(tiles[0]->multi_edit_mark, !ok);
        QCOMPARE(tiles[1]->multi_edit_mark, !ok);
        QCOMPARE(w->generation().locked(), ok);
        QCOMPARE(history_files(*w), ok ? 1 : 0);
    }

    void create_saves_the_result_in_the_project_folder()
    {
        w.reset();
        relay_window f(project.path());
        // Starts at -1 so that a handler that never ran cannot be mistaken for a history that was
        // empty, which would give 0.
        int history_at_request = -1;
        // The history file must exist before the relay sees the request.
        f.relay.on("proxy/img-gen", [&, served = bl::test::fake_relay_models::drawn_image()](
                                        const bl::test::recorded_request&, const QJsonObject&) {
            // Counted inside the handler, since a count after the run could not tell whether the
            // prompt was stored before or after the request.
            history_at_request = history_files(*f.w);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            served.save(&buffer, "PNG");
            return f.models.image_reply(png);
        });

        scripted_boxes boxes;
        f.w->header().create_button()->click();
        QVERIFY(f.w->generation().locked());
        // The lock is polled along with the job count, because the result must be saved and the
        // window free before the folder is listed.
        QTRY_VERIFY_WITH_TIMEOUT(f.w->generation().running_jobs() == 0 && !f.w->generation().locked(), 20000);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(history_at_request, 1);
        const QStringList results = QDir(project.path()).entryList(QDir::Files);
        // The project folder was empty at the start, so the single file must be the result.
        QCOMPARE(results.size(), 1);
        // The file name begins with the prompt and a space; the rest of it is left open.
        QVERIFY2(results.first().startsWith(QLatin1String("a red fox ")), qPrintable(results.first()));
        QVERIFY(f.w->header().create_button()->isEnabled() && f.w->header().edit_button()->isEnabled());
    }

    void multi_image_run_sends_one_request_each_in_order()
    {
        w.reset();
        // Red and blue show the order of the requests: a.png must be sent first and b.png second.
        write_png(project.filePath("a.png"), {600, 600}, Qt::red);
        write_png(project.filePath("b.png"), {600, 600}, Qt::blue);
        relay_window f(project.path());
        mark_all(*f.w, 2);

        scripted_boxes boxes;
        f.w->header().edit_button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.w->generation().running_jobs() == 0, 20000);
        QVERIFY(boxes.boxes.isEmpty());
        const auto sent = f.sent();
        QCOMPARE(sent.size(), 2);
        const QRgb first = bl::test::fake_relay_models::image_of(sent[0].base_image).pixel(300, 300);
        const QRgb second = bl::test::fake_relay_models::image_of(sent[1].base_image).pixel(300, 300);
        // Limits instead of exact values let small colour shifts pass, while pure red (255, 0, 0)
        // and pure blue (0, 0, 255) stay far apart.
        QVERIFY(qRed(first) > 200 && qBlue(first) < 50);
        QVERIFY(qBlue(second) > 200 && qRed(second) < 50);
        // Newcomer detection must be on when the run is over, or files added later would not be
        // noticed.
        QVERIFY(f.w->folder().newcomer_detection_enabled());
        // Two images were sent with the same prompt, which leaves one history entry, not two.
        QCOMPARE(history_files(*f.w), 1);
    }

    void multi_image_run_takes_the_cloud_asset_already_shown()
    {
        w.reset();
        write_png(project.filePath("a.png"), {600, 600}, Qt::red);
        // The relay is declared before the connected window and so outlives it.
        bl::test::relay_fixture relay;
        bl::test::connected_window connected;
        // The asset is added before the window starts, so the cloud tile is there to be clicked.
        connected.dam.add("d1", "blue.png", bl::test::connected_window::png({600, 600}, Qt::blue));
        MainWindow& window = connected.start(bl::test::folder_settings(project.path(), relay.stored()));
        relay.sign_in(window);
        QTRY_VERIFY(window.image_view().ready());
        bl::test::type_prompt(window, QStringLiteral("a red fox"));
        // The view shows the selected DAM tile's asset already, so it must not be fetched again.
        click(connected.cloud_tile("d1")->click_area());
        // The asset must be on view before the local tile is marked; only then can the run use the
        // picture already loaded.
        QTRY_COMPARE(window.image_view().shown_asset(), QStringLiteral("blue.png"));
        QTRY_COMPARE(window.folder().local_row_tiles().size(), 1);
        // Only the local tile is marked with Ctrl, yet two requests are expected: the shown cloud
        // asset takes part as well.
        click(window.folder().local_row_tiles()[0]->click_area(), Qt::ControlModifier);

        scripted_boxes boxes;
        click(window.header().edit_button());
        QTRY_COMPARE_WITH_TIMEOUT(relay.sent().size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window.generation().running_jobs() == 0, 20000);
        QVERIFY(boxes.boxes.isEmpty());
        // The cloud asset goes first, so the first request carries blue and not the red of a.png.
        const QRgb first = bl::test::fake_relay_models::image_of(relay.sent()[0].base_image).pixel(300, 300);
        QVERIFY(qBlue(first) > 200 && qRed(first) < 50);
        // The one fetch is the one that filled the view; a second would mean that the run loaded
        // the asset again.
        QCOMPARE(connected.dam.file_requests("d1"), 1);
    }

    void multi_image_run_stops_at_a_failing_image()
    {
        w.reset();
        write_png(project.filePath("a.png"), {600, 600}, Qt::red);
        // The name puts the unreadable file between two good ones, so the run has an image to send
        // before it and one to leave out after it.
        QFile broken(project.filePath("b.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        write_png(project.filePath("c.png"), {600, 600}, Qt::blue);
        relay_window f(project.path());
        mark_all(*f.w, 3);
        // The first answer never comes, so its request is still running when the run ends.
        f.relay.script("proxy/img-gen", {bl::test::scripted_reply::failing(bl::test::fault::stall)});

        scripted_boxes boxes;
        f.w->header().edit_button()->click();
        // The first image went out; the second has no picture, so c.png is never loaded.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("No image loaded"));
        // The view has moved on to b.png and stayed there, which shows where the run stopped.
        QCOMPARE(QFileInfo(f.w->image_view().shown_file()).fileName(), QStringLiteral("b.png"));
        QVERIFY(f.w->folder().newcomer_detection_enabled());
        // The stalled request still counts as running, so the window stays locked although the run
        // itself has ended. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(f.w->generation().running_jobs(), size_t(1));
        QVERIFY(f.w->generation().locked());
        // Polled because the request reaches the relay only once the event loop runs. The size
        // stays 1, since the images after the first were never sent.
        QTRY_COMPARE(f.sent().size(), 1);
        // Each image appended the prompt again; one entry is left.
        QCOMPARE(history_files(*f.w), 1);
        QCOMPARE(history_rows(*f.w), QStringList{"a red fox"});
    }

    void multi_image_run_declined_for_markings()
    {
        w.reset();
        // A second file is needed only as the tile to be marked; the stroke goes on the first.
        write_png(project.filePath("a.png"), {600, 600}, Qt::red);
        write_png(project.filePath("b.png"));
        w = generation_window(project.path());
        QVERIFY(w);
        QTRY_COMPARE(w->folder().local_row_tiles().size(), 2);
        QTRY_VERIFY(w->image_view().ready());
        // A stroke on the shown picture, then a second tile marked.
        widget_thumbnail* first = w->folder().local_row_tiles()[0];
        click(first->click_area());
        // The tile is selected once its picture has loaded.
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), first);
        click(w->image_view().brush_tool());
        // The view's pointer trail follows the global cursor.
        QWidget* viewport = w->image_view().area()->view->view->viewport();
        // The stroke runs from the centre of the viewport to a point 20 pixels right and 10 down,
        // so it begins on the shown picture.
        const QPoint from = viewport->rect().center();
        const QPoint to = from + QPoint(20, 10);
        QCursor::setPos(viewport->mapToGlobal(from));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QCursor::setPos(viewport->mapToGlobal(to));
        // The move names Left as a button held down, which makes it part of a drag; the changed
        // button is NoButton, as a move presses nothing.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        click(w->image_view().brush_tool());
        // Makes sure that the stroke left a marking; without one the question tested below would
        // have no cause.
        QVERIFY(w->annotation_layer_marked());
        // The mark on the second tile turns the next Create into a run over several images, which
        // would replace the marked picture on view.
        click(w->folder().local_row_tiles()[1]->click_area(), Qt::ControlModifier);

        scripted_boxes boxes({QMessageBox::Cancel});
        w->header().create_button()->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Discard markings?"));
        // Declining must undo the start of the run completely: no lock, no stored prompt, and
        // newcomer detection on.
        QVERIFY(!w->generation().locked());
        QCOMPARE(history_files(*w), 0);
        QVERIFY(w->folder().newcomer_detection_enabled());
    }
};

BL_TEST_MAIN(test_window_generation)
#include "test_window_generation.moc"
