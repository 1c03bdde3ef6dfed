/*
 * Drives the right-click menu of a thumbnail tile, and the dialogs its entries open, without a
 * user. Two hooks of vel::message_box stand in for one: the menu hook reads the entries and may
 * choose one, and the dialog hook set in init notes each dialog in a list, then hands it to the
 * next queued handler. A test therefore queues its handlers with answer before it opens the menu
 * through pick or calls the tile's action directly. What follows is checked on the files in a
 * temporary folder, the stored settings, the noted dialogs and the tile's refresh signal.
 */
#include "bl_test_main.h"
#include "dam/nexo_asset_tiles.h"
#include "vel/ui/message_box.h"
#include "dam/widget_thumbnail.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Catches what the desktop is asked to open.
class url_catcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, because QDesktopServices::setUrlHandler is given its name as a string and
    // calls it through the meta-object.
    void open(const QUrl& url) { opened << url; }
};

// findChildren searches recursively, so entries of submenus parented to the menu are found too.
// The first match wins, and an unknown text gives nullptr.
QAction* find_action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The texts of every entry of the menu, submenus included.
QStringList entries(QMenu* menu)
{
    QStringList texts;
    // Depth first: a submenu's own title comes right before its entries.
    for (QAction* a : menu->actions()) {
        texts << a->text();
        if (a->menu())
            texts << entries(a->menu());
    }
    return texts;
}

// A box or input dialog as the tile showed it.
struct shown_box
{
    QString title;
    // For a message box this is its message, for an input dialog the value offered in the field.
    QString text;
};

} // namespace

// QTest calls init and cleanup around each data row, not just around each test function, so rows
// of one test share no files, settings or queued handlers. A slot ending in _data supplies the
// rows for the slot named without that ending.
class test_widget_thumbnail_menu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menu_only_for_local_tiles_with_path();
    void fact_rows_data();
    void fact_rows();
    void sorting_mark_data();
    void sorting_mark();
    void sorting_choice_stores_and_refreshes();
    void reveal_hands_the_folder();
    void rename_data();
    void rename();
    void rename_asks_again_when_target_exists();
    void rename_of_vanished_file_does_nothing();
    void delete_needs_a_yes_data();
    void delete_needs_a_yes();
    void failed_delete_is_reported_data();
    void failed_delete_is_reported();

private:
    QString make_file(const QString& name);
    // Opens the tile's menu and picks the entry with this text (none when empty).
    QStringList pick(widget_thumbnail& tile, const QString& entry);
    // Answers the dialogs in turn: a text for an input dialog, a button for a box.
    void answer(const QList<std::function<void(QDialog*)>>& answers);

    std::unique_ptr<QTemporaryDir> dir;
    // Parent handed to the tiles. As a member it outlives tiles that are local to a test; each
    // leaves its parent when destroyed, so none is deleted twice.
    QWidget host;
    // In order of appearance, so an index tells which dialog of a sequence is meant.
    QList<shown_box> shown;
    // Used from the front, one handler per dialog; a dialog that finds it empty is noted but gets
    // no answer.
    QList<std::function<void(QDialog*)>> pending;
};

namespace {

// Builds a handler that types the text and accepts. A failing QVERIFY leaves only the handler, not
// the test function that queued it.
std::function<void(QDialog*)> type_text(const QString& text)
{
    return [text](QDialog* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        QVERIFY(input);
        input->setTextValue(text);
        input->accept();
    };
}

// Builds a handler that clicks the given button, which the box must offer. NoButton clicks nothing
// and stands for a box closed without a choice.
std::function<void(QDialog*)> press(QMessageBox::StandardButton button)
{
    return [button](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        QVERIFY(box);
        if (button != QMessageBox::NoButton)
            box->button(button)->click();
    };
}

} // namespace

void test_widget_thumbnail_menu::init()
{
    // Replacing the pointer deletes the previous folder with its files, so tests can reuse names
    // such as "s.png".
    dir = std::make_unique<QTemporaryDir>();
    // The sandboxed home's trash needs its data folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Leaves no choice from an earlier row behind; the rows that expect default behaviour depend
    // on an absent key.
    QSettings().clear();
    shown.clear();
    pending.clear();
    // The dialog is noted before its handler runs, so for an input dialog the list holds the
    // offered text, not the one typed afterwards.
    vel::message_box::scripted_answer = [this](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            shown.append({box->windowTitle(), box->text()});
        else if (auto* input = qobject_cast<QInputDialog*>(d))
            shown.append({input->windowTitle(), input->textValue()});
        // The handler leaves the queue before it is called, so a dialog opened while it runs would
        // get the following one.
        if (!pending.isEmpty())
            pending.takeFirst()(d);
    };
}

void test_widget_thumbnail_menu::cleanup()
{
    // The hooks are shared by all tests and refer to this object or to locals of a test. They are
    // emptied after each row, even when a failed check ended it early.
    vel::message_box::scripted_answer = nullptr;
    vel::message_box::scripted_menu_answer = nullptr;
    QDesktopServices::unsetUrlHandler("file");
}

QString test_widget_thumbnail_menu::make_file(const QString& name)
{
    const QString path = dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qWarning("Could not create %s", qPrintable(path));
    // The content is written out when f closes at the end of the function, so the file is complete
    // once the caller has its path.
    f.write("x");
    return path;
}

void test_widget_thumbnail_menu::answer(const QList<std::function<void(QDialog*)>>& answers)
{
    // Replaces the queue, so handlers left over from an earlier round cannot answer the dialogs of
    // the next.
    pending = answers;
}

QStringList test_widget_thumbnail_menu::pick(widget_thumbnail& tile, const QString& entry)
{
    // Filled by the hook while the event is handled. It stays empty if no menu opens, and lists
    // all entries even when none is picked.
    QStringList texts;
    vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
        texts = entries(menu);
        if (QAction* a = entry.isEmpty() ? nullptr : find_action(menu, entry)) {
            // The menu's own actions cover only its top level. Such an entry is returned as the
            // choice, whereas a submenu entry is triggered here and the hook then reports no
            // choice, so it does not run twice.
            if (!menu->actions().contains(a))
                a->trigger(); // a submenu entry
            else
                return a;
        }
        return nullptr;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tile.mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers at once instead of queueing, so the menu and the dialogs it leads to have
    // been dealt with when pick returns.
    QCoreApplication::sendEvent(&tile, &event);
    return texts;
}

void test_widget_thumbnail_menu::menu_only_for_local_tiles_with_path()
{
    widget_thumbnail local(make_file("a.png"), &host);
    QVERIFY(pick(local, QString()).contains("Show in File Browser"));

    // These tiles have a parent as well as a unique_ptr; the pointer destroys them first, at the
    // end of the test, which also takes them off the host.
    std::unique_ptr<widget_thumbnail> ghost(nexo_asset::make_upload_thumbnail(&host));
    vel::nexo::asset a;
    a.id = "c1";
    std::unique_ptr<widget_thumbnail> cloud(nexo_asset::make_cloud_thumbnail(&host, "c", a));
    widget_thumbnail pathless(QString(), &host);
    for (widget_thumbnail* tile : {ghost.get(), cloud.get(), &pathless}) {
        bool menu_shown = false;
        vel::message_box::scripted_menu_answer = [&](QMenu*) -> QAction* {
            menu_shown = true;
            return nullptr;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        // Set explicitly so that the last check can hold only if handling the event cleared the
        // flag, which lets the click pass on to the parent.
        event.accept();
        QCoreApplication::sendEvent(tile, &event);
        QVERIFY(!menu_shown);
        QVERIFY(!event.isAccepted());
    }
}

void test_widget_thumbnail_menu::fact_rows_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QSize>("full_size");
    QTest::addColumn<QString>("name_row");
    QTest::addColumn<QString>("model_row");
    // The limit is 120 characters without the quotes. 116 letters plus ".png" make exactly 120 and
    // stay whole. 116 letters plus "x.png" make 121, so the name is cut to 115 letters, one
    // ellipsis and ".png", again 120, with the suffix still readable.
    const QString base116 = QString(116, 'b');
    QTest::newRow("120 characters whole") << QString(116, 'a') + ".png" << "" << QSize(-1, -1)
                                          << "\"" + QString(116, 'a') + ".png\"" << "";
    QTest::newRow("121 characters cut") << base116 + "x.png" << "" << QSize(640, 480)
                                        << "\"" + QString(115, 'b') + "\u2026.png\"" << "";
    QTest::newRow("model") << "m.png" << R"({"prompt":"p","model":"m1"})" << QSize(640, 480) << "\"m.png\""
                           << "Model: m1";
    // A description that is not JSON, or whose model is empty, must give no model row at all
    // rather than a blank one.
    QTest::newRow("not JSON") << "m.png" << "a cat" << QSize(640, 480) << "\"m.png\"" << "";
    QTest::newRow("empty model") << "m.png" << R"({"model":""})" << QSize(640, 480) << "\"m.png\"" << "";
}

void test_widget_thumbnail_menu::fact_rows()
{
    QFETCH(QString, file_name);
    QFETCH(QString, description);
    QFETCH(QSize, full_size);
    QFETCH(QString, name_row);
    QFETCH(QString, model_row);
    // The file is not created: the menu opens for a path alone, and the size and description are
    // put straight into the tile. A size of -1 by -1 is expected as "Resolution: -1x-1".
    widget_thumbnail tile(dir->filePath(file_name), &host);
    tile.full_size = full_size;
    if (!description.isEmpty())
        tile.image.exif_tags.insert("Description", description);
    const QStringList rows = pick(tile, QString());
    QVERIFY2(rows.contains(name_row), qPrintable(rows.join('|')));
    QVERIFY(rows.contains(QString("Resolution: %1x%2").arg(full_size.width()).arg(full_size.height())));
    // Comparing the whole filtered list also catches a second model row, or one where none
    // belongs.
    const QStringList models = rows.filter("Model: ");
    QCOMPARE(models, model_row.isEmpty() ? QStringList() : QStringList{model_row});
}

void test_widget_thumbnail_menu::sorting_mark_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("marked");
    QTest::newRow("name") << "name" << "Name";
    QTest::newRow("creation") << "creation" << "Creation time (youngest left)";
    QTest::newRow("creation_rev") << "creation_rev" << "Creation time (oldest left)";
    QTest::newRow("modification") << "modification" << "Modification time (youngest left)";
    QTest::newRow("modification_rev") << "modification_rev" << "Modification time (oldest left)";
    QTest::newRow("rating") << "rating" << "Rating (highest left)";
    QTest::newRow("rating_rev") << "rating_rev" << "Rating (lowest left)";
    // A stored value that matches no order marks the same entry as "rating_rev".
    QTest::newRow("unknown") << "size" << "Rating (lowest left)";
}

void test_widget_thumbnail_menu::sorting_mark()
{
    QFETCH(QString, stored);
    QFETCH(QString, marked);
    QSettings().setValue("thumbnail_sorting", stored);
    widget_thumbnail tile(make_file("s.png"), &host);
    QStringList checked;
    // Sets its own hook since pick reports texts only, while the mark is an icon. The search
    // covers submenus, so the comparison demands that exactly one entry of the entire menu has an
    // icon.
    vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
        for (QAction* a : menu->findChildren<QAction*>())
            if (!a->icon().isNull())
                checked << a->text();
        return nullptr;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&tile, &event);
    QCOMPARE(checked, QStringList{marked});
}

void test_widget_thumbnail_menu::sorting_choice_stores_and_refreshes()
{
    widget_thumbnail tile(make_file("s.png"), &host);
    QSignalSpy refresh(&tile, &widget_thumbnail::refresh_requested);
    pick(tile, "Modification time (oldest left)");
    // init emptied the settings, so this value can only come from the choice just made.
    QCOMPARE(QSettings().value("thumbnail_sorting").toString(), QStringLiteral("modification_rev"));
    QCOMPARE(refresh.size(), 1);
}

void test_widget_thumbnail_menu::reveal_hands_the_folder()
{
    url_catcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const QString file = make_file("r.png");
    widget_thumbnail tile(file, &host);
    pick(tile, "Show in File Browser");
    // With the file gone, the entry must still open the folder, hence the same URL is expected
    // twice.
    QFile::remove(file);
    pick(tile, "Show in File Browser");
    QDesktopServices::unsetUrlHandler("file");
    const QUrl folder = QUrl::fromLocalFile(QDir(dir->path()).absolutePath());
    QCOMPARE(catcher.opened, (QList<QUrl>{folder, folder}));
}

void test_widget_thumbnail_menu::rename_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("result");
    // Only the last suffix is held back: "a.b.jpg" offers "a.b", and typing "c" gives "c.jpg".
    QTest::newRow("suffix kept") << "a.b.jpg" << "a.b" << "c" << "c.jpg";
    QTest::newRow("no suffix") << "notes" << "notes" << "todo" << "todo";
}

void test_widget_thumbnail_menu::rename()
{
    QFETCH(QString, file_name);
    QFETCH(QString, offered);
    QFETCH(QString, entered);
    QFETCH(QString, result);
    const QString file = make_file(file_name);
    widget_thumbnail tile(file, &host);
    QSignalSpy refresh(&tile, &widget_thumbnail::refresh_requested);

    // Names that would leave the folder are refused and asked for again; Cancel ends it.
    answer({type_text("../x"), press(QMessageBox::Ok), type_text("a/b"), press(QMessageBox::Ok), type_text(".."),
            press(QMessageBox::Ok), [](QDialog* d) { d->reject(); }});
    // Seven dialogs are answered: three refused names, each followed by a box, and the final
    // prompt that is cancelled.
    pick(tile, "Rename file");
    QVERIFY(QFile::exists(file));
    QCOMPARE(refresh.size(), 0);
    // The first noted dialog is the first prompt, so this is the name offered before anything was
    // typed.
    QCOMPARE(shown.first().text, offered);
    QVERIFY(!QFile::exists(dir->filePath("x")) && !QFile::exists(QDir(dir->path()).filePath("../x.jpg")));

    shown.clear();
    answer({type_text(entered)});
    tile.action_rename();
    QVERIFY(!QFile::exists(file));
    QVERIFY(QFile::exists(dir->filePath(result)));
    // The spy has counted since before the cancelled round, which added nothing, so the one signal
    // belongs to the successful rename.
    QCOMPARE(refresh.size(), 1);
}

void test_widget_thumbnail_menu::rename_asks_again_when_target_exists()
{
    const QString file = make_file("old.png");
    const QString taken = make_file("taken.png");
    widget_thumbnail tile(file, &host);
    QSignalSpy refresh(&tile, &widget_thumbnail::refresh_requested);
    answer({type_text("taken"), press(QMessageBox::Ok), type_text("old"), press(QMessageBox::Ok),
            [](QDialog* d) { d->reject(); }});
    tile.action_rename();
    // Prompt, box, prompt, box, prompt. "taken" becomes "taken.png", which exists, and "old"
    // becomes the file's own present name, which counts as existing too.
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown.at(1).title, QStringLiteral("File already exists"));
    QVERIFY(shown.at(1).text.endsWith("\n" + taken));
    QCOMPARE(shown.at(2).text, QStringLiteral("old")); // asked again with the old name
    QCOMPARE(shown.at(3).title, QStringLiteral("File already exists"));
    QCOMPARE(refresh.size(), 0);
    QVERIFY(QFile::exists(file));
}

void test_widget_thumbnail_menu::rename_of_vanished_file_does_nothing()
{
    const QString file = make_file("gone.png");
    widget_thumbnail tile(file, &host);
    QFile::remove(file);
    QSignalSpy refresh(&tile, &widget_thumbnail::refresh_requested);
    // Nothing is queued, yet a prompt would still be noted, so the empty list below shows that
    // none appeared.
    tile.action_rename();
    QVERIFY(shown.isEmpty());
    QCOMPARE(refresh.size(), 0);
}

void test_widget_thumbnail_menu::delete_needs_a_yes_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("trashed");
    // Kept as int because QTest checks the type of each streamed value against its column.
    const int yes = QMessageBox::Yes, no = QMessageBox::No, none = QMessageBox::NoButton;
    QTest::newRow("trash by default") << "" << yes << "Move File to Trash?" << false << true;
    // Any stored value but "permanently" is expected to use the trash, so the outcome that cannot
    // be undone needs an exact match.
    QTest::newRow("other value trashes") << "later" << yes << "Move File to Trash?" << false << true;
    QTest::newRow("trash refused") << "trash" << no << "Move File to Trash?" << true << false;
    QTest::newRow("trash box closed") << "trash" << none << "Move File to Trash?" << true << false;
    QTest::newRow("permanently") << "permanently" << yes << "Permanently Delete File?" << false << false;
    QTest::newRow("permanently refused") << "permanently" << no << "Permanently Delete File?" << true << false;
    QTest::newRow("permanently box closed") << "permanently" << none << "Permanently Delete File?" << true << false;
}

void test_widget_thumbnail_menu::delete_needs_a_yes()
{
    QFETCH(QString, setting);
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(bool, kept);
    QFETCH(bool, trashed);
    // The empty row leaves the key unset instead of storing an empty text, so it tests the
    // default.
    if (!setting.isEmpty())
        QSettings().setValue("on_file_delete", setting);
    // The trash is not emptied between rows, and a repeated name could be stored there under
    // another one. The row's tag keeps names apart: "trash by default" gives
    // "del-trash-by-default.png".
    const QString name = QString("del-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QString file = make_file(name);
    widget_thumbnail tile(file, &host);
    QSignalSpy refresh(&tile, &widget_thumbnail::refresh_requested);
    answer({press(QMessageBox::StandardButton(button))});
    pick(tile, "Delete file");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, title);
    QVERIFY(shown.at(0).text.endsWith("\n" + file));
    QCOMPARE(QFile::exists(file), kept);
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
    QCOMPARE(QFile::exists(trash), trashed);
    // Deleting emits no refresh_requested, even when the file is gone.
    QCOMPARE(refresh.size(), 0);
}

void test_widget_thumbnail_menu::failed_delete_is_reported_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message");
    QTest::newRow("trash") << "trash" << "Failed to move \"%1\" to trash.";
    QTest::newRow("permanently") << "permanently" << "Failed to delete \"%1\".";
}

void test_widget_thumbnail_menu::failed_delete_is_reported()
{
    QFETCH(QString, setting);
    QFETCH(QString, message);
    QSettings().setValue("on_file_delete", setting);
    const QString file = make_file("vanishing.png");
    widget_thumbnail tile(file, &host);
    // The file goes away while the question is open.
    answer({[&](QDialog* d) {
        // Removed before Yes is clicked, so the question was asked about an existing file but the
        // deletion meets a missing one, in the trash row as in the permanent one.
        QFile::remove(file);
        press(QMessageBox::Yes)(d);
    }});
    pick(tile, "Delete file");
    // The question and then the error box; the latter finds the queue empty and is just noted.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).title, QStringLiteral("Error"));
    QCOMPARE(shown.at(1).text, message.arg(file));
}

BL_TEST_MAIN(test_widget_thumbnail_menu)
#include "test_widget_thumbnail_menu.moc"
