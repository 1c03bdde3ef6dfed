/*
 * Plays the relay's endpoints on top of a fake_http_server, as that server's fallback handler. A
 * request path is reduced to an endpoint name, and the reply then comes from the endpoint's script
 * queue or, after a credentials check, from its handler. Counting works on the server's own
 * records, so clearing those also resets the counts here.
 */
#include "fake_relay.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace bl::test {

namespace {

QString collapse_slashes(QString path)
{
    static const QRegularExpression runs(QStringLiteral("/{2,}"));
    return path.replace(runs, QStringLiteral("/"));
}

} // namespace

fake_relay::fake_relay(const QString& prefix_path, QObject* parent)
    : QObject(parent)
    , prefix(collapse_slashes(prefix_path))
{
    // Makes base_url end without a slash and lets endpoint_of add exactly one: "/relay//" becomes
    // "/relay", and "/" becomes empty.
    while (prefix.endsWith('/'))
        prefix.chop(1);
    // As a fallback it runs only when no route matches, so a route added through server() takes
    // precedence over the relay's endpoints.
    http.set_fallback([this](const recorded_request& request) { return answer(request); });
    // The account fields are read at each request, so a test can change them between requests.
    on(QStringLiteral("token-info"), [this](const recorded_request&, const QJsonObject&) {
        return ok(token_info_fields());
    });
}

fake_http_server& fake_relay::server()
{
    return http;
}

bool fake_relay::is_listening() const
{
    return http.is_listening();
}

QString fake_relay::base_url() const
{
    return http.base_url() + prefix;
}

void fake_relay::set_credentials(const QString& token_value, const QString& license_id)
{
    token = token_value;
    license = license_id;
}

void fake_relay::on(const QString& endpoint, endpoint_handler handler)
{
    handlers.insert(endpoint, std::move(handler));
}

// Adds to replies still waiting. The endpoint also needs a handler, since answer gives a 404
// before it looks at the queue.
void fake_relay::script(const QString& endpoint, const QList<scripted_reply>& replies)
{
    scripted[endpoint].append(replies);
}

// Includes requests that were refused or answered with 404, as long as the path lies under the
// prefix.
QList<recorded_request> fake_relay::requests_to(const QString& endpoint) const
{
    QList<recorded_request> found;
    for (const auto& request : http.requests()) {
        if (endpoint_of(request) == endpoint)
            found.append(request);
    }
    return found;
}

int fake_relay::count(const QString& endpoint) const
{
    return int(requests_to(endpoint).size());
}

scripted_reply fake_relay::ok(const QJsonObject& fields)
{
    QJsonObject object = fields;
    object.insert("ok", true);
    return scripted_reply::json(object);
}

scripted_reply fake_relay::service_error(int message_id, const QString& text, std::optional<int> retry_delay)
{
    QJsonObject object{{"ok", false}, {"message_id", message_id}, {"message_text", text}};
    // Tests for presence and not for the value, so a delay of 0 is still sent.
    if (retry_delay)
        object.insert("retry_delay", *retry_delay);
    return scripted_reply::json(object);
}

QJsonObject fake_relay::price(const QString& unit, int service_price, int per_reference_image_price,
                              const QString& mode)
{
    return {{"cost_unit", unit},
            {"service_price", service_price},
            {"per_reference_image_price", per_reference_image_price},
            {"pricing_mode", mode}};
}

QJsonObject fake_relay::token_info_fields() const
{
    QJsonObject fields{{"token_limit", token_limit}, {"token_used", token_used},
                       {"price_information", price_information}};
    if (!subscription.isEmpty())
        fields.insert("subscription_product", subscription);
    return fields;
}

std::optional<QString> fake_relay::endpoint_of(const recorded_request& request) const
{
    // With prefix "/relay", "/relay//token-info" gives "token-info". The slash in the test below
    // keeps "/relayed/token-info" out.
    const QString path = collapse_slashes(request.path());
    if (!path.startsWith(prefix + '/'))
        return std::nullopt;
    return path.mid(prefix.size() + 1);
}

scripted_reply fake_relay::answer(const recorded_request& request)
{
    const auto endpoint = endpoint_of(request);
    if (!endpoint || !handlers.contains(*endpoint))
        return scripted_reply::raw("not found", 404, "text/plain");
    // Scripted replies come before the credentials check, so they are given whatever token was
    // sent and whatever the method.
    auto& queue = scripted[*endpoint];
    if (!queue.isEmpty())
        return queue.takeFirst();
    // A body that is not a JSON object becomes an empty one, so its token and license read as
    // empty strings.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const bool checks_credentials = !token.isEmpty() || !license.isEmpty() || accepts_credentials;
    if (checks_credentials && request.method == "POST") {
        const QString sent_token = body.value("myvel_token").toString();
        const QString sent_license = body.value("license_id").toString();
        // The callback, when set, replaces the comparison with the stored pair. Without it both
        // values must match, even if only one was set.
        const bool accepted = accepts_credentials ? accepts_credentials(sent_token, sent_license)
                                                  : sent_token == token && sent_license == license;
        if (!accepted)
            return service_error(101, QStringLiteral("Not authorized"));
    }
    return handlers.value(*endpoint)(request, body);
}

} // namespace bl::test
