/*
 * Builds a dialog that lists libraries as a column of entries, each with a name, a description
 * and, when asked, a longer text in a read-only box. The constructor makes the layout and the
 * heading and adds the first entry through add; owners call add for more before they run the
 * dialog. exec then fixes the size to fit what has been added.
 */
#include "vel/ui/dialog_3rd_part_lib_info.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vel {

namespace {

QString resource_text(const QString& path)
{
    QFile file(path);
    // A failed open is not reported to the caller: the message, path included, is returned as the
    // text and shown where the license would stand.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not open license text resource at ") + path;
    return QString::fromUtf8(file.readAll());
}

} // namespace

dialog_3rd_part_lib_info::dialog_3rd_part_lib_info(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About 3rd party libraries"));
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}"));
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(10);

    auto* header = new QLabel(
        tr("%1 uses the following open source and/or 3rd party libraries:").arg(QGuiApplication::applicationDisplayName()),
        this);
    header->setStyleSheet(QStringLiteral("font-size:16px;"));
    layout->addWidget(header);

    // add appends to layout, so this call has to follow its creation. QT_VERSION_STR is the
    // version compiled against, not the one loaded at run time.
    add(QStringLiteral("Qt ") + QStringLiteral(QT_VERSION_STR),
        tr("This software uses the Qt framework, linked dynamically under the terms of the LGPL.\n"
           "The source code of the Qt SDK is available at https://download.qt.io/archive/qt/"));
}

dialog_3rd_part_lib_info::~dialog_3rd_part_lib_info() = default;

void dialog_3rd_part_lib_info::add(const QString& name, const QString& description, const QString& resource)
{
    auto* entry = new QVBoxLayout;
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(5);
    auto* name_label = new QLabel(name, this);
    name_label->setStyleSheet(QStringLiteral("font-size:14px; font-weight:bold;"));
    entry->addWidget(name_label);
    auto* description_label = new QLabel(description, this);
    description_label->setStyleSheet(QStringLiteral("font-size:12px;"));
    entry->addWidget(description_label);
    if (!resource.isEmpty()) {
        auto* text = new QTextEdit(this);
        text->setReadOnly(true);
        text->setPlainText(resource_text(resource));
        entry->addWidget(text);
    }
    layout->addLayout(entry);
}

int dialog_3rd_part_lib_info::exec()
{
    // Measured here and not in the constructor, because each add changes the size hint.
    setFixedSize(sizeHint());
    return QDialog::exec();
}

} // namespace vel
