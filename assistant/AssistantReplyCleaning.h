#pragma once

#include <QString>

// Drops what a text model's answer may carry of the relay itself: web
// addresses on the relay's host (either scheme, any letter case, up to the
// next white space) and "/proxy/" segments with a 40+ character key, again
// until none is left. Nothing is trimmed.
QString cleanAssistantReply(const QString& text, const QString& relayHost);
