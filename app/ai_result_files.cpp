#include "ai_result_files.h"

#include "GeneratedImageNames.h"

#include <QJsonDocument>

namespace ai_result_files {

QString result_base_name(bool generate, const QString& prompt, const QString& timestamp_suffix,
                         const QString& variant_label, int variant_index, int variant_count,
                         const QString& source_name, const QString& current_source_name)
{
    QString from = prompt;
    if (!generate) {
        from = source_name.isEmpty() ? current_source_name : source_name;
        from = vel::stripGeneratedImageTimestampAndVariantSuffix(from);
    }
    return vel::buildGeneratedImageBasename(from, timestamp_suffix, variant_label, variant_index, variant_count);
}

QJsonObject description(bool save_prompt, bool save_model, const QString& prompt,
                        const std::optional<QString>& model_name)
{
    QJsonObject o;
    if (save_prompt)
        o.insert(QStringLiteral("prompt"), prompt);
    if (save_model && model_name)
        o.insert(QStringLiteral("model"), *model_name);
    return o;
}

QString description_text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace ai_result_files
