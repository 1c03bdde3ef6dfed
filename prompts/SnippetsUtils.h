#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class QObject;

namespace vel {

class SnippetCollection;

namespace SnippetsUtils {

// The folder of a category below a tree root: one path component. The nine
// characters / \ : * ? " < > | become "_", a name of dots only gets one "_"
// per dot (so "." and ".." never leave the root), "" gives "category";
// control characters and overlong names go by the toolkit's safe-name rule.
QString categoryFolderName(const QString& category);

// The category folder directly below the root, cleaned.
QString categoryFolderPath(const QString& root, const QString& category);

// The n-th folder name for a category whose plain folder name another
// category already uses: the plain name for 1, then "<name> 2", "<name> 3",
// ..., shortened so that it stays one file name.
QString numberedCategoryFolderName(const QString& category, int n);

// The value of the first "category" string member, found without parsing the
// document (prompt files can carry large pictures); empty when none.
QString scanRawCategory(const QByteArray& json);

// The category written in a prompt file, read 4096 bytes at a time; empty
// when the file has none or cannot be read.
QString categoryOfPromptFile(const QString& path);

// Moves every prompt file below the root into the folder of its category and
// returns one unloaded collection per category holding a prompt file. Two
// categories whose names give one folder name ("a/b" and "a:b") get a folder
// each: a category keeps the folder its files lie in when that is one of its
// names, the others take the next free numbered name.
QMap<QString, SnippetCollection*> scanAndOrganizeSnippetsByCategory(const QString& root, QObject* parent,
                                                                     quint32 options);

} // namespace SnippetsUtils
} // namespace vel
