/*
 * Runs the prompt history end to end: a snippet collection is written to the application data
 * folder, a main window is built over it, and the rows in its prompt field are compared with the
 * files left on disk. The entries have to be stored before populatePromptHistory is called, and
 * rows can be read only after it. The history folder is shared by the tests in this class, so init
 * empties it before each one. From there the tests submit, trim, delete or restore entries and
 * check the disk and the widgets together.
 */
#include "bl_test_main.h"
#include "relay_catalogue.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "prompts/PromptSaving.h"
#include "prompts/SnippetCollection.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Passes on a null window when the fixture delivers none, so callers check the pointer before
// using it. The model and ratio set here are the "current" values that a restored tab without its
// own falls back to.
std::unique_ptr<MainWindow> history_window(const QString& folder)
{
    auto w = bl::test::window_on_catalogue({{"pro", "Nano Banana Pro"}, {"flux2k", "FLUX.3 2K"}},
                                           bl::test::folder_settings(folder));
    if (!w)
        return w;
    w->set_ai_model(QStringLiteral("pro"), QStringLiteral("Nano Banana Pro"));
    w->set_gen_size({1, 1}, QStringLiteral("1:1"));
    return w;
}

// The tests write and delete files here directly, so this has to be the same folder the window
// keeps its history in.
QString history_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/history";
}

// Entries "p0" (oldest) .. "p<n-1>", one minute apart, written as the history writes them.
void store_history(int n)
{
    vel::SnippetCollection history;
    QVERIFY(history.setStoragePath(history_path()));
    history.setDefaultSnippetOptions(2);
    // A fixed start gives each entry its own time and makes the order predictable: with n = 3, p0
    // is 08:00, p1 is 08:01 and p2 is 08:02.
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    // An empty seed from addSnippet counts as a failed store.
    for (int i = 0; i < n; ++i)
        QVERIFY(!history
                     .addSnippet(QStringLiteral("p%1").arg(i), {}, {}, {}, start.addSecs(60 * i),
                                 vel::Snippet::UUID_NONE)
                     .seed.isEmpty());
}

// Gives the number of stored entries, one file each. The index lies in the same folder and is
// skipped, or each total would be one too high.
int history_files()
{
    int count = 0;
    for (const QString& name : QDir(history_path()).entryList(QDir::Files))
        count += name != QLatin1String("snippets.index.json") ? 1 : 0;
    return count;
}

// The popup mixes two kinds of button: those that select an entry carry a "seed" property, the
// trash buttons do not. The order of get_buttons is kept, so index 0 is the top row.
QList<QPushButton*> row_buttons(const MainWindow& w)
{
    QList<QPushButton*> found;
    for (QPushButton* b : w.header().prompt_box()->promptField()->get_buttons())
        if (b->property("seed").isValid())
            found << b;
    return found;
}

// Reads the "fullText" property instead of the button's caption, so the comparison does not depend
// on how a row is drawn.
QStringList rows(const MainWindow& w)
{
    QStringList texts;
    for (const QPushButton* b : row_buttons(w))
        texts << b->property("fullText").toString();
    return texts;
}

// Encodes a small one-colour picture in memory, in the base64 form that SnippetPicture holds. The
// buffer writes straight into bytes and has to be open before the save.
QString png_base64(QColor colour)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class test_window_history : public QObject
{
    Q_OBJECT

    QTemporaryDir project;

private slots:
    // Qt Test calls this before each test function and each data row. Only the files in the
    // project folder go; the folder itself lives as long as the test object.
    void init()
    {
        QDir(history_path()).removeRecursively();
        for (const QString& name : QDir(project.path()).entryList(QDir::Files))
            QFile::remove(project.filePath(name));
    }

    void rows_at_start_are_newest_first()
    {
        store_history(3);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        QCOMPARE(rows(*w), (QStringList{"p2", "p1", "p0"}));
    }

    // The test sets no limit, so it also pins the limit in force by default at 200. The new prompt
    // would be entry 201: p0 is dropped and p1 becomes the oldest.
    void full_history_drops_its_oldest_entry()
    {
        store_history(200);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        QCOMPARE(rows(*w).size(), 200);
        w->header().prompt_box()->setPromptText(QStringLiteral("a new prompt"));
        scripted_boxes boxes;
        // The entry is stored during the click itself, which is why the checks below need no
        // waiting.
        w->header().create_button()->click();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(history_files(), 200);
        const QStringList shown = rows(*w);
        QCOMPARE(shown.size(), 200);
        QCOMPARE(shown.first(), QStringLiteral("a new prompt"));
        QVERIFY(!shown.contains("p0"));
        QVERIFY(shown.contains("p1"));
    }

    // Submitting the text of the oldest entry again leaves three files, not four, and moves p0
    // from the last row to the first.
    void repeated_prompt_replaces_its_older_copy()
    {
        store_history(3);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        w->header().prompt_box()->setPromptText(QStringLiteral("p0"));
        scripted_boxes boxes;
        w->header().create_button()->click();
        QCOMPARE(history_files(), 3);
        QCOMPARE(rows(*w), (QStringList{"p0", "p2", "p1"}));
    }

    void lowering_the_limit_trims_the_oldest()
    {
        store_history(250);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        // Writing the setting is followed by an explicit call that applies it. The limit of 300
        // comes first to show that 250 entries survive when there is room for them.
        w->settings().setValue("prompt_history_limit", 300);
        w->onPromptHistorySettingsChanged();
        QCOMPARE(history_files(), 250);
        // 250 entries against a limit of 200 means the 50 oldest go, p0 to p49. That leaves p50 in
        // the last row and p249 in the first.
        w->settings().setValue("prompt_history_limit", 200);
        w->onPromptHistorySettingsChanged();
        QCOMPARE(history_files(), 200);
        const QStringList shown = rows(*w);
        QCOMPARE(shown.size(), 200);
        QCOMPARE(shown.last(), QStringLiteral("p50"));
        QCOMPARE(shown.first(), QStringLiteral("p249"));
    }

    void trash_deletes_the_entry_at_once()
    {
        store_history(2);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        // The reverse of the filter in row_buttons: a button without a seed is a trash button, one
        // for each row and in the same order.
        QList<QPushButton*> trash;
        for (QPushButton* b : w->header().prompt_box()->promptField()->get_buttons())
            if (!b->property("seed").isValid())
                trash << b;
        QCOMPARE(trash.size(), 2);
        scripted_boxes boxes;
        trash.first()->click(); // the newest, "p1"
        QVERIFY(boxes.boxes.isEmpty());
        // The deletion has to reach three places: the file on disk, the popup rows and the
        // collection held in memory.
        QCOMPARE(history_files(), 1);
        QCOMPARE(rows(*w), QStringList{"p0"});
        QCOMPARE(w->library().history()->getItems().size(), 1);
    }

    void restoring_brings_back_tabs_pictures_and_settings()
    {
        {
            // The inner block ends the life of this collection before the window opens the same
            // folder.
            vel::SnippetCollection history;
            QVERIFY(history.setStoragePath(history_path()));
            history.setDefaultSnippetOptions(2);
            // Tab A has no text, model or ratio. It tests both the fallback to current values and
            // that an empty tab is passed over when the active one is chosen.
            vel::PromptVariant a;
            a.label = "A";
            a.text = "";
            vel::PromptVariant b;
            b.label = "B";
            b.text = "owl at night @ref2";
            b.aiModelId = "flux2k";
            b.aiModelName = "FLUX.3 2K";
            b.aspectRatioW = 16;
            b.aspectRatioH = 9;
            vel::SnippetPicture picture;
            picture.base64image = png_base64(Qt::red);
            // Slot numbers count from 1, so slot 2 belongs to "@ref2" and the "ref2" key, and
            // shows up below as index 1 of referenceSlots.
            picture.slotNumber = 2;
            picture.originalFileName = "red.png";
            QVERIFY(!vel::appendPromptToHistoryCollection(&history, "owl at night @ref2", {a, b},
                                                          {{"ref2", picture}})
                         .seed.isEmpty());
        }
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        // The popup is opened first so that the last check proves the click closed it.
        w->header().prompt_box()->promptField()->showPopup();
        QVERIFY(w->header().prompt_box()->promptField()->is_popup_visible());
        const QList<QPushButton*> buttons = row_buttons(*w);
        QCOMPARE(buttons.size(), 1);
        buttons.first()->click();

        const QList<vel::PromptVariant>& tabs = w->header().prompt_box()->variants();
        QCOMPARE(tabs.size(), 2);
        // The tab without model or ratio took the current ones.
        QCOMPARE(tabs[0].aiModelId, QStringLiteral("pro"));
        QCOMPARE(tabs[0].aiModelName, QStringLiteral("Nano Banana Pro"));
        QCOMPARE(QPoint(tabs[0].aspectRatioW, tabs[0].aspectRatioH), QPoint(1, 1));
        QCOMPARE(tabs[1].aiModelId, QStringLiteral("flux2k"));
        QCOMPARE(QPoint(tabs[1].aspectRatioW, tabs[1].aspectRatioH), QPoint(16, 9));
        // The first enabled tab with text is active.
        QCOMPARE(w->header().prompt_box()->activeVariantIndex(), 1);
        QCOMPARE(w->header().prompt_box()->promptText(), QStringLiteral("owl at night @ref2"));
        // The active tab's values have to reach the generation state too. The window started with
        // "pro" and 1:1, so these can only come from tab B.
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("flux2k"));
        QCOMPARE(w->generation().aspect_ratio(), QPoint(16, 9));
        QVERIFY(w->ref_bar()->referenceSlots().size() >= 2);
        QVERIFY(!w->ref_bar()->referenceSlots()[0]->hasImage());
        QVERIFY(w->ref_bar()->referenceSlots()[1]->hasImage());
        QVERIFY(!w->header().prompt_box()->promptField()->is_popup_visible());
    }

    void vanished_entry_opens_nothing()
    {
        store_history(1);
        auto w = history_window(project.path());
        QVERIFY(w);
        w->populatePromptHistory();
        w->header().prompt_box()->setPromptText(QStringLiteral("kept"));
        // Deletes the entry's file but leaves the index and the loaded list, so the window still
        // offers an entry that has nothing behind it.
        for (const QString& name : QDir(history_path()).entryList(QDir::Files))
            if (name != QLatin1String("snippets.index.json"))
                QFile::remove(QDir(history_path()).filePath(name));
        scripted_boxes boxes;
        // The restore reports failure through its return value alone: no message box, and the
        // typed prompt stays.
        QVERIFY(!w->library().restorePromptFromHistory(w->library().history()->getItems().first()));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(w->header().prompt_box()->promptText(), QStringLiteral("kept"));
    }

    void prompt_from_picture_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("restored");
        QTest::newRow("no stored prompt") << QString() << false;
        QTest::newRow("stored prompt and model") << R"({"prompt":"a glass owl","model":"FLUX.3 2K"})" << true;
    }

    void prompt_from_picture()
    {
        QFETCH(QString, description);
        QFETCH(bool, restored);
        const QString path = project.filePath("picture.png");
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(path, "PNG"));
        if (!description.isEmpty()) {
            // Waits for the tool to finish. A program that cannot be started gives a negative
            // status, so a machine without exiftool stops at the check below.
            const int status =
                QProcess::execute("/usr/bin/exiftool",
                                  {"-q", "-overwrite_original", "-XMP-dc:Description=" + description, path});
            QCOMPARE(status, 0);
        }
        auto w = history_window(project.path());
        QVERIFY(w);
        QVERIFY(bl::test::open_from_bar(*w, path));
        w->header().prompt_box()->editor()->setFocus();
        // Typed text makes both outcomes visible: it is replaced when a prompt is found and kept
        // when there is none.
        QTest::keyClicks(w->header().prompt_box()->editor(), QStringLiteral("before"));

        scripted_boxes boxes;
        QTest::mouseClick(w->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::Back), Qt::LeftButton);
        if (restored) {
            QVERIFY(boxes.boxes.isEmpty());
            QCOMPARE(w->header().prompt_box()->promptText(), QStringLiteral("a glass owl"));
            // The metadata names the model by its display name, "FLUX.3 2K"; the window has to
            // find the id "flux2k" for it in the catalogue.
            QCOMPARE(w->generation().current_model_id(), QStringLiteral("flux2k"));
        } else {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("No prompt data"));
            QCOMPARE(boxes.boxes[0].text,
                     QStringLiteral("This image does not contain any prompt information in its metadata."));
            QCOMPARE(w->header().prompt_box()->promptText(), QStringLiteral("before"));
        }
    }
};

// The generated moc source is included after this because a Q_OBJECT class defined in a .cpp file
// needs it in the same translation unit.
BL_TEST_MAIN(test_window_history)
#include "test_window_history.moc"
