#pragma once

#include "connector/nexo_client.h"
#include "connector/nexo_client_details.h"

#include <QPointer>

#include <functional>

namespace vel::nexo {

// What the connector tests reach inside the client: its private state and
// the request frame the operations run in.
class client_test_access {
public:
    static client_details& details(const client& c) { return c.details(); }
    static QPointer<handle> start_request(client& c, std::function<void(handle*)> body)
    {
        return c.start_request(std::move(body));
    }
    static handle* make_handle(client& c) { return c.make_handle(); }
    static void finish(client& c, handle* h) { c.finish(h); }
    static bool require_sessions(client& c, handle* h, const QString& connection_id)
    {
        return c.require_sessions(h, connection_id);
    }
};

} // namespace vel::nexo
