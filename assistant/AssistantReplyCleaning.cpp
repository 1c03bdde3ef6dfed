#include "AssistantReplyCleaning.h"

#include <QRegularExpression>

QString cleanAssistantReply(const QString& text, const QString& relayHost)
{
    QString cleaned = text;
    if (!relayHost.isEmpty()) {
        const QRegularExpression address(QStringLiteral("https?://") + QRegularExpression::escape(relayHost)
                                             + QStringLiteral("\\S*"),
                                         QRegularExpression::CaseInsensitiveOption);
        cleaned.replace(address, QString());
    }
    static const QRegularExpression proxyKey(QStringLiteral("/proxy/[a-zA-Z0-9]{40,}"),
                                             QRegularExpression::CaseInsensitiveOption);
    cleaned.replace(proxyKey, QString());
    return cleaned;
}
