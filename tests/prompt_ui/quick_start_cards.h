#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A Quick Start prompt file "<folder>/<name>.json" with one variant holding the name as text.
bool writeCardPrompt(const QString& folder, const QString& name, const QString& category,
                     const QString& description = {}, const QString& picture = {});

// A black picture with a white band, five pixels wide, across the middle of its long side.
QImage pictureWithWhiteMiddle(const QSize& size);
