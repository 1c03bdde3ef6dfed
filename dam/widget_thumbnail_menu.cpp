/*
 * Offers the context menu of a tile with a file and carries out the choice. show_file_menu builds
 * the menu, waits for it to close and then calls one action, so dialogs open only after the menu
 * is done. Rename and sorting report through signals and leave reloading to the listeners, while
 * deletion asks first and reports failures in a message box.
 */
#include "widget_thumbnail.h"

#include "dam_settings.h"
#include "thumbnail_file_facts.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/input_dialog.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSettings>

namespace {

// A name the rename may use: one component, not "." or "..".
bool usable_name(const QString& name)
{
    // A slash would let the name lead out of the file's folder or into another one, as "../a"
    // does. Both kinds are refused whatever the platform.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

void widget_thumbnail::contextMenuEvent(QContextMenuEvent* event)
{
    // Cloud tiles and placeholders leave the event to their bar, which has the asset menu.
    if (kind == upload || path.isEmpty()) {
        // An ignored event travels on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    show_file_menu(event->globalPos());
}

// The menu lives on the stack, so its actions are valid only until this method returns; the choice
// is therefore handled before that.
void widget_thumbnail::show_file_menu(const QPoint& global_pos)
{
    QMenu menu(this);
    menu.setStyleSheet(ui_color::menu_css());
    QAction* reveal = menu.addAction(tr("Show in File Browser"));
    QAction* rename = menu.addAction(tr("Rename file"));
    QAction* remove = menu.addAction(tr("Delete file"));
    QMenu* sorting = menu.addMenu(tr("Thumbnail sorting"));
    // The stored text goes through marked_sorting first, and the check mark goes to the entry
    // equal to its result, not to the raw setting.
    const QString marked =
        thumbnail_file_facts::marked_sorting(QSettings().value(dam_settings::thumbnail_sorting).toString());
    for (const auto& [text, value] : thumbnail_file_facts::sorting_entries()) {
        QAction* entry = sorting->addAction(tr(text));
        // Only sorting entries carry data, which is how the last branch below recognises them.
        entry->setData(value);
        if (value == marked)
            entry->setIcon(QIcon(QStringLiteral(":/images/check_green.png")));
    }
    menu.addSeparator();
    const QStringList facts = {thumbnail_file_facts::quoted_file_name(QFileInfo(path).fileName()),
                               tr("Resolution: %1x%2").arg(full_size.width()).arg(full_size.height())};
    // The facts are disabled entries: they can be read but not triggered.
    for (const QString& row : facts)
        menu.addAction(row)->setEnabled(false);
    if (const QString model = thumbnail_file_facts::model_of(image.exif_tags.value(QStringLiteral("Description")));
        !model.isEmpty())
        menu.addAction(tr("Model: %1").arg(model))->setEnabled(false);

    // Sorting entries sit in a submenu: what was triggered tells the choice either way.
    QAction* chosen = nullptr;
    // The lambda writes to a local variable by reference. That holds because the menu, and with it
    // the connection, ends in this same method.
    connect(&menu, &QMenu::triggered, this, [&chosen](QAction* a) { chosen = a; });
    vel::message_box::run_menu(&menu, global_pos);
    // Closing the menu without a choice leaves the pointer null.
    if (!chosen)
        return;
    if (chosen == reveal)
        reveal_file();
    else if (chosen == rename)
        action_rename();
    else if (chosen == remove)
        delete_file();
    else if (chosen->data().isValid())
        choose_sorting(chosen->data().toString());
}

void widget_thumbnail::reveal_file()
{
    // Only the folder goes to the desktop: the file itself is never opened or run.
    vel::desktop_launcher::reveal_file(this, tr("Show in File Browser"), path);
}

// Stores the choice for the whole program, not for this tile, which is why a refresh is asked for.
void widget_thumbnail::choose_sorting(const QString& value)
{
    QSettings().setValue(dam_settings::thumbnail_sorting, value);
    emit refresh_requested();
}

// Asks for a new base name until one can be tried or the user cancels. The suffix is kept and
// never offered for editing. A failed rename is reported and ends the dialog too.
void widget_thumbnail::action_rename()
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return;
    const QString folder = info.absolutePath();
    // The base reaches up to the last dot: "photo.v2.jpg" is offered as "photo.v2" with the suffix
    // "jpg".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString offered = base;
    for (;;) {
        bool ok = false;
        const QString name = vel::input_dialog::get_text(this, tr("Rename to"), tr("Rename to:"), QLineEdit::Normal,
                                                         offered, &ok);
        if (!ok)
            return;
        // After a refusal the dialog starts again from the file's own name, not from the refused
        // text.
        offered = base;
        if (!usable_name(name)) {
            vel::message_box::critical(this, tr("Invalid file name"),
                                       tr("A file can't be named \"%1\". Please enter a name without \"/\" or "
                                          "\"\\\".")
                                           .arg(name));
            continue;
        }
        // "cover" becomes "cover.jpg" again for a JPG file. Without a suffix no dot is added.
        const QString target = QDir(folder).filePath(suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix);
        // The unchanged name ends up here as well, since the file itself exists.
        if (QFileInfo::exists(target)) {
            vel::message_box::critical(this, tr("File already exists"),
                                       tr("The file can't be renamed to the following name because a file with that "
                                          "name already exists:\n%1")
                                           .arg(target));
            continue;
        }
        // QFile::rename does not overwrite, so a file that appears after the check above makes it
        // fail instead of being lost. The tile's own path is not changed here; listeners get both
        // names.
        if (QFile::rename(info.absoluteFilePath(), target))
            emit renamed(info.absoluteFilePath(), QFileInfo(target).absoluteFilePath());
        else
            vel::message_box::critical(this, tr("Rename failed"),
                                       tr("The file \"%1\" could not be renamed to \"%2\".")
                                           .arg(info.absoluteFilePath(), target));
        // Sent after a failure as well, and after renamed when it worked, so listeners know the
        // new name before they reload.
        emit refresh_requested();
        return;
    }
}

void widget_thumbnail::delete_file()
{
    // Only this exact value deletes for good. An unset or unknown setting leads to the trash, from
    // which the file can be restored.
    const bool permanently =
        QSettings().value(dam_settings::on_file_delete).toString() == QLatin1String("permanently");
    const QString question = permanently ? tr("Do you really want to permanently delete this file?")
                                         : tr("Do you really want to move this file to the trash?");
    const auto answer = vel::message_box::question(
        this, permanently ? tr("Permanently Delete File?") : tr("Move File to Trash?"),
        question + QLatin1Char('\n') + path, QMessageBox::Yes | QMessageBox::No);
    // Only a clear yes deletes: No, Escape and a closed box keep the file.
    if (answer != QMessageBox::Yes)
        return;
    if (permanently) {
        if (!QFile::remove(path))
            vel::message_box::critical(this, tr("Error"), tr("Failed to delete \"%1\".").arg(path));
        return;
    }
    // A failed move is only reported; it does not fall back to permanent deletion.
    if (!QFile::moveToTrash(path))
        vel::message_box::critical(this, tr("Error"), tr("Failed to move \"%1\" to trash.").arg(path));
}
