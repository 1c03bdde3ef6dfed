/*
 * Gives a journey's process a private environment before the application object exists.
 * prepare_process first replaces the process with itself under a new session bus, then settles the
 * profile folder, points HOME and the XDG variables into it, starts the keyring and calls
 * prepare_program last. Environment variables carry the state across the exec and into child
 * processes. profile_path holds the folder from which the path functions build their results, so
 * they are of use only after prepare_process.
 */
#include "journey_process.h"

#include "app/program_start.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace journey {

namespace {

constexpr const char* bus_variable = "BL_JOURNEY_BUS";
constexpr const char* profile_variable = "BL_JOURNEY_PROFILE";

std::string profile_path;

void set(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

std::string folder(const std::string& path)
{
    std::filesystem::create_directories(path);
    return path;
}

// Runs the process again under a session bus of its own; returns only when that cannot be done.
void restart_under_own_bus(int argc, char** argv)
{
    set(bus_variable, "1");
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    // execvp needs the null entry as the end of the list. When it succeeds, main begins anew with
    // the bus variable set, which prevents a second restart.
    args.push_back(nullptr);
    ::execvp("dbus-run-session", args.data());
    std::fprintf(stderr,
                 "journey: dbus-run-session cannot be started; the credential store is the caller's\n");
}

// The profile's own keyring, unlocked with a throw-away password (an empty one leaves no collection).
void start_keyring()
{
    FILE* daemon = ::popen("gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1", "w");
    if (!daemon) {
        std::fprintf(stderr, "journey: gnome-keyring-daemon cannot be started\n");
        return;
    }
    // pclose ends the daemon's password input by closing the pipe, then waits for the command to
    // exit.
    std::fputs("journey", daemon);
    ::pclose(daemon);
}

} // namespace

bool is_child_process()
{
    return std::getenv(child_variable) != nullptr;
}

void prepare_process(int argc, char** argv)
{
    if (!std::getenv(bus_variable))
        restart_under_own_bus(argc, argv);
    // A child keeps the folder with its contents; otherwise the folder is emptied, so that a
    // journey does not meet files of its last run.
    if (const char* kept = std::getenv(profile_variable); kept && is_child_process()) {
        profile_path = kept;
    } else {
        const char* binary = std::getenv("BL_BINARY_DIR");
        const std::string base = binary ? binary : std::filesystem::temp_directory_path().string();
        // With BL_BINARY_DIR "/build" and argv[0] "bin/journey_edit" this gives
        // "/build/journeys/journey_edit".
        profile_path = base + "/journeys/" + std::filesystem::path(argv[0]).filename().string();
        std::error_code ignored;
        std::filesystem::remove_all(profile_path, ignored);
        set(profile_variable, profile_path);
    }
    set("HOME", folder(profile_path + "/home"));
    set("XDG_CONFIG_HOME", folder(profile_path + "/config"));
    set("XDG_DATA_HOME", folder(profile_path + "/data"));
    set("XDG_CACHE_HOME", folder(profile_path + "/cache"));
    const std::string runtime = folder(profile_path + "/runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    set("XDG_RUNTIME_DIR", runtime);
    folder(profile_path + "/home/Pictures");
    set("QT_LOGGING_RULES", "qt.network.*=false");
    // The daemon inherits the environment, so the variables above must be set before it starts.
    if (!is_child_process())
        start_keyring();
    prepare_program();
}

QString profile_folder()
{
    return QString::fromStdString(profile_path);
}

QString home_folder()
{
    return profile_folder() + QStringLiteral("/home");
}

QString pictures_folder()
{
    return home_folder() + QStringLiteral("/Pictures");
}

} // namespace journey
