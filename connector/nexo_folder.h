#pragma once

#include <QJsonObject>
#include <QString>

namespace vel::nexo {

// One folder of a listing.
struct folder {
    QString id;
    QString name;
};

folder parse_folder(const QJsonObject& object);

} // namespace vel::nexo
