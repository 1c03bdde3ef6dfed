/*
 * Supplies the data behind a file menu: sorting choices, the one to mark, a quoted file name and a
 * model name taken from JSON. marked_sorting searches the same list that sorting_entries returns,
 * so an entry added there is recognised without another change.
 */
#include "thumbnail_file_facts.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace thumbnail_file_facts {

const QList<QPair<const char*, QString>>& sorting_entries()
{
    // The macro only marks the texts for translation; whoever shows them must translate them in
    // the "widget_thumbnail" context.
    static const QList<QPair<const char*, QString>> entries = {
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Name"), QStringLiteral("name")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Creation time (youngest left)"), QStringLiteral("creation")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Creation time (oldest left)"), QStringLiteral("creation_rev")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Modification time (youngest left)"), QStringLiteral("modification")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Modification time (oldest left)"), QStringLiteral("modification_rev")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Rating (highest left)"), QStringLiteral("rating")},
        {QT_TRANSLATE_NOOP("widget_thumbnail", "Rating (lowest left)"), QStringLiteral("rating_rev")},
    };
    return entries;
}

QString marked_sorting(const QString& stored)
{
    for (const auto& entry : sorting_entries())
        if (entry.second == stored)
            return stored;
    // An empty or unknown value falls back to this entry, so one is always marked.
    return QStringLiteral("rating_rev");
}

QString quoted_file_name(const QString& file_name)
{
    if (file_name.size() <= 120)
        return QLatin1Char('"') + file_name + QLatin1Char('"');
    // A name of 130 characters ending in .png has a base of 126, of which 115 stay, followed by an
    // ellipsis, a dot and png.
    const QFileInfo info(file_name);
    return QLatin1Char('"') + info.completeBaseName().left(115) + QStringLiteral("\u2026.") + info.suffix()
           + QLatin1Char('"');
}

QString model_of(const QString& description)
{
    if (description.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(description.toUtf8(), &error);
    // Broken JSON, a document that is no object and a model that is no string all give the same
    // empty answer.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonValue model = doc.object().value(QStringLiteral("model"));
    return model.isString() ? model.toString() : QString();
}

} // namespace thumbnail_file_facts
