#pragma once

#include <QCoreApplication>
#include <QString>

namespace vel::nexo {

// User texts of the connector client share one translation context. The
// literal must stay visible at the call so the translation tools find it.
inline QString tr_client(const char* text)
{
    return QCoreApplication::translate("vel::nexo::client", text);
}

} // namespace vel::nexo
