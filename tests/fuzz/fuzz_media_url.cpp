// A connector media URL with its placeholders, and the network layer's rules
// on the URL given and the one resolved from it (as a redirect from the one to
// the other). Input: the URL, a line feed, then the JSON payload of the
// provider access token.
#include "fuzz_support.h"

#include "connector/nexo_media_url.h"

#include "vel/net/loopback_host.h"
#include "vel/net/request_rules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void check_network_rules(const QUrl& from, const QUrl& to)
{
    using namespace vel::network_request;
    const QString text = to.toString();
    // Only https, or plain http to this computer, is ever sent to.
    if (refusal_for(to).isEmpty()) {
        const QString scheme = to.scheme().toLower();
        BL_FUZZ_CHECK(scheme == QLatin1String("https")
                          || (scheme == QLatin1String("http") && vel::is_loopback_host(to.host())),
                      text);
    }
    BL_FUZZ_CHECK(same_origin(from, to) == same_origin(to, from), text);
    // Credentials follow a redirect only within their origin, and only where a request may go.
    const QString refusal = redirect_refusal(from, to, true);
    if (refusal.isEmpty())
        BL_FUZZ_CHECK(same_origin(from, to) && refusal_for(to).isEmpty(), text);
    if (redirect_refusal(from, to, false).isEmpty())
        BL_FUZZ_CHECK(refusal_for(to).isEmpty(), text);
    // Log lines and error texts name origins, never a query that may hold a secret.
    BL_FUZZ_CHECK(!refusal.contains(QLatin1Char('?')), refusal);
}

} // namespace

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
    check_network_rules(QUrl(QString::fromUtf8(input.head), QUrl::TolerantMode), QUrl(resolved.url, QUrl::TolerantMode));
    media_query query(QString::fromUtf8(input.head));
    query.drop_empty();
    query.rebuilt();
    return 0;
}
