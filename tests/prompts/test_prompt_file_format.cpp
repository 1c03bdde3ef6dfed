/*
 * Pins down the prompt file format, as plain JSON and as a zip holding that JSON. Prompts are
 * written through the SnippetCollection serializers, then checked both as raw bytes and through
 * the loader, so a change on either side shows. Further tests cover failed or oversized writes,
 * which must leave the old file untouched, damaged archives, and input with missing or mistyped
 * fields. Loading and validatePromptJson are tested apart because they are not equally strict: the
 * loader takes versions that validation refuses. The slots of the class share one temporary
 * folder.
 */
#include "bl_test_main.h"
#include "prompt_fixtures.h"

#include "prompts/PromptVariantConversion.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetZip.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace vel;

namespace {

// Two variants, two pictures: ref10 with a crop in variant B, ref2 full in both.
void twoVariantPrompt(Snippet& snippet, SnippetPictureMap& pictures)
{
    snippet.name = "Sunset";
    snippet.text = "a sunset";
    snippet.category = "Nature";
    snippet.datetime = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3));
    // No identifier yet, so the writer has to create one.
    snippet.uuid = Snippet::UUID_NONE;
    // Variant B has a width of 16 but a height of 0, an incomplete ratio, which must be neither
    // written nor read back.
    snippet.variants = {SnippetVariant{"A", "a sunset", true, "m1", "Model One", 16, 9},
                        SnippetVariant{"B", "a red sunset", false, {}, {}, 16, 0}};
    SnippetPicture p10;
    p10.base64image = "QUJD";
    p10.slotNumber = 10;
    p10.originalFileName = "beach.jpg";
    // The entries are matched to the prompt's variants by position: the first belongs to A, the
    // second to B.
    p10.variants = {SnippetPictureVariant{}, SnippetPictureVariant{false, QRectF(0.25, 0.1, 0.5, 0.75)}};
    SnippetPicture p2;
    p2.base64image = "REVG";
    p2.slotNumber = 2;
    p2.active = false;
    // Wider than the full picture by no more than a rounding error, so it must still count as
    // uncropped.
    p2.variants = {SnippetPictureVariant{}, SnippetPictureVariant{true, QRectF(0, 0, 1 + 1e-14, 1)}};
    pictures.insert("ref10", p10);
    pictures.insert("ref2", p2);
}

// The snippet is not const because writing fills in a missing uuid, which callers read afterwards.
// The pictures are a copy, so they can be moved on.
bool writeForm(const QString& form, Snippet& snippet, SnippetPictureMap pictures, const QString& path)
{
    return form == "zip" ? SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, std::move(pictures), path)
                         : SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, std::move(pictures), path);
}

// Gives the JSON text for either form, so the same checks serve both. The suffix is compared
// exactly, which suits the lower-case names used here.
QByteArray promptBytes(const QString& path)
{
    return path.endsWith(".zip") ? readSnippetJsonFromZip(path) : fixture::readFile(path);
}

// Keys of the top-level object, in the order they appear in the indented text.
QStringList topLevelKeysInTextOrder(const QByteArray& text)
{
    QStringList keys;
    // Exactly four spaces before the quote means the first level of indentation; deeper keys have
    // more and do not match. The multiline option lets ^ match at every line start.
    static const QRegularExpression key(QStringLiteral("^    \"([^\"]+)\":"), QRegularExpression::MultilineOption);
    for (auto it = key.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

// Version 4: the third group starts with 4, the fourth with 8, 9, a or b. Lower case and no
// braces, unlike the default form of QUuid::toString().
const QRegularExpression kUuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class test_prompt_file_format : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The folder is shared by all slots, so two tests using the same name would overwrite each
    // other's file.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString writeJson(const QString& name, const QByteArray& json) const
    {
        const QString p = path(name);
        fixture::writeFile(p, json);
        return p;
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("json") << "json";
        QTest::newRow("zip") << "zip";
    }
    void roundTrip()
    {
        QFETCH(QString, form);
        Snippet snippet;
        SnippetPictureMap pictures;
        twoVariantPrompt(snippet, pictures);
        const QString file = path("round trip." + form);
        QVERIFY(writeForm(form, snippet, pictures, file));
        // The writer stores the new uuid in the caller's snippet too; the file is compared with it
        // below.
        QVERIFY(kUuidV4.match(snippet.uuid).hasMatch());

        const QByteArray bytes = promptBytes(file);
        QVERIFY(bytes.endsWith("}\n"));
        // The parentheses keep the commas of the list from being taken as macro arguments. The
        // list also shows that no key is written for the title picture that was never set.
        QCOMPARE(topLevelKeysInTextOrder(bytes),
                 (QStringList{"category", "datetime", "formatVersion", "images", "name", "text", "uuid", "variants"}));
        // Every nested object is sorted and indented by four spaces: the canonical form.
        QCOMPARE(bytes, QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented));

        const QJsonObject o = fixture::parseObject(bytes);
        QCOMPARE(o["formatVersion"].toString(), QString("2.8"));
        QCOMPARE(o["uuid"].toString(), snippet.uuid);
        // Local time without zone or milliseconds.
        QCOMPARE(o["datetime"].toString(), QString("2025-03-07T09:05:03"));
        const QJsonArray images = o["images"].toArray();
        QCOMPARE(images[0].toObject()["ref"].toString(), QString("ref10")); // string order
        // The crop is written for variant B, where it differs from the full picture, and left out
        // for A.
        QVERIFY(images[0].toObject()["variants"].toArray()[1].toObject().contains("rectCrop"));
        QVERIFY(!images[0].toObject()["variants"].toArray()[0].toObject().contains("rectCrop"));
        QVERIFY(!images[1].toObject()["variants"].toArray()[1].toObject().contains("rectCrop")); // within tolerance
        QVERIFY(!images[1].toObject().contains("originalFileName"));
        const QJsonObject a = o["variants"].toArray()[0].toObject();
        const QJsonObject b = o["variants"].toArray()[1].toObject();
        QCOMPARE(a["aspectRatioW"].toInt(), 16);
        QCOMPARE(a["aspectRatioH"].toInt(), 9);
        // With a height of 0 both keys are missing, not just the height.
        QVERIFY(!b.contains("aspectRatioW") && !b.contains("aspectRatioH"));
        QVERIFY(!b.contains("aiModelId"));

        Snippet read;
        QString version;
        QVERIFY(SnippetCollection::loadSnippetFromFile(file, read, &version));
        QCOMPARE(version, QString("2.8"));
        QCOMPARE(read.filePath, QFileInfo(file).absoluteFilePath());
        // The seed depends on the file path alone, so it can be computed without loading the file.
        QCOMPARE(read.seed, SnippetCollection::seedFromFilePath(file));
        QCOMPARE(read.seed.size(), 40);
        QCOMPARE(read.uuid, snippet.uuid);
        QCOMPARE(read.datetime, snippet.datetime);
        QCOMPARE(read.category, QString("Nature"));
        QCOMPARE(read.variants.size(), 2);
        QCOMPARE(read.variants[0].aiModelName, QString("Model One"));
        QVERIFY(!read.variants[1].enabled);
        // The width of 16 is lost on purpose of the format: half a ratio is not stored, and
        // missing keys read as 0.
        QCOMPARE(read.variants[1].aspectRatioW, 0);

        const SnippetPictureMap readPictures = SnippetCollection::referencePicturesFromPromptFile(file);
        QCOMPARE(readPictures.keys(), (QStringList{"ref10", "ref2"}));
        QCOMPARE(readPictures["ref10"].base64image, QString("QUJD"));
        QCOMPARE(readPictures["ref10"].originalFileName, QString("beach.jpg"));
        QVERIFY(!readPictures["ref2"].active);
        QCOMPARE(readPictures["ref2"].slotNumber, 2);
        // Joins the two halves of the format: pictures hold their settings per variant in a list,
        // while editing needs them per variant, keyed by picture. Entry 1 of ref10 must arrive at
        // variant 1.
        const QList<PromptVariant> editing = buildPromptVariantsFromSnippetAndPictures(read, readPictures);
        QCOMPARE(editing[1].pictureVariants["ref10"].rectCrop, QRectF(0.25, 0.1, 0.5, 0.75));
        QVERIFY(!editing[1].pictureVariants["ref10"].active);
    }

    void emptyImagesAndNoVariants()
    {
        Snippet snippet;
        snippet.text = "plain";
        // A blank uuid counts as missing and is replaced.
        snippet.uuid = "  ";
        const QString file = path("plain.json");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, {}, file));
        const QJsonObject o = fixture::parseObject(fixture::readFile(file));
        // The images key is written even when empty, as an array; the other empty fields are left
        // out altogether.
        QVERIFY(o["images"].isArray());
        QVERIFY(o["images"].toArray().isEmpty());
        QVERIFY(!o.contains("variants"));
        QVERIFY(!o.contains("datetime") && !o.contains("category") && !o.contains("titlePicture"));
        QVERIFY(kUuidV4.match(o["uuid"].toString()).hasMatch());

        // Set again because the first write has replaced the blank one. Any text that is not blank
        // is kept, even if it is not a well-formed UUID.
        snippet.uuid = "kept-uuid";
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, {}, file));
        QCOMPARE(fixture::parseObject(fixture::readFile(file))["uuid"].toString(), QString("kept-uuid"));
    }

    void failedWriteKeepsPreviousFile_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("json") << "json";
        QTest::newRow("zip") << "zip";
    }
    void failedWriteKeepsPreviousFile()
    {
        QFETCH(QString, form);
        QTemporaryDir dir;
        const QString file = dir.filePath("keep." + form);
        Snippet small;
        small.text = "small";
        QVERIFY(writeForm(form, small, {}, file));
        const QByteArray before = fixture::readFile(file);

        // A file size limit makes the write fail part-way, even for root.
        Snippet large;
        large.text = "large";
        SnippetPictureMap pictures;
        // 50000 words of 4 bytes are 200000 random bytes, or 266668 characters of base64. Random
        // data hardly compresses, so the zip form also stays far above the 4096 byte limit.
        QList<quint32> words(50000);
        QRandomGenerator::global()->fillRange(words.data(), words.size());
        const QByteArray noise(reinterpret_cast<const char*>(words.constData()), words.size() * 4);
        pictures["ref1"].base64image = QString::fromLatin1(noise.toBase64());
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        // Just the soft limit is lowered; the hard limit stays, so the old value can be put back
        // without privileges.
        limited.rlim_cur = 4096;
        // Crossing the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write call returns an error instead, and that is the case under test.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        // The result is kept and checked later: a failing QVERIFY returns at once and would leave
        // limit and signal handler changed for the remaining tests.
        const bool written = writeForm(form, large, pictures, file);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QCOMPARE(fixture::readFile(file), before);
        // The failed attempt must not leave a partly written file beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep." + form});
    }

    void zipEntryNaming()
    {
        Snippet snippet;
        snippet.text = "spring";
        const QString file = path("Spring sale 2.0.zip");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, {}, file));
        // The entry is named after the part before the first dot, so "2.0" becomes "2".
        QCOMPARE(fixture::zipEntryNames(file), QStringList{"Spring sale 2.json"});

        const QString umlaut = path("Frühling.zip");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, {}, umlaut));
        QCOMPARE(fixture::zipEntryNames(umlaut), QStringList{"Frühling.json"});
        // The flag in the zip header tells other programs that the entry name is UTF-8; without it
        // they may read the umlaut in another encoding.
        QVERIFY(fixture::firstZipEntryFlaggedUtf8(umlaut));
    }

    void zipReading_data()
    {
        QTest::addColumn<QList<fixture::ZipEntry>>("entries");
        QTest::addColumn<bool>("readable");
        const QByteArray good = R"({"text": "inside"})";
        // The matching entry comes second, so a reader that takes the first one fails here.
        QTest::newRow("exact entry") << QList<fixture::ZipEntry>{{"other.json", "{}"}, {"Spring sale 2.json", good}}
                                     << true;
        // macOS adds a parallel __MACOSX tree whose files can carry the same names. It comes first
        // here and must be passed over, while an entry inside an ordinary folder is accepted.
        QTest::newRow("folder beside __MACOSX")
            << QList<fixture::ZipEntry>{{"__MACOSX/", {}, true},
                                        {"__MACOSX/Spring sale 2/Spring sale 2.json", "\x00\x05junk"},
                                        {"Spring sale 2/", {}, true},
                                        {"Spring sale 2/Spring sale 2.json", good}}
            << true;
        // Even a single JSON entry is refused when its name does not match the archive's.
        QTest::newRow("differently named") << QList<fixture::ZipEntry>{{"prompt.json", good}} << false;
        QTest::newRow("wrong letter case") << QList<fixture::ZipEntry>{{"spring SALE 2.json", good}} << false;
    }
    void zipReading()
    {
        QFETCH(QList<fixture::ZipEntry>, entries);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        // By the naming rule above, the expected entry is "Spring sale 2.json".
        const QString file = dir.filePath("Spring sale 2.0.zip");
        QVERIFY(fixture::writeZip(file, entries));
        Snippet snippet;
        QCOMPARE(SnippetCollection::loadSnippetFromFile(file, snippet), readable);
        if (readable)
            QCOMPARE(snippet.text, QString("inside"));
    }

    void damagedZipIsAReadFailure_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("declared 4 GiB") << "declared-huge";
        QTest::newRow("declared smaller") << "declared-small";
        QTest::newRow("over 64 MiB") << "oversized";
    }
    void damagedZipIsAReadFailure()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString file = dir.filePath("p.zip");
        // The JSON is valid and has a picture, so an empty result below comes from the damage and
        // not from missing content.
        QByteArray json = R"({"text": "fine", "images": ["QUJD"]})";
        // Spaces after the object leave the JSON valid; the size alone, limit plus the object's
        // own length, is the reason for refusal.
        if (damage == "oversized")
            json.append(QByteArray(kMaxZipEntryBytes, ' '));
        QVERIFY(fixture::writeZip(file, {{"p.json", json}}));
        QByteArray zip = fixture::readFile(file);
        // The bytes start like a zip entry but continue as plain text. Truncating removes the
        // directory at the archive's end. The declared sizes lie on both sides of the truth:
        // nearly 4 GiB must not be believed, and 4 bytes must not yield a shortened text.
        if (damage == "random")
            zip = QByteArrayLiteral("PK\x03\x04 not really a zip archive at all");
        else if (damage == "truncated")
            zip.chop(zip.size() / 2);
        else if (damage == "declared-huge")
            fixture::setDeclaredSizeOfFirstEntry(zip, 0xFFFFFF00u);
        else if (damage == "declared-small")
            fixture::setDeclaredSizeOfFirstEntry(zip, 4);
        QVERIFY(fixture::writeFile(file, zip));

        // All three readers must agree: no bytes, no snippet, no pictures.
        QVERIFY(readSnippetJsonFromZip(file).isEmpty());
        Snippet snippet;
        QVERIFY(!SnippetCollection::loadSnippetFromFile(file, snippet));
        QVERIFY(SnippetCollection::extractPicturesFromZipFile(file).isEmpty());
    }

    // A zip the reader would refuse is never written, neither whole nor patched.
    void zipTooLargeToReadIsNotWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("big.zip");
        Snippet snippet;
        snippet.text = "big";
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, {}, file));
        const QByteArray before = fixture::readFile(file);

        // Repeated letters compress to very little, so the archive would be small. The limit
        // concerns the unpacked JSON, which exceeds it as soon as anything surrounds this string.
        const QString huge(kMaxZipEntryBytes, QLatin1Char('A'));
        SnippetPictureMap pictures;
        pictures["ref1"].base64image = huge;
        QVERIFY(!SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, pictures, file));
        QCOMPARE(fixture::readFile(file), before);
        // This call changes an existing archive instead of writing a whole prompt, so it needs the
        // size check as well.
        QVERIFY(!SnippetCollection::updateTitlePicture(file, huge));
        QCOMPARE(fixture::readFile(file), before);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.zip"});
    }

    void readerLeniency_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("variants");
        QTest::addColumn<QString>("version");
        // A text of the wrong type counts as missing, and with no variants either there is nothing
        // to load. A mistyped name, two rows below, is merely dropped.
        QTest::newRow("mistyped text") << QByteArray(R"({"text": 5})") << false << "" << "" << 0 << "";
        QTest::newRow("text only") << QByteArray(R"({"text": "a"})") << true << "a" << "" << 1 << "";
        QTest::newRow("mistyped name") << QByteArray(R"({"name": 3, "text": "a"})") << true << "a" << "" << 1 << "";
        // The number 7 is skipped, leaving one variant, and its text becomes the snippet's text.
        QTest::newRow("variant only") << QByteArray(R"({"variants": [{"text": "x"}, 7]})") << true << "x" << "" << 1
                                      << "";
        QTest::newRow("blank text, empty variants")
            << QByteArray(R"({"text": " ", "variants": []})") << false << "" << "" << 0 << "";
        QTest::newRow("data wrapper") << QByteArray(R"({"data": {"text": "a", "name": "in"}})") << true << "a" << "in"
                                      << 1 << "";
        // The wrapper fills in for what the outer object lacks; a text given outside takes
        // precedence.
        QTest::newRow("outer wins") << QByteArray(R"({"text": "b", "data": {"text": "a"}})") << true << "b" << "" << 1
                                    << "";
        QTest::newRow("variants not an array")
            << QByteArray(R"({"text": "t", "variants": "x"})") << true << "t" << "" << 1 << "";
        QTest::newRow("old version key") << QByteArray(R"({"version": "1.0", "text": "old"})") << true << "old" << ""
                                         << 1 << "1.0";
        QTest::newRow("formatVersion wins")
            << QByteArray(R"({"version": "1.0", "formatVersion": "2.8", "text": "t"})") << true << "t" << "" << 1
            << "2.8";
        QTest::newRow("top-level array") << QByteArray("[1, 2]") << false << "" << "" << 0 << "";
        QTest::newRow("not json") << QByteArray("{text") << false << "" << "" << 0 << "";
    }
    void readerLeniency()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        const QString file = writeJson("lenient.json", json);
        Snippet snippet;
        // Rows without a version expect an empty string, so the loader must overwrite what the
        // caller passed in.
        QString gotVersion = "stale";
        QCOMPARE(SnippetCollection::loadSnippetFromFile(file, snippet, &gotVersion), ok);
        // For refused files only the return value counts; the other columns of those rows are
        // fillers.
        if (!ok)
            return;
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, variants);
        QFETCH(QString, version);
        QCOMPARE(snippet.text, text);
        QCOMPARE(snippet.name, name);
        QCOMPARE(snippet.variants.size(), variants);
        // However the text was given, the first variant and the snippet itself end up with the
        // same one.
        QCOMPARE(snippet.variants[0].text, text);
        QCOMPARE(snippet.uuid, Snippet::UUID_NONE);
        QCOMPARE(gotVersion, version);
    }

    void textOnlyGetsVariantA()
    {
        Snippet snippet;
        QVERIFY(SnippetCollection::loadSnippetFromFile(writeJson("a.json", R"({"text": "a"})"), snippet));
        QCOMPARE(snippet.variants[0].label, QString("A"));
        QVERIFY(snippet.variants[0].enabled);
        // A file that does not exist is an ordinary failure, reported by the return value.
        QVERIFY(!SnippetCollection::loadSnippetFromFile(path("missing.json"), snippet));
    }

    void pictureReading()
    {
        // Elements without a "ref" are named after their one-based position: the plain string
        // becomes ref1, the first object ref2. The number 5 is skipped, and the element with just
        // a slot number has no picture data and is dropped.
        const QJsonObject o = fixture::parseObject(R"({"images": [
            "QkFSRQ==",
            {"base64image": "b2JqZWN0"},
            5,
            {"ref": "ref2", "base64image": "bGF0ZXI=", "slotNumber": 1.5, "active": "no"},
            {"slotNumber": 9},
            {"ref": "ref10", "base64image": "dGVu", "variants": [7, {"active": false,
                "rectCrop": {"x": 0.5, "y": "a", "width": 0.5, "height": 0.5}}, {"rectCrop": {"x": 0.5}}]}
        ]})");
        const SnippetPictureMap pictures = SnippetCollection::extractPicturesFromJsonObject(o);
        QCOMPARE(pictures.keys(), (QStringList{"ref1", "ref10", "ref2"}));
        QCOMPARE(pictures["ref1"].base64image, QString("QkFSRQ=="));
        QCOMPARE(pictures["ref1"].slotNumber, 1);
        QVERIFY(pictures["ref1"].active);
        // The unnamed second element and the later "ref2" share a key: the later wins.
        QCOMPARE(pictures["ref2"].base64image, QString("bGF0ZXI="));
        // 1.5 is not a whole number and gives 0, not the position; "no" is not a boolean, so the
        // picture stays active.
        QCOMPARE(pictures["ref2"].slotNumber, 0);
        QVERIFY(pictures["ref2"].active);
        // With no slot number given, the position counts: sixth in the array, skipped elements
        // included.
        QCOMPARE(pictures["ref10"].slotNumber, 6);
        // Of three entries the number 7 is skipped, so the later ones move up by one.
        QCOMPARE(pictures["ref10"].variants.size(), 2);
        QVERIFY(!pictures["ref10"].variants[0].active);
        // The mistyped y becomes 0 while the other three values are kept.
        QCOMPARE(pictures["ref10"].variants[0].rectCrop, QRectF(0.5, 0, 0.5, 0.5));
        // A rectangle without width and height would be empty, so it is replaced by the full
        // picture.
        QCOMPARE(pictures["ref10"].variants[1].rectCrop, QRectF(0, 0, 1, 1));
        QVERIFY(SnippetCollection::extractPicturesFromJsonObject(fixture::parseObject("{}")).isEmpty());
    }

    void picturesOfACollectionSnippet()
    {
        Snippet snippet;
        snippet.text = "caps";
        SnippetPictureMap pictures;
        pictures["ref1"].base64image = "QUJD";
        // The two ways to the pictures differ on this name: reading by path accepts the upper-case
        // suffix, fetching for a snippet finds nothing.
        const QString upper = path("Caps.ZIP");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, pictures, upper));
        QVERIFY(SnippetCollection::loadSnippetFromFile(upper, snippet));
        QCOMPARE(SnippetCollection::referencePicturesFromPromptFile(upper).size(), 1);
        snippet.options = SnippetCollectionOption::CacheReferencePictures;
        SnippetCollection collection;
        QVERIFY(collection.fetchReferencePicturesForSnippet(snippet).isEmpty()); // suffix compared exactly

        const QString lower = path("cached.json");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, pictures, lower));
        QVERIFY(SnippetCollection::loadSnippetFromFile(lower, snippet));
        snippet.options = SnippetCollectionOption::CacheReferencePictures;
        QCOMPARE(collection.fetchReferencePicturesForSnippet(snippet).size(), 1);
        // The cache is static and keyed by seed, so it is not tied to this collection object.
        QVERIFY(SnippetCollection::s_cachedPictures.contains(snippet.seed));
        // With the file gone, the pictures can come from the cache alone.
        QFile::remove(lower);
        QCOMPARE(collection.fetchReferencePicturesForSnippet(snippet.seed).size(), 1); // from the cache
        QVERIFY(collection.fetchReferencePicturesForSnippet(QString("unknown")).isEmpty());
        // The static cache outlives the test, so it is emptied here for the slots that follow.
        SnippetCollection::s_cachedPictures.clear();
    }

    void validation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("category");
        QTest::newRow("1.0 refused") << QByteArray(R"({"version": "1.0", "text": "a"})") << false
                                     << R"(Unsupported prompt format version "1.0" (minimum 2.0).)" << "";
        // A bare major number is enough, and in the next row surrounding spaces are ignored.
        // Higher versions pass too, since there is a minimum but no maximum.
        QTest::newRow("2") << QByteArray(R"({"formatVersion": "2", "text": "a"})") << true << "" << "";
        QTest::newRow("2.8") << QByteArray(R"({"formatVersion": " 2.8 ", "text": "a"})") << true << "" << "";
        QTest::newRow("3.1") << QByteArray(R"({"formatVersion": "3.1", "text": "a"})") << true << "" << "";
        // A missing version is accepted, unlike an unreadable one. The category is returned
        // trimmed.
        QTest::newRow("no version") << QByteArray(R"({"text": "a", "category": " Pets "})") << true << "" << "Pets";
        QTest::newRow(".5") << QByteArray(R"({"formatVersion": ".5", "text": "a"})") << false
                            << R"(Unsupported prompt format version ".5" (minimum 2.0).)" << "";
        QTest::newRow("abc") << QByteArray(R"({"formatVersion": "abc", "text": "a"})") << false
                             << R"(Unsupported prompt format version "abc" (minimum 2.0).)" << "";
        QTest::newRow("inner version") << QByteArray(R"({"data": {"formatVersion": "1.2", "text": "a"}})") << false
                                       << R"(Unsupported prompt format version "1.2" (minimum 2.0).)" << "";
        QTest::newRow("not json") << QByteArray("nope") << false << "Invalid prompt file: could not parse JSON." << "";
        QTest::newRow("data not object") << QByteArray(R"({"text": "a", "data": 1})") << false
                                         << R"(Invalid prompt file: "data" must be a JSON object.)" << "";
        // For the category the inner value wins, the reverse of what the loader does with the
        // text.
        QTest::newRow("data category")
            << QByteArray(R"({"category": "Outer", "data": {"category": "Inner", "text": "a"}})") << true << ""
            << "Inner";
        QTest::newRow("category not text") << QByteArray(R"({"text": "a", "category": 1})") << false
                                           << R"(Invalid prompt file: "category" must be text.)" << "";
        QTest::newRow("variants not array") << QByteArray(R"({"variants": {}})") << false
                                            << R"(Invalid prompt file: "variants" must be an array.)" << "";
        QTest::newRow("variant not object") << QByteArray(R"({"variants": ["x"]})") << false
                                            << R"(Invalid prompt file: each entry in "variants" must be an object.)"
                                            << "";
        // Variants exist here but none has text, which gives a different message from the next
        // row, where there are no variants at all.
        QTest::newRow("blank variants")
            << QByteArray(R"({"variants": [{"label": "A"}, {"text": " "}]})") << false
            << R"(Invalid prompt file: must include non-empty "text" or at least one variant with non-empty "text".)"
            << "";
        QTest::newRow("nothing") << QByteArray(R"({"name": "n"})") << false
                                 << R"(Invalid prompt file: must include non-empty "text" or a non-empty "variants" array.)"
                                 << "";
    }
    void validation()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, category);
        // Both outputs start with a leftover value: success must clear the error text, and a file
        // without a category must give an empty one.
        QString gotError = "stale";
        QString gotCategory = "stale";
        QCOMPARE(SnippetCollection::validatePromptJson(json, &gotError, &gotCategory), ok);
        QCOMPARE(gotError, error);
        if (ok)
            QCOMPARE(gotCategory, category);
        // Both output pointers are optional, and leaving them out must not change the verdict.
        QCOMPARE(SnippetCollection::validatePromptJson(json, nullptr, nullptr), ok);
    }

    void oldVersionStillLoads()
    {
        const QByteArray json = R"({"version": "1.0", "text": "old"})";
        Snippet snippet;
        // The same bytes pass the loader and fail validation, so tightening the loader to match
        // would make existing old files unreadable.
        QVERIFY(SnippetCollection::loadSnippetFromFile(writeJson("old.json", json), snippet));
        QVERIFY(!SnippetCollection::validatePromptJson(json, nullptr, nullptr));
        // This check looks at the outer JSON type and nothing else, so the old version passes and
        // an array does not.
        QVERIFY(SnippetCollection::promptPayloadIsJsonObject(json));
        QVERIFY(!SnippetCollection::promptPayloadIsJsonObject("[]"));
    }
};

BL_TEST_GUILESS_MAIN(test_prompt_file_format)
#include "test_prompt_file_format.moc"
