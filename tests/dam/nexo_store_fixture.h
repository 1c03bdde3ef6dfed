#pragma once

#include "fake_connector.h"
#include "fake_connector_logins.h"
#include "connector/nexo_client.h"
#include "dam/nexo_store.h"

#include <QJsonArray>
#include <QPointer>

#include <memory>

namespace bl::test {

// A store over a client signed in to a fake connector, with an in-memory
// credential store and fresh settings. Providers "archive" and "vault" are offered.
struct nexo_store_fixture
{
    nexo_store_fixture();
    ~nexo_store_fixture();

    // A client connection of the provider with the given id, known to the fake.
    void add_connection(const QString& id, const QString& provider_id);
    // The store, made on first use (after the settings a test prepared).
    nexo_store& store();
    // Runs the start-up restore and waits until it ended.
    void restore();

    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<fake_connector_logins> logins;
    std::unique_ptr<vel::nexo::client> client;
    std::unique_ptr<nexo_store> made;
    QJsonArray provider_list;
    int provider_status = 200;
};

QJsonObject provider_json(const QString& id, const QString& name, bool disabled_for_host = false);

} // namespace bl::test
