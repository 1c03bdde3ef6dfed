#pragma once

#include <QFileDialog>

namespace vel {

// The program's file dialogs: Qt's own dialog in the dark theme, whatever style its parent carries, so
// that every open, save and folder question looks alike. A start folder that no longer exists gives
// way to its nearest existing parent, so the dialog never opens on a folder it cannot show.
class file_dialog : public QFileDialog
{
    Q_OBJECT

public:
    file_dialog(QWidget* parent, const QString& caption, const QString& start = QString(),
                const QString& filter = QString());
    ~file_dialog() override;

    // The path itself when it exists, else its nearest existing parent folder, else the home folder;
    // an empty path stays empty.
    static QString existing_start(const QString& path);
    static const QString& style_sheet();
};

} // namespace vel
