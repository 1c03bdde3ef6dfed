/*
 * Tests the system prompt picker and editor together with the manager that links them to settings
 * and files. Clicks and text go into the widget; the effects are read from the manager, the ini
 * file and the prompt folder. The selected id lives in the settings under one key, the prompts in
 * files, and an old list under a second key is moved into files. Sessions wrap a run of edits:
 * begin, then commit or roll back, then end. Prompts are seeded before the manager is built.
 */
#include "bl_test_main.h"

#include "assistant/SystemPromptFileStore.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/SystemPromptWidget.h"
#include "assistant/SystemTextEdit.h"

#include "vel/ui/native_button_combobox.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kKey = "kind/selected_id";
const QString kLegacy = "kind/items";

// A sandbox folder and settings file with a manager over them.
struct Sandbox
{
    // Has to stay above settings: members are built in order, and the settings path is taken from
    // this folder.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    QString folder() const { return dir.filePath("prompts"); }

    // The manager gets a pointer to settings, so the tests declare the sandbox first and the
    // manager after it, which destroys the manager first.
    std::unique_ptr<SystemPromptManager> manager()
    {
        return std::make_unique<SystemPromptManager>(&settings, kKey, folder(), kLegacy);
    }
    // Writes through a store of its own, so the manager can learn of these prompts only from the
    // files. Call it before manager().
    void seed(std::initializer_list<vel::SystemPromptRecord> records)
    {
        vel::SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(folder()));
        for (const auto& r : records)
            QVERIFY(store.upsert(r));
    }
    // Reads the settings directly and not through the manager, so the tests see what was really
    // written.
    QString selected() { return settings.value(kKey).toString(); }
};

// Popup rows: "None", then name, edit and delete of each prompt.
QPushButton* rowButton(SystemPromptWidget* w, int row, int column = 0)
{
    const QList<QPushButton*> buttons = vel::get_buttons(w->combo()->container_layout);
    // "None" has one button and each prompt three: row 2, column 2 is 1 + 1 * 3 + 2 = 6, the
    // delete button of the second prompt. An index out of range gives a null pointer.
    return buttons.value(row == 0 ? 0 : 1 + (row - 1) * 3 + column);
}

QString warningColour()
{
    return ui_color::css(ui_color::warning);
}

} // namespace

class test_system_prompt_widget : public QObject
{
    Q_OBJECT

private slots:
    void migrationAndSelectionAtStart()
    {
        Sandbox box;
        box.settings.setValue(kLegacy, QVariantList{QVariantMap{{"id", "a"}, {"name", "A"}, {"text", "one"}},
                                                    QVariantMap{{"id", "b"}, {"name", "B"}, {"text", "two"}}});
        // The spaces test that a stored id is trimmed before it is looked up.
        box.settings.setValue(kKey, " b ");
        auto manager = box.manager();
        QCOMPARE(manager->systemPrompt(), QString("two"));
        // Once its entries are files, the old list is removed from the settings.
        QVERIFY(!box.settings.contains(kLegacy));
        QCOMPARE(QDir(box.folder()).entryList({"*.json"}).size(), 2);

        // A stale id reads as none and stays.
        box.settings.setValue(kKey, "gone");
        manager->refreshFromSettings();
        QVERIFY(manager->systemPrompt().isEmpty());
        QCOMPARE(box.selected(), QString("gone"));
    }

    // The manager has to survive null settings as well as settings deleted during its lifetime.
    void settingsGone()
    {
        QTemporaryDir dir;
        auto* settings = new QSettings(dir.filePath("s.ini"), QSettings::IniFormat);
        settings->setValue(kLegacy, QVariantList{QVariantMap{{"id", "a"}, {"name", "A"}, {"text", "one"}}});
        settings->sync();
        // Without settings there is no old list to read, so the store stays empty although the key
        // is given.
        SystemPromptManager early(nullptr, kKey, dir.filePath("p"), kLegacy);
        QVERIFY(early.store()->items().isEmpty());

        SystemPromptManager manager(settings, kKey, dir.filePath("p2"), QString());
        // From here on the manager may no longer touch the object; the session, the save and the
        // refresh below all run without it.
        delete settings;
        QWidget parent;
        SystemPromptWidget* w = manager.createWidget(&parent);
        manager.beginSession(w);
        w->openEditorForNew();
        w->nameEdit()->setText("n");
        w->textEdit()->setPlainText("t");
        QVERIFY(manager.commitSession(w));
        manager.rollbackSession(w);
        // The prompt saved by the commit is still selected although no settings could record it,
        // and the rollback after the commit does not take it back.
        QCOMPARE(manager.systemPrompt(), QString("t"));
        manager.refreshFromSettings();
        // Refreshing reads the selection anew, and with the settings gone the result is no
        // selection.
        QVERIFY(manager.systemPromptId().isEmpty());
    }

    void pickingAndDeletingRows()
    {
        Sandbox box;
        box.seed({{"a", "A", "one"}, {"b", "B", "two"}});
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        QSignalSpy changed(w, &SystemPromptWidget::selectedItemChanged);
        QCOMPARE(w->combo()->caption, QString("None"));

        rowButton(w, 2)->click();
        QCOMPARE(box.selected(), QString("b"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager->systemPrompt(), QString("two"));
        // Picking the row that is already selected sends no second signal.
        rowButton(w, 2)->click();
        QCOMPARE(changed.count(), 1);

        rowButton(w, 2, 2)->click(); // delete the selected prompt
        QCOMPARE(w->combo()->caption, QString("None"));
        // Deleting the selected prompt writes an empty id, so no stale one stays in the settings.
        QCOMPARE(box.selected(), QString(""));
        // The count stays at 1: selectedItemChanged is not sent when the selection goes because
        // its prompt was deleted.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(w->items().size(), 1);
        QVERIFY(!QFile::exists(QDir(box.folder()).filePath("B.json")));
    }

    void savingANewPromptSelectsIt()
    {
        Sandbox box;
        // "Zeta" sorts after "Alpha", so the order checks below show that a new prompt is appended
        // and not sorted in by name.
        box.seed({{"a", "Zeta", "one"}});
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        QSignalSpy visibility(w, &SystemPromptWidget::editorVisibilityChanged);
        w->toggleButton()->click();
        QVERIFY(w->isEditorOpen());
        w->nameEdit()->setText("  Alpha  ");
        w->textEdit()->setPlainText("\n be short \n");
        w->confirmButton()->click();
        QVERIFY(!w->isEditorOpen());
        // One signal for opening the editor and one for closing it after the save.
        QCOMPARE(visibility.count(), 2);
        const auto item = w->selectedItem();
        QCOMPARE(item.name, QString("Alpha"));
        QCOMPARE(item.text, QString("be short"));
        // The new id is a UUID in lower case without braces, 36 characters with its hyphens.
        QVERIFY(QRegularExpression("^[0-9a-f-]{36}$").match(item.id).hasMatch());
        QCOMPARE(box.selected(), item.id);
        QCOMPARE(w->items().last().id, item.id);
        QCOMPARE(rowButton(w, 2)->text(), QString("Alpha"));

        // Editing a prompt that is not selected selects it.
        rowButton(w, 1, 1)->click();
        QCOMPARE(w->nameEdit()->text(), QString("Zeta"));
        w->textEdit()->setPlainText("changed");
        QVERIFY(w->saveFromEditor(true));
        QCOMPARE(box.selected(), QString("a"));
        QCOMPARE(manager->store()->itemById("a").text, QString("changed"));
    }

    // A save the store cannot make says so and keeps the editor open.
    void aFailedSaveIsReported()
    {
        Sandbox box;
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        w->toggleButton()->click();
        w->nameEdit()->setText("Tone");
        w->textEdit()->setPlainText("Warm and short");
        // The folder turns into a file: nothing can be written there.
        QVERIFY(QDir(box.folder()).removeRecursively());
        // A plain file under the folder's name also stops the store from simply creating the
        // folder again.
        QFile blocker(box.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w->confirmButton()->click();
        QVERIFY(w->isEditorOpen());
        QVERIFY(!w->errorLabel()->isHidden());
        QCOMPARE(w->errorLabel()->text(), QString("The system prompt could not be saved."));
        // The failed prompt must not stay in memory either, or the list would show one that has no
        // file.
        QVERIFY(manager->store()->items().isEmpty());
    }

    void selectingNoneClosesTheEditor()
    {
        Sandbox box;
        box.seed({{"a", "A", "one"}});
        box.settings.setValue(kKey, "a");
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        w->openEditorForNew();
        QVERIFY(w->textEdit()->isEnabled());
        // An empty id stands for "None". Choosing it also closes an editor that was open for a new
        // prompt and disables its text field.
        w->setSelectedById("", false);
        QVERIFY(!w->isEditorOpen());
        QVERIFY(!w->textEdit()->isEnabled());
    }

    void editorLimitsAndValidation()
    {
        Sandbox box;
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        w->openEditorForNew();
        // 500 characters over the limit: the paste is cut to 3000 instead of being refused, and
        // the cursor ends behind the last one kept.
        QApplication::clipboard()->setText(QString(3500, 'x'));
        w->textEdit()->paste();
        QCOMPARE(w->textEdit()->toPlainText().size(), 3000);
        QCOMPARE(w->textEdit()->textCursor().position(), 3000);
        QCOMPARE(w->textCounter()->text(), QString("3000/3000"));
        QVERIFY(w->textCounter()->styleSheet().contains(warningColour()));
        // Sent as key presses, as a user would type; the last five of the 45 are dropped.
        QTest::keyClicks(w->nameEdit(), QString(45, 'n'));
        QCOMPARE(w->nameEdit()->text().size(), 40);
        QVERIFY(w->nameCounter()->styleSheet().contains(warningColour()));

        const QString error = ui_color::css(ui_color::error);
        // Fields with nothing but spaces count as empty, so both are marked.
        w->nameEdit()->setText("   ");
        w->textEdit()->setPlainText(" ");
        QVERIFY(!w->saveFromEditor(true));
        QCOMPARE(w->errorLabel()->text(), QString("Please fill in both name and system prompt text."));
        QVERIFY(!w->errorLabel()->isHidden());
        // Filling one field clears only that field's mark. The message goes once both are filled.
        w->nameEdit()->setText("name");
        QVERIFY(!w->nameEdit()->styleSheet().contains(error));
        QVERIFY(w->textEdit()->styleSheet().contains(error));
        w->textEdit()->setPlainText("text");
        QVERIFY(!w->textEdit()->styleSheet().contains(error));
        QVERIFY(w->errorLabel()->isHidden());
        QVERIFY(w->editorChromeHeightHint() >= 2);
    }

    // Each row has a starting selection, one action inside a session and the selection expected
    // after the rollback. A prompt selected at the start comes back, but a start from none leaves
    // the new choice in place.
    void sessions_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("afterCancel");
        QTest::newRow("deleted selected prompt comes back") << "a" << "delete a" << "a";
        QTest::newRow("switch back to the first") << "a" << "pick b" << "a";
        QTest::newRow("from none the new choice stays") << "" << "pick b" << "b";
    }
    void sessions()
    {
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, afterCancel);
        Sandbox box;
        box.seed({{"a", "A", "one"}, {"b", "B", "two"}});
        box.settings.setValue(kKey, start);
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        manager->beginSession(w);
        if (action == "delete a")
            rowButton(w, 1, 2)->click();
        else
            rowButton(w, 2)->click();
        manager->rollbackSession(w);
        QVERIFY(!manager->hasSession(w));
        QCOMPARE(box.selected(), afterCancel);
        // The manager's own id and the one in the settings have to agree after a rollback.
        QCOMPARE(manager->systemPromptId(), afterCancel);
        const vel::SystemPromptRecord a = manager->store()->itemById("a");
        // Joined, name "A" and text "one" give "Aone". After the delete this shows that the prompt
        // itself came back, not just its id.
        QCOMPARE(a.name + a.text, QString("Aone"));
    }

    void commitRefusesAHalfFilledEditor()
    {
        Sandbox box;
        auto manager = box.manager();
        QWidget parent;
        SystemPromptWidget* w = manager->createWidget(&parent);
        manager->beginSession(w);
        w->openEditorForNew();
        w->nameEdit()->setText("only a name");
        // A name without text cannot be saved, so the commit fails and leaves the editor open for
        // the user to finish.
        QVERIFY(!manager->commitSession(w));
        QVERIFY(w->isEditorOpen());
        w->nameEdit()->clear();
        // With both fields empty there is nothing to lose: the commit passes, closes the editor
        // and stores no prompt.
        QVERIFY(manager->commitSession(w));
        QVERIFY(!w->isEditorOpen());
        QVERIFY(manager->store()->items().isEmpty());
        manager->endSession(w);
        QVERIFY(!manager->hasSession(w));

        SystemPromptWidget* other = manager->createWidget(&parent);
        manager->beginSession(other);
        QVERIFY(manager->hasSession(other));
        // endSession() is not called here; deleting the widget must be enough to drop its session.
        delete other;
        QVERIFY(!manager->hasSession(other));
    }
};

BL_TEST_MAIN(test_system_prompt_widget)
#include "test_system_prompt_widget.moc"
