/*
 * Fills one upload's settings from option pairs and from a JSON object of tokens, then judges the
 * server address. The parsers store values as they read them, so after a false return the fields
 * may be partly filled. server_refusal() looks at the server field, so parse_arguments() has to
 * come first.
 */
#include "upload_command.h"

#include "vel/net/request_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

bool upload_command::parse_arguments(const QStringList& args, QString& why)
{
    // value(0) gives an empty string for an empty list, so a call without arguments ends here too.
    if (args.value(0) != QLatin1String("upload")) {
        why = QStringLiteral("the first argument must be \"upload\"");
        return false;
    }
    // Options are read in pairs, and a value is taken whatever it looks like: "--name --type" sets
    // the name to "--type". A repeated option keeps its last value.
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
    // The two emptiness tests are equal when both --parent and --asset-id are given or neither is,
    // and both cases are refused. An option with an empty value counts as missing.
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

QString upload_command::server_refusal() const
{
    // Strict mode reports a malformed address as invalid, where the default mode would try to
    // correct it.
    const QUrl url(server, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("the server address is not a valid URL");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the server address may not carry a user name or password");
    return vel::network_request::refusal_for(url);
}
