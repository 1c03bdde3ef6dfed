/*
 * Names AI results, converts their prompt and model to and from JSON text, and writes their
 * encoded bytes together with metadata. The functions share no state. What description and
 * description_text produce is what read_description takes apart again. Writing is left to
 * project_file_writer; this code only adds the step that tags the part file.
 */
#include "ai_result_files.h"

#include "main_window_log.h"
#include "project_file_writer.h"
#include "prompts/GeneratedImageNames.h"

#include "vel/image/metadata_bridge.h"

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
        // Without this, each edit of an edited image would append a further timestamp and variant
        // part to the name.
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

description_fields read_description(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A description that is not JSON, such as a plain sentence, gives two empty fields. Valid JSON
    // that is an array does too, because object() is then empty, and a value that is not a string
    // reads as empty.
    if (error.error != QJsonParseError::NoError)
        return {};
    const QJsonObject object = document.object();
    return {object.value(QStringLiteral("prompt")).toString(), object.value(QStringLiteral("model")).toString()};
}

QString result_file_path(const QString& folder, const QString& base_name, const QString& extension)
{
    return vel::uniqueNumberedFilePath(folder, base_name + '.' + extension);
}

bool image_bytes_format(const QByteArray& bytes, QString* format)
{
    if (bytes.isEmpty())
        return false;
    // QBuffer needs a pointer to a non-const array. The copy shares its data with bytes, so it
    // costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray guessed = QImageReader::imageFormat(&buffer);
    if (guessed.isEmpty())
        return false;
    // The reader must start at the header, wherever the format probe left the position.
    buffer.seek(0);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return false;
    if (format)
        *format = QString::fromLatin1(guessed).toLower();
    return true;
}

bool write_tagged_bytes(const QString& path, const QByteArray& bytes, const vel::exif_tag_map& tags,
                        QString* failed_path, int* error_number)
{
    project_file_writer::write_options options;
    // With no tags, prepare stays unset and the bytes go out as they are. The lambda holds tags by
    // reference, so it must not be kept beyond this call.
    if (!tags.isEmpty())
        options.prepare = [&tags](const QString& part) {
            if (vel::metadata_write_tags(part, tags))
                return true;
            qCWarning(main_window_log, "Gen AI: could not attach prompt/model metadata to the result bytes.");
            return false;
        };
    return project_file_writer::write_bytes_replacing_file(path, bytes, failed_path, options, error_number);
}

} // namespace ai_result_files
