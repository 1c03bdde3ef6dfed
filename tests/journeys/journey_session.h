#pragma once

#include "journey_services.h"

#include <QString>

class MainWindow;

namespace journey {

// One run of the program as a journey meets it: the local services started in the profile, the
// program started for real and its window signed in, the guided tour closed as a new user does.
class session
{
public:
    session() = default;
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // False with the reason in `error` when the services or the window did not come up.
    bool begin();
    // Ends the program (the window closed, the quit handlers run), then the services.
    bool end();

    MainWindow* window = nullptr;
    local_services services;
    QString error;

private:
    bool ended = false;
};

} // namespace journey
