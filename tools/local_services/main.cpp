// The program's web services on 127.0.0.1 for a local run: the AI relay, the account service and
// the connector, built from the fakes the tests use. With --seed-profile it points the program's
// settings (in the HOME it runs in) at itself and signs the profile in to the demo account;
// --url-file writes the services' base URLs there.

#include "demo_account.h"
#include "demo_connector.h"
#include "demo_relay.h"
#include "profile_seed.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {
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
    parser.addOption(seed);
    parser.addOption(url_file);
    parser.process(app);

    demo_relay relay;
    demo_account account;
    demo_connector connector;
    // Only the demo account's pair of credentials is accepted, as the real relay would.
    relay.service().set_credentials(account.token(), demo_account::account_id());
    if (!relay.service().is_listening() || !account.service().is_listening() || !connector.service().is_listening()) {
        std::fprintf(stderr, "local_services: no free port on 127.0.0.1\n");
        return 1;
    }
    log_requests(relay.service().server(), "relay");
    log_requests(account.service().server(), "account");
    log_requests(connector.service().server(), "connector");
    // The URLs tell the caller that the services are up, so they come once the profile is seeded.
    const auto announce = [&](bool) {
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
        seed_profile(relay, account, connector, announce);
    else
        QTimer::singleShot(0, [announce] { announce(true); });
    return QGuiApplication::exec();
}
