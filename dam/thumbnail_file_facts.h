#pragma once

#include <QList>
#include <QPair>
#include <QString>

// What a local tile's file menu tells and offers, apart from the menu.
namespace thumbnail_file_facts {

// The sorting entries, in menu order: untranslated text and the stored value.
const QList<QPair<const char*, QString>>& sorting_entries();
// The value whose entry carries the check mark for a stored sorting.
QString marked_sorting(const QString& stored);
// The file name in double quotes, shortened past 120 characters to 115 of its base name.
QString quoted_file_name(const QString& file_name);
// The "model" of a JSON description; empty when there is none.
QString model_of(const QString& description);

} // namespace thumbnail_file_facts
