/*
 * Builds main windows on settings the test controls and drives them with the events a user would
 * cause. The window makers all go through make_main_window, which resets the stored settings
 * before it constructs the window. Drops, clicks and keys are then sent straight to the widgets,
 * and answers to menus or folder dialogs come from callbacks instead of a person. Where the
 * application reacts later, the helpers poll with a time limit and report a timeout through a null
 * or false result or a test failure.
 */
#include "window_fixture.h"

#include "connector/nexo_live_url.h"
#include "app/service_urls.h"
#include "screenshot_support.h"
#include "test_environment.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "prompt_ui/widget_reference.h"
#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/global_storage.h"
#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <string>

namespace bl::test {

// Returns a null image when the picture could not be saved, so callers can test the result with
// isNull().
QImage save_window_screenshot(QWidget& window, const QString& name)
{
    const QImage shot = screenshot::pictureOf(window);
    const QString path = screenshot::save(shot, name);
    if (path.isEmpty())
        return QImage();
    qInfo("Screenshot: %s", qPrintable(path));
    return shot;
}

// Returns null if the window is not exposed or its image view is not ready within the default wait
// of QTest. The size is set before the window is shown, so the first layout already uses it.
std::unique_ptr<MainWindow> make_shown_window(QSize size, const QVariantMap& stored)
{
    auto window = make_main_window(stored);
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // The start-up chain ends with fits of its own.
    if (!QTest::qWaitFor([&] { return window->image_view().ready(); }))
        return nullptr;
    // Keeps the event loop running a little after ready(), so that those late fits happen before
    // the test sets a zoom of its own.
    QTest::qWait(150);
    return window;
}

// The folder overrides a stored dir_save, but a stored project_folder_previous is kept. With
// folder "/a" and a stored dir_save of "/b" the result holds "/a". An empty folder leaves the
// stored values as they are.
QVariantMap folder_settings(const QString& folder, const QVariantMap& stored)
{
    QVariantMap values = stored;
    if (!folder.isEmpty()) {
        values.insert(QStringLiteral("dir_save"), folder);
        if (!values.contains(QStringLiteral("project_folder_previous")))
            values.insert(QStringLiteral("project_folder_previous"), QStringList{folder});
    }
    return values;
}

std::unique_ptr<MainWindow> make_window_on_folder(const QString& folder, const QVariantMap& stored)
{
    auto window = make_main_window(folder_settings(folder, stored));
    window->show();
    return window;
}

std::function<void(QDialog*)> choose_folder(const QString& folder, QStringList* started_in)
{
    // The folder is captured by value, but started_in is a bare pointer: the list must live as
    // long as the returned function may be called. Dialogs of another type are left untouched.
    return [folder, started_in](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        if (started_in)
            *started_in << files->directory().absolutePath();
        files->selectFile(folder);
        // Called by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(files, "accept");
    };
}

bool open_from_bar(MainWindow& window, const QString& path)
{
    if (!window.isVisible()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
    }
    // Paths are compared in absolute form, so a relative path from the test still matches the tile
    // and the shown file.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    widget_thumbnail* tile = nullptr;
    // The tiles are fetched again on each poll, because the row may still be filling. If several
    // tiles show the same file, the last one is taken.
    const bool listed = QTest::qWaitFor([&] {
        for (widget_thumbnail* each : window.folder().local_row_tiles())
            if (QFileInfo(each->path).absoluteFilePath() == wanted)
                tile = each;
        return tile != nullptr;
    }, 10000);
    if (!listed) {
        qWarning("No tile of %s in the local bar", qPrintable(path));
        return false;
    }
    QTest::mouseClick(tile->click_area(), Qt::LeftButton, {}, tile->click_area()->rect().center());
    return QTest::qWaitFor(
        [&] { return QFileInfo(window.image_view().shown_file()).absoluteFilePath() == wanted; }, 10000);
}

void drop_on_view(MainWindow& window, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The handler is called on the window itself, so the position has to be in window coordinates.
    const QPointF at = QPointF(centre_in_window(window, window.view_stack()));
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // What the platform's drop hands the window (a test cannot run a real drag).
    window.dropEvent(&event);
}

bool drop_on_slot(widget_reference* slot, const QString& path)
{
    if (!slot)
        return false;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A drop is preceded by a drag enter, as in a real drag, so the slot can accept the data
    // first. Both events only point to the mime data, which therefore has to outlive them.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &drop);
    return QTest::qWaitFor([slot] { return slot->hasImage(); }, 10000);
}

void type_prompt(MainWindow& window, const QString& text)
{
    vel::TaggableTextEdit* editor = window.header().prompt_box()->editor();
    editor->setFocus(Qt::MouseFocusReason);
    // With everything selected, the first typed key replaces the old text. An empty text sends no
    // keys and so leaves the old prompt in place.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // The menu of reference names opens from the event loop.
    QCoreApplication::processEvents();
    // Closes popups one after another until none is active; an open one would take the input meant
    // for the window.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

void type_prompts(MainWindow& window, const QStringList& prompts)
{
    vel::PromptBox* box = window.header().prompt_box();
    // The first prompt goes into the current tab and each later one into a new tab, so three
    // prompts click "+" twice. The buttons are fetched anew each time because the row grows.
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        if (i > 0)
            QTest::mouseClick(box->tabButtons().last(), Qt::LeftButton); // "+"
        type_prompt(window, prompts[i]);
    }
}

void choose_in_tab_menu(MainWindow& window, int tab, const QString& text)
{
    // The answer is shared by the whole process. It is set before the event, since the menu is
    // handled inside sendEvent, and cleared afterwards so that it cannot answer a later menu. A
    // null result means that no visible action has this text.
    vel::message_box::scripted_menu_answer = [text](QMenu* menu) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isVisible())
                return action;
        return nullptr;
    };
    // value() gives null for a tab index out of range, and then no event is sent.
    QWidget* button = window.header().prompt_box()->tabButtons().value(tab);
    if (button) {
        const QPoint at = button->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
        QCoreApplication::sendEvent(button, &event);
    }
    vel::message_box::scripted_menu_answer = nullptr;
}

// Takes the first button whose text matches exactly. A missing text is reported to the caller as
// false, whereas click_button fails the test itself.
bool pick(const vel::native_button_combobox* combo, const QString& text)
{
    for (QPushButton* b : combo->get_buttons())
        if (b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

void click_button(QWidget* parent, const QString& text)
{
    // Searches all levels below the parent, hidden buttons included, and stops at the first match,
    // so the text should be unique there.
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
        if (b->text() == text) {
            b->click();
            return;
        }
    QTest::qFail(qPrintable("no button " + text), __FILE__, __LINE__);
}

void press_key(MainWindow& window, const QKeySequence& key)
{
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        QTest::qFail("The window never became active", __FILE__, __LINE__);
    // Focus is looked up after the activation, since Qt reports no focus widget while the
    // application has no active window. The window itself is the fallback.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    // Only the first combination is sent: of "Ctrl+K, Ctrl+C" just Ctrl+K is pressed.
    const QKeyCombination combination = key[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

guided_tour_widget* shown_tour_step(MainWindow& window)
{
    for (auto* step : window.findChildren<guided_tour_widget*>())
        if (step->isVisible())
            return step;
    return nullptr;
}

void show_reference_in_view(QWidget* slot)
{
    // Follows the same set, send and clear order as choose_in_tab_menu, with the action text
    // fixed.
    vel::message_box::scripted_menu_answer = [](QMenu* menu) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Show in View"))
                return action;
        return nullptr;
    };
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), slot->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(slot, &menu);
    vel::message_box::scripted_menu_answer = nullptr;
}

QString write_png(const QString& path, QSize size, QColor colour)
{
    // This format has an alpha channel, so a translucent colour stays translucent in the file.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

QPoint centre_in_window(QWidget& window, const QWidget* widget)
{
    // mapTo requires the window to be an ancestor of the widget.
    return widget->mapTo(&window, widget->rect().center());
}

void clear_startup_save_flag()
{
    vel::global_storage<std::string, bool>::erase("lc_dont_save_settings");
}

std::unique_ptr<MainWindow> make_main_window(const QVariantMap& stored)
{
    clear_startup_save_flag();
    QSettings settings;
    // Wipes what an earlier test stored under the application's settings, so each window starts
    // from the same state.
    settings.clear();
    settings.setValue(QStringLiteral("start_tour"), false);
    // Both service addresses point to the local machine, so requests built on them do not reach a
    // real service.
    settings.setValue(QLatin1String(relay_base_url_key), QStringLiteral("http://127.0.0.1:9/relay"));
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), QStringLiteral("http://127.0.0.1:9/api/v1"));
    // Written after the defaults, so a test can override them: a stored start_tour of true wins
    // over the false above.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return std::make_unique<MainWindow>();
}

} // namespace bl::test
