#include "ai_result_files.h"

#include "GeneratedImageNames.h"

#include <QBuffer>
#include <QImageReader>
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
    return vel::buildGeneratedImageBasename(from, timestamp_suffix, variant_label, variant_index,
                                            variant_count);
}

QJsonObject description(bool save_prompt, bool save_model, const QString& prompt,
                        const std::optional<QString>& model_name)
{
    // An empty value says nothing; the reader takes a missing key as empty anyway.
    QJsonObject o;
    if (save_prompt && !prompt.isEmpty())
        o.insert(QStringLiteral("prompt"), prompt);
    if (save_model && model_name && !model_name->isEmpty())
        o.insert(QStringLiteral("model"), *model_name);
    return o;
}

QString description_text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString result_file_path(const QString& folder, const QString& base_name, const QString& extension)
{
    return vel::uniqueNumberedFilePath(folder, base_name + '.' + extension);
}

bool image_bytes_format(const QByteArray& bytes, QString* format)
{
    if (bytes.isEmpty())
        return false;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray guessed = QImageReader::imageFormat(&buffer);
    if (guessed.isEmpty())
        return false;
    buffer.seek(0);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return false;
    if (format)
        *format = QString::fromLatin1(guessed).toLower();
    return true;
}

} // namespace ai_result_files
