#pragma once

#include "PromptVariant.h"
#include "SnippetPicture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vel {

// Input of saving a prompt from the prompt box or an edit dialog.
struct PromptSaveRequest
{
    QString category;
    QString name; // empty: the stored text is used
    QString uuid; // empty or "0": a new one is made on writing
    QList<PromptVariant> variants;
    QString text; // used only when `variants` is empty
    std::optional<SnippetPictureMap> pictures;
    QDateTime datetime; // null: now
};

} // namespace vel
