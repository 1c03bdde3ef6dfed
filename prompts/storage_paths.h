/*
 * Holds the folder parts of each prompt store as lists with one entry per path level, so a nested
 * store such as systemprompts/general needs no separator in its text.
 */
#pragma once

#include <QStringList>

namespace vel::storage_paths {

// Folder parts under the application data folder.
inline const QStringList kHistory{QStringLiteral("history")};
inline const QStringList kLibrary{QStringLiteral("library")};
inline const QStringList kQuickstart{QStringLiteral("quickstart")};
inline const QStringList kSystemPromptsGeneral{QStringLiteral("systemprompts"), QStringLiteral("general")};
inline const QStringList kSystemPromptsAssistant{QStringLiteral("systemprompts"), QStringLiteral("assistant")};

} // namespace vel::storage_paths
