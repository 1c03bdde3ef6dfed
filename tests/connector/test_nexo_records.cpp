/*
 * Feeds small pieces of JSON to the record parsers and checks the fields that come out, with no
 * client and no network involved. Most data rows hold just the part under test, and the test wraps
 * it into a complete object before parsing. The parsers report no errors: a missing field or one
 * of the wrong type leaves a default, and much of what is checked here is which default that is.
 * One test also depends on the language stored in QSettings.
 */
#include "bl_test_main.h"
#include "connector/nexo_asset.h"
#include "connector/nexo_folder.h"
#include "connector/nexo_provider.h"
#include "connector/nexo_search_filter.h"
#include "connector/nexo_token.h"
#include "connector/nexo_user_profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

class test_nexo_records : public QObject {
    Q_OBJECT

private slots:
    void asset_reads_every_field();
    void asset_download_hash_data();
    void asset_download_hash();
    void provider_fallbacks_and_capabilities();
    void provider_search_flags_data();
    void provider_search_flags();
    void provider_help_follows_language_data();
    void provider_help_follows_language();
    void filter_multi_choice_data();
    void filter_multi_choice();
    void filter_option_counts();
    void folder_and_profile();
    void more_to_string_data();
    void more_to_string();
    void token_payload_and_expiry();
};

namespace {

// Turns fixture text into an object. Broken JSON aborts the whole run, so a typo in a fixture
// cannot pass for a parser that found nothing.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

// Mixes clean fields with awkward ones on purpose: numbers written as text, an empty url, a null
// value and a list element that is not an object.
const char* const full_asset = R"({
  "id": "a1", "name": "Harbour.jpg", "parentPath": "/Shoots/2024", "mimeType": "image/jpeg",
  "fileSize": "123456789012", "xSizePx": "4000", "ySizePx": 3000, "created": 1700000000000,
  "modified": 1700000001000, "version": 3, "thumbnailUrl": "https://dam/t/a1", "downloadUrl": "https://dam/d/a1",
  "assetDetailsExternalUrl": "https://dam/a1", "type": "image",
  "downloadHashSha1": "da39a3ee", "downloadHash": "plain",
  "capabilities": {"canRenameAsset": true, "canDeleteAsset": false},
  "conversions": [
    {"id": "r1", "name": "Web", "extension": "jpg", "url": "", "downloadUrl": "https://dam/r1"},
    {"id": "r2", "name": "Print", "extension": "tif", "url": "https://dam/r2", "disabled": true},
    "not an object"
  ],
  "values": [
    {"identifier": "dc:title", "value": null},
    {"id": "iptc:city", "label": "City"}
  ]
})";

} // namespace


void test_nexo_records::asset_reads_every_field()
{
    const vel::nexo::asset a = vel::nexo::parse_asset(json(full_asset));
    QCOMPARE(a.id, QStringLiteral("a1"));
    QCOMPARE(a.name, QStringLiteral("Harbour.jpg"));
    QCOMPARE(a.parent_path, QStringLiteral("/Shoots/2024"));
    QCOMPARE(a.mime_type, QStringLiteral("image/jpeg"));
    QCOMPARE(a.file_size, Q_INT64_C(123456789012)); // digits in a string still count
    QCOMPARE(a.x_size_px, 0);                       // but not for a plain int field
    QCOMPARE(a.y_size_px, 3000);
    QCOMPARE(a.created, Q_INT64_C(1700000000000));
    QCOMPARE(a.modified, Q_INT64_C(1700000001000));
    QCOMPARE(a.version, 3);
    QCOMPARE(a.thumbnail_url, QStringLiteral("https://dam/t/a1"));
    QCOMPARE(a.download_url, QStringLiteral("https://dam/d/a1"));
    QCOMPARE(a.details_url, QStringLiteral("https://dam/a1"));
    QCOMPARE(a.type, QStringLiteral("image"));
    QCOMPARE(a.capabilities.value("canRenameAsset").toBool(), true);
    QCOMPARE(a.capabilities.value("canDeleteAsset").toBool(), false);
    QVERIFY(!a.capabilities.contains("canUpdateAsset"));

    // The element that is not an object keeps its place, so the list is as long as the one in the
    // JSON.
    QCOMPARE(a.renditions.size(), 3);
    // The url of r1 is empty, so its downloadUrl is used; r2 has a url of its own.
    QCOMPARE(a.renditions[0].url, QStringLiteral("https://dam/r1"));
    QCOMPARE(a.renditions[0].extension, QStringLiteral("jpg"));
    QCOMPARE(a.renditions[1].url, QStringLiteral("https://dam/r2"));
    QVERIFY(a.renditions[1].disabled);
    QVERIFY(a.renditions[2].id.isEmpty()); // a non-object element reads as an empty record

    QCOMPARE(a.values.size(), 2);
    // This entry has no "id", so "identifier" supplies it.
    QCOMPARE(a.values[0].id, QStringLiteral("dc:title"));
    // A "value" key that is present decides, even when it holds null.
    QVERIFY(a.values[0].value.isNull());
    QCOMPARE(a.values[1].id, QStringLiteral("iptc:city"));
    // Without a "value" key the entry itself becomes the value, which is why its label can be read
    // from it.
    QCOMPARE(a.values[1].value.toObject().value("label").toString(), QStringLiteral("City"));
}

// The first key present decides both the hash and the algorithm: the keys that name an algorithm
// come before the plain one, and SHA-256 comes before MD5. The plain key gives no hint of the
// algorithm, so it is reported as unknown.
void test_nexo_records::asset_download_hash_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("algorithm");
    QTest::newRow("sha1 before the plain key") << QByteArray(R"("downloadHashSha1":"s1","downloadHash":"p")") << "s1"
                                               << "sha1";
    QTest::newRow("sha256 first") << QByteArray(R"("downloadHashMd5":"m","downloadHashSha256":"s2")") << "s2"
                                  << "sha256";
    QTest::newRow("plain key only") << QByteArray(R"("downloadHash":"p")") << "p" << "unknown";
    // The MD5 key is there but null, so the hash is empty and the plain key is not tried. Falling
    // through to "p" would pair a hash with the wrong algorithm.
    QTest::newRow("present as null still decides") << QByteArray(R"("downloadHashMd5":null,"downloadHash":"p")")
                                                   << "" << "md5";
    QTest::newRow("none of the keys") << QByteArray(R"("x":1)") << "" << "";
}

void test_nexo_records::asset_download_hash()
{
    QFETCH(QByteArray, fields);
    // The temporary text lives until the end of the full expression, long enough for json to copy
    // it.
    const auto a = vel::nexo::parse_asset(json(("{" + fields + "}").constData()));
    QTEST(a.download_hash, "hash");
    QTEST(a.download_hash_algorithm, "algorithm");
}

void test_nexo_records::provider_fallbacks_and_capabilities()
{
    const auto p = vel::nexo::parse_provider(json(R"({
      "id": "", "provider": "damsel", "name": "", "title": "Damsel DAM", "isDisabledForHost": true,
      "isUnsupported": 1, "unsupportedAdapterTitle": "Old", "unsupportedAdapterDescription": "Too old",
      "capabilities": {"directAccessHelper": "helper", "loginOnly": true, "folderNavigationDisabled": true}
    })"));
    // An empty string counts as missing: the id falls back to "provider" and the name to "title".
    QCOMPARE(p.id, QStringLiteral("damsel"));
    QCOMPARE(p.name, QStringLiteral("Damsel DAM"));
    QVERIFY(p.disabled_for_host);
    QVERIFY(!p.unsupported); // only JSON true counts
    QCOMPARE(p.unsupported_adapter_title, QStringLiteral("Old"));
    QCOMPARE(p.unsupported_adapter_description, QStringLiteral("Too old"));
    QVERIFY(p.direct_access_helper);
    QVERIFY(p.login_only);
    QVERIFY(p.folder_navigation_disabled);
    QVERIFY(!p.asset_search);

    // Capabilities that are a list and not an object read as if there were none.
    const auto bare = vel::nexo::parse_provider(json(R"({"id":"x","capabilities":[1]})"));
    QVERIFY(!bare.direct_access_helper && !bare.asset_search && !bare.login_only && bare.search_help.isEmpty());
}

// An assetSearch object switches search on even when it is empty, and its members then switch on
// the details. The access helper follows another rule: only text that is not empty counts, so
// neither "" nor true is enough.
void test_nexo_records::provider_search_flags_data()
{
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<bool>("asset_search");
    QTest::addColumn<bool>("parent_id");
    QTest::addColumn<bool>("in_folder");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<bool>("helper");
    QTest::newRow("empty search object") << QByteArray(R"({"assetSearch":{}})") << true << false << false << false
                                         << false;
    QTest::newRow("all search flags")
        << QByteArray(R"({"assetSearch":{"supportsParentId":true,"alwaysSearchInFolder":true,"similarSearch":true}})")
        << true << true << true << true << false;
    QTest::newRow("search false") << QByteArray(R"({"assetSearch":false})") << false << false << false << false
                                  << false;
    QTest::newRow("helper empty text") << QByteArray(R"({"directAccessHelper":""})") << false << false << false
                                       << false << false;
    QTest::newRow("helper json true") << QByteArray(R"({"directAccessHelper":true})") << false << false << false
                                      << false << false;
    QTest::newRow("helper any text") << QByteArray(R"({"directAccessHelper":"x"})") << false << false << false
                                     << false << true;
}

void test_nexo_records::provider_search_flags()
{
    QFETCH(QByteArray, capabilities);
    const auto p = vel::nexo::parse_provider(json(("{\"id\":\"p\",\"capabilities\":" + capabilities + "}").constData()));
    QTEST(p.asset_search, "asset_search");
    QTEST(p.search_supports_parent_id, "parent_id");
    QTEST(p.search_always_in_folder, "in_folder");
    QTEST(p.similar_search, "similar");
    QTEST(p.direct_access_helper, "helper");
}

// The help text follows the language setting, here German, and falls back to English when the
// German text is missing or empty.
void test_nexo_records::provider_help_follows_language_data()
{
    QTest::addColumn<QByteArray>("help");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only english") << QByteArray(R"({"en":"Type words"})") << "Type words";
    QTest::newRow("german and english") << QByteArray(R"({"en":"Type words","de":"Wörter eingeben"})")
                                        << "Wörter eingeben";
    QTest::newRow("german empty") << QByteArray(R"({"en":"Type words","de":""})") << "Type words";
}

void test_nexo_records::provider_help_follows_language()
{
    QFETCH(QByteArray, help);
    // The language is read while parsing, so it has to be set before the call.
    QSettings().setValue("lang", "de");
    const auto p = vel::nexo::parse_provider(
        json(("{\"id\":\"p\",\"capabilities\":{\"assetSearch\":{\"help\":" + help + "}}}").constData()));
    // Removed before the check, because a failing QTEST leaves the function at once and would let
    // the setting reach later tests.
    QSettings().remove("lang");
    QTEST(p.search_help, "expected");
}

// A filter allows several choices only if it has options and every id begins with "multi$". One
// plain id among three is enough to turn it off, and so is an empty list.
void test_nexo_records::filter_multi_choice_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("multi");
    QTest::newRow("all prefixed") << QByteArray(R"([{"id":"multi$a"},{"id":"multi$b"}])") << true;
    QTest::newRow("one without prefix") << QByteArray(R"([{"id":"multi$a"},{"id":"b"},{"id":"multi$c"}])") << false;
    QTest::newRow("no options") << QByteArray("[]") << false;
    QTest::newRow("suffix does not count") << QByteArray(R"([{"id":"amulti$"}])") << false;
    QTest::newRow("prefix is case-sensitive") << QByteArray(R"([{"id":"Multi$a"}])") << false;
}

void test_nexo_records::filter_multi_choice()
{
    QFETCH(QByteArray, options);
    const auto f = vel::nexo::parse_filter(json(("{\"id\":\"f\",\"name\":\"Kind\",\"options\":" + options + "}").constData()));
    QTEST(f.multi_choice, "multi");
    // Options without the prefix change the flag but are not dropped from the list.
    QCOMPARE(f.options.size(), QJsonDocument::fromJson(options).array().size());
}

// A count of -1 means that none was given, which a real count of zero must not be confused with.
void test_nexo_records::filter_option_counts()
{
    const auto f = vel::nexo::parse_filter(json(R"({"id":"f","name":"Kind","options":[
      {"id":"a","name":"A","isActive":true,"count":5},{"id":"b","count":"5"},{"id":"c"},{"id":"d","count":2.5}]})"));
    QCOMPARE(f.id, QStringLiteral("f"));
    QCOMPARE(f.name, QStringLiteral("Kind"));
    QCOMPARE(f.options.size(), 4);
    QCOMPARE(f.options[0].name, QStringLiteral("A"));
    QVERIFY(f.options[0].is_active);
    QCOMPARE(f.options[0].count, 5);
    // Digits in a string are not taken as a count, so "5" reads like a missing one.
    QCOMPARE(f.options[1].count, -1);
    QCOMPARE(f.options[2].count, -1);
    // 2.5 is a number, so it is not treated as missing, but it is not a whole one and reads as 0.
    QCOMPARE(f.options[3].count, 0);
}

void test_nexo_records::folder_and_profile()
{
    const auto f = vel::nexo::parse_folder(json(R"({"id":"f1","name":"Shoots","extra":1})"));
    QCOMPARE(f.id, QStringLiteral("f1"));
    QCOMPARE(f.name, QStringLiteral("Shoots"));
    // A number as id and a null name both give empty text; the 7 is not converted to "7".
    const auto odd = vel::nexo::parse_folder(json(R"({"id":7,"name":null})"));
    QVERIFY(odd.id.isEmpty() && odd.name.isEmpty());
    const auto profile = vel::nexo::parse_user_profile(json(R"({"user":"ada","account":"studio"})"));
    QCOMPARE(profile.user, QStringLiteral("ada"));
    QCOMPARE(profile.account, QStringLiteral("studio"));
}

// Numbers, text and true become their plain text. Null, undefined and a list all become empty
// text.
void test_nexo_records::more_to_string_data()
{
    QTest::addColumn<QJsonValue>("more");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << QJsonValue(25) << "25";
    QTest::newRow("string") << QJsonValue("next-7") << "next-7";
    QTest::newRow("true") << QJsonValue(true) << "true";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
}

void test_nexo_records::more_to_string()
{
    QFETCH(QJsonValue, more);
    QTEST(vel::nexo::json_more_to_string(more), "text");
}

void test_nexo_records::token_payload_and_expiry()
{
    // Without a dot there is no payload part, and the result is an empty object.
    QVERIFY(vel::nexo::token_payload("no-dots").isEmpty());
    // Seven payload bytes give ten Base64 characters, which need two '=' to decode.
    const QByteArray seven = QByteArray(R"({"e":1})").toBase64(QByteArray::Base64UrlEncoding |
                                                               QByteArray::OmitTrailingEquals);
    QCOMPARE(seven.size(), 10);
    QCOMPARE(vel::nexo::token_payload("h." + QString::fromLatin1(seven) + ".s").value("e").toInt(), 1);
    // An empty first part and a missing third part do no harm: the payload is what follows the
    // first dot, up to the next one or the end.
    QCOMPARE(vel::nexo::token_payload("." + QString::fromLatin1(seven)).value("e").toInt(), 1);

    // Nine bytes give exactly twelve Base64 characters, so this token needs no padding, unlike the
    // one above.
    const QString token = "h." + QString::fromLatin1(QByteArray(R"({"exp":1})").toBase64(
                                     QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // exp counts seconds since the start of 1970 in UTC, so 1 is one second after it.
    QCOMPARE(vel::nexo::token_expiry(token), QDateTime::fromSecsSinceEpoch(1, Qt::UTC));

    const QString text_exp = "h." + QString::fromLatin1(QByteArray(R"({"exp":"1"})").toBase64(
                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // An expiry written as text is not converted; the result is an invalid date, the same as for a
    // token that cannot be read at all.
    QVERIFY(!vel::nexo::token_expiry(text_exp).isValid());
    QVERIFY(!vel::nexo::token_expiry("opaque-token").isValid());
}

// QtTest runs the private slots declared above. The class is defined in a .cpp file, so its moc
// output has to be included here, after the class.
BL_TEST_GUILESS_MAIN(test_nexo_records)
#include "test_nexo_records.moc"
