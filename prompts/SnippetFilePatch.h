#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace vel {

// Changes members of a prompt file's JSON object where the file lies (JSON or
// zip), repairing a missing uuid and stamping the current format version.
// True when the file was replaced; on false the file is as it was.
bool patchSnippetFileJson(const QString& path, const std::function<void(QJsonObject&)>& patch);

} // namespace vel
