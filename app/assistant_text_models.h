#pragma once

#include "ai/default_text_model.h"
#include "ai/model_catalogue.h"
#include "ai/usage_price.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// The assistant's text models: their order, which one is preselected and what each costs.
struct assistant_text_models
{
    using entry = QPair<QString, QString>; // id, display name

    // The text models of the catalogue by display name, ignoring case.
    static QList<entry> sorted(const vel::api_proxy::model_catalogue& models);
    // The stored id while it is still offered; with no stored key, the default when offered; else
    // the first. Empty for no models.
    static QString preselected(const QList<entry>& models, bool key_stored, const QString& stored_id,
                               const QString& default_id = QString::fromLatin1(vel::api_proxy::default_text_model_id));
    // Each model's base cost in the table, 0 without an entry.
    static QMap<QString, int> prices(const QList<entry>& models,
                                     const QMap<QString, vel::api_proxy::usage_price>& table);
};
