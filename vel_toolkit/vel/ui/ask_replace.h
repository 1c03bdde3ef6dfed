#pragma once

#include <QString>

class QWidget;

// Asks whether to replace, duplicate or cancel when a name is taken.
// Returns 0 for Cancel (also Escape or closing), 1 for Replace, 2 for Duplicate.
int ask_replace(QWidget* parent, const QString& title, const QString& message, bool offer_duplicate,
                bool offer_replace, const QString& replace_impossible_reason = QString());
