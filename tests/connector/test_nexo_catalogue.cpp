/*
 * Checks that error texts come out in German where the catalogue has a row and stay English where
 * it has none.
 */
#include "bl_test_main.h"
#include "connector/nexo_client.h"
#include "connector/nexo_error_info.h"

#include <QSettings>
#include <QTest>

// The first client of a process installs the catalogue of the language in setting "lang".
class test_nexo_catalogue : public QObject {
    Q_OBJECT

private slots:
    void german_rows_are_used_other_texts_stay_english()
    {
        // The setting must be stored before the client is built. Status 502 then gets the German
        // row and 429 the English text.
        QSettings().setValue("lang", "de");
        vel::nexo::client first;
        QCOMPARE(vel::nexo::parse_error_body({}, 502).message, QStringLiteral("Anfrage fehlgeschlagen (HTTP 502)."));
        QCOMPARE(vel::nexo::error_from_network_reply({}, 429, QNetworkReply::UnknownContentError, {},
                                                     vel::nexo::request_error::api, {})
                     .message,
                 QStringLiteral("Too many requests."));
    }
};

BL_TEST_GUILESS_MAIN(test_nexo_catalogue)
#include "test_nexo_catalogue.moc"
