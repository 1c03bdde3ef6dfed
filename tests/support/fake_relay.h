#pragma once

#include "fake_http_server.h"
#include "recorded_request.h"
#include "scripted_reply.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace bl::test {

// The AI relay's side on 127.0.0.1, for relay client tests. Every endpoint
// answers HTTP 200 with the relay's envelope; relay errors are "ok": false
// with a "message_id". Paths are matched after the service prefix with runs
// of "/" taken as one, as a web server in front of the relay would, while the
// recorded request line keeps the exact bytes the client sent.
//
//   fake_relay relay("/relay");
//   service.init(relay.base_url());       // "http://127.0.0.1:<port>/relay"
//   relay.script("token-info", {fake_relay::service_error(700, "busy")});
class fake_relay : public QObject
{
    Q_OBJECT
public:
    using endpoint_handler = std::function<scripted_reply(const recorded_request& request, const QJsonObject& body)>;

    explicit fake_relay(const QString& prefix = QString(), QObject* parent = nullptr);

    fake_http_server& server();
    bool is_listening() const;
    // The relay's base URL as a client is configured with (no final "/").
    QString base_url() const;

    // Only this pair is accepted once set; any other pair gets "ok": false, 101.
    void set_credentials(const QString& token, const QString& license_id);
    // When set, decides instead which pairs are accepted (a relay that asks the account service).
    std::function<bool(const QString& token, const QString& license_id)> accepts_credentials;

    // The account as "/token-info" reports it.
    int token_limit = 1000;
    int token_used = 0;
    QString subscription = QStringLiteral("pro");
    QJsonObject price_information;

    // An endpoint of its own ("token-info" is built in); a newer one wins.
    void on(const QString& endpoint, endpoint_handler handler);
    // Answers used once each, in order, before the endpoint's own answer.
    void script(const QString& endpoint, const QList<scripted_reply>& replies);

    // Requests that reached an endpoint (after the prefix and slashes), in order.
    QList<recorded_request> requests_to(const QString& endpoint) const;
    int count(const QString& endpoint) const;

    static scripted_reply ok(const QJsonObject& fields);
    static scripted_reply service_error(int message_id, const QString& text,
                                        std::optional<int> retry_delay = std::nullopt);
    static QJsonObject price(const QString& unit, int service_price, int per_reference_image_price,
                             const QString& mode = QStringLiteral("fixed"));

    // What "/token-info" answers for the current account values.
    QJsonObject token_info_fields() const;

private:
    scripted_reply answer(const recorded_request& request);
    std::optional<QString> endpoint_of(const recorded_request& request) const;

    fake_http_server http;
    QString prefix;
    QString token;
    QString license;
    QHash<QString, endpoint_handler> handlers;
    QHash<QString, QList<scripted_reply>> scripted;
};

} // namespace bl::test
