#pragma once

#include "ai/base_handle.h"
#include "ai/base_service.h"

namespace bl::test {

// The smallest concrete request handle, as the relay clients derive theirs.
class sample_handle : public vel::api_proxy::base_handle {
    Q_OBJECT

public:
    using base_handle::base_handle;
    void emit_finished() override;

signals:
    void finished(bl::test::sample_handle* handle);
};

// A relay client with the helpers its request handlers use opened up.
class sample_service : public vel::api_proxy::base_service {
    Q_OBJECT

public:
    using base_service::base_service;
    using base_service::apply_token_counts;
    using base_service::complete_request;
};

} // namespace bl::test
