#include "nexo_keychain_credential_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <utility>

namespace vel::nexo {

const QString keychain_credential_store::default_service = QStringLiteral("Brightloom");

namespace {

// Percent-encoded, so no settings key or session name can run into the separator.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray tokens_to_bytes(const session_tokens& tokens)
{
    const QJsonObject object{{QStringLiteral("access_token"), tokens.access_token},
                             {QStringLiteral("refresh_token"), tokens.refresh_token}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<session_tokens> tokens_from_bytes(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return session_tokens{object.value(QStringLiteral("access_token")).toString(),
                          object.value(QStringLiteral("refresh_token")).toString()};
}

} // namespace

keychain_credential_store::keychain_credential_store(QString service) : service(std::move(service)) {}

keychain_entry keychain_credential_store::session_entry(const QString& settings_key,
                                                        const QString& session_name) const
{
    return keychain_entry(service,
                          QStringLiteral("session:%1:%2").arg(encoded(settings_key), encoded(session_name)));
}

keychain_entry keychain_credential_store::index_entry(const QString& settings_key) const
{
    return keychain_entry(service, QStringLiteral("index:%1").arg(encoded(settings_key)));
}

bool keychain_credential_store::write(const QString& settings_key, const QString& session_name,
                                      const session_tokens& tokens)
{
    if (!session_entry(settings_key, session_name).write(tokens_to_bytes(tokens)))
        return false;
    update_index(settings_key, session_name, true);
    return true;
}

std::optional<session_tokens> keychain_credential_store::read(const QString& settings_key,
                                                              const QString& session_name) const
{
    const auto bytes = session_entry(settings_key, session_name).read();
    if (!bytes)
        return std::nullopt;
    return tokens_from_bytes(*bytes);
}

void keychain_credential_store::remove(const QString& settings_key, const QString& session_name)
{
    if (session_entry(settings_key, session_name).remove())
        update_index(settings_key, session_name, false);
}

QStringList keychain_credential_store::session_names(const QString& settings_key) const
{
    QStringList names;
    const auto bytes = index_entry(settings_key).read();
    if (!bytes)
        return names;
    for (const QJsonValue& value : QJsonDocument::fromJson(*bytes).array())
        if (value.isString())
            names.append(value.toString());
    return names;
}

void keychain_credential_store::update_index(const QString& settings_key, const QString& session_name,
                                             bool present)
{
    QStringList names = session_names(settings_key);
    if (names.contains(session_name) == present)
        return;
    if (present)
        names.append(session_name);
    else
        names.removeAll(session_name);
    const keychain_entry index = index_entry(settings_key);
    if (names.isEmpty()) {
        index.remove();
        return;
    }
    index.write(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

} // namespace vel::nexo
