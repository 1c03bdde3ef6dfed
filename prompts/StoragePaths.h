#pragma once

#include <QString>
#include <QStringList>

namespace vel::storage_paths {

// Folders of the prompt stores below the application-data folder.
inline const QStringList kHistory{QStringLiteral("history")};
inline const QStringList kLibrary{QStringLiteral("library")};
inline const QStringList kQuickstart{QStringLiteral("quickstart")};
inline const QStringList kSystemPromptsGeneral{QStringLiteral("systemprompts"), QStringLiteral("general")};
inline const QStringList kSystemPromptsAssistant{QStringLiteral("systemprompts"), QStringLiteral("assistant")};

// The writable application-data folder (created when missing) with the
// components appended, absolute and cleaned.
QString storeFolder(const QStringList& components);

} // namespace vel::storage_paths
