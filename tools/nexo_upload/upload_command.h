#pragma once

#include <QString>
#include <QStringList>

// What one run of the helper is asked to do: the command line and the credentials read from
// standard input.
struct upload_command
{
    QString server;
    QString provider;
    QString file;
    QString parent;
    QString asset_id;
    QString name;
    QString type;
    QString nexo_token;
    QString provider_token;
    QString session_id;

    // Reads "upload --server S --provider P --file F (--parent D | --asset-id A) --name N [--type T]";
    // false with a reason for anything else.
    bool parse_arguments(const QStringList& args, QString& why);
    // Reads {"nexoToken", "providerToken"[, "sessionId"]}; false when a token is missing.
    bool parse_credentials(const QByteArray& json, QString& why);
    // Empty when the tokens may go to the server (the network layer's rules); else why not.
    QString server_refusal() const;
};
