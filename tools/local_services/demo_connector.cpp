#include "demo_connector.h"

#include <QDateTime>

demo_connector::demo_connector()
{
    connector.server().keep_running();
    // A day is longer than any demo run; the client refreshes a stale session anyway.
    connector.issue_session(QDateTime::currentDateTimeUtc().addDays(1));
    connector.refreshed_expiry = QDateTime::currentDateTimeUtc().addDays(1);
    connector.add_provider_session(QStringLiteral("demo-dam-access"), QStringLiteral("demo-dam-refresh"));
}
