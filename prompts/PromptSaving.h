#pragma once

#include "PromptSaveRequest.h"
#include "PromptSaveResult.h"
#include "PromptVariant.h"
#include "Snippet.h"
#include "SnippetPicture.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Turning the prompt box's variants into stored prompts of a collection.
namespace vel {

class SnippetCollection;

// Whether another prompt of the collection has this name (trimmed, any letter case).
bool promptNameExistsInCollection(const SnippetCollection* collection, const QString& name,
                                  const QString& excludeSeed);

PromptSaveResult savePromptRequest(SnippetCollection* collection, PromptSaveRequest request);
bool savePromptRequestSucceeded(const PromptSaveResult& result);

// Writes the prompt with all its variants in one file; an empty record on failure.
Snippet writePromptToCollection(SnippetCollection* collection, const QString& category, const QString& name,
                                const QString& uuid, QList<PromptVariant> variants, const QString& text,
                                SnippetPictureMap pictures, const QDateTime& datetime);

// Records a request's prompt in the history; an empty record when it could not be stored.
Snippet appendPromptToHistoryCollection(SnippetCollection* collection, const QString& text,
                                        QList<PromptVariant> variants, SnippetPictureMap pictures);

} // namespace vel
