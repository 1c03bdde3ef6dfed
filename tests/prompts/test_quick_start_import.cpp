/*
 * Exercises the copying of a tree of built-in prompts into a user's folder, and the adding of
 * single prompt files to that folder. The import tests build a small source tree and a target
 * below one temporary directory, change one side, run the import once or more, and compare the
 * counts and the files left. A later run depends on what the earlier one left on disk, so the
 * order of the steps within a test matters. Other tests cover the copy decision by itself, the
 * choice of folder and file name, and the messages shown when a file cannot be revealed.
 */
#include "bl_test_main.h"
#include "file_fault_seams.h"
#include "file_size_limit.h"
#include "prompt_fixtures.h"

#include "prompts/QuickStartImport.h"
#include "prompts/QuickStartLocalPaths.h"
#include "prompts/QuickStartPromptFileImport.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetIndex.h"
#include "prompts/SnippetMultiCollection.h"

#include "vel/core/atomic_file_writer.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace vel;

namespace {

void writePrompt(const QString& path, const QString& text, const QString& uuid, const QString& category = "Cat")
{
    // The folders are made first, because tests write into category folders that do not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Snippet s;
    s.name = text;
    s.text = text;
    s.category = category;
    s.uuid = uuid;
    s.variants = {SnippetVariant{"A", text, true, {}, {}, 0, 0}};
    // A failed check returns from this helper only: the test is marked as failed, but the caller
    // goes on with its next line.
    QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, path));
}

// The writer always gives a prompt a uuid; files from elsewhere may have none.
void stripUuid(const QString& path)
{
    QJsonObject o = fixture::parseObject(fixture::readFile(path));
    o.remove("uuid");
    QVERIFY(fixture::writeFile(path, QJsonDocument(o).toJson()));
}

QString textOf(const QString& path)
{
    Snippet s;
    // An unreadable file gives an empty string, which differs from the texts the tests expect, so
    // a missing file fails the comparison as well.
    return SnippetCollection::loadSnippetFromFile(path, s) ? s.text : QString();
}

QStringList indexedNames(const QString& folder)
{
    SnippetIndex index;
    index.loadFromDirectory(folder);
    QStringList names;
    for (const SnippetIndexEntry& e : index.entries())
        names << e.relativePath;
    // Sorted so that the comparisons do not depend on the order of the entries in the index.
    names.sort();
    return names;
}

// The built-in tree: two categories, three prompts, and an index file of its own.
struct Fixture
{
    // Must stay declared before source and target: members are initialised in order of
    // declaration, and both paths are built from this directory. It also removes the whole tree
    // when the fixture ends.
    QTemporaryDir dir;
    QString source = dir.filePath("builtin");
    QString target = dir.filePath("user/quickstart");
    Fixture()
    {
        writePrompt(source + "/Portraits/studio.json", "studio", "u-studio", "Portraits");
        writePrompt(source + "/Portraits/window.json", "window", "u-window", "Portraits");
        writePrompt(source + "/Landscapes/dunes.json", "dunes", "u-dunes", "Landscapes");
        // An index file also ends in ".json" but is no prompt; the counts of 3 seen files hold
        // only if the import skips it.
        fixture::writeFile(source + "/Landscapes/snippets.index.json", "{\"entries\":[]}");
    }
    QuickStartExtractStats run()
    {
        QuickStartExtractStats stats;
        // The import has to overwrite this value. A result of -1 means that it succeeded without
        // filling the stats, and -2 that it failed, so compareStats catches both through the
        // number of files seen.
        stats.filesSeen = -1;
        if (!extractQuickStartPromptsFromDirectory(source, target, &stats))
            stats.filesSeen = -2;
        return stats;
    }
};

void compareStats(const QuickStartExtractStats& s, int seen, int present, int copied)
{
    QCOMPARE(s.filesSeen, seen);
    QCOMPARE(s.filesAlreadyPresent, present);
    QCOMPARE(s.filesCopied, copied);
}

} // namespace

class test_quick_start_import : public QObject
{
    Q_OBJECT
private slots:
    void firstAndSecondRun()
    {
        Fixture f;
        // Nothing is installed yet: 3 seen, 0 present, 3 copied.
        compareStats(f.run(), 3, 0, 3);
        QCOMPARE(textOf(f.target + "/Portraits/studio.json"), QString("studio"));
        QCOMPARE(indexedNames(f.target + "/Portraits"), (QStringList{"studio.json", "window.json"}));
        QCOMPARE(indexedNames(f.target + "/Landscapes"), QStringList{"dunes.json"});
        // With nothing changed, a second run finds all three and writes none.
        compareStats(f.run(), 3, 3, 0);
    }

    // Same uuid, new built-in content: an untouched copy is replaced, one the user edited is kept.
    void updatedBuiltInPrompt()
    {
        Fixture f;
        f.run();
        // This edit changes the card's name but not the prompt's text, which still reads "window"
        // below. The changed name alone has to protect the file.
        QVERIFY(SnippetCollection::updateCardTextFields(f.target + "/Portraits/window.json", "My window", "mine"));
        writePrompt(f.source + "/Portraits/studio.json", "studio v2", "u-studio", "Portraits");
        writePrompt(f.source + "/Portraits/window.json", "window v2", "u-window", "Portraits");

        // A replaced file counts as present and as copied: all 3 were there, and only studio.json
        // was written.
        compareStats(f.run(), 3, 3, 1);
        QCOMPARE(textOf(f.target + "/Portraits/studio.json"), QString("studio v2"));
        Snippet edited;
        QVERIFY(SnippetCollection::loadSnippetFromFile(f.target + "/Portraits/window.json", edited));
        QCOMPARE(edited.name, QString("My window"));
        QCOMPARE(edited.text, QString("window"));
        // The kept edit must not be taken for an outdated copy on the next run either.
        compareStats(f.run(), 3, 3, 0);
    }

    // Two built-in prompts with one file name in two categories: each is installed at its own
    // path, and one the user deleted comes back there, not onto the other's copy.
    void builtInsWithOneFileNameInstallBoth()
    {
        Fixture f;
        writePrompt(f.source + "/Portraits/card.json", "portrait card", "u-card-p", "Portraits");
        writePrompt(f.source + "/Landscapes/card.json", "landscape card", "u-card-l", "Landscapes");
        // The fixture's 3 prompts and the 2 cards make 5; two files of one name must not be
        // counted or installed as one.
        compareStats(f.run(), 5, 0, 5);
        QCOMPARE(textOf(f.target + "/Portraits/card.json"), QString("portrait card"));
        QCOMPARE(textOf(f.target + "/Landscapes/card.json"), QString("landscape card"));
        compareStats(f.run(), 5, 5, 0);

        // Each category loses its card in turn, because a search by file name alone would find the
        // other category's card and take the deleted one for moved.
        for (const char* category : {"Portraits", "Landscapes"}) {
            QVERIFY(QFile::remove(f.target + "/" + category + "/card.json"));
            QCOMPARE(f.run().filesCopied, 1);
            QCOMPARE(textOf(f.target + "/Portraits/card.json"), QString("portrait card"));
            QCOMPARE(textOf(f.target + "/Landscapes/card.json"), QString("landscape card"));
        }
    }

    // An updated built-in replaces its installed copy in one step: a full disk, a crash while
    // writing, or a failure or crash at any rename of the run leaves the old copy or the new
    // one, never neither, and nothing the cards would list.
    void updateSurvivesAFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("disk full") << "full";
        QTest::newRow("killed while writing") << "killed writing";
        QTest::newRow("rename fails") << "rename fails";
        QTest::newRow("killed before a rename") << "killed at rename";
    }
    // The two write faults need one round each. For the two rename faults, round n hits the n-th
    // rename of the import, and the rounds go on until one runs through with no rename left to
    // hit. With 3 renames, for example, rounds 1 to 3 are disturbed and round 4 completes.
    void updateSurvivesAFault()
    {
        QFETCH(QString, fault);
        const QString updated = "studio v2 " + QString(64 * 1024, 'x'); // past the 16 KB limit below
        const bool atRename = fault.contains("rename");
        bool faulted = true;
        for (int n = 1; faulted; ++n) {
            // Stops the test if the fault still strikes after 39 rounds, which would otherwise
            // loop without end.
            QVERIFY2(n < 40, "the import never finished");
            // Each round starts from a newly installed tree, so damage done in one round cannot
            // show up in the next.
            Fixture f;
            f.run();
            writePrompt(f.source + "/Portraits/studio.json", updated, "u-studio", "Portraits");
            const auto run = [&] { extractQuickStartPromptsFromDirectory(f.source, f.target); };
            if (fault == "full") {
                // The limit lasts until the end of this block, so it covers the import but not the
                // checks that follow.
                bl::test::file_size_limit limit(16 * 1024);
                run();
            } else if (fault == "killed writing") {
                QVERIFY(fixture::killedWritingPast(16 * 1024, run));
            } else if (fault == "killed at rename") {
                faulted = fixture::killedAtRename(n, run);
            } else {
                fixture::RenameSeam seam(n, fixture::RenameFault::Fail);
                run();
                // Fewer renames than n means that the fault never fired and this run was
                // undisturbed, which ends the loop.
                faulted = seam.renames() >= n;
            }
            // A write fault does not depend on n, so one round is enough.
            if (!atRename)
                faulted = false;
            const QString text = textOf(f.target + "/Portraits/studio.json");
            QVERIFY2(text == "studio" || text == updated, qPrintable(QString("%1: '%2'").arg(n).arg(text.left(20))));
            // Old or new text is accepted after a fault, but the undisturbed last run has to have
            // installed the update.
            if (atRename && !faulted)
                QCOMPARE(text, updated);
            const QStringList left =
                QDir(f.target + "/Portraits").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            // Hidden files are included in the listing so that temporaries show up. They are
            // accepted only after a kill, as a killed process cannot clean up; an import that
            // merely got an error has to remove its own.
            for (const QString& name : left)
                QVERIFY2(name == "studio.json" || name == "window.json" || name == "snippets.index.json"
                             || (fault.startsWith("killed") && is_atomic_write_temporary(name)),
                         qPrintable(name));
        }
    }

    void foreignFilesAtThePathStay()
    {
        Fixture f;
        writePrompt(f.target + "/Portraits/studio.json", "other", "u-other", "Portraits");
        QVERIFY(fixture::writeFile(f.target + "/Portraits/window.json", "not a prompt"));
        // The two occupied paths count as present and stay as they are, so only dunes.json is
        // copied.
        compareStats(f.run(), 3, 2, 1);
        QCOMPARE(textOf(f.target + "/Portraits/studio.json"), QString("other"));
        QCOMPARE(fixture::readFile(f.target + "/Portraits/window.json"), QByteArray("not a prompt"));
    }

    // A prompt the user moved to another folder is found by uuid, or by file name when the
    // moved copy carries another uuid, and is not copied back to its built-in path.
    void movedPromptIsRecognised_data()
    {
        QTest::addColumn<QString>("movedUuid");
        QTest::newRow("by uuid") << "u-dunes";
        QTest::newRow("by file name") << "u-mine";
    }
    void movedPromptIsRecognised()
    {
        QFETCH(QString, movedUuid);
        Fixture f;
        f.run();
        QVERIFY(QDir().mkpath(f.target + "/Favourites"));
        QVERIFY(QFile::rename(f.target + "/Landscapes/dunes.json", f.target + "/Favourites/dunes.json"));
        // Overwrites the moved copy with another uuid and text, so that the file name is the one
        // thing left to recognise it by.
        if (movedUuid != "u-dunes")
            writePrompt(f.target + "/Favourites/dunes.json", "my dunes", movedUuid, "Landscapes");

        const QuickStartExtractStats stats = f.run();
        QCOMPARE(stats.filesCopied, 0);
        // Both checks are needed: the first shows that no second copy came back, the second that
        // the moved one was not removed.
        QVERIFY(!QFileInfo::exists(f.target + "/Landscapes/dunes.json"));
        QVERIFY(QFileInfo::exists(f.target + "/Favourites/dunes.json"));
    }

    // An update of the built-in prompt replaces the moved copy where it now lies.
    void movedPromptIsUpdatedInItsNewFolder()
    {
        Fixture f;
        f.run();
        QVERIFY(QDir().mkpath(f.target + "/Favourites"));
        QVERIFY(QFile::rename(f.target + "/Landscapes/dunes.json", f.target + "/Favourites/dunes.json"));
        writePrompt(f.source + "/Landscapes/dunes.json", "dunes v2", "u-dunes", "Landscapes");
        // The uuid leads to the copy in Favourites, which is rewritten there; the count of 1
        // covers that single write.
        QCOMPARE(f.run().filesCopied, 1);
        QCOMPARE(textOf(f.target + "/Favourites/dunes.json"), QString("dunes v2"));
        QVERIFY(!QFileInfo::exists(f.target + "/Landscapes/dunes.json"));
    }

    void installedPromptsWithoutUuidAreRemoved()
    {
        Fixture f;
        // The uuid given here does not matter, since the next line takes the key out of the file.
        writePrompt(f.target + "/Mine/loose.json", "loose", "0");
        stripUuid(f.target + "/Mine/loose.json");
        f.run();
        // The clean-up reaches folders that are not in the built-in tree, while the prompts
        // installed in the same run stay.
        QVERIFY(!QFileInfo::exists(f.target + "/Mine/loose.json"));
        QCOMPARE(indexedNames(f.target + "/Landscapes"), QStringList{"dunes.json"});
    }

    void badRoots()
    {
        QTemporaryDir dir;
        QuickStartExtractStats stats;
        QVERIFY(!extractQuickStartPromptsFromDirectory(dir.filePath("missing"), dir.filePath("t"), &stats));
        QVERIFY(!extractQuickStartPromptsFromDirectory(QString(), dir.filePath("t"), &stats));
        // After a failed call the stats must not report any file as seen.
        QCOMPARE(stats.filesSeen, 0);
    }

    void copyRule_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("installedValid");
        QTest::addColumn<QString>("sourceUuid");
        QTest::addColumn<QString>("installedUuid");
        QTest::addColumn<bool>("sameCrc");
        QTest::addColumn<bool>("copy");
        QTest::newRow("missing") << false << false << "a" << "" << false << true;
        // A file that cannot be read as a prompt is kept, even though the uuids of this row are
        // equal.
        QTest::newRow("installed not a prompt") << true << false << "a" << "a" << false << false;
        QTest::newRow("same content") << true << true << "a" << "a" << true << false;
        // An installed prompt without a uuid cannot be told apart from an old copy, so it is
        // replaced.
        QTest::newRow("installed without uuid") << true << true << "a" << "" << false << true;
        QTest::newRow("same uuid") << true << true << "a" << "a" << false << true;
        // A different uuid marks somebody else's prompt at the same path, which must not be
        // overwritten.
        QTest::newRow("other uuid") << true << true << "a" << "b" << false << false;
        QTest::newRow("only installed has one") << true << true << "" << "b" << false << false;
    }
    void copyRule()
    {
        QFETCH(bool, exists);
        QFETCH(bool, installedValid);
        QFETCH(QString, sourceUuid);
        QFETCH(QString, installedUuid);
        QFETCH(bool, sameCrc);
        QFETCH(bool, copy);
        // The source checksum is fixed at 1, so sameCrc gives the installed file 1 and a
        // difference gives it 2. A uuid counts as present exactly when its string is not empty.
        QuickStartFileMeta source{true, !sourceUuid.isEmpty(), sourceUuid, 1, true, "/s"};
        QuickStartFileMeta installed{installedValid, !installedUuid.isEmpty(), installedUuid, sameCrc ? 1u : 2u,
                                     true, "/i"};
        QCOMPARE(shouldCopyQuickStartFile(source, installed, exists), copy);
    }

    void localPaths()
    {
        QCOMPARE(quickStartCategoryFolderFromPayloadCategory("  Pets "), QString("Pets"));
        // A category of nothing but white space falls back to a fixed folder name, so no prompt
        // lands directly in the root.
        QCOMPARE(quickStartCategoryFolderFromPayloadCategory(" \t"), QString("Uncategorized"));

        QTemporaryDir dir;
        writePrompt(dir.filePath("A/p.json"), "p", "u-p", "A");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Metadata);
        QString category;
        Snippet found;
        // The detour through ".." has to be resolved before comparing, as the collection holds the
        // plain path.
        QVERIFY(findSnippetByJsonPath(multi, dir.filePath("A/../A/p.json"), &category, &found));
        QCOMPARE(category, QString("A"));
        QCOMPARE(found.name, QString("p"));
        // The two output arguments may be left out.
        QVERIFY(!findSnippetByJsonPath(multi, dir.filePath("A/q.json")));
    }

    // A chosen file lands in its category's folder under a free name, with a uuid.
    void addedFiles()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("quickstart");
        writePrompt(dir.filePath("in/cat.json"), "cat", "0", "Pets");
        stripUuid(dir.filePath("in/cat.json"));
        // The category is two spaces, so this prompt belongs in Uncategorized.
        writePrompt(dir.filePath("in/loose.json"), "loose", "u-loose", "  ");

        QStringList written;
        // The same file is added three times; a taken name gets _1, then _2, and earlier copies
        // stay untouched.
        for (int i = 0; i < 3; ++i) {
            const QuickStartFileImportResult r = importQuickStartPromptFile(dir.filePath("in/cat.json"), root);
            QCOMPARE(r.status, QuickStartFileImportResult::Ok);
            QCOMPARE(r.category, QString("Pets"));
            written << QFileInfo(r.destination).fileName();
        }
        QCOMPARE(written, (QStringList{"cat.json", "cat_1.json", "cat_2.json"}));
        Snippet added;
        QVERIFY(SnippetCollection::loadSnippetFromFile(root + "/Pets/cat.json", added));
        QVERIFY(added.uuid != Snippet::UUID_NONE && !added.uuid.isEmpty());

        const QuickStartFileImportResult loose = importQuickStartPromptFile(dir.filePath("in/loose.json"), root);
        QCOMPARE(loose.destination, root + "/Uncategorized/loose.json");
        // This prompt already has a uuid, so nothing needs changing and the copy matches byte for
        // byte.
        QCOMPARE(fixture::readFile(loose.destination), fixture::readFile(dir.filePath("in/loose.json")));

        // The next start's clean-up keeps them.
        QVERIFY(QDir().mkpath(dir.filePath("builtin")));
        // The empty built-in folder is a valid root with nothing to copy, so only the clean-up can
        // change the target. It would remove prompts without a uuid, which is why the added cat
        // files had to get one.
        QVERIFY(extractQuickStartPromptsFromDirectory(dir.filePath("builtin"), root));
        QVERIFY(QFileInfo::exists(root + "/Pets/cat_2.json"));
    }

    void addedFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        // Reserved names are recognised in any letter case. They get a number even though no such
        // file exists, because a store would not list them as prompts.
        QTest::newRow("index name") << "Snippets.Index.json" << "P" << "P/Snippets.Index_1.json";
        QTest::newRow("legacy name") << "prompts.json" << "P" << "P/prompts_1.json";
        // A category must stay one folder below the root. As a whole name, ".." would lead out of
        // it, so its dots are replaced.
        QTest::newRow("dot dot category") << "x.json" << ".." << "__/x.json";
        // Once the slashes are replaced, the dots are just part of a longer folder name and may
        // stay.
        QTest::newRow("slash category") << "x.json" << "../../etc" << ".._.._etc/x.json";
    }
    void addedFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString root = dir.filePath("quickstart");
        writePrompt(dir.filePath("in/" + name), "p", "u-p", category);
        const QuickStartFileImportResult r = importQuickStartPromptFile(dir.filePath("in/" + name), root);
        QCOMPARE(r.status, QuickStartFileImportResult::Ok);
        QCOMPARE(r.destination, root + "/" + expected);
    }

    // The cards list ".json" files only: another file is refused before anything is written,
    // and an upper-case suffix is stored as the stores list it.
    void addedFilesArePromptFiles()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("quickstart");
        writePrompt(dir.filePath("in/card.json"), "card", "u-card", "Pets");
        // The content is a valid prompt, so the refusal can come from the suffix alone.
        QVERIFY(QFile::copy(dir.filePath("in/card.json"), dir.filePath("in/card.txt")));
        QVERIFY(QFile::copy(dir.filePath("in/card.json"), dir.filePath("in/Loud.JSON")));
        QCOMPARE(importQuickStartPromptFile(dir.filePath("in/card.txt"), root).status,
                 QuickStartFileImportResult::NotPromptFile);
        QVERIFY(!QFileInfo::exists(root + "/Pets"));
        const QuickStartFileImportResult loud = importQuickStartPromptFile(dir.filePath("in/Loud.JSON"), root);
        QCOMPARE(loud.status, QuickStartFileImportResult::Ok);
        // Only the suffix is changed to lower case; the base name keeps its capital.
        QCOMPARE(loud.destination, root + "/Pets/Loud.json");
    }

    void addedFileFailures()
    {
        QTemporaryDir dir;
        QCOMPARE(importQuickStartPromptFile(dir.filePath("missing.json"), dir.path()).status,
                 QuickStartFileImportResult::ReadFailed);
        QVERIFY(fixture::writeFile(dir.filePath("bad.json"), "{ not json"));
        // The file can be read but not parsed, which gives a different status from the missing
        // file above and comes with an error text.
        const QuickStartFileImportResult r = importQuickStartPromptFile(dir.filePath("bad.json"), dir.filePath("q"));
        QCOMPARE(r.status, QuickStartFileImportResult::Invalid);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("q/Uncategorized/bad.json")));
    }

    void revealMissingFileSays()
    {
        QString text;
        // Answers the box in place of a user; without accept the call below would wait for a
        // click. The function holds a reference to the local text, so it has to be cleared before
        // this test returns.
        message_box::scripted_answer = [&](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                text = box->windowTitle() + "|" + box->text();
                box->accept();
            }
        };
        revealLocalPathInSystemFileBrowser(nullptr, "/no/such/file.json");
        message_box::scripted_answer = nullptr;
        QCOMPARE(text, QString("Quick Start|File does not exist:\n/no/such/file.json"));
    }

    // Without a file manager to start, the reveal tells where the card's file is.
    void revealWithoutFileManagerTellsThePath()
    {
        QTemporaryDir noPrograms;
        const QByteArray path = qgetenv("PATH");
        // Programs are looked up through PATH, so an empty directory there makes each launch by
        // name fail. The old value is put back before the final comparison, because a failing
        // QCOMPARE returns at once and would leave later code without its programs.
        qputenv("PATH", noPrograms.path().toLocal8Bit());
        QTemporaryDir dir;
        QVERIFY(fixture::writeFile(dir.filePath("card.json"), "{}"));
        QString text;
        message_box::scripted_answer = [&](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                text = box->windowTitle() + "|" + box->text();
                box->accept();
            }
        };
        revealLocalPathInSystemFileBrowser(nullptr, dir.filePath("card.json"));
        message_box::scripted_answer = nullptr;
        qputenv("PATH", path);
        QCOMPARE(text, "Quick Start|No file browser could be started. The file is here:\n\n" + dir.filePath("card.json"));
    }
};

// Some tests here open message boxes, which need a full application object, so the guiless main of
// the other two test programs would not do.
BL_TEST_MAIN(test_quick_start_import)
#include "test_quick_start_import.moc"
