/*
 * Translates prompt variants between the editing form, where a variant holds its picture settings
 * by picture key, and the stored form, where a picture holds a list of settings by variant
 * position. On the way to storage the common fields and the picture settings are converted by
 * separate functions; the build functions join both again. Position is the only link between a
 * stored variant and its picture settings, so both lists must keep the same order.
 */
#include "PromptVariantConversion.h"

namespace vel {

int mainPromptVariantIndex(const QList<PromptVariant>& variants)
{
    for (qsizetype i = 0; i < variants.size(); ++i) {
        if (variants[i].enabled && !variants[i].text.trimmed().isEmpty())
            return int(i);
    }
    return -1;
}

QString storedPromptText(const QList<PromptVariant>& variants)
{
    if (variants.isEmpty())
        return {};
    const int main = mainPromptVariantIndex(variants);
    // Without a main variant the first one is used even if it is disabled: a disabled "x" followed
    // by an enabled blank gives "x".
    return variants[main >= 0 ? main : 0].text.trimmed();
}

namespace {

// The fields a stored variant and an edited one have in common.
template<class To, class From>
To withCommonVariantFields(const From& from)
{
    To v;
    v.label = from.label;
    v.text = from.text;
    v.enabled = from.enabled;
    v.aiModelId = from.aiModelId;
    v.aiModelName = from.aiModelName;
    v.aspectRatioW = from.aspectRatioW;
    v.aspectRatioH = from.aspectRatioH;
    return v;
}

} // namespace

SnippetVariant promptVariantToSnippetVariant(const PromptVariant& variant)
{
    return withCommonVariantFields<SnippetVariant>(variant);
}

void syncReferencePicturesToPromptVariants(SnippetPictureMap& pictures, const QList<PromptVariant>& variants)
{
    if (pictures.isEmpty() || variants.isEmpty())
        return;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        // Cleared and refilled in variant order, so that entry i belongs to variant i; a variant
        // with no setting for this picture gets a default one.
        it->variants.clear();
        for (const PromptVariant& variant : variants)
            it->variants.append(variant.pictureVariants.value(it.key(), SnippetPictureVariant{}));
    }
}

namespace {

// Files written earlier may hold fewer per-variant entries than variants.
SnippetPictureVariant pictureSettingForVariant(const SnippetPicture& picture, qsizetype variantIndex)
{
    if (variantIndex < picture.variants.size())
        return picture.variants[variantIndex];
    SnippetPictureVariant setting;
    // A picture without a list applies its own flag to all variants. With a list that is too
    // short, the extra variants count as active: two entries and three variants give index 2 an
    // active setting.
    setting.active = picture.variants.isEmpty() ? picture.active : true;
    return setting;
}

} // namespace

QList<PromptVariant> buildPromptVariantsFromSnippetAndPictures(const Snippet& snippet,
                                                               const SnippetPictureMap& pictures)
{
    QList<PromptVariant> result;
    result.reserve(snippet.variants.size());
    for (qsizetype i = 0; i < snippet.variants.size(); ++i) {
        PromptVariant v = withCommonVariantFields<PromptVariant>(snippet.variants[i]);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            v.pictureVariants.insert(it.key(), pictureSettingForVariant(it.value(), i));
        result.append(v);
    }
    return result;
}

QList<PromptVariant> buildPromptVariantsForMainUiOpen(const Snippet& snippet, const SnippetPictureMap& pictures)
{
    QList<PromptVariant> result = buildPromptVariantsFromSnippetAndPictures(snippet, pictures);
    if (result.isEmpty()) {
        PromptVariant v;
        v.label = QStringLiteral("A");
        v.text = snippet.text;
        result.append(v);
    }
    return result;
}

namespace {

bool copySourceIsUsable(const QList<PromptVariant>* variants, int sourceIndex)
{
    return variants && sourceIndex >= 0 && sourceIndex < variants->size() && variants->size() >= 2;
}

} // namespace

int copyPromptTextToOtherVariants(QList<PromptVariant>* variants, int sourceIndex)
{
    if (!copySourceIsUsable(variants, sourceIndex))
        return 0;
    const QString text = variants->at(sourceIndex).text;
    int changed = 0;
    for (qsizetype i = 0; i < variants->size(); ++i) {
        PromptVariant& v = (*variants)[i];
        // Equal texts are left alone and not counted: the texts A, B, A copied from index 0 return
        // 1.
        if (i != sourceIndex && v.text != text) {
            v.text = text;
            ++changed;
        }
    }
    return changed;
}

int copyAspectRatioToOtherVariants(QList<PromptVariant>* variants, int sourceIndex)
{
    if (!copySourceIsUsable(variants, sourceIndex))
        return 0;
    const qint32 w = variants->at(sourceIndex).aspectRatioW;
    const qint32 h = variants->at(sourceIndex).aspectRatioH;
    int changed = 0;
    for (qsizetype i = 0; i < variants->size(); ++i) {
        PromptVariant& v = (*variants)[i];
        // The two numbers are compared, not the ratio, so a variant at 2:2 is changed and counted
        // when the source is 1:1.
        if (i != sourceIndex && (v.aspectRatioW != w || v.aspectRatioH != h)) {
            v.aspectRatioW = w;
            v.aspectRatioH = h;
            ++changed;
        }
    }
    return changed;
}

} // namespace vel
