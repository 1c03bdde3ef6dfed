#pragma once

#include <QByteArray>

namespace vel {

// A Little CMS profile serialised as ICC bytes; empty for no profile or when
// it cannot be written.
QByteArray icc_profile_bytes(void* profile);

} // namespace vel
