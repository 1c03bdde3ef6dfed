#pragma once

#include <QString>

namespace vel {

// One stored system prompt.
struct SystemPromptRecord
{
    QString id;
    QString name;
    QString text;

    bool isValid() const { return !id.isEmpty() && !name.isEmpty() && !text.isEmpty(); }
};

} // namespace vel
