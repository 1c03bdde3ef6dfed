/*
 * Checks how a library of prompt files is sorted into one folder for each category, using real
 * files in temporary folders. Loading moves prompts to where they belong and builds a collection
 * for each category, keyed by its exact name. The folder name may differ from the key, because
 * some characters cannot be used in it, so key, folder and the category stored in the files must
 * stay in step through loads and renames. Change signals are gathered and sent from the event
 * loop, so a test has to run the loop before it counts them.
 */
#include "bl_test_main.h"
#include "prompt_fixtures.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetCollectionOption.h"
#include "prompts/SnippetMultiCollection.h"
#include "prompts/SnippetsUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vel;

namespace {

// Writes a prompt with the given category, making its folder first. The suffix picks the format,
// and the comparison is case-sensitive, so "Old.JSON" takes the JSON branch. The uuid is built
// from the name, so different names give different prompts.
void writePrompt(const QString& path, const QString& name, const QString& category)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Snippet s;
    s.name = name;
    s.text = name + " text";
    s.category = category;
    s.uuid = "u-" + name;
    s.variants = {SnippetVariant{"A", s.text, true, {}, {}, 0, 0}};
    if (path.endsWith(".zip"))
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(s, {}, path));
    else
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, path));
}

QString categoryInFile(const QString& path)
{
    Snippet s;
    // The marker keeps a file that fails to load apart from one whose category is empty.
    return SnippetCollection::loadSnippetFromFile(path, s) ? s.category : QString("<unreadable>");
}

} // namespace

class test_category_collections : public QObject
{
    Q_OBJECT
private slots:
    void folderNames_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "Pets" << "Pets";
        // Each of the nine characters becomes one underscore, so different categories can end up
        // with the same folder name.
        QTest::newRow("nine characters") << "a/b\\c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("slash colon blank") << "a/b: c" << "a_b_ c";
        QTest::newRow("empty") << "" << "category";
        // "." and ".." would mean the library folder and its parent, so their dots are replaced.
        // Dots inside a longer name are harmless and stay.
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "__";
        QTest::newRow("dots inside a name") << "v1.2" << "v1.2";
    }
    void folderNames()
    {
        QFETCH(QString, category);
        QFETCH(QString, folder);
        QCOMPARE(SnippetsUtils::categoryFolderName(category), folder);
        // Whatever the category, its folder is a direct child of the library folder.
        QCOMPARE(QFileInfo(SnippetsUtils::categoryFolderPath("/r/lib", category)).absolutePath(), QString("/r/lib"));
    }

    void rawScan_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("category");
        QTest::newRow("spaced") << QByteArray("{\"name\":\"x\",\n \"category\" :\t \"Pets\"}") << "Pets";
        QTest::newRow("escaped quote") << QByteArray("{\"category\":\"say \\\"hi\\\"\"}") << "say \"hi\"";
        QTest::newRow("escapes") << QByteArray("{\"category\":\"a\\\\b\\tc\"}") << "a\\b\tc";
        // A value that is not a string counts as no category.
        QTest::newRow("number") << QByteArray("{\"category\":5}") << "";
        // The scan stops at the first key, so a nested object further on cannot override it.
        QTest::newRow("first key wins") << QByteArray("{\"category\":\"One\",\"x\":{\"category\":\"Two\"}}") << "One";
        QTest::newRow("unterminated") << QByteArray("{\"category\":\"Pe") << "";
        // Here the word is a value and not a key, so it must not match.
        QTest::newRow("none") << QByteArray("{\"name\":\"category\"}") << "";
    }
    void rawScan()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, category);
        QCOMPARE(SnippetsUtils::scanRawCategory(json), category);
    }

    // The key straddles the boundary of the first 4096-byte read.
    void categoryKeySplitAcrossReads()
    {
        QTemporaryDir dir;
        for (int cut : {4090, 4096, 4100}) {
            QByteArray json = "{\"name\":\"";
            // Pads the text to exactly `cut` bytes. With 4090 the closing quote and comma follow,
            // the key starts at byte 4092, and the first read ends after its first three letters.
            // With 4096 and 4100 the key lies wholly in the second read.
            json += QByteArray(cut - json.size(), 'x');
            json += "\",\"category\":\"Split\"}";
            const QString path = dir.filePath(QString("f%1.json").arg(cut));
            QVERIFY(fixture::writeFile(path, json));
            QCOMPARE(SnippetsUtils::categoryOfPromptFile(path), QString("Split"));
        }
    }

    void tidy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("category");
        QTest::addColumn<quint32>("options");
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<QString>("expectedKey");
        const quint32 zip = SnippetCollectionOption::StoreAsZip;
        // A prompt directly in the library folder with no category of its own goes to
        // "Uncategorized".
        QTest::newRow("root without category") << "x.json" << "" << 0u << "Uncategorized/x.json" << "Uncategorized";
        // The category in the file wins over the folder it was found in.
        QTest::newRow("deep with category") << "Animals/cats/x.json" << "Pets" << 0u << "Pets/x.json" << "Pets";
        // Without one, the topmost folder decides: Animals/cats gives "Animals", and the level
        // below is dropped.
        QTest::newRow("deep without category") << "Animals/cats/x.json" << "" << 0u << "Animals/x.json" << "Animals";
        QTest::newRow("odd characters") << "x.json" << "a/b: c" << 0u << "a_b_ c/x.json" << "a/b: c";
        QTest::newRow("dot dot stays inside") << "x.json" << ".." << 0u << "__/x.json" << "..";
        QTest::newRow("zip with option") << "x.zip" << "Z" << zip << "Z/x.zip" << "Z";
        // Without the option a zip is neither moved nor listed; the empty key tells the test to
        // expect no collection.
        QTest::newRow("zip without option") << "Loose/x.zip" << "Z" << 0u << "Loose/x.zip" << "";
        QTest::newRow("upper-case suffix") << "Old.JSON" << "" << 0u << "Uncategorized/Old.JSON" << "Uncategorized";
        // Only the exact name "prompts.json" is a leftover to delete. In another case it is an
        // ordinary prompt.
        QTest::newRow("prompts.json in other case") << "Prompts.json" << "P" << 0u << "P/Prompts.json" << "P";
    }
    void tidy()
    {
        QFETCH(QString, file);
        QFETCH(QString, category);
        QFETCH(quint32, options);
        QFETCH(QString, expectedFile);
        QFETCH(QString, expectedKey);
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/" + file, "x", category);

        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, options, SnippetLoadDepth::Metadata);
        QVERIFY2(QFileInfo::exists(root + "/" + expectedFile), qPrintable(expectedFile));
        // Cleaning the path resolves any "..", so this fails if a category led outside the
        // library.
        QVERIFY(QDir::cleanPath(QFileInfo(root + "/" + expectedFile).absoluteFilePath()).startsWith(root + "/"));
        if (expectedKey.isEmpty()) {
            QVERIFY(multi.collections().isEmpty());
            return;
        }
        QCOMPARE(multi.collections().keys(), QStringList{expectedKey});
        QCOMPARE(multi[expectedKey]->getItems().size(), 1);
        // The collection must point to the folder where the file is now, not to the one it was
        // found in.
        QCOMPARE(multi[expectedKey]->getStoragePath(), QFileInfo(root + "/" + expectedFile).absolutePath());
    }

    // Of two same-named files one moves; the other stays, and only the exact "prompts.json" goes.
    void clashesAndLegacyFiles()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        // Two prompts that both belong in Pets under the same file name.
        writePrompt(root + "/a/same.json", "one", "Pets");
        writePrompt(root + "/b/same.json", "two", "Pets");
        QVERIFY(QDir().mkpath(root + "/Pets") && QDir().mkpath(root + "/deep/er"));
        QVERIFY(fixture::writeFile(root + "/Pets/prompts.json", "[]"));
        QVERIFY(fixture::writeFile(root + "/deep/er/prompts.json", "[]"));

        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        QVERIFY(QFileInfo::exists(root + "/Pets/same.json"));
        // Exactly one of the two is still in its old place. Which one is left open, as that
        // depends on the order of the scan.
        QCOMPARE(int(QFileInfo::exists(root + "/a/same.json")) + int(QFileInfo::exists(root + "/b/same.json")), 1);
        QVERIFY(!QFileInfo::exists(root + "/Pets/prompts.json"));
        QVERIFY(!QFileInfo::exists(root + "/deep/er/prompts.json"));
        // Only the prompt that was moved is listed; the one left behind in the other folder is
        // not.
        QCOMPARE(multi["Pets"]->getItems().size(), 1);
    }

    // "a/b" and "a:b" share a folder name: each gets a folder of its own (the
    // second a numbered one), lists only its prompts and keeps its folder on
    // later loads; renaming one relabels only its own files.
    void categoriesWithOneFolderNameKeepApart()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/a_b/x.json", "x", "a/b");
        writePrompt(root + "/a_b/y.json", "y", "a:b"); // as earlier versions stored them
        SnippetMultiCollection multi;
        // Looks the collection up at each call, so it sees the state after the latest load or
        // rename. The key must exist.
        const auto names = [&multi](const QString& key) {
            QStringList found;
            for (const Snippet& s : multi[key]->getItems())
                found << s.name;
            return found;
        };
        // The first pass splits the shared folder. The second finds the files already apart and
        // must come to the same result, without swapping folders or adding a new number.
        for (int load = 0; load < 2; ++load) {
            multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
            // The keys come back sorted, and "/" comes before ":".
            QCOMPARE(multi.collections().keys(), (QStringList{"a/b", "a:b"}));
            QCOMPARE(names("a/b"), QStringList{"x"});
            QCOMPARE(names("a:b"), QStringList{"y"});
            QCOMPARE(multi["a:b"]->getStoragePath(), root + "/a_b 2");
        }
        // A third name of that folder gets the next free one; a known one keeps its own.
        QCOMPARE(multi.folderForCategory(root, "a|b"), root + "/a_b 3");
        QCOMPARE(multi.folderForCategory(root, "a:b"), root + "/a_b 2");
        // Reloading a category that has no files yet still gives it a collection, in the folder
        // that was just predicted.
        multi.reloadCategoryFromDirectoryLayout(root, "a|b", 0, SnippetLoadDepth::Metadata);
        QCOMPARE(multi["a|b"]->getStoragePath(), root + "/a_b 3");

        QCOMPARE(multi.renameCategory("a/b", "c", root), root + "/c");
        QCOMPARE(categoryInFile(root + "/c/x.json"), QString("c"));
        // The other category shared the old folder name, so this shows that the rename did not
        // relabel by folder name alone.
        QCOMPARE(categoryInFile(root + "/a_b 2/y.json"), QString("a:b"));
        QCOMPARE(names("a:b"), QStringList{"y"});
    }

    // A folder named after a category stays that category's, though it looks like the
    // numbered folder of another one that has files in it.
    void aFolderNamedAfterACategoryStaysItsOwn()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/Pets 2/a.json", "a", "Pets 2");
        // Belongs to "Pets" but lies in "Pets 2", the name that a second folder for "Pets" would
        // have. It has to move to "Pets" and leave the folder to its namesake.
        writePrompt(root + "/Pets 2/b.json", "b", "Pets");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        QCOMPARE(multi["Pets 2"]->getStoragePath(), root + "/Pets 2");
        QCOMPARE(multi["Pets"]->getStoragePath(), root + "/Pets");
        QVERIFY(QFileInfo::exists(root + "/Pets/b.json"));
        QVERIFY(QFileInfo::exists(root + "/Pets 2/a.json"));
    }

    void numberedFolderNamesStayOneName()
    {
        // The number 1 stands for the plain name; a suffix is added from 2 on.
        QCOMPARE(SnippetsUtils::numberedCategoryFolderName("a:b", 1), QString("a_b"));
        QCOMPARE(SnippetsUtils::numberedCategoryFolderName("a:b", 12), QString("a_b 12"));
        const QString longName(300, QChar(0x00e9)); // two bytes each in UTF-8
        const QString numbered = SnippetsUtils::numberedCategoryFolderName(longName, 2);
        QVERIFY(numbered.endsWith(" 2"));
        // 300 letters of two bytes make 600, while file systems commonly allow 255 bytes for a
        // name. The name has to be shortened and still keep its " 2", or two numbered folders
        // could come out the same.
        QVERIFY(numbered.toUtf8().size() <= 255);
    }

    void missingRootIsCreatedWithOneSignal()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("not/yet");
        SnippetMultiCollection multi;
        QSignalSpy spy(&multi, &SnippetMultiCollection::collectionChanged);
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(multi.collections().isEmpty());
        // The signal is sent from the event loop. It comes even though nothing was found, so that
        // views learn that the load is over.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
    }

    void changesOfOnePassGiveOneSignal()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        for (const char* c : {"A", "B", "C"})
            writePrompt(root + "/" + c + "/p.json", QString("p") + c, c);
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        QCOMPARE(multi.collections().size(), 3);
        QSignalSpy spy(&multi, &SnippetMultiCollection::collectionChanged);
        // Makes each of the three collections report a change within one pass, with no event
        // handled in between.
        for (SnippetCollection* c : multi.collections())
            emit c->collectionChanged();
        // Nothing is sent at once; the three changes wait for the event loop and leave it as one
        // signal.
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 1);
        // Another round of events, in which a second signal would show up.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
    }

    void renameCategoryPatchesEveryFile()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/Pets/a.json", "a", "Pets");
        writePrompt(root + "/Pets/b.json", "b", "Pets");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        // Kept across the rename to show that the same object carries on under the new key, so
        // pointers held elsewhere stay good.
        SnippetCollection* pets = multi["Pets"];

        const QString path = multi.renameCategory("Pets", "Animals: big", root);
        // The colon is replaced in the folder name only; the key and the files keep "Animals:
        // big".
        QCOMPARE(path, root + "/Animals_ big");
        QVERIFY(!QFileInfo::exists(root + "/Pets"));
        QCOMPARE(multi.keyForCollection(pets), QString("Animals: big"));
        QVERIFY(!multi.contains("Pets"));
        QCOMPARE(categoryInFile(path + "/a.json"), QString("Animals: big"));
        QCOMPARE(categoryInFile(path + "/b.json"), QString("Animals: big"));
    }

    // Onto an existing key, or onto the folder another category uses: nothing moves.
    void renameCategoryRefusals_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("existing key") << "a_b";
        // "a/b" is not a key yet, but its folder would be a_b, which already belongs to another
        // category.
        QTest::newRow("other category's folder") << "a/b";
    }
    void renameCategoryRefusals()
    {
        QFETCH(QString, newName);
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/Pets/p.json", "p", "Pets");
        writePrompt(root + "/a_b/q.json", "q", "a_b");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);

        // An empty path means refused.
        QCOMPARE(multi.renameCategory("Pets", newName, root), QString());
        QVERIFY(QFileInfo::exists(root + "/Pets/p.json"));
        QStringList inOther = QDir(root + "/a_b").entryList({"*.json"}, QDir::Files);
        // An index that the library keeps next to the prompts; it is not a prompt itself.
        inOther.removeAll("snippets.index.json");
        QCOMPARE(inOther, QStringList{"q.json"});
        // A refusal must come before any file is patched, so both prompts still carry their old
        // category.
        QCOMPARE(categoryInFile(root + "/Pets/p.json"), QString("Pets"));
        QCOMPARE(categoryInFile(root + "/a_b/q.json"), QString("a_b"));
        QCOMPARE(multi.collections().keys(), (QStringList{"Pets", "a_b"}));
    }

    void renameKeyRules()
    {
        SnippetMultiCollection multi;
        auto* a = new SnippetCollection(&multi);
        multi.insert("a", a);
        // A key without a collection still occupies its name, so renaming "a" to "b" is refused.
        multi.insert("b", nullptr);
        QVERIFY(!multi.renameKey("a", "b"));
        // Renaming a key to itself counts as no change and returns false.
        QVERIFY(!multi.renameKey("a", "a"));
        QVERIFY(!multi.renameKey("missing", "c"));
        QVERIFY(multi.renameKey("a", "c"));
        QCOMPARE(multi.keyForCollection(a), QString("c"));
        // "b" does map to null, yet a null collection is reported as having no key.
        QCOMPARE(multi.keyForCollection(nullptr), QString());
    }

    void seedFoundOutsideTheGivenCategory()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        writePrompt(root + "/A/a.json", "a", "A");
        writePrompt(root + "/B/b.json", "b", "B");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(root, 0, SnippetLoadDepth::Metadata);
        // writePrompt() sets no seed, so the test takes the one that the loaded prompt carries.
        const QString seed = multi["B"]->getItems().first().seed;

        SnippetCollection* holder = nullptr;
        Snippet found;
        // The given category does not limit the search: the seed is in "B" and is found although
        // "A" was asked for.
        QVERIFY(multi.tryGetBySeed("A", seed, &holder, &found));
        QCOMPARE(holder, multi["B"]);
        QCOMPARE(found.name, QString("b"));
        QVERIFY(!multi.tryGetBySeed("A", QString(), &holder, &found));
        // `holder` still pointed to "B" from the search before, so a miss must reset it.
        QCOMPARE(holder, nullptr);
    }

    void reloadCreatesTheCategory()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("quickstart");
        SnippetMultiCollection multi;
        QSignalSpy spy(&multi, &SnippetMultiCollection::collectionChanged);
        // The blanks around the name are trimmed from the key, and the slash is replaced in the
        // folder name only, which gives the key "New/One" and the folder New_One.
        multi.reloadCategoryFromDirectoryLayout(root, "  New/One ", 0, SnippetLoadDepth::Full);
        QVERIFY(multi.contains("New/One"));
        QCOMPARE(multi["New/One"]->getStoragePath(), root + "/New_One");
        QVERIFY(QFileInfo(root + "/New_One").isDir());
        QTRY_COMPARE(spy.count(), 1);
    }
};

BL_TEST_MAIN(test_category_collections)
#include "test_category_collections.moc"
