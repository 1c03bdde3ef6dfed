/*
 * Answers every call as a store that holds nothing: writes and replacements report false, reads
 * give no tokens and the list of names is empty. Results still go through run_later, so callers
 * meet the same delayed order as with any other store.
 */
#include "nexo_failing_credential_store.h"

namespace vel::nexo {

void failing_credential_store::write(const QString&, const QString&, const session_tokens&, QObject* context,
                                     written done)
{
    // Tested here because the wrapping lambda is never empty, so run_later could not notice a
    // missing continuation.
    if (done)
        run_later(context, [done] { done(false); });
}

void failing_credential_store::read(const QString&, const QString&, QObject* context,
                                    std::function<void(std::optional<session_tokens>)> done)
{
    run_later(context, [done] { done(std::nullopt); });
}

void failing_credential_store::remove(const QString&, const QString&, QObject* context, std::function<void()> done)
{
    run_later(context, std::move(done));
}

void failing_credential_store::replace(const QString&, const QMap<QString, session_tokens>&, QObject* context,
                                       written done)
{
    if (done)
        run_later(context, [done] { done(false); });
}

void failing_credential_store::session_names(const QString&, QObject* context,
                                             std::function<void(QStringList)> done)
{
    run_later(context, [done] { done({}); });
}

} // namespace vel::nexo
