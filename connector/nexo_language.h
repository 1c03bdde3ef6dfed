#pragma once

#include <QString>

namespace vel::nexo {

// The interface language code chosen by setting "lang" (as the toolkit decides it).
QString interface_language();

} // namespace vel::nexo
