/*
 * Decodes the JSON part of a token to find its expiry, and turns paging values into text; the
 * signature is not examined.
 */
#include "nexo_token.h"

#include <QJsonDocument>
#include <QStringList>
#include <QVariant>

namespace vel::nexo {

QJsonObject token_payload(const QString& token)
{
    const QStringList parts = token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return {};
    QByteArray payload = parts.at(1).toUtf8();
    // Puts back the padding that tokens leave out: 10 characters get two '=', 8 get none.
    while (payload.size() % 4 != 0)
        payload.append('=');
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

QDateTime token_expiry(const QString& token)
{
    const QJsonValue exp = token_payload(token).value(QLatin1String("exp"));
    if (!exp.isDouble())
        return {};
    return QDateTime::fromSecsSinceEpoch(exp.toVariant().toLongLong(), Qt::UTC);
}

QString json_more_to_string(const QJsonValue& more)
{
    if (more.isUndefined() || more.isNull())
        return {};
    if (more.isString())
        return more.toString();
    // Goes through a whole number, so 2000000 reads "2000000", without exponent or decimals.
    if (more.isDouble())
        return QString::number(more.toVariant().toLongLong());
    return more.toVariant().toString();
}

} // namespace vel::nexo
