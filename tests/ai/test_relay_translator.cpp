/*
 * Builds two services in one process to check that the message catalogue is chosen a single time:
 * the first takes German from the "lang" setting, and the second, built after the setting turns to
 * English, still answers in German and adds no further QTranslator to the application.
 */
#include "bl_test_main.h"
#include "sample_handle.h"

#include <QSettings>
#include <QTranslator>
#include <QTest>

using namespace vel::api_proxy;

// The first relay client installs the catalogue of the chosen interface language.
class test_relay_translator : public QObject {
    Q_OBJECT

private slots:
    void first_service_installs_catalogue_once();
};

void test_relay_translator::first_service_installs_catalogue_once()
{
#if !__has_include("vel/language.h")
    QSKIP("the interface language helper is not part of this build yet");
#else
    QSettings().setValue("lang", "de");
    // The flag belongs to the class, not to an object, so this holds just as long as no service
    // was built earlier in the process.
    QVERIFY(!base_service::translator_installed);
    bl::test::sample_service first;
    QVERIFY(base_service::translator_installed);
    QCOMPARE(first.get_api_error_description(network_error, QString(), true), QString("Netzwerkfehler"));

    QSettings().setValue("lang", "en"); // later services keep what the first installed
    bl::test::sample_service second;
    QCOMPARE(second.get_api_error_description(network_error, QString(), true), QString("Netzwerkfehler"));
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
#endif
}

BL_TEST_GUILESS_MAIN(test_relay_translator)
#include "test_relay_translator.moc"
