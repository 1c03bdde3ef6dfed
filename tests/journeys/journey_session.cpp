/*
 * Starts the services before the program and stops them after it, so that the program has them
 * from start to quit; end does its work once, so the destructor may follow an explicit call.
 */
#include "journey_session.h"

#include "journey_program.h"
#include "journey_window.h"

#include "app/main_window.h"

namespace journey {

session::~session()
{
    end();
}

bool session::begin()
{
    if (!services.start()) {
        error = services.error;
        return false;
    }
    window = start_program();
    if (!window) {
        error = QStringLiteral("the signed-in window did not open");
        return false;
    }
    close_tour(window);
    return true;
}

bool session::end()
{
    if (ended)
        return true;
    ended = true;
    const bool closed = end_program();
    window = nullptr;
    services.stop();
    return closed;
}

} // namespace journey
