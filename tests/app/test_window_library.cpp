/*
 * Drives the main window's prompt library and Quick Start prompts through their GUI entry points,
 * then checks the files on disk, the in-memory collections and the widgets. A test typically
 * writes prompt files into the two folders, has the window load them, queues its answers to the
 * coming dialogs and triggers the action. Answers have to be queued before the action, because the
 * dialogs are answered while the call is still running. What was saved is read back from disk, so
 * a test sees the stored prompt and not just the window's own copy.
 */
#include "bl_test_main.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "app/service_urls.h"
#include "window_fixture.h"
#include "window_library_test_access.h"

#include "prompt_ui/DialogEditCategory.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartTileWidget.h"
#include "prompts/SnippetCollection.h"
#include "prompt_ui/TaggableTextEdit.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <deque>
#include <functional>

using namespace vel;

namespace {

// Answers the window's modal dialogs in turn; a dialog without an answer left is rejected.
struct ScriptedDialogs
{
    // Used front to back, one per dialog. A message box takes an answer just like an edit or file
    // dialog, so it needs its own place in the queue when a later dialog has to be answered.
    std::deque<std::function<void(QDialog*)>> answers;
    QStringList boxes; // "title|text" of every message box seen
    ScriptedDialogs()
    {
        // The hook is global and captures this object, so keep one instance alive at a time and
        // don't copy or move it.
        message_box::scripted_answer = [this](QDialog* d) {
            // Recorded before the queue is looked at, so a box that nobody scripted still shows up
            // in `boxes`.
            if (auto* box = qobject_cast<QMessageBox*>(d))
                boxes << box->windowTitle() + "|" + box->text();
            if (answers.empty())
                return;
            // Moved out and popped before it runs: an answer may press a button that opens another
            // dialog, and that nested call must find the next answer at the front.
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer(d);
        };
    }
    // The hook points into this object, so it must not outlive it.
    ~ScriptedDialogs() { message_box::scripted_answer = nullptr; }
};

// Returns an answer that picks `path` in a file dialog. The path is captured by value because the
// answer runs later, when the caller's temporary string is gone.
std::function<void(QDialog*)> chooseFile(const QString& path)
{
    return [path](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        // A failing QVERIFY is recorded against the running test but returns from this lambda
        // only.
        QVERIFY(dialog);
        dialog->selectFile(path);
        // Ends the dialog with the Accepted result directly instead of looking for its button, so
        // a file that the name filter would hide can be chosen too.
        d->done(QDialog::Accepted);
    };
}

// Fills the prompt dialog and presses OK.
std::function<void(QDialog*)> fillPrompt(const QString& category, const QString& name, const QString& text = {})
{
    // Everything is copied into the answer, since the arguments are often temporaries that end
    // before the dialog opens.
    return [=](QDialog* d) {
        auto* dialog = qobject_cast<DialogEditPrompt*>(d);
        QVERIFY(dialog);
        dialog->setCategoryName(category);
        // Without a text the dialog keeps the one it opened with; the tests on tabs and on taken
        // names rely on that.
        if (!text.isEmpty())
            dialog->promptBox()->setPromptText(text);
        dialog->nameField()->setText(name);
        bl::test::click_button(d, "OK");
    };
}

// Writes a prompt file whose text follows from its name: "cat" gets "cat text", which tests later
// look for in the prompt box. The category is stored in the file and is independent of the folder
// in `path`, so the caller has to keep the two in step.
void writePrompt(const QString& path, const QString& name, const QString& category, const QString& uuid = "u-1",
                 const QString& description = {}, const QString& picture = {})
{
    // init() removes the prompt folders, so the parent folder usually has to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Snippet s;
    s.name = name;
    s.text = name + " text";
    s.category = category;
    s.uuid = uuid;
    // A fixed time in the past, so that a kept timestamp can be told from a newly made one.
    s.datetime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    s.titleDescription = description;
    s.titlePicture = picture;
    // The single variant repeats the prompt's own text, so both places agree.
    s.variants = {SnippetVariant{"A", s.text, true, {}, {}, 0, 0}};
    QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, path));
}

// Reads the file afresh instead of asking the window. The load result is not checked here; callers
// notice a failure when they compare the fields.
Snippet readPrompt(const QString& path)
{
    Snippet s;
    SnippetCollection::loadSnippetFromFile(path, s);
    return s;
}

// No new file can be made in the folder: read-only for a user, immutable for root
// (which writes into read-only folders). False when the file system cannot do it.
bool setFolderWritable(const QString& folder, bool writable)
{
    // The owner keeps read and execute either way, so files inside can still be opened and read;
    // only the write bit changes.
    if (::geteuid() != 0)
        return QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                            | (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
    // The flags are changed through an open descriptor of the folder itself; O_DIRECTORY makes the
    // open fail for anything else.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the immutable bit is set or cleared, on top of the flags just read, so the folder's
    // other attributes survive.
    flags = writable ? (flags & ~FS_IMMUTABLE_FL) : (flags | FS_IMMUTABLE_FL);
    // Skipped when the read failed, because `flags` would then not hold the folder's real
    // attributes. Setting the bit needs a capability that root may lack, for example in a
    // container; the result is then false.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

bool fixture_writeInvalid(const QString& path)
{
    QFile f(path);
    // True only when the file was opened and bytes were written; write() gives -1 on an error. The
    // file is closed when `f` goes out of scope.
    return f.open(QIODevice::WriteOnly) && f.write("{ not json") > 0;
}

QStringList entryTexts(vel::native_button_combobox* combo)
{
    QStringList texts;
    for (QPushButton* b : combo->get_buttons())
        texts << b->text();
    return texts;
}

// The items of a category of the library or of the Quick Start prompts; none when it is missing.
QList<Snippet> itemsOf(const SnippetMultiCollection& tree, const QString& category)
{
    // value() yields a null pointer for an unknown category, which becomes an empty list here. A
    // size of 0 therefore covers both an emptied category and one that is gone.
    const SnippetCollection* collection = tree.collections().value(category);
    return collection ? collection->getItems() : QList<Snippet>();
}

// The button at `index` of the chooser's row whose name button reads `name`: 0 the name, 1 edit, 2 delete.
QPushButton* rowButton(native_button_combobox* combo, const QString& name, int index)
{
    for (int i = 0; i < combo->container_layout->count(); ++i) {
        QLayout* row = combo->container_layout->itemAt(i)->layout();
        // Entries that are not nested layouts, and rows too short to have a button at `index`, are
        // passed over instead of being dereferenced.
        if (!row || row->count() <= index)
            continue;
        auto* first = qobject_cast<QPushButton*>(row->itemAt(0)->widget());
        if (first && first->text() == name)
            return qobject_cast<QPushButton*>(row->itemAt(index)->widget());
    }
    // Null also comes back for a row that is missing, so callers check the pointer when the row is
    // not certain to exist.
    return nullptr;
}

QStringList promptFiles(const QString& folder)
{
    // Sorted by name, so the result can be compared with a literal list. A folder that does not
    // exist gives an empty list, the same as one without prompts.
    QStringList files = QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name);
    // The index file matches *.json as well but is not a prompt.
    files.removeAll("snippets.index.json");
    return files;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so the
// tests share no window and can run alone or in any order.
class test_window_library : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    QString library;
    QString quickstart;

private slots:
    void init()
    {
        window = bl::test::make_main_window();
        // The paths come from the window, so it has to exist before the folders can be emptied.
        library = window->library().library_folder_path();
        quickstart = window->library().quick_start_folder_path();
        QDir(library).removeRecursively();
        QDir(quickstart).removeRecursively();
    }
    // Harmless when a test has already destroyed its window, as resetting an empty pointer does
    // nothing.
    void cleanup() { window.reset(); }

    // Adding a file copies it into the folder of the category stored inside it. A repeated name
    // gets a number, an empty category goes to "Uncategorized", and files that can't be used end
    // in a message box.
    void addedQuickStartFiles()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("card.json"), "card", "Pets");
        writePrompt(dir.filePath("loose.json"), "loose", "");
        QVERIFY(fixture_writeInvalid(dir.filePath("bad.json")));
        window->ensureQuickStartLoaded();
        ScriptedDialogs script;
        // The same file is added three times; each round opens one file dialog and so needs one
        // answer of its own.
        for (int i = 0; i < 3; ++i) {
            script.answers.push_back(chooseFile(dir.filePath("card.json")));
            window->library().importQuickStartPromptFromGui();
        }
        QCOMPARE(promptFiles(quickstart + "/Pets"), (QStringList{"card.json", "card_1.json", "card_2.json"}));
        script.answers.push_back(chooseFile(dir.filePath("loose.json")));
        window->library().importQuickStartPromptFromGui();
        QCOMPARE(promptFiles(quickstart + "/Uncategorized"), QStringList{"loose.json"});
        QCOMPARE(itemsOf(window->library().quick_start_prompts(), "Pets").size(), 3);

        script.answers.push_back(chooseFile(dir.filePath("bad.json")));
        window->library().importQuickStartPromptFromGui();
        // The box has no scripted answer, so it is recorded and then rejected. A count of one also
        // shows that the four earlier imports raised no box.
        QCOMPARE(script.boxes.size(), 1);
        QVERIFY(script.boxes.first().startsWith("Quick Start|"));
        QVERIFY(script.boxes.first().endsWith("\n" + dir.filePath("bad.json")));

        // Only prompt files are offered; another file typed in is refused, not copied out of sight.
        QVERIFY(QFile::copy(dir.filePath("card.json"), dir.filePath("card.txt")));
        QStringList filters;
        // Wraps chooseFile() to read the filters while the dialog is still open.
        script.answers.push_back([&](QDialog* d) {
            filters = qobject_cast<QFileDialog*>(d)->nameFilters();
            chooseFile(dir.filePath("card.txt"))(d);
        });
        window->library().importQuickStartPromptFromGui();
        QCOMPARE(filters, QStringList{"JSON prompts (*.json)"});
        // value(1) is the second box seen, after the one for bad.json; it gives an empty string
        // instead of asserting if no second box appeared.
        QCOMPARE(script.boxes.value(1), "Quick Start|Only JSON prompt files (*.json) can be added to Quick Start:\n"
                                            + dir.filePath("card.txt"));
        QCOMPARE(promptFiles(quickstart + "/Pets").size(), 3);
        // Matches every extension: promptFiles() lists only *.json and would not show a copied
        // card.txt.
        QCOMPARE(QDir(quickstart + "/Pets").entryList({"card*"}, QDir::Files).size(), 3);
    }

    void cardTexts()
    {
        writePrompt(quickstart + "/Pets/a.json", "a", "Pets", "u-a", "first card", "");
        writePrompt(quickstart + "/Pets/b.json", "b", "Pets", "u-b", "second card", "");
        window->ensureQuickStartLoaded();
        // The seed is derived from the file path and tells the library which card is meant.
        const QString seed = SnippetCollection::seedFromFilePath(quickstart + "/Pets/a.json");
        ScriptedDialogs script;
        // A name of spaces alone counts as empty and is refused with a box.
        window->library().saveQuickStartCardTextFromGui(seed, "   ", "x");
        QCOMPARE(script.boxes, QStringList{"Quick Start|Prompt name must not be empty."});
        // The name is trimmed, " New a " becoming "New a", while the file stays a.json: a card's
        // text is changed without renaming its file.
        window->library().saveQuickStartCardTextFromGui(seed, " New a ", "changed");
        QCOMPARE(readPrompt(quickstart + "/Pets/a.json").name, QString("New a"));
        // The other card keeps its description after the reload.
        for (const Snippet& s : itemsOf(window->library().quick_start_prompts(), "Pets"))
            QCOMPARE(s.titleDescription, s.name == "b" ? QString("second card") : QString("changed"));
    }

    // The edit changes the category only, which moves the file from Pets to Animals. The answer
    // never sets the description and picture, so they have to be carried over from the old prompt.
    void editingACardKeepsItsDescriptionAndPicture()
    {
        writePrompt(quickstart + "/Pets/a.json", "a", "Pets", "u-a", "card text", "data:image/png;base64,AAAA");
        window->ensureQuickStartLoaded();
        const QString seed = SnippetCollection::seedFromFilePath(quickstart + "/Pets/a.json");
        ScriptedDialogs script;
        script.answers.push_back(fillPrompt("Animals", "a"));
        window->library().editQuickStartPromptFromGui(seed);
        QCOMPARE(promptFiles(quickstart + "/Pets"), QStringList());
        const Snippet moved = readPrompt(quickstart + "/Animals/a.json");
        QCOMPARE(moved.titleDescription, QString("card text"));
        QCOMPARE(moved.titlePicture, QString("data:image/png;base64,AAAA"));
        QCOMPARE(moved.uuid, QString("u-a"));
        QCOMPARE(itemsOf(window->library().quick_start_prompts(), "Animals").size(), 1);
        QCOMPARE(itemsOf(window->library().quick_start_prompts(), "Pets").size(), 0);
    }

    // A taken name asks; Replace writes first, then removes the others; Cancel reopens with the input kept.
    void savingUnderATakenName()
    {
        writePrompt(library + "/Pets/cat.json", "Cat", "Pets", "u-old");
        // Names are matched without regard to case or outer spaces, so "CAT" clashes with both
        // "Cat" and " cat ", and Replace has two files to deal with.
        writePrompt(library + "/Pets/cat2.json", " cat ", "Pets", "u-old2");
        window->loadPromptStoresOnFirstShow();
        window->header().prompt_box()->setPromptText("a new cat");
        ScriptedDialogs script;
        QString reopenedName;
        // Four dialogs follow in this order: the prompt dialog, the question about the taken name,
        // the prompt dialog again, and the question once more.
        script.answers.push_back(fillPrompt("Pets", "CAT"));
        script.answers.push_back([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Prompt already exists"));
            bl::test::click_button(d, "Cancel");
        });
        script.answers.push_back([&](QDialog* d) {
            // Read before OK is pressed, as this is the input that must have survived the Cancel.
            reopenedName = qobject_cast<DialogEditPrompt*>(d)->promptName();
            bl::test::click_button(d, "OK");
        });
        script.answers.push_back([&](QDialog* d) { bl::test::click_button(d, "Replace"); });
        window->addPromptToLibraryFromGui();
        QCOMPARE(reopenedName, QString("CAT"));
        const QStringList files = promptFiles(library + "/Pets");
        // Only the number of files is checked, not which file name was kept; the content below
        // shows that the new prompt won.
        QCOMPARE(files.size(), 1);
        const Snippet kept = readPrompt(library + "/Pets/" + files.first());
        QCOMPARE(kept.name, QString("CAT"));
        QCOMPARE(kept.text, QString("a new cat"));
        QCOMPARE(window->library().last_category(), QString("Pets"));
    }

    // The dialog accepts a prompt whose active tab is empty when the first tab has text; what
    // it accepted is saved, and no tab's text ends up in another tab.
    void savingWithAnEmptyActiveTab_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("firstEnabled");
        // The text expected at the top level of the saved file. With tabs "a cat" and "" it is "a
        // cat"; with the first tab disabled and "a dog" in the second it is "a dog".
        QTest::addColumn<QString>("stored");
        QTest::newRow("active tab empty") << "" << true << "a cat";
        QTest::newRow("first tab disabled") << "a dog" << false << "a dog";
    }
    void savingWithAnEmptyActiveTab()
    {
        QFETCH(QString, second);
        QFETCH(bool, firstEnabled);
        QFETCH(QString, stored);
        vel::PromptBox* box = window->header().prompt_box();
        QTest::keyClicks(box->editor(), "a cat");
        qobject_cast<QPushButton*>(box->tabButtons().last())->click(); // "+": a new, empty tab B
        // In the first row `second` is empty, so no key is sent and tab B stays empty.
        QTest::keyClicks(box->editor(), second);
        box->setVariantEnabled(0, firstEnabled);
        QCOMPARE(box->activeVariantIndex(), 1);

        ScriptedDialogs script;
        script.answers.push_back(fillPrompt("Pets", "Two tabs"));
        box->actionButton(vel::PromptBox::ActionButton::Plus)->click();
        // An empty queue proves that the dialog really opened and used its answer.
        QVERIFY(script.answers.empty());
        QCOMPARE(promptFiles(library + "/Pets"), QStringList{"Two tabs.json"});
        const Snippet saved = readPrompt(library + "/Pets/Two tabs.json");
        QCOMPARE(saved.text, stored);
        QCOMPARE(saved.variants.size(), 2);
        QCOMPARE(saved.variants.at(0).text, QString("a cat"));
        QCOMPARE(saved.variants.at(1).text, second);
        // Saving must leave the tabs in the prompt box as they were, too.
        QCOMPARE(box->variants().at(0).text, QString("a cat"));
        QCOMPARE(box->variants().at(1).text, second);
    }

    // Only the enabled image models and their ratios are offered for a tab: a text model
    // would fail at Create.
    void dialogOffersEnabledImageModelsOnly()
    {
        bl::test::fake_relay relay("/relay");
        bl::test::fake_relay_models models(relay);
        QJsonArray catalogue = models.catalogue.value("models").toArray();
        for (qsizetype i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].toObject().value("id") == "txt-writer") {
                // toObject() returns a copy, so the changed object has to be put back into the
                // array, and the array back into the catalogue below.
                QJsonObject text = catalogue[i].toObject();
                text.insert("create_ratios_table", "edit_std"); // 4:3 and 3:4, which no image model has
                catalogue[i] = text;
            }
        models.catalogue.insert("models", catalogue);
        // Replaces the window from init() with one that talks to the local relay and has img-caps
        // disabled. The catalogue must be complete by now, because the window may fetch it from
        // here on.
        window = bl::test::make_main_window({{QLatin1String(relay_base_url_key), relay.base_url()},
                                             {"ai_models_disabled", QStringList{"img-caps"}}});
        window->set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
        if (window->generation().models().isEmpty()) {
            // The spy exists before the refresh is asked for, so the signal can't be missed.
            QSignalSpy loaded(&window->generation().relay(), &vel::api_proxy::base_service::available_models_changed);
            window->generation().relay().refresh_model_info();
            QVERIFY(loaded.wait(10000));
        }
        // If the text model had never arrived, its absence from the dialog would prove nothing.
        QVERIFY(window->generation().relay().model_infos.contains("txt-writer"));

        QStringList modelEntries, ratioEntries;
        ScriptedDialogs script;
        script.answers.push_back([&](QDialog* d) {
            auto* dialog = qobject_cast<DialogEditPrompt*>(d);
            modelEntries = entryTexts(dialog->modelEditor());
            ratioEntries = entryTexts(dialog->ratioEditor());
            bl::test::click_button(d, "Cancel");
        });
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::Plus)->click();
        QCOMPARE(modelEntries, (QStringList{"Not saved", "IMG-GEN", "IMG-SPARSE"}));
        QVERIFY2(!ratioEntries.contains("4:3") && !ratioEntries.contains("3:4"), qPrintable(ratioEntries.join(' ')));
        // Guards the check above, which an empty list of ratios would pass as well.
        QVERIFY(ratioEntries.contains("16:9"));
        window.reset(); // before the relay it talks to
    }

    // "a/b" and "a:b" both have the folder name "a_b": a new category of that name gets a
    // folder of its own and neither lists the other's prompts.
    void categoriesSharingAFolderNameStayApart()
    {
        writePrompt(library + "/a_b/x.json", "x", "a/b");
        window->loadPromptStoresOnFirstShow();
        window->header().prompt_box()->setPromptText("y text");
        ScriptedDialogs script;
        script.answers.push_back(fillPrompt("a:b", "y"));
        window->addPromptToLibraryFromGui();
        QCOMPARE(promptFiles(library + "/a_b"), QStringList{"x.json"});
        QCOMPARE(promptFiles(library + "/a_b 2"), QStringList{"y.json"});
        // The first round checks the collections right after the save, the second checks them
        // after the stores were loaded again at the end of round one.
        for (int load = 0; load < 2; ++load) {
            QCOMPARE(itemsOf(window->library().library_prompts(), "a/b").size(), 1);
            QCOMPARE(itemsOf(window->library().library_prompts(), "a/b").first().name, QString("x"));
            QCOMPARE(itemsOf(window->library().library_prompts(), "a:b").size(), 1);
            QCOMPARE(itemsOf(window->library().library_prompts(), "a:b").first().name, QString("y"));
            window->loadPromptStoresOnFirstShow();
        }
    }

    void editingSavedPrompts_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedFile");
        // Outer spaces are trimmed, so " cat " still maps to cat.json and the file is rewritten in
        // place.
        QTest::newRow("in place") << "Pets" << " cat " << "Pets/cat.json";
        QTest::newRow("rename") << "Pets" << "Kitten" << "Pets/Kitten.json";
        // The slash can't be part of a folder name: category "Big/Cats" is stored in Big_Cats,
        // while the prompt itself keeps the name with the slash.
        QTest::newRow("move to a new category") << "Big/Cats" << "cat" << "Big_Cats/cat.json";
    }
    void editingSavedPrompts()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, expectedFile);
        writePrompt(library + "/Pets/cat.json", "cat", "Pets", "u-cat");
        window->loadPromptStoresOnFirstShow();
        const Snippet before = itemsOf(window->library().library_prompts(), "Pets").first();
        ScriptedDialogs script;
        script.answers.push_back(fillPrompt(category, name, "edited text"));
        window->library().editSavedPromptFromGui(before, "Pets", false);

        const Snippet after = readPrompt(library + "/" + expectedFile);
        QCOMPARE(after.text, QString("edited text"));
        // An edit keeps the prompt's identity: uuid and timestamp stay, even when the file is
        // renamed or moved.
        QCOMPARE(after.uuid, QString("u-cat"));
        QCOMPARE(after.datetime, before.datetime);
        QCOMPARE(after.category, category);
        // In the in-place row the old path is also the new one, so it must still exist.
        if (expectedFile != "Pets/cat.json")
            QVERIFY(!QFileInfo::exists(library + "/Pets/cat.json"));
        QVERIFY(window->library().library_prompts().contains(category));
        QCOMPARE(itemsOf(window->library().library_prompts(), category).size(), 1);
    }

    // A failed in-place write leaves the old prompt as it was and reopens the dialog.
    void failedInPlaceEditKeepsTheOldPrompt()
    {
        writePrompt(library + "/Pets/cat.json", "cat", "Pets", "u-cat");
        window->loadPromptStoresOnFirstShow();
        const Snippet before = itemsOf(window->library().library_prompts(), "Pets").first();
        // The raw bytes are kept, so even a rewrite with equal content but another layout would be
        // noticed.
        const QByteArray bytes = [&] {
            QFile f(library + "/Pets/cat.json");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // Only the folder is locked, while cat.json keeps its own permissions; the test counts on
        // saving to need a new file in that folder.
        if (!setFolderWritable(library + "/Pets", false))
            QSKIP("the file system cannot make the folder unwritable");
        ScriptedDialogs script;
        int shown = 0;
        script.answers.push_back(fillPrompt("Pets", "cat", "edited text"));
        script.answers.push_back([&](QDialog* d) { ++shown; bl::test::click_button(d, "OK"); }); // the failure box
        // The prompt dialog is back after the failure box; Cancel ends the edit instead of trying
        // again.
        script.answers.push_back([&](QDialog* d) { ++shown; bl::test::click_button(d, "Cancel"); });
        window->library().editSavedPromptFromGui(before, "Pets", false);
        // Unlocked before any check: a failed QCOMPARE leaves the test at once, and init() of the
        // next one could not empty a locked folder.
        QVERIFY(setFolderWritable(library + "/Pets", true));
        QCOMPARE(shown, 2);
        QCOMPARE(script.boxes.value(0), QString("My Prompt Library|Saving edited prompt failed. Original prompt was kept."));
        QFile f(library + "/Pets/cat.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void duplicateLeavesTheSourceUntouched()
    {
        writePrompt(library + "/Pets/cat.json", "cat", "Pets", "u-cat");
        window->loadPromptStoresOnFirstShow();
        const Snippet before = itemsOf(window->library().library_prompts(), "Pets").first();
        ScriptedDialogs script;
        // Starts with a marker, so an answer that never ran can't pass for an empty name.
        QString startName = "unset";
        script.answers.push_back([](QDialog* d) { bl::test::click_button(d, "Duplicate instead of Edit"); });
        script.answers.push_back([&](QDialog* d) {
            startName = qobject_cast<DialogEditPrompt*>(d)->promptName();
            // fillPrompt() only builds an answer; it is called at once on the dialog already open.
            fillPrompt("Pets", "copy")(d);
        });
        window->library().editSavedPromptFromGui(before, "Pets", false);
        QCOMPARE(startName, QString());
        QCOMPARE(readPrompt(library + "/Pets/cat.json").uuid, QString("u-cat"));
        const Snippet copy = readPrompt(library + "/Pets/copy.json");
        QVERIFY(copy.uuid != "u-cat" && copy.uuid != Snippet::UUID_NONE);
        // The source dates from 2024, so a copied timestamp would lie far more than 600 seconds
        // back.
        QVERIFY(copy.datetime.secsTo(QDateTime::currentDateTimeUtc()) < 600);
    }

    void choosers()
    {
        writePrompt(library + "/b/x.json", "x", "b");
        writePrompt(library + "/A/y.json", "y", "A");
        writePrompt(library + "/A/z.json", "Z", "A");
        window_library& lib = window->library();
        native_button_combobox* categoryChooser = lib.category_chooser_widget();
        native_button_combobox* promptChooser = lib.prompt_chooser_widget();
        QVERIFY(categoryChooser && promptChooser);
        QCOMPARE(categoryChooser->caption, QString("Select Category"));
        QCOMPARE(promptChooser->caption, QString("Select Prompt"));
        window->loadPromptStoresOnFirstShow();
        QStringList categories;
        // Each row also has edit and delete buttons; those without a text are left out.
        for (QPushButton* b : categoryChooser->get_buttons())
            if (!b->text().isEmpty())
                categories << b->text();
        QCOMPARE(categories, (QStringList{"A", "b"}));

        QPushButton* categoryA = rowButton(categoryChooser, "A", 0);
        QVERIFY(categoryA);
        categoryA->click();
        QCOMPARE(categoryChooser->caption, QString("A"));
        QStringList prompts;
        for (QPushButton* b : promptChooser->get_buttons())
            if (b->property("seed").isValid())
                prompts << b->text();
        // Sorted without regard to case: by character code "Z" would come before "y".
        QCOMPARE(prompts, (QStringList{"y", "Z"}));

        // The trash button deletes at once and its row goes before any rebuild.
        QPushButton* trash = rowButton(promptChooser, "y", 2);
        QVERIFY(trash);
        trash->click();
        QVERIFY(!QFileInfo::exists(library + "/A/y.json"));
        // The `seed` property marks one button per prompt row, so deleting one of the two prompts
        // leaves a count of 1.
        int rows = 0;
        for (QPushButton* b : promptChooser->get_buttons())
            rows += b->property("seed").isValid();
        QCOMPARE(rows, 1);

        // Renaming the shown category follows it; a vanished category resets both choosers.
        ScriptedDialogs script;
        script.answers.push_back([](QDialog* d) {
            d->findChild<QLineEdit*>()->setText("Animals");
            bl::test::click_button(d, "OK");
        });
        // Index 1 is the edit button, which opens the rename dialog answered above.
        rowButton(categoryChooser, "A", 1)->click();
        QCOMPARE(categoryChooser->caption, QString("Animals"));
        QCOMPARE(lib.last_category(), QString("Animals"));
        // The caption tells which category is shown. A name that no category has stands for one
        // that vanished, and the refresh must fall back to the default captions.
        categoryChooser->caption = "Gone";
        window->refreshPromptLibraryUiFromCollections();
        QCOMPARE(categoryChooser->caption, QString("Select Category"));
        QCOMPARE(promptChooser->caption, QString("Select Prompt"));
    }

    // A prompt row and a Quick Start card open their prompt in the prompt box; a row whose category
    // has gone opens nothing.
    void rowsAndCardsOpenTheirPrompt()
    {
        writePrompt(library + "/Pets/cat.json", "cat", "Pets");
        writePrompt(quickstart + "/Birds/owl.json", "owl", "Birds", "u-owl");
        // Shown, for the clicks on the cards.
        window->resize(1200, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->loadPromptStoresOnFirstShow();
        QPushButton* category = rowButton(window->library().category_chooser_widget(), "Pets", 0);
        QVERIFY(category);
        category->click();
        // The library holds a single prompt, so the one button with a seed is its row.
        QPushButton* row = nullptr;
        for (QPushButton* b : window->library().prompt_chooser_widget()->get_buttons())
            if (b->property("seed").isValid())
                row = b;
        QVERIFY(row);
        row->click();
        QCOMPARE(window->header().prompt_box()->promptText(), QString("cat text"));

        // The home button shows the cards; a click on the owl's card opens it.
        window->library().quick_start_home_button_widget()->click();
        QuickStartTileWidget* card = nullptr;
        for (QuickStartTileWidget* each : window->quickstart_grid()->findChildren<QuickStartTileWidget*>())
            if (QFileInfo(each->jsonPath()).fileName() == "owl.json")
                card = each;
        QVERIFY(card);
        // A point halfway across and a third of the way down: on a card of 300 by 300 that is
        // (150, 100).
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() / 3));
        QCOMPARE(window->header().prompt_box()->promptText(), QString("owl text"));

        // The row outlives its category until the next rebuild.
        SnippetMultiCollection& prompts = window_library_test_access::library_prompts(window->library());
        // With signals blocked the window does not hear of the rename, so it keeps the old row,
        // which still refers to "Pets".
        prompts.blockSignals(true);
        QVERIFY(!prompts.renameCategory("Pets", "Animals", library).isEmpty());
        prompts.blockSignals(false);
        row->click();
        // The box still holds the owl's text. Had the cat been the last prompt opened, a stale row
        // that opened it again would go unnoticed.
        QCOMPARE(window->header().prompt_box()->promptText(), QString("owl text"));
    }

    // A refresh asked for while one runs is not lost: it runs from the event loop afterwards.
    void refreshDuringARefreshRunsAfterwards()
    {
        writePrompt(library + "/Pets/x.json", "x", "Pets");
        native_button_combobox* categoryChooser = window->library().category_chooser_widget();
        // Makes the window believe a refresh is running, so the requests below can only be put
        // off.
        window_library_test_access::set_refreshing(window->library(), true);
        window->loadPromptStoresOnFirstShow();
        window->refreshPromptLibraryUiFromCollections();
        QVERIFY(categoryChooser->get_buttons().isEmpty());
        window_library_test_access::set_refreshing(window->library(), false);
        // Clearing the flag rebuilds nothing by itself; QTRY_VERIFY keeps the event loop turning
        // until the postponed refresh has filled the chooser.
        QTRY_VERIFY(!categoryChooser->get_buttons().isEmpty());
        QCOMPARE(categoryChooser->get_buttons().first()->text(), QString("Pets"));
    }

    // The home button loads the cards once and opens them for editing while Ctrl or Meta is held.
    void homeButtonOpensQuickStart_data()
    {
        // Both enums travel as ints, which Qt Test can store without a metatype declaration, and
        // are cast back where they are used.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("mode");
        QTest::newRow("plain") << int(Qt::NoModifier) << int(QuickStartGridWidget::Browse);
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << int(QuickStartGridWidget::Editor);
        QTest::newRow("meta") << int(Qt::MetaModifier) << int(QuickStartGridWidget::Editor);
    }
    void homeButtonOpensQuickStart()
    {
        QFETCH(int, modifiers);
        QFETCH(int, mode);
        writePrompt(quickstart + "/Pets/a.json", "a", "Pets", "u-a");
        // Starts on another page, so that index 1 afterwards is the work of the click.
        window->view_stack()->setCurrentIndex(0);
        vel::button_dark* home = window->library().quick_start_home_button_widget();
        QVERIFY(home);
        QCOMPARE(home->toolTip(), QString("Open quick start prompts"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(home, Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window->view_stack()->currentIndex(), 1);
        QCOMPARE(int(window->quickstart_grid()->mode()), mode);
        QVERIFY(window->library().quick_start_prompts().contains("Pets"));
        // Loaded once: a card added on disk later is not picked up by a second opening.
        writePrompt(quickstart + "/Pets/b.json", "b", "Pets", "u-b");
        // This click has no modifier, so the grid must return to Browse even in the rows that
        // opened it for editing.
        QTest::mouseClick(home, Qt::LeftButton);
        // Two files are on disk by now, but the collection still holds the one card from the first
        // opening.
        QCOMPARE(itemsOf(window->library().quick_start_prompts(), "Pets").size(), 1);
        QCOMPARE(int(window->quickstart_grid()->mode()), int(QuickStartGridWidget::Browse));
    }
};

// The moc include has to come after the class, since the generated code needs its full definition,
// and a Q_OBJECT class in a .cpp file gets its meta-object code this way.
BL_TEST_MAIN(test_window_library)
#include "test_window_library.moc"
