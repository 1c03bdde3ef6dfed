#pragma once

#include "myvel_api.h"

#include <QList>
#include <QString>

namespace myvel {

// What the update feed means for the running version: locked, or the best newer
// version that may be offered.
struct update_decision {
    bool locked = false;
    bool has_offer = false;
    QString offered_version;

    static update_decision from(const QString& running_version, const myvel_api::UpdateResult& feed);

    // Dotted versions compared part by part, a missing part counting as 0;
    // a part that is not a number (or too large) counts as 0 too.
    static int compare_versions(const QString& a, const QString& b);
    static QList<int> version_parts(const QString& version);
};

} // namespace myvel
