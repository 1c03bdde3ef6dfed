#pragma once

#include <QString>
#include <QStringList>

// The base folder made absolute with each part appended in turn, cleaned.
QString join_path(const QString& base, const QStringList& parts);
