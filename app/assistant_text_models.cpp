/*
 * Prepares the assistant's model choice. sorted builds the list of ids and names, and preselected
 * and prices work on such a list, so they can only answer with models that are in it.
 */
#include "assistant_text_models.h"

#include <algorithm>

QList<assistant_text_models::entry> assistant_text_models::sorted(const vel::api_proxy::model_catalogue& models)
{
    QList<entry> list;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (it->model_type == vel::api_proxy::ai_model_type::text)
            list.append({it.key(), it->display_name});
    // A stable sort keeps names that differ only in case in catalogue order.
    std::stable_sort(list.begin(), list.end(), [](const entry& a, const entry& b) {
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    return list;
}

QString assistant_text_models::preselected(const QList<entry>& models, bool key_stored, const QString& stored_id,
                                           const QString& default_id)
{
    const auto offered = [&models](const QString& id) {
        return std::any_of(models.cbegin(), models.cend(), [&id](const entry& e) { return e.first == id; });
    };
    if (key_stored && offered(stored_id))
        return stored_id;
    // The default is for users without a stored key. A stored id that is no longer offered skips
    // it and leads to the first model.
    if (!key_stored && offered(default_id))
        return default_id;
    return models.isEmpty() ? QString() : models.first().first;
}

QMap<QString, int> assistant_text_models::prices(const QList<entry>& models,
                                                 const QMap<QString, vel::api_proxy::usage_price>& table)
{
    QMap<QString, int> result;
    for (const entry& e : models)
        result.insert(e.first, table.value(e.first).base_cost);
    return result;
}
