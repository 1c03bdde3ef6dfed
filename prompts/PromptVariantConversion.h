#pragma once

#include "PromptVariant.h"
#include "Snippet.h"
#include "SnippetPicture.h"
#include "SnippetVariant.h"

#include <QList>

// Conversions between the prompt box's variants (per-picture settings keyed by
// reference name) and the stored form (per-variant lists inside each picture).
namespace vel {

// The first enabled variant with non-blank text, or -1.
int mainPromptVariantIndex(const QList<PromptVariant>& variants);

// The text a saved prompt carries: the main variant's, else the first
// variant's, trimmed; empty without variants.
QString storedPromptText(const QList<PromptVariant>& variants);

SnippetVariant promptVariantToSnippetVariant(const PromptVariant& variant);

// Gives every picture exactly one setting per variant; an empty map or
// variant list changes nothing.
void syncReferencePicturesToPromptVariants(SnippetPictureMap& pictures, const QList<PromptVariant>& variants);

QList<PromptVariant> buildPromptVariantsFromSnippetAndPictures(const Snippet& snippet,
                                                               const SnippetPictureMap& pictures);

// Like the rebuild, but never empty: a snippet without variants opens as "A".
QList<PromptVariant> buildPromptVariantsForMainUiOpen(const Snippet& snippet, const SnippetPictureMap& pictures);

// Both return the number of variants changed (0 on a bad source or fewer than two variants).
int copyPromptTextToOtherVariants(QList<PromptVariant>* variants, int sourceIndex);
int copyAspectRatioToOtherVariants(QList<PromptVariant>* variants, int sourceIndex);

} // namespace vel
