#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vel::nexo {

// One choosable value of a filter; count is -1 when the service sent none.
struct filter_option {
    QString id;
    QString name;
    bool is_active = false;
    int count = -1;
};

// One filter that a listing offers.
struct search_filter {
    QString id;
    QString name;
    QList<filter_option> options;
    bool multi_choice = false;
};

// Multi-choice exactly when there are options and every option id starts with "multi$".
search_filter parse_filter(const QJsonObject& object);

} // namespace vel::nexo
