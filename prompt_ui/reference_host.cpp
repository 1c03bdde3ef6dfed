/*
 * Keeps one host pointer for the whole program, not owned, and cleared when that same host ends.
 */
#include "reference_host.h"

namespace {
reference_host* installed_host = nullptr;
}

reference_host::~reference_host()
{
    if (installed_host == this)
        installed_host = nullptr;
}

reference_host* reference_host::instance()
{
    return installed_host;
}

void reference_host::install(reference_host* host)
{
    installed_host = host;
}
