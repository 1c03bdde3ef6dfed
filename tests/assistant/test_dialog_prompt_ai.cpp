/*
 * Drives the prompt assistant dialog through its buttons and checks what reaches a fake relay,
 * what the dialog shows and what it leaves in the settings. A typical test makes a Setup, scripts
 * the relay, builds the dialog, fills its fields, clicks, and then waits in settles(), since
 * answers arrive through the event loop. A slot ending in _data supplies the rows for the test it
 * is named after. The message box and menu hooks and the clipboard are process-wide, so a hook
 * that a test installs has to come down again before the next one.
 */
#include "assistant_relay.h"
#include "bl_test_main.h"

#include "assistant/AssistantReplyCleaning.h"
#include "assistant/DialogPromptAI.h"
#include "assistant/SystemPromptFileStore.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/SystemPromptWidget.h"
#include "assistant/SystemTextEdit.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The order matters: the selector's buttons are picked by position, so index 1 is "txt-editor".
const QList<DialogPromptAI::TextModel> kTwoModels{{"txt-writer", "Writer"}, {"txt-editor", "Editor"}};
const QString kModelKey = "prompt_assistant_text_model_id";

// A dialog over the fake relay, with a sandbox settings file and prompt folder.
struct Setup
{
    // Declared first and so destroyed last: the settings file and the prompt folder lie inside it.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    assistant_relay relay;

    // Call it before dialog(). It writes the prompt to the folder and its id to the settings that
    // the dialog is then given, so the dialog starts with this prompt selected.
    void systemPrompt(const QString& text)
    {
        vel::SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.filePath("assistant")));
        QVERIFY(store.upsert({"sp", "System", text}));
        settings.setValue("assistant_system_prompt/selected_id", "sp");
    }
    // The dialog gets pointers to this Setup's settings and relay client, so it must be destroyed
    // first; declaring it after the Setup ensures that. Without the relay it gets a null client.
    std::unique_ptr<DialogPromptAI> dialog(const QString& model = "txt-writer",
                                           const QList<DialogPromptAI::TextModel>& models = kTwoModels,
                                           bool withRelay = true)
    {
        auto d = std::make_unique<DialogPromptAI>(withRelay ? &relay.service : nullptr, model, models, &settings,
                                                  dir.filePath("assistant"));
        d->show();
        return d;
    }
};

// Waits until the dialog has no request in flight any more.
bool settles(DialogPromptAI& d)
{
    // Runs the event loop while waiting, without which no answer would be delivered. Returns false
    // after ten seconds, and at once when nothing was sent.
    return QTest::qWaitFor([&] { return !d.isPromptRequestInFlight(); }, 10000);
}

} // namespace

class test_dialog_prompt_ai : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, also when a failed check returned early. The
    // menu hook captures a test's locals by reference, so it must not survive into the next test.
    void cleanup()
    {
        vel::message_box::scripted_menu_answer = nullptr;
    }

    // The request is the trimmed instruction, then for an edit a colon and the trimmed base, then
    // a blank line and the system prompt if there is one. " fox " editing " base " with "Be
    // vivid." would give "fox: base", a blank line, "Be vivid.". A blank instruction is replaced
    // by a stock sentence when editing.
    void requestTexts_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("sent");
        QTest::newRow("new with system prompt") << " fox " << "Be vivid." << false << "fox\n\nBe vivid.";
        QTest::newRow("new, blank system prompt") << "fox" << "" << false << "fox";
        QTest::newRow("edit with system prompt") << "fox" << "Be vivid." << true << "fox: base\n\nBe vivid.";
        QTest::newRow("edit, blank system prompt") << "fox" << "" << true << "fox: base";
        QTest::newRow("edit, blank instruction") << "  " << "" << true << "Please improve my prompt.: base";
    }
    void requestTexts()
    {
        QFETCH(QString, instruction);
        QFETCH(QString, system);
        QFETCH(bool, edit);
        QFETCH(QString, sent);
        Setup s;
        if (!system.isEmpty())
            s.systemPrompt(system);
        auto d = s.dialog();
        // Padded to show that the base is trimmed as well. With no result set yet, an edit takes
        // this text without opening the menu.
        d->setPromptToBeEdited(" base ");
        d->setCommandText(instruction);
        (edit ? d->editPromptButton() : d->newPromptButton())->click();
        QVERIFY(settles(*d));
        QCOMPARE(s.relay.promptsTo("txt-writer"), QStringList{sent});
        QCOMPARE(d->resultText(), QString("A fox."));
        // The answer also replaces " base " as the source, after a new prompt as well as after an
        // edit.
        QCOMPARE(d->promptToBeEdited(), QString("A fox."));
        QVERIFY(d->statusLine()->isHidden());
    }

    void newWithBlankInstructionAsks()
    {
        Setup s;
        recorded_boxes boxes;
        auto d = s.dialog();
        // Spaces and line breaks alone count as blank. Unlike an edit, a new prompt has no stock
        // instruction to fall back on.
        d->setCommandText(" \n ");
        d->newPromptButton()->click();
        QCOMPARE(boxes.shown,
                 QStringList{"AI Prompt Assistant|Please enter specific instructions in the command field."});
        QVERIFY(!d->isPromptRequestInFlight());
        // Gives a wrongly sent request time to reach the relay; checking at once would pass even
        // if one was on its way.
        QTest::qWait(50);
        QVERIFY(s.relay.promptsTo("txt-writer").isEmpty());
    }

    // An edit works on the result or on the source. The menu appears only when both are filled and
    // differ; otherwise the filled one is taken, and dismissing the menu sends nothing.
    void editPromptChoosesItsBase_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("menuChoice"); // "" dismisses; "-" no menu expected
        QTest::addColumn<QString>("sent");       // "" nothing sent
        QTest::newRow("result equals source") << "same" << "same" << "-" << "fox: same";
        QTest::newRow("no source") << "" << "res" << "-" << "fox: res";
        QTest::newRow("menu, edit result") << "src" << "res" << "Edit result" << "fox: res";
        QTest::newRow("menu, edit original") << "src" << "res" << "Edit original" << "fox: src";
        QTest::newRow("menu dismissed") << "src" << "res" << "" << "";
        QTest::newRow("no result takes the source") << "src" << "" << "-" << "fox: src";
    }
    void editPromptChoosesItsBase()
    {
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QString, menuChoice);
        QFETCH(QString, sent);
        Setup s;
        auto d = s.dialog();
        d->setPromptToBeEdited(source);
        d->setResultText(result);
        d->setCommandText("fox");
        QStringList offered;
        // Stands in for the user at the menu and notes the entries offered. Returning null means
        // dismissed, which is what happens when no entry has the text of menuChoice, as with "".
        vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                offered << a->text();
                if (a->text() == menuChoice)
                    chosen = a;
            }
            return chosen;
        };
        d->editPromptButton()->click();
        const QStringList expectedMenu = menuChoice == "-" ? QStringList() : QStringList{"Edit result", "Edit original"};
        QCOMPARE(offered, expectedMenu);
        QVERIFY(settles(*d));
        // When nothing should be sent, settles() returns immediately, so this pause lets a stray
        // request show up.
        QTest::qWait(sent.isEmpty() ? 50 : 0);
        QCOMPARE(s.relay.promptsTo("txt-writer"), sent.isEmpty() ? QStringList() : QStringList{sent});
    }

    // Source and result are both empty here, so there is no base to edit and the dialog asks for
    // one.
    void editWithNothingAsks()
    {
        Setup s;
        recorded_boxes boxes;
        auto d = s.dialog();
        d->editPromptButton()->click();
        QCOMPARE(boxes.shown, QStringList{"AI Prompt Assistant|Result prompt is empty, please use the buttons to "
                                          "generate Result first."});
    }

    // Two things are cut from a reply: addresses on the given host, whatever the scheme or letter
    // case, and "/proxy/" followed by a key of at least 40 characters. The surrounding text stays
    // exactly as it was, so "a ADDRESS b" keeps both spaces.
    void cleaning_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("cleaned");
        // One character on each side of the limit; the digit shows that a key is not limited to
        // letters.
        const QString key39(39, 'a'), key40 = QString(39, 'a') + "7";
        QTest::newRow("address on the relay") << "a http://127.0.0.1:8080/x?y b" << "a  b";
        QTest::newRow("other scheme and case") << "HTTPS://127.0.0.1/z" << "";
        QTest::newRow("nothing trimmed") << "  keep  " << "  keep  ";
        QTest::newRow("39 key characters stay") << "p /proxy/" + key39 + " q" << "p /proxy/" + key39 + " q";
        QTest::newRow("40 key characters go") << "p /proxy/" + key40 + " q" << "p  q";
        QTest::newRow("another host stays") << "see https://example.org/x" << "see https://example.org/x";
        // What a pass removes can join its neighbours into another key or address.
        QTest::newRow("key left by a removed key") << "p /proxy/proxy/" + key40 + "/" + key40 + " q" << "p  q";
        QTest::newRow("address left by a removed key") << "p http://127/proxy/" + key40 + ".0.0.1/x q" << "p  q";
    }
    void cleaning()
    {
        QFETCH(QString, reply);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanAssistantReply(reply, "127.0.0.1"), cleaned);
    }

    void replyIsCleanedWithTheRelaysHost()
    {
        Setup s;
        // The test gives the dialog no host: the dialog has to take it from the client it was
        // built with.
        const QString address = s.relay.relay.base_url() + "/proxy/x";
        s.relay.answerLater("txt-writer", "a " + address + " b", 0);
        auto d = s.dialog();
        d->setCommandText("fox");
        d->newPromptButton()->click();
        QVERIFY(settles(*d));
        QCOMPARE(d->resultText(), QString("a  b"));
    }

    void busyWhileARequestRuns()
    {
        Setup s;
        // The delay keeps the request in flight while the checks below run.
        s.relay.answerLater("txt-writer", "late", 400);
        auto d = s.dialog();
        QSignalSpy applied(d.get(), &DialogPromptAI::applyRequested);
        d->setResultText("old result");
        d->setCommandText("fox");
        d->newPromptButton()->click();
        QVERIFY(d->isPromptRequestInFlight());
        QCOMPARE(d->statusLine()->text(), QString("Processing..."));
        QVERIFY(d->commandField()->isReadOnly() && d->resultField()->isReadOnly());
        for (QWidget* w : std::initializer_list<QWidget*>{d->modelSelector(), d->systemPromptWidget(),
                                                          d->newPromptButton(), d->editPromptButton(),
                                                          d->applyButton(), d->applyAndCloseButton(),
                                                          d->copyButton()})
            QVERIFY(!w->isEnabled());
        QVERIFY(d->cancelButton()->isEnabled());
        // Calls the slots directly, because click() does nothing on a disabled button. The slots
        // must refuse by themselves while a request runs.
        QMetaObject::invokeMethod(d.get(), "onNewPromptClicked");
        QApplication::clipboard()->setText("untouched");
        QMetaObject::invokeMethod(d.get(), "onCopyResultClicked");
        QCOMPARE(QApplication::clipboard()->text(), QString("untouched"));
        QMetaObject::invokeMethod(d.get(), "onApplyClicked");
        QCOMPARE(applied.count(), 0);
        QVERIFY(settles(*d));
        // One request in all, so the second call to onNewPromptClicked sent nothing.
        QCOMPARE(s.relay.promptsTo("txt-writer").size(), 1);
        QCOMPARE(d->resultText(), QString("late"));
        QVERIFY(d->newPromptButton()->isEnabled() && !d->resultField()->isReadOnly());
        d->copyButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("late"));
    }

    void closingMidRequestDropsTheAnswer()
    {
        Setup s;
        recorded_boxes boxes;
        s.relay.answerLater("txt-writer", "late", 200);
        auto d = s.dialog();
        d->setResultText("kept");
        d->setCommandText("fox");
        d->newPromptButton()->click();
        d->close();
        QVERIFY(!d->isPromptRequestInFlight());
        // Outlasts the 200 ms answer, so a late delivery would have changed the result by now.
        QTest::qWait(500);
        QCOMPARE(d->resultText(), QString("kept"));
        QVERIFY(d->statusLine()->isHidden());
        QVERIFY(boxes.shown.isEmpty());
        // The request did reach the relay, so the answer was dropped on arrival and not merely
        // never asked for.
        QCOMPARE(s.relay.promptsTo("txt-writer").size(), 1);

        // Destroyed with a request pending: nothing runs afterwards.
        s.relay.answerLater("txt-writer", "later", 200);
        auto gone = s.dialog();
        gone->setCommandText("fox");
        gone->newPromptButton()->click();
        // Destroys the dialog before the answer comes. There is nothing left to compare: the test
        // passes if the wait ends without a crash.
        gone.reset();
        QTest::qWait(400);
    }

    // Three failures are told apart. A relay error shows the same text in the status line and in a
    // box; an unknown model adds "Error: " in the status line only; a missing client opens no box.
    // In the first case the earlier result is also checked to survive.
    void failures()
    {
        Setup s;
        recorded_boxes boxes;
        // The markup in the message is deliberate: the status line must show it as plain text and
        // not render it.
        s.relay.failNext("txt-writer", 705, "<b>confused</b>");
        auto d = s.dialog();
        d->setResultText("previous");
        d->setCommandText("fox");
        d->newPromptButton()->click();
        QVERIFY(settles(*d));
        const QString shown = d->statusLine()->text();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(d->statusLine()->textFormat(), Qt::PlainText);
        QVERIFY(d->statusLine()->styleSheet().contains(ui_color::css(ui_color::error_soft)));
        QCOMPARE(boxes.shown, QStringList{"AI Prompt Assistant|" + shown});
        QCOMPARE(d->resultText(), QString("previous"));

        boxes.shown.clear();
        auto unknown = s.dialog("txt-unknown");
        unknown->setCommandText("fox");
        unknown->newPromptButton()->click();
        QCOMPARE(unknown->statusLine()->text(), QString("Error: Text model not available. Please try again later."));
        QCOMPARE(boxes.shown, QStringList{"AI Prompt Assistant|Text model not available. Please try again later."});
        QVERIFY(!unknown->isPromptRequestInFlight() && unknown->newPromptButton()->isEnabled());

        boxes.shown.clear();
        auto noClient = s.dialog("txt-writer", kTwoModels, false);
        noClient->setCommandText("fox");
        noClient->newPromptButton()->click();
        QCOMPARE(noClient->statusLine()->text(), QString("Error: API proxy or text model not available."));
        QVERIFY(boxes.shown.isEmpty());
    }

    void modelsAndPrices()
    {
        Setup s;
        auto single = s.dialog("txt-editor", {{"txt-editor", "Editor"}});
        // With a single model there is nothing to choose, so no selector exists and the accessor
        // returns null.
        QVERIFY(!single->modelSelector());
        single->setCommandText("fox");
        single->newPromptButton()->click();
        QVERIFY(settles(*single));
        QCOMPARE(s.relay.promptsTo("txt-editor").size(), 1);

        // The starting model is not among those offered. The selector then shows no caption, but
        // the id stays in force: it is priced and it receives the request.
        auto stray = s.dialog("txt-editor", {{"txt-writer", "Writer"}, {"txt-other", "Other"}});
        QCOMPARE(stray->modelSelector()->caption, QString());
        stray->setModelTokenPrices({{"txt-editor", 3}});
        QCOMPARE(stray->newPromptButton()->text(), QString("New Prompt (★3)"));
        QCOMPARE(stray->editPromptButton()->text(), QString("Edit Prompt (★3)"));
        // Zero and negative prices both remove the star and the number from the buttons.
        for (int price : {0, -2}) {
            stray->setTokenPrice(price);
            QCOMPARE(stray->newPromptButton()->text(), QString("New Prompt"));
            QCOMPARE(stray->editPromptButton()->text(), QString("Edit Prompt"));
        }
        stray->setCommandText("fox");
        stray->newPromptButton()->click();
        QVERIFY(settles(*stray));
        // Both dialogs share one relay, so this counts the request of the single-model dialog too.
        QCOMPARE(s.relay.promptsTo("txt-editor").size(), 2);

        // Picking a model in the selector prices it; a price map without it shows none.
        auto two = s.dialog();
        two->setModelTokenPrices({{"txt-writer", 2}, {"txt-editor", 5}});
        QCOMPARE(two->newPromptButton()->text(), QString("New Prompt (★2)"));
        vel::get_buttons(two->modelSelector()->container_layout).value(1)->click();
        QCOMPARE(two->selectedTextModelId(), QString("txt-editor"));
        QCOMPARE(two->modelSelector()->caption, QString("Editor"));
        QCOMPARE(two->newPromptButton()->text(), QString("New Prompt (★5)"));
    }

    // Cancel must restore the setting as it was when the dialog was shown. A key that was absent
    // has to be absent again, not written with the starting model.
    void modelSettingFollowsApplyAndCancel_data()
    {
        QTest::addColumn<bool>("keyAtShow");
        QTest::newRow("key present") << true;
        QTest::newRow("key absent") << false;
    }
    void modelSettingFollowsApplyAndCancel()
    {
        QFETCH(bool, keyAtShow);
        Setup s;
        if (keyAtShow)
            s.settings.setValue(kModelKey, "txt-writer");
        auto d = s.dialog();
        d->selectTextModel("txt-editor");
        d->reject();
        QCOMPARE(s.settings.contains(kModelKey), keyAtShow);
        if (keyAtShow)
            QCOMPARE(s.settings.value(kModelKey).toString(), QString("txt-writer"));

        // Showing the same dialog again starts a new session. Apply stores "txt-editor" and makes
        // it the value that a later Cancel returns to, so the "txt-writer" picked afterwards is
        // discarded.
        d->show();
        d->selectTextModel("txt-editor");
        d->applyButton()->click();
        QCOMPARE(s.settings.value(kModelKey).toString(), QString("txt-editor"));
        d->selectTextModel("txt-writer");
        d->close(); // the close button behaves as Cancel
        QCOMPARE(s.settings.value(kModelKey).toString(), QString("txt-editor"));
    }

    void applyHandsTheResultOn()
    {
        Setup s;
        auto d = s.dialog();
        QSignalSpy applied(d.get(), &DialogPromptAI::applyRequested);
        d->setPromptToBeEdited("source");
        // With an empty result Apply hands nothing on, yet it still stores the chosen model.
        d->applyButton()->click();
        QCOMPARE(applied.count(), 0);
        QCOMPARE(s.settings.value(kModelKey).toString(), QString("txt-writer"));

        d->setResultText("  applied text \n");
        d->applyButton()->click();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.first().first().toString(), QString("applied text"));
        // Apply moves the trimmed text from the result to the source and leaves the dialog open
        // for another round.
        QVERIFY(d->resultText().isEmpty());
        QVERIFY(d->isVisible());
        d->setCommandText("fox");
        d->editPromptButton()->click(); // no result: the applied text is the base now
        QVERIFY(settles(*d));
        QCOMPARE(s.relay.promptsTo("txt-writer"), QStringList{"fox: applied text"});

        // Unlike plain Apply, this one keeps the result in its field while it emits the signal and
        // closes as accepted.
        d->applyAndCloseButton()->click();
        QCOMPARE(applied.count(), 2);
        QCOMPARE(d->resultText(), QString("A fox."));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
    }

    void cancelRollsTheSystemPromptSessionBack()
    {
        Setup s;
        s.systemPrompt("Be vivid.");
        auto d = s.dialog();
        SystemPromptManager* manager = d->systemPromptManager();
        vel::get_buttons(d->systemPromptWidget()->combo()->container_layout).value(3)->click(); // delete "System"
        QVERIFY(!manager->store()->contains("sp"));
        // Deleting took effect in the store at once, so Cancel has to bring back both the prompt
        // and its selection.
        d->reject();
        QCOMPARE(manager->store()->itemById("sp").text, QString("Be vivid."));
        QCOMPARE(d->assistantSystemPrompt(), QString("Be vivid."));
        QCOMPARE(s.settings.value("assistant_system_prompt/selected_id").toString(), QString("sp"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included here,
// after the definition it needs.
BL_TEST_MAIN(test_dialog_prompt_ai)
#include "test_dialog_prompt_ai.moc"
