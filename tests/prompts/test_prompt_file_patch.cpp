/*
 * Checks that patching a prompt in place, as plain JSON or inside a zip, either yields a complete,
 * repaired document or leaves the old one readable. The tests write a fixture into a temporary
 * directory of their own, patch it through patchSnippetFileJson or a SnippetCollection update
 * call, and read the result back as raw bytes, as a parsed object or through the loader. Several
 * also compare the directory listing, so a stray temporary counts as a failure just as wrong
 * content does.
 */
#include "bl_test_main.h"
#include "file_fault_seams.h"
#include "prompt_fixtures.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetFilePatch.h"
#include "prompts/SnippetZip.h"

#include "vel/core/atomic_file_writer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vel;

namespace {

// Accepts only the lower-case, unbraced, hyphenated form with version digit 4 and a variant digit
// of 8, 9, a or b. The anchors matter: a braced UUID, or one with text around it, must not pass as
// a repaired one.
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// The edit callback for the direct patch tests. No fixture has this key, so finding it in the file
// proves that the callback ran and its change was saved.
void setCategory(QJsonObject& o)
{
    o.insert("category", "Patched");
}

// Hidden files are included so that dot-named temporaries show up too. Sorting by name makes the
// list comparable with a literal.
QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class test_prompt_file_patch : public QObject
{
    Q_OBJECT
private slots:
    // The string "0", a number, blanks and a missing key all count as no uuid and get a new one.
    // Any other string is kept even when it is not in UUID form, as "abc" shows.
    void jsonPatchRepairsAndIndents_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("newUuid");
        QTest::newRow("uuid 0, compact, no version") << QByteArray(R"({"text":"a","uuid":"0"})") << true;
        // This row also carries an older formatVersion, so the stamp has to be overwritten and not
        // just filled in when absent.
        QTest::newRow("uuid number") << QByteArray(R"({"text":"a","uuid":42,"formatVersion":"2.1"})") << true;
        QTest::newRow("uuid blank") << QByteArray(R"({"text":"a","uuid":"  "})") << true;
        QTest::newRow("no uuid") << QByteArray(R"({"text":"a"})") << true;
        QTest::newRow("real uuid kept") << QByteArray(R"({"text":"a","uuid":"abc"})") << false;
    }
    void jsonPatchRepairsAndIndents()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, newUuid);
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        QVERIFY(fixture::writeFile(file, json));
        QVERIFY(patchSnippetFileJson(file, setCategory));

        const QByteArray bytes = fixture::readFile(file);
        // Parsing and writing the bytes again gives the same bytes only if the file is already in
        // Qt's indented layout, so the compact input must have been reformatted.
        QCOMPARE(bytes, QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented));
        const QJsonObject o = fixture::parseObject(bytes);
        QCOMPARE(o["formatVersion"].toString(), QString("2.8"));
        QCOMPARE(o["category"].toString(), QString("Patched"));
        QCOMPARE(o["text"].toString(), QString("a"));
        if (newUuid)
            QVERIFY(kUuid.match(o["uuid"].toString()).hasMatch());
        else
            QCOMPARE(o["uuid"].toString(), QString("abc"));
        QCOMPARE(filesIn(dir), QStringList{"p.json"});
    }

    // The rows fail at different points: the first does not parse, the second parses but has no
    // top-level object to edit, and the third holds valid JSON under a .zip name, which must not
    // be accepted as plain JSON.
    void unpatchableFilesStayByteIdentical_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid json") << "p.json" << QByteArray("{\"text\": \"a\",");
        QTest::newRow("top-level array") << "p.json" << QByteArray("[{\"text\": \"a\"}]");
        QTest::newRow("not a zip") << "p.zip" << QByteArray("{\"text\": \"a\"}");
    }
    void unpatchableFilesStayByteIdentical()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(fixture::writeFile(file, content));
        QVERIFY(!patchSnippetFileJson(file, setCategory));
        QCOMPARE(fixture::readFile(file), content);
        QCOMPARE(filesIn(dir), QStringList{name});
        // A path with no file must report failure too, not start a new document from an empty
        // object.
        QVERIFY(!patchSnippetFileJson(dir.filePath("missing.json"), setCategory));
    }

    void zipWithoutPromptEntryIsUntouched()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.zip");
        // Being valid JSON with a text key is not enough: in p.zip an entry called other.json is
        // not taken for the prompt, so the update has nothing to edit.
        QVERIFY(fixture::writeZip(file, {{"other.json", R"({"text": "a"})"}}));
        const QByteArray before = fixture::readFile(file);
        QVERIFY(!SnippetCollection::updateTitlePicture(file, "pic"));
        QCOMPARE(fixture::readFile(file), before);
        QCOMPARE(filesIn(dir), QStringList{"p.zip"});
    }

    // The patch writes the entry the reader selects, also when a "__MACOSX"
    // copy comes first, and leaves no temporary names behind.
    void zipPatchEditsTheEntryTheReaderReads()
    {
        QTemporaryDir dir;
        // The folder and the entry are named after the part before the first dot. Cutting "Spring
        // sale 2.0.zip" at the last dot instead would give "Spring sale 2.0", which matches no
        // entry here.
        const QString file = dir.filePath("Spring sale 2.0.zip");
        const QByteArray resource = R"({"text": "resource fork"})";
        QVERIFY(fixture::writeZip(file, {{"__MACOSX/Spring sale 2/Spring sale 2.json", resource},
                                         {"Spring sale 2/notes.json", R"({"text": "notes"})"},
                                         {"Spring sale 2/Spring sale 2.json", R"({"text": "real","uuid":"0"})"}}));
        // Left behind by an interrupted earlier run.
        QVERIFY(fixture::writeFile(file + ".qs_snippet_patch_tmp", "stale"));
        // Both stale files lie beside the archive, and the listing below allows only the archive,
        // so a successful patch must also clear leftovers it did not create.
        QVERIFY(fixture::writeFile(file + ".qs_snippet_bak", "stale"));

        QVERIFY(SnippetCollection::updateCardTextFields(file, "Card", "About"));

        const QJsonObject o = fixture::parseObject(readSnippetJsonFromZip(file));
        QCOMPARE(o["text"].toString(), QString("real"));
        QCOMPARE(o["name"].toString(), QString("Card"));
        QCOMPARE(o["titleDescription"].toString(), QString("About"));
        QCOMPARE(o["formatVersion"].toString(), QString("2.8"));
        QVERIFY(kUuid.match(o["uuid"].toString()).hasMatch());
        // Still three: the prompt entry is replaced, not appended as a second copy, and the other
        // two are carried over.
        QCOMPARE(fixture::zipEntryNames(file).size(), 3);
        QCOMPARE(filesIn(dir), QStringList{"Spring sale 2.0.zip"});

        Snippet snippet;
        QVERIFY(SnippetCollection::loadSnippetFromFile(file, snippet));
        QCOMPARE(snippet.name, QString("Card"));
    }

    // A failure or a crash at any rename of a zip patch leaves the old archive
    // or the patched one under the prompt's name, never neither, and no file
    // the collection would list beside it (a killed run can leave only the
    // atomic writer's hidden temporary, which listings skip).
    void zipPatchSurvivesAFaultAtEveryRename_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("rename fails") << false;
        QTest::newRow("killed before the rename") << true;
    }
    void zipPatchSurvivesAFaultAtEveryRename()
    {
        QFETCH(bool, kill);
        QTemporaryDir dir;
        const QString file = dir.filePath("card.zip");
        bool faulted = true;
        // Round n faults the nth rename, and the loop ends with the first round that never gets
        // that far. If a patch made two renames, rounds 1 and 2 would fault and round 3 would run
        // to the end.
        for (int n = 1; faulted; ++n) {
            // Without this bound, a patch that reported a fault every time would loop forever.
            QVERIFY2(n < 10, "the patch never finished");
            // A killed round may leave a temporary behind, so the directory is emptied to let each
            // round start from its own archive alone.
            for (const QString& name : filesIn(dir))
                QVERIFY(QFile::remove(dir.filePath(name)));
            QVERIFY(fixture::writeZip(file, {{"card.json", R"({"text": "t", "name": "Old", "uuid": "u-1"})"},
                                             {"notes.txt", "kept"}}));
            const auto patch = [&] { return SnippetCollection::updateCardTextFields(file, "New", "about"); };
            if (kill) {
                // The result of the patch is dropped because a killed run has none to report; this
                // branch is judged by the files alone.
                faulted = fixture::killedAtRename(n, [&] { patch(); });
            } else {
                // The seam must exist before the patch starts and is gone at the end of this
                // block, before the archive is loaded. The patch has to return false exactly when
                // the nth rename was reached.
                fixture::RenameSeam seam(n, fixture::RenameFault::Fail);
                const bool patched = patch();
                faulted = seam.renames() >= n;
                QCOMPARE(patched, !faulted);
            }
            Snippet snippet;
            QVERIFY2(SnippetCollection::loadSnippetFromFile(file, snippet), qPrintable(QString::number(n)));
            // A faulted round must still show the old name. A patch that had swapped the new
            // archive in before some later rename would fail here.
            QCOMPARE(snippet.name, faulted ? QString("Old") : QString("New"));
            QCOMPARE(fixture::zipEntryData(file, "notes.txt"), QByteArray("kept"));
            for (const QString& name : filesIn(dir))
                QVERIFY2(name == "card.zip" || (kill && is_atomic_write_temporary(name)), qPrintable(name));
        }
    }

    // Another program's wrapped document: the patch edits the object the
    // reader reads and leaves the rest as it was.
    void wrappedDocumentPatchesTheDataObject_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("json") << "wrapped.json";
        QTest::newRow("zip") << "wrapped.zip";
    }
    void wrappedDocumentPatchesTheDataObject()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        const QByteArray document = R"({"data": {"text": "inner", "name": "Old", "titleDescription": "old",
            "uuid": "0", "images": [{"ref": "ref1", "base64image": "QUJD"}]}, "meta": {"by": "other", "n": [1, 2]}})";
        const QByteArray other = R"({"text": "other entry"})";
        const bool zip = fileName.endsWith(".zip");
        if (zip)
            QVERIFY(fixture::writeZip(file, {{"wrapped.json", document}, {"extra.json", other}}));
        else
            QVERIFY(fixture::writeFile(file, document));

        // Two patches in a row: the second must find the inner object again in the file the first
        // one wrote, and keep its edits. The description replaces an existing value, while the
        // picture is a new key.
        QVERIFY(SnippetCollection::updateCardTextFields(file, "New", "about"));
        QVERIFY(SnippetCollection::updateTitlePicture(file, "cGlj"));

        Snippet snippet;
        QVERIFY(SnippetCollection::loadSnippetFromFile(file, snippet));
        QCOMPARE(snippet.name, QString("New"));
        QCOMPARE(snippet.titleDescription, QString("about"));
        QCOMPARE(snippet.titlePicture, QString("cGlj"));
        QCOMPARE(snippet.text, QString("inner"));
        QVERIFY(kUuid.match(snippet.uuid).hasMatch());

        const QJsonObject before = fixture::parseObject(document);
        const QJsonObject after = fixture::parseObject(zip ? readSnippetJsonFromZip(file) : fixture::readFile(file));
        // Equal outer keys show that name, uuid and formatVersion were not added beside "data"
        // instead of inside it.
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after["meta"], before["meta"]);
        const QJsonObject inner = after["data"].toObject();
        QCOMPARE(inner["images"], before["data"].toObject()["images"]);
        QCOMPARE(inner["formatVersion"].toString(), QString("2.8"));
        if (zip) {
            // The order of the entries is compared as well, so the patched entry must keep its
            // place.
            QCOMPARE(fixture::zipEntryNames(file), (QStringList{"wrapped.json", "extra.json"}));
            QCOMPARE(fixture::zipEntryData(file, "extra.json"), other);
        }
    }

    // A null string means leave the field alone, an empty one means clear it. QString's == treats
    // the two as equal, so only isNull() can tell them apart.
    void tileMetadata_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expectedDescription");
        QTest::addColumn<QString>("expectedPicture");
        QTest::newRow("null description") << QString() << "pic" << "old text" << "pic";
        QTest::newRow("empty description clears") << QString("") << "pic" << "" << "pic";
        QTest::newRow("null picture") << "new text" << QString() << "new text" << "old pic";
    }
    void tileMetadata()
    {
        QFETCH(QString, description);
        QFETCH(QString, picture);
        QFETCH(QString, expectedDescription);
        QFETCH(QString, expectedPicture);
        QTemporaryDir dir;
        Snippet snippet;
        snippet.text = "t";
        snippet.titleDescription = "old text";
        snippet.titlePicture = "old pic";
        const QString file = dir.filePath("tile.zip");
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, {}, file));
        QVERIFY(SnippetCollection::updateTileMetadata(file, description, picture));
        const QJsonObject o = fixture::parseObject(readSnippetJsonFromZip(file));
        QCOMPARE(o["titleDescription"].toString(), expectedDescription);
        // toString() gives an empty string for a missing key too, so this check shows that
        // clearing keeps the key.
        QVERIFY(o.contains("titleDescription"));
        QCOMPARE(o["titlePicture"].toString(), expectedPicture);
        QCOMPARE(o["uuid"].toString(), snippet.uuid);
    }
};

BL_TEST_GUILESS_MAIN(test_prompt_file_patch)
#include "test_prompt_file_patch.moc"
