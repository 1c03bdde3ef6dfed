#include "upload_command.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

bool upload_command::parse_arguments(const QStringList& args, QString& why)
{
    if (args.value(0) != QLatin1String("upload")) {
        why = QStringLiteral("the first argument must be \"upload\"");
        return false;
    }
    for (int i = 1; i < args.size(); i += 2) {
        const QString& key = args[i];
        if (i + 1 >= args.size()) {
            why = key + QStringLiteral(" needs a value");
            return false;
        }
        const QString& value = args[i + 1];
        QString* target = key == QLatin1String("--server")     ? &server
                        : key == QLatin1String("--provider") ? &provider
                        : key == QLatin1String("--file")     ? &file
                        : key == QLatin1String("--parent")   ? &parent
                        : key == QLatin1String("--asset-id") ? &asset_id
                        : key == QLatin1String("--name")     ? &name
                        : key == QLatin1String("--type")     ? &type
                                                               : nullptr;
        if (!target) {
            why = QStringLiteral("unknown option ") + key;
            return false;
        }
        *target = value;
    }
    if (server.isEmpty() || provider.isEmpty() || file.isEmpty() || name.isEmpty()
        || (parent.isEmpty() == asset_id.isEmpty())) {
        why = QStringLiteral("--server, --provider, --file, --name and one of --parent or --asset-id are needed");
        return false;
    }
    return true;
}

bool upload_command::parse_credentials(const QByteArray& json, QString& why)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    nexo_token = o.value(QLatin1String("nexoToken")).toString();
    provider_token = o.value(QLatin1String("providerToken")).toString();
    session_id = o.value(QLatin1String("sessionId")).toString();
    if (nexo_token.isEmpty() || provider_token.isEmpty()) {
        why = QStringLiteral("standard input must hold nexoToken and providerToken");
        return false;
    }
    return true;
}

bool upload_command::server_is_safe() const
{
    const QUrl url(server, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}
