#include "nexo_failing_credential_store.h"

namespace vel::nexo {

bool failing_credential_store::write(const QString&, const QString&, const session_tokens&)
{
    return false;
}

std::optional<session_tokens> failing_credential_store::read(const QString&, const QString&) const
{
    return std::nullopt;
}

void failing_credential_store::remove(const QString&, const QString&) {}

QStringList failing_credential_store::session_names(const QString&) const
{
    return {};
}

} // namespace vel::nexo
