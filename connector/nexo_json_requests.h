/*
 * Declares the path of a JSON request from the session check to the parsed reply.
 * send_json_api_request checks first and then hands over to send_json_api_request_now, whose reply
 * either reaches on_success or goes through retry_after_invalid_access_token. Handles are held by
 * QPointer because they may vanish while a request is under way.
 */
#pragma once

#include "nexo_error_info.h"
#include "nexo_handle.h"
#include "nexo_request_spec.h"

#include <QByteArray>
#include <QPointer>

#include <functional>

class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace vel::nexo {

class client_details;

using refresh_callback = std::function<void(bool ok, const error_info& error, const QByteArray& body)>;
using success_callback = std::function<void(const QByteArray& body)>;

// The JSON request path of the client: the stale-token check, the send, the
// reply mapping and the one retry after a rejected token.
class json_requests {
public:
    // Keeps a reference only: details must outlive this object, and this object must outlive the
    // callbacks that capture it.
    explicit json_requests(client_details& details) : d(details) {}

    void send_json_api_request(QPointer<handle> h, const request_spec& spec, success_callback on_success);
    void send_json_api_request_now(QPointer<handle> h, const request_spec& spec, success_callback on_success);
    bool retry_after_invalid_access_token(QPointer<handle> h, const request_spec& spec, const error_info& error,
                                          std::function<void()> retry);

private:
    void on_json_reply(QPointer<handle> h, const request_spec& spec, const success_callback& on_success,
                       network_request::Reply* reply, QNetworkReply* raw);
    refresh_callback retry_continuation(QPointer<handle> h, std::function<void()> retry);

    client_details& d;
};

} // namespace vel::nexo
