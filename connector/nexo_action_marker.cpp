#include "nexo_action_marker.h"

namespace vel::nexo {

nexo_action_marker::nexo_action_marker(bool* flag, QObject* parent) : QObject(parent), flag(flag) {}

nexo_action_marker::~nexo_action_marker()
{
    if (flag)
        *flag = false;
}

} // namespace vel::nexo
