#pragma once

#include <QProcess>
#include <QString>

namespace journey {

// tools/local_services as ./scripts/run starts it: in the journey's profile, with its state kept
// there, pointing the profile's settings at itself (and signing a fresh profile in).
class local_services
{
public:
    local_services() = default;
    ~local_services();
    local_services(const local_services&) = delete;
    local_services& operator=(const local_services&) = delete;

    // Starts them and waits for their addresses; false (with the reason in `error`) when they
    // did not come up.
    bool start();
    // Ends them as scripts/run does (a terminate signal), so that they save their state.
    void stop();

    QString relay_url;
    QString account_url;
    QString connector_url;
    QString error;

private:
    QProcess process;
};

} // namespace journey
