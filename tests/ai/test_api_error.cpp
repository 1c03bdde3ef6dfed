/*
 * Pins the text that an error code turns into for the user. A table feeds description() with a
 * code, a fallback text and a wrap flag, and compares what the service's lookup returns. Two
 * further tests take other routes to the same texts: one through a handle that is marked with an
 * error, one through the free function with the German translation installed. The support address
 * has to be in the settings before the rows run, because several texts contain it.
 */
#include "bl_test_main.h"
#include "sample_handle.h"

#include <QSettings>
#include <QTranslator>
#include <QTest>

using namespace vel::api_proxy;

class test_api_error : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void description_data();
    void description();
    void default_description_is_wrapped();
    void german_catalogue_is_embedded();
};

void test_api_error::initTestCase()
{
    // The texts for 101, 200, 700 and 703, among others, insert this address, and the expected
    // strings below spell it out.
    QSettings().setValue(support_address_key, "help@relay.test");
}

void test_api_error::description_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("text");

    // Shared by 101, 102 and 104; the next two texts serve 500 with 501 and 700 with 702.
    const QString unauthorized = "You are not authorized to use this service. Please contact help@relay.test.";
    const QString tokens_empty = "Your tokens are empty. Please purchase a new package or wait until your subscription renews.";
    const QString unavailable = "Service unavailable. Please try again later. If the problem persists, please contact "
                                "help@relay.test.";
    // The wrapper around client errors; arg puts the bare description in place of the marker.
    const QString internal = "An internal error happened: %1";

    // Listed codes ignore the fallback.
    QTest::newRow("0") << 0 << "relay says" << true << "No error";
    // The fallback is filled in and still loses to the listed text. The rows for 104, 501 and 702
    // set wrap and expect the bare text, so wrapping does not touch these positive codes.
    QTest::newRow("101") << 101 << "relay says" << false << unauthorized;
    QTest::newRow("102") << 102 << "" << false << unauthorized;
    QTest::newRow("104") << 104 << "" << true << unauthorized;
    QTest::newRow("200") << 200 << "" << false
        << "Some data is missing to process the request. Please contact help@relay.test if you cannot resolve the "
           "issue yourself.";
    QTest::newRow("201") << 201 << "" << false << "The application sent invalid data.";
    QTest::newRow("500") << 500 << "" << false << tokens_empty;
    QTest::newRow("501") << 501 << "" << true << tokens_empty;
    QTest::newRow("700") << 700 << "" << false << unavailable;
    QTest::newRow("702") << 702 << "" << true << unavailable;
    QTest::newRow("703") << 703 << "" << false << "Service not available. Please contact help@relay.test.";
    QTest::newRow("704") << 704 << "" << false
        << "The AI model did not return an image. This could be due to a content filter used by the service "
           "provider, which may have filtered the prompt or the resulting image. Unfortunately, Velmora has no "
           "control over this. We therefore recommend that you try a different prompt or a different AI provider.";
    QTest::newRow("705") << 705 << "" << false << "The AI model does not understand the prompt. Please try a different prompt.";
    QTest::newRow("706") << 706 << "" << false
        << "Service detected sensitive content. Unfortunately, Velmora has no control over this.";
    QTest::newRow("707") << 707 << "" << false
        << "The AI model is currently unavailable due to high demand. Unfortunately, Velmora has no control over "
           "this, please try again later.";
    QTest::newRow("708") << 708 << "" << false
        << "The AI model failed to generate an image for an unknown reason. Unfortunately, Velmora has no control "
           "over this.";

    // Client codes: -89 and below are wrapped on request, -88 and above never.
    QTest::newRow("-100 wrapped") << -100 << "" << true << internal.arg("api_proxy not inizialized");
    // The same code as the row before with wrap off: the flag alone decides about the prefix.
    QTest::newRow("-100 plain") << -100 << "" << false << "api_proxy not inizialized";
    QTest::newRow("-99") << -99 << "" << true
        << internal.arg("Failed to Validate JSON schema. See application log for details.");
    QTest::newRow("-98") << -98 << "" << false << "Type not implemented.";
    // The markers %1 to %4 belong to the expected text here, since this lookup is given no ratio,
    // size or count to insert.
    QTest::newRow("-97") << -97 << "" << false << "An aspect ratio of %1 is not supported by the select model.";
    QTest::newRow("-96") << -96 << "" << false << "Image is too small, size is %1x%2 but must be at least %3x%4.";
    QTest::newRow("-95") << -95 << "" << false << "Image is too big, size is %1x%2 but must be at most %3x%4.";
    QTest::newRow("-94") << -94 << "" << false << "Image is too big, it has %1 megapixels but must have at most %2.";
    // One arg call fills only the wrapper's own %1. The markers inside the inserted text stay, so
    // the expected string still ends in "at most %1 reference images, you supplied %2."
    QTest::newRow("-93") << -93 << "" << true
        << internal.arg("The selected model supports at most %1 reference images, you supplied %2.");
    QTest::newRow("-92") << -92 << "" << false << "You must enter a prompt";
    QTest::newRow("-91") << -91 << "" << false << "Model has wrong type for requested operation";
    QTest::newRow("-90 wrapped") << -90 << "" << true << internal.arg("Image couldn't be encoded");
    QTest::newRow("-90 plain") << -90 << "" << false << "Image couldn't be encoded";
    QTest::newRow("-89 wrapped") << -89 << "" << true << internal.arg("Image couldn't be decoded");
    QTest::newRow("-88 never wrapped") << -88 << "" << true << "Error reading/writing image file";
    QTest::newRow("-87 never wrapped") << -87 << "" << true << "Request timeout";
    QTest::newRow("-86 never wrapped") << -86 << "" << true << "Network error";

    // Unlisted codes: the fallback, else the undescribed marker.
    QTest::newRow("103 no fallback") << 103 << "" << false << "<TODO: Undescribed error code 103>";
    // 701 has no text of its own although 700 and 702 do, so the relay's words are shown as they
    // came.
    QTest::newRow("701 relay text") << 701 << "Queue full" << true << "Queue full";
    QTest::newRow("999 fallback wrap") << 999 << "Relay says no" << true << "Relay says no";
    QTest::newRow("999 fallback plain") << 999 << "Relay says no" << false << "Relay says no";
    QTest::newRow("-101 wrapped") << -101 << "" << true << internal.arg("<TODO: Undescribed error code -101>");
    // The sign of the code matters for a fallback too: "odd" gets the prefix at -101, while "Relay
    // says no" at 999 stays bare with the same flag.
    QTest::newRow("-101 fallback wrapped") << -101 << "odd" << true << internal.arg("odd");
    // -50 lies above -89, so the marker text stays without a prefix even though wrap is set.
    QTest::newRow("-50 never wrapped") << -50 << "" << true << "<TODO: Undescribed error code -50>";
}

void test_api_error::description()
{
    QFETCH(int, code);
    QFETCH(QString, fallback);
    QFETCH(bool, wrap);
    QFETCH(QString, text);

    bl::test::sample_service service;
    // The cast lets the table hold plain numbers, including those with no listed text. The service
    // is not initialised, as looking up a text needs no relay.
    QCOMPARE(service.get_api_error_description(ApiError(code), fallback, wrap), text);
}

void test_api_error::default_description_is_wrapped()
{
    bl::test::sample_service service;
    // The service is the handle's parent and deletes it when it goes out of scope.
    auto* handle = new bl::test::sample_handle(&service);
    // No wrap flag is passed: this call wraps by itself, and -99 is in the range that takes the
    // prefix.
    service.mark_error_with_default_description(handle, schema_invalid);
    QCOMPARE(int(handle->error), -99);
    QCOMPARE(handle->error_text,
        QString("An internal error happened: Failed to Validate JSON schema. See application log for details."));
}

void test_api_error::german_catalogue_is_embedded()
{
    QTranslator german;
    // The path starts with a colon, so the catalogue must come from the resources built into the
    // program; a file next to it would not do.
    QVERIFY(german.load(":/translations/relaygate_de"));
    QCoreApplication::installTranslator(&german);
    // The three texts are fetched while the translator is installed. They are plain strings
    // afterwards and keep their German words once it is removed.
    const QString network = describe_api_error(network_error, QString(), true);
    const QString wrapped = describe_api_error(image_encode_failed, QString(), true);
    const QString unauthorized = describe_api_error(ApiError(101), QString(), false);
    QCoreApplication::removeTranslator(&german);

    QCOMPARE(network, QString("Netzwerkfehler"));
    QCOMPARE(wrapped, QString("Ein interner Fehler ist aufgetreten: Das Bild konnte nicht codiert werden"));
    // Only the end is compared: it shows that the address is inserted into the translated sentence
    // as well.
    QVERIFY(unauthorized.endsWith("help@relay.test."));
}

BL_TEST_GUILESS_MAIN(test_api_error)
#include "test_api_error.moc"
