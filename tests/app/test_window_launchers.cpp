/*
 * Drives the dialogs and windows that the main window opens from its buttons, and checks what each
 * leaves behind in prompts, files and requests. Tests install an answering callback first and then
 * click, because the dialog is handled while the click runs; values seen in the dialog are copied
 * into locals and compared afterwards. Server traffic goes to a fake relay with canned replies, so
 * results that arrive later are awaited by polling with a time limit. Tests that need such a relay
 * swap out the default window, which is built anew before each test.
 */
#include "bl_test_main.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "fake_relay_visualizer.h"
#include "relay_catalogue.h"
#include "scripted_boxes.h"
#include "app/service_urls.h"
#include "window_fixture.h"
#include "window_header_test_access.h"
#include "window_library_test_access.h"

#include "assistant/DialogPromptAI.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "prompts/SnippetCollection.h"
#include "assistant/SystemPromptFileStore.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/SystemPromptWidget.h"
#include "assistant/SystemTextEdit.h"
#include "assistant/VisualizerWidget.h"
#include "app/assistant_text_models.h"
#include "app/dialog_placement.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Taken before and after a prompt is opened; equal lists mean that no temporary file was left
// behind. QDir sorts by name by default, so the two lists can be compared directly.
QStringList tempPromptFiles()
{
    return QDir(QDir::tempPath()).entryList({"quillon-visualizer-prompt-*"}, QDir::Files);
}

// A window on the fake relay whose visual inspiration shows the idea as its current one.
struct visualizer_window
{
    // The defaults give a plain working idea. Tests pass another id to try path characters, or
    // another prompt to try a payload that the window rejects.
    explicit visualizer_window(const QString& id = QStringLiteral("idea-1"), const QString& prompt = "a red fox",
                               const QVariantMap& stored = {})
        : idea(id)
    {
        // The idea is registered with the fake before the window is built, so it can be served
        // from the first request on.
        vis.similar_ids = {idea};
        vis.add_idea(idea, prompt);
        QVariantMap values = stored;
        // Inserted after the caller's values, so an address under the same key in stored is
        // replaced and the window talks to this fixture's relay.
        values.insert(QLatin1String(relay_base_url_key), relay.base_url());
        window = bl::test::make_main_window(values);
    }

    // Opens the window from its button; returns once the idea is the current one.
    VisualizerWidget* open()
    {
        window->library().visual_inspiration_button_widget()->click();
        VisualizerWidget* widget = window->library().visualizer_widget_shown();
        // Runs the event loop for up to 10 seconds until the idea is current. A missing widget and
        // a time-out both give nullptr, so callers must check the result before using it.
        if (!widget || !QTest::qWaitFor([&] { return widget->currentId() == idea; }, 10000))
            return nullptr;
        return widget;
    }

    // Member order matters here: vis is built from relay, and window comes last so that it is
    // destroyed first, while the relay it talks to still exists.
    bl::test::fake_relay relay{"/relay"};
    bl::test::fake_relay_visualizer vis{relay};
    QString idea;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Records the URLs the desktop is asked to open.
class url_recorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as the string "open", so it must remain a
    // slot that takes a QUrl.
    void open(const QUrl& url) { opened << url; }
};

// The window member holds the default window from init(). A test may move another window into it,
// or reset it and use a fixture that owns its own.
class test_window_launchers : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

private slots:
    // Qt Test runs this before every test function and again for each data row, so no row sees the
    // window of the one before.
    void init() { window = bl::test::make_main_window(); }
    // Runs after a failed check too. Resetting a pointer that the test has already emptied does
    // nothing.
    void cleanup() { window.reset(); }

    void placementUnderThePromptBox()
    {
        // The window must be on screen first, since the expected position is worked out from the
        // prompt box's global coordinates.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QDialog dialog(window.get());
        dialog.setMinimumSize(300, 200);
        window->positionDialogUnderPromptBox(&dialog);
        const QRect box(window->header().prompt_box()->mapToGlobal(QPoint(0, 0)), window->header().prompt_box()->size());
        // The expected value comes from the same placement helper, fed with the dialog's size as
        // it is after the call.
        QCOMPARE(dialog.pos(), dialog_placement::beside_box(box, dialog.size(), window->screen()->geometry()));
        QVERIFY(dialog.height() >= 200);

        // No prompt box: nothing moves.
        dialog.move(3, 4);
        // The swap hands back the old box, which has to be put in again, as the header is used
        // until the window goes.
        vel::PromptBox* kept = window_header_test_access::swap_prompt_box(window->header(), nullptr);
        window->positionDialogUnderPromptBox(&dialog);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the header without its box.
        window_header_test_access::swap_prompt_box(window->header(), kept);
        QCOMPARE(dialog.pos(), QPoint(3, 4));
    }

    // The dialog edits the selection of a live manager, so leaving it without OK has to bring back
    // the earlier id. The test makes the same change twice, first without OK and then with it.
    void imageSystemPromptRollsBackWhenNotAccepted()
    {
        SystemPromptManager* manager = window->library().image_system_prompts();
        QVERIFY(manager->store()->upsert({"p1", "First", "one"}));
        QVERIFY(manager->store()->upsert({"p2", "Second", "two"}));
        // The starting choice is written to the settings and only takes effect when
        // refreshFromSettings() reads it, after both prompts are in the store.
        window->settings().setValue("image_system_prompts/selected_id", "p1");
        manager->refreshFromSettings();
        scripted_boxes script;
        QString title;
        // Picks p2 but presses nothing, so the dialog ends without being accepted.
        script.other_dialog = [&](QDialog* d) {
            title = d->windowTitle();
            d->findChild<SystemPromptWidget*>()->setSelectedById("p2", true);
        };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::PromptSettings)->click();
        QCOMPARE(title, QString("Image System Prompt"));
        // Back to p1, although p2 was selected in the widget while the dialog was open.
        QCOMPARE(manager->systemPromptId(), QString("p1"));

        // OK commits the new choice.
        script.other_dialog = [&](QDialog* d) {
            // Same choice as before. The only difference is the OK press, with the button found by
            // its label among the round buttons.
            d->findChild<SystemPromptWidget*>()->setSelectedById("p2", true);
            for (auto* b : d->findChildren<button_round_quillon*>())
                if (b->text() == "OK")
                    b->click();
        };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::PromptSettings)->click();
        QCOMPARE(manager->systemPromptId(), QString("p2"));
    }

    // OK must not close the dialog while the prompt editor has a name but no text. The test also
    // checks that the dialog grows to make room for the editor.
    void imageSystemPromptOkKeepsAHalfFilledEditorOpen()
    {
        scripted_boxes script;
        bool stillOpen = false;
        int heightClosed = 0, heightOpen = 0;
        script.other_dialog = [&](QDialog* d) {
            auto* widget = d->findChild<SystemPromptWidget*>();
            heightClosed = d->height();
            widget->openEditorForNew();
            // Lets pending layout and resize events run, otherwise the height read next could
            // still be that of the closed editor.
            QCoreApplication::processEvents();
            heightOpen = d->height();
            widget->nameEdit()->setText("Named only");
            for (auto* b : d->findChildren<button_round_quillon*>())
                if (b->text() == "OK")
                    b->click();
            // Read inside the callback, right after the OK click, because this is the moment when
            // the dialog is either still up or already closed.
            stillOpen = d->isVisible();
        };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::PromptSettings)->click();
        QVERIFY(stillOpen);
        QVERIFY2(heightOpen > heightClosed, qPrintable(QString("%1 -> %2").arg(heightClosed).arg(heightOpen)));

        // Without a manager nothing opens.
        window_library_test_access::drop_image_system_prompts(window->library());
        int opened = 0;
        // Replaces the earlier callback, so a dialog that opened now would be counted and not
        // filled in.
        script.other_dialog = [&](QDialog*) { ++opened; };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::PromptSettings)->click();
        QCOMPARE(opened, 0);
    }

    // The default window has no text models, so the button must show one message box and leave the
    // assistant dialog closed.
    void assistantWithoutTextModels()
    {
        scripted_boxes script;
        int dialogs = 0;
        script.other_dialog = [&](QDialog*) { ++dialogs; };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::AiChat)->click();
        QCOMPARE(dialogs, 0);
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(script.boxes.first().title, QString("AI Prompt Assistant"));
        QCOMPARE(script.boxes.first().text, QString("No text models are currently available."));
    }

    // Follows a prompt on its round trip: typed in the prompt box, handed to the assistant,
    // rewritten there and written back on Apply.
    void assistantEditsThePromptBoxText()
    {
        // By name Alpha comes before beta, so finding t-b selected shows that the stored id
        // decides and not the order of names.
        bl::test::catalogue_window f({{"t-b", "beta", "other", 0, {}, "text"}, {"t-a", "Alpha", "other", 0, {}, "text"}},
                                     {{"prompt_assistant_text_model_id", "t-b"}});
        f.relay.price_information = QJsonObject{{"t-b", bl::test::fake_relay::price("tokens", 4, 0)}};
        QVERIFY(f.sign_in());
        // Only the window moves to the member. The fixture f must stay in scope, since its relay
        // serves that window for the rest of the test.
        window = std::move(f.w);
        window->header().prompt_box()->editor()->setFocus();
        QTest::keyClicks(window->header().prompt_box()->editor(), "a cat");
        scripted_boxes script;
        QString selected, edited, buttonText;
        script.other_dialog = [&](QDialog* d) {
            auto* dialog = qobject_cast<DialogPromptAI*>(d);
            // Inside a lambda a failed QVERIFY leaves only the lambda. The test is marked as
            // failed, but the code after the click still runs.
            QVERIFY(dialog);
            // Both values are copied before the result field is touched, so they show what the
            // dialog started with.
            selected = dialog->selectedTextModelId();
            edited = dialog->promptToBeEdited();
            // The user writes the prompt in the result field and applies it.
            dialog->resultField()->setFocus();
            // Selecting everything makes the typed text replace whatever the field holds, not add
            // to it.
            dialog->resultField()->selectAll();
            QTest::keyClicks(dialog->resultField(), "a vivid cat");
            bl::test::click_button(dialog, "Apply & Close");
        };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::AiChat)->click();
        QCOMPARE(selected, QString("t-b"));
        QCOMPARE(edited, QString("a cat"));
        QCOMPARE(window->header().prompt_box()->promptText(), QString("a vivid cat"));
    }

    // The visual inspiration window is created once, hidden on close and shown again by the next
    // click. It lives as long as the main window.
    void visualInspirationIsOneWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->library().visual_inspiration_button_widget()->click();
        // A QPointer turns null when its object is destroyed, which is how the last check sees
        // that the dialog went with the main window.
        QPointer<QDialog> dialog = window->library().visualizer_window();
        QVERIFY(dialog && window->library().visualizer_widget_shown());
        QCOMPARE(dialog->objectName(), QString("dialog_visualizer"));
        QCOMPARE(dialog->windowTitle(), QString("Visual Inspiration"));
        QCOMPARE(dialog->size(), QSize(840, 820));
        QVERIFY(!dialog->isModal());
        QVERIFY(!dialog->testAttribute(Qt::WA_QuitOnClose));
        // With this attribute set, close() would delete the dialog and the second click could not
        // bring the same object back.
        QVERIFY(!dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->close();
        window->library().visual_inspiration_button_widget()->click();
        // The same pointer as before, so the second click reused the dialog.
        QCOMPARE(window->library().visualizer_window(), dialog.data());
        QVERIFY(dialog->isVisible());
        const QRect frame = window->frameGeometry();
        // Centred over the main window's frame. A frame 1240 wide puts the dialog (1240 - 840) / 2
        // = 200 pixels from its left edge; a frame 800 wide gives -20, so the dialog sticks out on
        // both sides.
        QCOMPARE(dialog->pos(), frame.topLeft() + QPoint((frame.width() - 840) / 2, (frame.height() - 820) / 2));
        window.reset();
        QVERIFY(dialog.isNull());
    }

    // The price of 7 tokens set on the relay must reach the labels of both fetch buttons once
    // credentials are set.
    void visualizerPrices()
    {
        bl::test::catalogue_window f({});
        f.relay.price_information = QJsonObject{{"prompt_visualizer", bl::test::fake_relay::price("tokens", 7, 0)}};
        // The handler refers to f, so f has to live as long as requests can arrive.
        f.relay.on("vis/token-info", [&f](const bl::test::recorded_request&, const QJsonObject&) {
            return bl::test::fake_relay::ok(f.relay.token_info_fields());
        });
        window = std::move(f.w);
        window->library().visual_inspiration_button_widget()->click();
        // Connected before the credentials are set, so the update that they set off cannot slip by
        // unseen.
        QSignalSpy counted(&window->library().visualizer(), &vel::api_proxy::base_service::full_token_info_updated);
        window->set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
        QVERIFY(counted.wait(10000));
        QVERIFY(window->library().visualizer_widget_shown()->getImageButton()->text().contains("7"));
        QVERIFY(window->library().visualizer_widget_shown()->getPromptButton()->text().contains("7"));
    }

    // The button sends a request only when the main view holds an image. It is clicked once with
    // an empty view and once after a picture is dropped.
    void takeMainImage()
    {
        bl::test::fake_relay relay("/relay");
        bl::test::fake_relay_visualizer vis(relay);
        window = bl::test::make_main_window({{QLatin1String(relay_base_url_key), relay.base_url()}});
        window->library().visual_inspiration_button_widget()->click();
        // Taken after the window has opened, so requests made by opening it do not count against
        // the click.
        const int before = relay.count("vis/visualizer/image");
        window->library().visualizer_widget_shown()->takeMainImageButton()->click();
        // A request that must not happen gives nothing to wait for, so the test allows a fixed 50
        // ms for one to show up.
        QTest::qWait(50);
        QCOMPARE(relay.count("vis/visualizer/image"), before);

        QTemporaryDir dir;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(dir.filePath("main.png")));
        bl::test::drop_on_view(*window, dir.filePath("main.png"));
        // Polls for the width of the dropped picture, as the click below needs the image to be in
        // the view already.
        QTRY_VERIFY(window->image_view().image().width() == 64);
        window->library().visualizer_widget_shown()->takeMainImageButton()->click();
        QTRY_COMPARE(relay.count("vis/visualizer/image"), before + 1);
    }

    // The reply "drop" stands for a connection closed without an answer; any other text is sent as
    // a service error. The markup rows expect the outer spaces to be trimmed and the tags to stay
    // as typed.
    void fetchFailuresArePlainText_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("image, no answer") << true << "drop" << "Get Image Failed" << "Network error";
        QTest::newRow("prompt, no answer") << false << "drop" << "Get Prompt Failed" << "Network error";
        QTest::newRow("image, markup") << true << " <b>busy</b> " << "Get Image Failed" << "<b>busy</b>";
        QTest::newRow("prompt, markup") << false << " <b>busy</b> " << "Get Prompt Failed" << "<b>busy</b>";
    }
    void fetchFailuresArePlainText()
    {
        QFETCH(bool, image);
        QFETCH(QString, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The fixture below builds its own main window, so the default one is dropped first.
        window.reset();
        visualizer_window f;
        VisualizerWidget* widget = f.open();
        QVERIFY(widget);
        // Every try fails alike: the client tries again after a lost connection.
        f.relay.on("vis/idea-1/" + QString(image ? "full" : "prompt"),
                   [reply](const bl::test::recorded_request&, const QJsonObject&) {
                       // The reply is captured by value, so the handler has its own copy each time
                       // the relay calls it.
                       return reply == "drop" ? bl::test::scripted_reply::failing(bl::test::fault::accept_then_close)
                                              : bl::test::fake_relay::service_error(4711, reply);
                   });
        // Starts as rich text, so the final check for plain text can pass only if a box was really
        // seen.
        Qt::TextFormat format = Qt::RichText;
        QStringList shown;
        vel::message_box::scripted_answer = [&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            // Any dialog that is not a message box fails here, with its class and title in the
            // output.
            QVERIFY2(box, qPrintable(QString(d->metaObject()->className()) + " " + d->windowTitle()));
            format = box->textFormat();
            shown << box->windowTitle() << box->text();
        };
        // A click on a disabled button does nothing, so both buttons must have become enabled
        // first.
        QTRY_VERIFY(widget->getImageButton()->isEnabled() && widget->getPromptButton()->isEnabled());
        (image ? widget->getImageButton() : widget->getPromptButton())->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        // The callback refers to locals of this test and must not stay installed once they are
        // gone.
        vel::message_box::scripted_answer = nullptr;
        // Title and text are added as a pair, so comparing the whole list also rules out a second
        // box up to this point.
        QCOMPARE(shown, (QStringList{title, text}));
        QCOMPARE(format, Qt::PlainText);
    }

    // Walks one idea through a series of downloads: no bytes, bytes that are no picture, a
    // declined folder and an accepted one. Box and question counts run on through the whole test.
    void fullImageSaving()
    {
        QTemporaryDir project;
        window.reset();
        // The id holds path separators. Used unchanged as a file name it would lead two levels
        // above the chosen folder.
        visualizer_window f("../../x");
        VisualizerWidget* widget = f.open();
        QVERIFY(widget);
        scripted_boxes script;
        int folderQuestions = 0;
        bool chooseFolder = false;
        // Counts each folder question. While chooseFolder is false no folder is picked, which
        // plays the user who declines.
        script.other_dialog = [&](QDialog* d) {
            QVERIFY(qobject_cast<QFileDialog*>(d));
            ++folderQuestions;
            if (chooseFolder)
                bl::test::choose_folder(project.path())(d);
        };
        // Scripts the relay's reply for the next fetch, with the bytes as Base64 next to the token
        // figures.
        const auto answer = [&](const QByteArray& bytes) {
            f.relay.script("vis/" + f.idea + "/full",
                           {bl::test::fake_relay::ok({{"token_used", f.relay.token_used},
                                                      {"token_limit", f.relay.token_limit},
                                                      {"image_b64", QString::fromLatin1(bytes.toBase64())}})});
        };
        // Takes running totals, not increases. Each call below raises one of the two, for example
        // from (2, 0) to (2, 1), so the wait cannot pass on the state left by the call before.
        const auto get_image = [&](int boxes, int questions) {
            QTRY_VERIFY(widget->getImageButton()->isEnabled());
            widget->getImageButton()->click();
            QTRY_VERIFY2_WITH_TIMEOUT(script.boxes.size() == boxes && folderQuestions == questions,
                                      qPrintable(QStringLiteral("%1 boxes (%2), %3 folder questions")
                                                     .arg(script.boxes.size())
                                                     .arg(script.boxes.isEmpty() ? QString() : script.boxes.last().text)
                                                     .arg(folderQuestions)),
                                      10000);
        };
        const QByteArray png = bl::test::fake_relay_models::png_of(bl::test::fake_relay_models::drawn_image());
        // Empty bytes or bytes that are no picture: refused before the folder question.
        answer({});
        get_image(1, 0);
        QCOMPARE(script.boxes.last().title, QString("Get Image Failed"));
        answer("not an image");
        get_image(2, 0);
        QCOMPARE(script.boxes.last().title, QString("Get Image Failed"));
        // A declined folder: nothing saved, no box.
        answer(png);
        // The question total goes up to 1 while the boxes stay at 2, so declining is not reported
        // as an error.
        get_image(2, 1);

        // The folder question answered with the project folder.
        chooseFolder = true;
        // A source id is only a name: the file stays in the project folder.
        answer(png);
        get_image(2, 2);
        // The question is counted before the folder is chosen, so the file can appear later and
        // has to be polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(project.path()).entryList(QDir::Files).isEmpty(), 10000);
        const QStringList files = QDir(project.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith(".png"), qPrintable(files.first()));
        // Looks where "../../x" would have led from the project folder.
        QVERIFY(QDir(project.path() + "/../..").entryList({"x*"}, QDir::Files).isEmpty());
    }

    // An empty error column means that no exact text is expected: a refused row then needs some
    // reason, an accepted row none.
    void visualizerPromptData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << "  " << false << "Downloaded prompt data was empty.";
        QTest::newRow("plain text") << " a red fox " << true << "";
        QTest::newRow("other JSON object") << "{\"foo\":1}" << false << "";
    }
    void visualizerPromptData()
    {
        QFETCH(QString, data);
        QFETCH(bool, opened);
        QFETCH(QString, error);
        // Starts non-empty, so the accepted row proves that a successful call clears the reason.
        QString reason = "unset";
        QCOMPARE(window->openVisualizerPromptInMainUi(data, &reason), opened);
        if (!error.isEmpty())
            QCOMPARE(reason, error);
        else if (!opened)
            QVERIFY(!reason.trimmed().isEmpty());
        else
            QVERIFY(reason.isEmpty());
        // Plain text becomes a single enabled variant A with its outer spaces removed: " a red fox
        // " is stored as "a red fox".
        if (opened) {
            const QList<vel::PromptVariant>& variants = window->header().prompt_box()->variants();
            QCOMPARE(variants.size(), 1);
            QCOMPARE(variants.first().label, QString("A"));
            QCOMPARE(variants.first().text, QString("a red fox"));
            QVERIFY(variants.first().enabled);
        }
    }

    // A saved snippet with two variants and a reference picture must come through whole when its
    // JSON is opened as a prompt. Two refusals follow: no prompt box, and a payload that is no
    // snippet.
    void visualizerPromptFileOpensWithItsPictures()
    {
        window = bl::test::window_on_catalogue({{"img", "Image"}});
        QVERIFY(window);
        QTemporaryDir dir;
        vel::Snippet s;
        s.name = "fox";
        s.text = "a red fox";
        s.variants = {vel::SnippetVariant{"A", "a red fox", true, {}, {}, 0, 0},
                      vel::SnippetVariant{"B", "a blue fox", true, {}, {}, 0, 0}};
        vel::SnippetPicture picture;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        picture.base64image = QString::fromLatin1(bl::test::fake_relay_models::png_of(image).toBase64());
        // Slot numbers in the snippet count from 1 while slotAt() counts from 0, so this picture
        // is looked for in slotAt(0) below.
        picture.slotNumber = 1;
        picture.active = true;
        // The payload is written by the snippet code itself and read back as text, so the test
        // follows that format without spelling it out.
        QVERIFY(vel::SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {{"ref1", picture}},
                                                                              dir.filePath("fox.json")));
        QFile f(dir.filePath("fox.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString json = QString::fromUtf8(f.readAll());
        const QStringList before = tempPromptFiles();
        QString reason;
        QVERIFY2(window->openVisualizerPromptInMainUi(json, &reason), qPrintable(reason));
        QCOMPARE(window->header().prompt_box()->variants().size(), 2);
        QCOMPARE(window->header().prompt_box()->variants().at(1).text, QString("a blue fox"));
        QVERIFY(window->ref_bar()->slotAt(0)->hasImage());
        QCOMPARE(tempPromptFiles(), before);

        vel::PromptBox* kept = window_header_test_access::swap_prompt_box(window->header(), nullptr);
        QVERIFY(!window->openVisualizerPromptInMainUi("a red fox", &reason));
        // The box goes back in before the reason is compared, so a failed comparison cannot leave
        // the header without it.
        window_header_test_access::swap_prompt_box(window->header(), kept);
        QCOMPARE(reason, QString("The prompt editor is not available."));
        window.reset();

        // A rejected payload shows its reason in the prompt box's stead.
        visualizer_window other("idea-1", "{\"foo\":1}");
        VisualizerWidget* widget = other.open();
        QVERIFY(widget);
        scripted_boxes script;
        // The fetch button has to be enabled before the click, or no request would be sent and no
        // box would appear.
        QTRY_VERIFY(widget->getPromptButton()->isEnabled());
        widget->getPromptButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 1, 10000);
        QCOMPARE(script.boxes.first().title, QString("Get Prompt Failed"));
        QVERIFY(!script.boxes.first().text.isEmpty());
    }

    void libraryFolderOpensInTheFileManager()
    {
        url_recorder recorder;
        // Sends file URLs to the recorder, so no real file manager opens during the test.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        // Removed first, so finding the folder afterwards shows that the click creates it again.
        QDir(window->library().library_folder_path()).removeRecursively();
        window->library().library_folder_button_widget()->click();
        // Taken off before the checks, which may return early, and before the recorder goes out of
        // scope.
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(QFileInfo(window->library().library_folder_path()).isDir());
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(window->library().library_folder_path())});
    }
};

// The .moc include below is needed because url_recorder and the test class declare Q_OBJECT in a
// source file.
BL_TEST_MAIN(test_window_launchers)
#include "test_window_launchers.moc"
