#include "AssistantReplyCleaning.h"

#include <QRegularExpression>

QString cleanAssistantReply(const QString& text, const QString& relayHost)
{
    const QRegularExpression address(relayHost.isEmpty() ? QString()
                                                         : QStringLiteral("https?://")
                                                               + QRegularExpression::escape(relayHost)
                                                               + QStringLiteral("\\S*"),
                                     QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression proxyKey(QStringLiteral("/proxy/[a-zA-Z0-9]{40,}"),
                                             QRegularExpression::CaseInsensitiveOption);
    // What one pass removes can join its neighbours into a new address or key:
    // repeat until a pass changes nothing. Each change shortens the text.
    QString cleaned = text;
    for (QString before; before != cleaned;) {
        before = cleaned;
        if (!relayHost.isEmpty())
            cleaned.replace(address, QString());
        cleaned.replace(proxyKey, QString());
    }
    return cleaned;
}
