// A connector media URL with its placeholders. Input: the URL, a line feed,
// then the JSON payload of the provider access token.
#include "fuzz_support.h"

#include "nexo_media_url.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using namespace vel::nexo;
    const bl::fuzz::split_input input = bl::fuzz::split_at(bl::fuzz::bytes_of(data, size), '\n');
    const QString token = QStringLiteral("header.%1.signature")
                              .arg(QString::fromLatin1(input.tail.toBase64(QByteArray::Base64UrlEncoding
                                                                           | QByteArray::OmitTrailingEquals)));
    const resolved_media_url resolved = resolve_placeholders(QString::fromUtf8(input.head), token);
    for (auto it = resolved.headers.cbegin(); it != resolved.headers.cend(); ++it)
        BL_FUZZ_CHECK(header_value_allowed(it.value()) && !it.key().isEmpty(), it.key());
    const QString credential = QJsonDocument::fromJson(input.tail).object().value("payload").toString();
    if (resolved.uses_credential && !header_value_allowed(credential))
        BL_FUZZ_CHECK(resolved.missing_token, resolved.url);
    media_query query(QString::fromUtf8(input.head));
    query.drop_empty();
    query.rebuilt();
    return 0;
}
