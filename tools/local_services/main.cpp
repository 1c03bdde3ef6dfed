// The program's web services on 127.0.0.1 for a local run: the AI relay, the account service and
// the connector, built from the fakes the tests use. With --state-dir they keep their state (the
// sessions and tokens handed out, the DAM's folders and files, the account's token use) in that
// folder and find it there again at the next start, on the same ports when they are free. With
// --seed-profile they point the program's settings (in the HOME they run in) at themselves and,
// in a fresh profile, sign it in to the demo account and the connector; --url-file writes the
// services' base URLs there.

#include "demo_account.h"
#include "demo_connector.h"
#include "demo_relay.h"
#include "profile_seed.h"
#include "services_state.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so that the last state is saved.
void quit_on_signals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGHUP, on_signal);
}

void log_requests(bl::test::fake_http_server& server, const char* name)
{
    QObject::connect(&server, &bl::test::fake_http_server::request_received, &server,
                     [name](const bl::test::recorded_request& request) {
                         // The request line only: bodies and headers carry credentials.
                         std::printf("%s: %s %s\n", name, request.method.constData(), qPrintable(request.path()));
                         std::fflush(stdout);
                     });
}

bool write_urls(const QString& path, const demo_relay& relay, const demo_account& account,
                const demo_connector& connector)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << "relay=" << relay.base_url() << "\n";
    out << "account=" << account.base_url() << "\n";
    out << "connector=" << connector.base_url() << "\n";
    out.flush();
    return file.commit();
}

struct services
{
    demo_relay& relay;
    demo_account& account;
    demo_connector& connector;

    QJsonObject state() const
    {
        const QJsonObject ports{{"relay", relay.service().server().port()},
                                {"account", account.service().server().port()},
                                {"connector", connector.service().server().port()}};
        return {{"version", 1},
                {"ports", ports},
                {"relay", relay.state()},
                {"account", account.state()},
                {"connector", connector.state()}};
    }

    // True when the whole saved state was taken; a partial one is not taken at all.
    bool restore(const QJsonObject& saved)
    {
        if (saved.value("version").toInt() != 1 || !demo_relay::readable(saved.value("relay").toObject())
            || !demo_account::readable(saved.value("account").toObject())
            || !demo_connector::readable(saved.value("connector").toObject()))
            return false;
        relay.restore(saved.value("relay").toObject());
        account.restore(saved.value("account").toObject());
        connector.restore(saved.value("connector").toObject());
        const QJsonObject ports = saved.value("ports").toObject();
        relay.service().server().move_to_port(quint16(ports.value("relay").toInt()));
        account.service().server().move_to_port(quint16(ports.value("account").toInt()));
        connector.service().server().move_to_port(quint16(ports.value("connector").toInt()));
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption seed(QStringLiteral("seed-profile"), QStringLiteral("Point the program's settings here."));
    const QCommandLineOption url_file(QStringLiteral("url-file"), QStringLiteral("Write the base URLs to <file>."),
                                      QStringLiteral("file"));
    const QCommandLineOption state_dir(QStringLiteral("state-dir"),
                                       QStringLiteral("Keep the services' state in <folder>."),
                                       QStringLiteral("folder"));
    parser.addOption(seed);
    parser.addOption(url_file);
    parser.addOption(state_dir);
    parser.process(app);

    services_state kept(parser.value(state_dir));
    demo_relay relay;
    demo_account account;
    demo_connector connector(kept.media_folder());
    services all{relay, account, connector};
    const QJsonObject saved = kept.load();
    const bool restored = !saved.isEmpty() && all.restore(saved);
    if (!saved.isEmpty() && !restored)
        std::fprintf(stderr, "local_services: the saved state is not ours; starting clean\n");
    // The relay takes what the account service handed out to the demo account, as the real one would.
    relay.service().accepts_credentials = [&account](const QString& token, const QString& id) {
        return account.accepts(token, id);
    };
    // The connector's current session signs in to the account service.
    account.service().nexo_token_owner = [&connector](const QString& token) {
        return token == connector.service().access_token ? demo_account::email() : QString();
    };
    if (!relay.service().is_listening() || !account.service().is_listening() || !connector.service().is_listening()) {
        std::fprintf(stderr, "local_services: no free port on 127.0.0.1\n");
        return 1;
    }
    log_requests(relay.service().server(), "relay");
    log_requests(account.service().server(), "account");
    log_requests(connector.service().server(), "connector");
    kept.collect = [&all] { return all.state(); };
    for (bl::test::fake_http_server* server : {&relay.service().server(), &account.service().server(),
                                               &connector.service().server()})
        QObject::connect(server, &bl::test::fake_http_server::request_received, &kept,
                         [&kept] { kept.schedule_save(); });
    connector.api().changed = [&kept] { kept.schedule_save(); };
    // The URLs tell the caller that the services are up, so they come once the profile is seeded.
    const auto announce = [&](bool) {
        kept.save_now();
        if (parser.isSet(url_file) && !write_urls(parser.value(url_file), relay, account, connector)) {
            std::fprintf(stderr, "local_services: cannot write %s\n", qPrintable(parser.value(url_file)));
            QCoreApplication::exit(1);
            return;
        }
        std::printf("relay %s\naccount %s\nconnector %s\n", qPrintable(relay.base_url()),
                    qPrintable(account.base_url()), qPrintable(connector.base_url()));
        std::fflush(stdout);
    };
    if (parser.isSet(seed))
        seed_profile(relay, account, connector, restored ? seed_mode::addresses : seed_mode::sign_in, announce);
    else
        QTimer::singleShot(0, [announce] { announce(true); });
    quit_on_signals(app);
    const int status = QGuiApplication::exec();
    kept.save_now();
    return status;
}
