#pragma once

// Menu entries and drag payloads shared by the toolkit's widgets.

#include <QString>
#include <Qt>

class QAction;
class QMimeData;
class QWidget;

// Adds an action whose text is elided to 360 pixels; ampersands show literally; a cut text gets a tool tip.
QAction* add_elided_action(QWidget* menu, const QString& text, Qt::TextElideMode mode);

// Puts the URL of an existing regular file into the MIME data.
bool set_mime_local_file(QMimeData* mime, const QString& path);
