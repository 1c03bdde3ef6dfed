#pragma once

#include <QFontMetrics>
#include <QString>

// How a card's description fits: the tool tip holds every paragraph wrapped
// at 360 px, the label at most two lines of the given width, the rest elided.
namespace quick_start_description {

QString toolTipText(const QString& description, const QFontMetrics& metrics);
QString twoLineText(const QString& description, const QFontMetrics& metrics, int width);

} // namespace quick_start_description
