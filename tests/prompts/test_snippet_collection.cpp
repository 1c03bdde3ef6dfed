/*
 * Tests a prompt collection that keeps one JSON or zip file per prompt in a folder, with an index
 * file beside them. A test sets the storage path first and then adds prompts, or writes files
 * itself and loads them. A full load parses the prompt files, while a metadata load takes what it
 * can from the index and leaves the variants empty until a prompt is asked for. Items are
 * addressed by a seed derived from the file path. The checks compare the items in memory, the
 * signals, the prompt files and the index, as one change has to reach all of them.
 */
#include "bl_test_main.h"
#include "file_size_limit.h"
#include "prompt_fixtures.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetIndex.h"
#include "prompts/SnippetZip.h"
#include "vel/core/atomic_file_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vel;

namespace {

QString indexPath(const QString& folder)
{
    return QDir(folder).filePath("snippets.index.json");
}

// A prompt file written by another run, with the given text, name and uuid.
void writePromptFile(const QString& path, const QString& text, const QString& uuid = QString("u-") + "file")
{
    Snippet s;
    s.text = text;
    s.name = text;
    s.uuid = uuid;
    s.variants = {SnippetVariant{"A", text, true, {}, {}, 0, 0}};
    // The test for ".zip" is case-sensitive and looks at the end only, so a name such as
    // "b.zip.qs_snippet_patch_tmp" gets JSON content.
    if (path.endsWith(".zip"))
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToZip(s, {}, path));
    else
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, path));
}

// Keeps the order of the collection, so comparisons with it also check the sorting of a load.
QStringList listedFileNames(const SnippetCollection& c)
{
    QStringList names;
    for (const Snippet& s : c.getItems())
        names << QFileInfo(s.filePath).fileName();
    return names;
}

SnippetPictureMap onePicture(const QString& base64, int slot = 1)
{
    SnippetPictureMap pictures;
    // The index operator creates the entry on first use; fields not set here keep their defaults.
    pictures["ref1"].base64image = base64;
    pictures["ref1"].slotNumber = slot;
    return pictures;
}

} // namespace

class test_snippet_collection : public QObject
{
    Q_OBJECT
private slots:
    // The picture cache is static and shared by all collections. It is emptied after each test and
    // data row, so that no test finds pictures left by an earlier one.
    void cleanup() { SnippetCollection::s_cachedPictures.clear(); }

    void addSnippetStoresAndIndexes()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.filePath("history")));
        // Has to be set before the prompt is added, since the test expects the picture in the
        // cache right after the add.
        c.setDefaultSnippetOptions(SnippetCollectionOption::CacheReferencePictures);
        // Both signals write into one list, because two separate counters would not show which of
        // them came first.
        QStringList order;
        connect(&c, &SnippetCollection::snippetAdded, this, [&order](const QString& t) { order << "added:" + t; });
        connect(&c, &SnippetCollection::collectionChanged, this, [&order] { order << "changed"; });

        // The name, the time and the uuid are all left open here: a null name, an invalid time and
        // "0". The add has to fill in each of them.
        const Snippet s = c.addSnippet("a cat", onePicture("QUJD"), QString(), "Pets", QDateTime(), "0");
        QCOMPARE(order, (QStringList{"added:a cat", "changed"}));
        QCOMPARE(s.name, QString("a cat"));
        QVERIFY(s.datetime.isValid());
        QVERIFY(s.uuid != "0");
        QCOMPARE(s.variants.size(), 1);
        QCOMPARE(s.variants[0].label, QString("A"));
        QCOMPARE(QFileInfo(s.filePath).fileName(), QString("a cat.json"));
        // The seed can be worked out again from the path, so a seed stays the same when the folder
        // is loaded anew.
        QCOMPARE(s.seed, SnippetCollection::seedFromFilePath(s.filePath));
        QVERIFY(SnippetCollection::s_cachedPictures.contains(s.seed));
        Snippet out;
        QVERIFY(c.tryGetFullyLoadedSnippet(s.seed, &out));
        QCOMPARE(out.uuid, s.uuid);

        // Read from disk into a separate object, so this checks the saved index and not the
        // collection's own copy.
        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(c.getStoragePath()));
        const SnippetIndexEntry* entry = index.findByRelativePath("a cat.json");
        QVERIFY(entry);
        // Checksum, size and time in the entry have to describe the file as it now is; a later
        // metadata load compares them to decide whether the entry still holds.
        quint32 crc = 0;
        QVERIFY(computeFileCrc32(s.filePath, &crc));
        QCOMPARE(entry->crc32, crc);
        QCOMPARE(entry->fileSize, QFileInfo(s.filePath).size());
        QVERIFY(entry->mtimeMs > 0);
        QCOMPARE(entry->uuid, s.uuid);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("zip");
        QTest::addColumn<QString>("expected");
        // The slash and the question mark become underscores, giving a_b_c. The plain name counts
        // as the first, so numbering starts at 2, and the third prompt gets _3.
        QTest::newRow("numbered third") << "a/b?c" << QStringList{"a_b_c.json", "a_b_c_2.json"} << false
                                        << "a_b_c_3.json";
        // The lowest free number is taken, not the highest plus one.
        QTest::newRow("freed _2 reused") << "a/b?c" << QStringList{"a_b_c.json", "a_b_c_3.json"} << false
                                         << "a_b_c_2.json";
        // The part after "2." is not a suffix; cutting there would give "Release 2" and lose the
        // rest of the name.
        QTest::newRow("dot in name") << "Release 2.0 notes" << QStringList{"Release 2.0 notes.json"} << false
                                     << "Release 2.0 notes_2.json";
        QTest::newRow("empty name") << "" << QStringList{} << false << "snippet.json";
        // A zip hides the JSON file of the same stem on loading, so neither form may take the other's stem.
        QTest::newRow("zip beside a json") << "pic" << QStringList{"pic.json"} << true << "pic_2.zip";
        // Both zip stems are taken, so the JSON file has to go on to 3 although no JSON file of
        // that name exists.
        QTest::newRow("json beside a zip") << "pic" << QStringList{"pic.zip", "pic_2.zip"} << false << "pic_3.json";
        // A reserved name is refused in any letter case, even in an empty folder.
        QTest::newRow("legacy name reserved") << "Prompts" << QStringList{} << false << "Prompts_2.json";
        QTest::newRow("index name reserved") << "snippets.index" << QStringList{} << false
                                             << "snippets.index_2.json";
        // Newline, tab and the control character each become one underscore, the last one at the
        // end of the name.
        QTest::newRow("control characters") << "a\nb\tc\x01" << QStringList{} << false << "a_b_c_.json";
        // Both leading dots are replaced, so a prompt's name cannot make its file a hidden one.
        QTest::newRow("leading dot") << "..hidden" << QStringList{} << false << "__hidden.json";
        QTest::newRow("200 characters") << QString(250, 'x') << QStringList{} << false
                                        << QString(200, 'x') + ".json";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(bool, zip);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        // Only the names matter here: the content is no real prompt, and yet the name counts as
        // taken.
        for (const QString& file : existing)
            QVERIFY(fixture::writeFile(dir.filePath(file), "{}"));
        Snippet s;
        s.name = name;
        s.options = zip ? SnippetCollectionOption::StoreAsZip : 0u;
        QCOMPARE(QFileInfo(c.generateNextSnippetFilePath(s)).fileName(), expected);
    }

    // Wide characters: the numbered name must still fit one 255-byte component.
    void longWideNameFits()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        QString text;
        // Each round adds a character of 3 bytes and one of 4, so the text has 1050 bytes in
        // UTF-8. The second character takes two UTF-16 units, so a cut at a fixed number of units
        // could fall in the middle of it.
        for (int i = 0; i < 150; ++i)
            text += QString::fromUtf8("猫") + QString::fromUcs4(U"\U0001F408");
        const Snippet first = c.addSnippet(text, {}, QString(), QString(), QDateTime(), QString());
        // The same text again forces a numbered name, which needs room for "_2" within the same
        // limit.
        const Snippet second = c.addSnippet(text, {}, QString(), QString(), QDateTime(), QString());
        QVERIFY(!first.filePath.isEmpty());
        QVERIFY(!second.filePath.isEmpty());
        for (const QString& path : {first.filePath, second.filePath}) {
            const QString fileName = QFileInfo(path).fileName();
            QVERIFY(fileName.toUtf8().size() <= 255);
            // A broken half of a pair would turn into the replacement character when the name is
            // encoded.
            QVERIFY(!fileName.contains(QChar(0xFFFD)));
            QVERIFY(QString::fromUtf8(fileName.toUtf8()) == fileName); // no broken surrogate pair
        }
        // The number must survive the shortening, otherwise both prompts would get one file name.
        QVERIFY(QFileInfo(second.filePath).fileName().endsWith("_2.json"));
    }

    void loadListsFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("zipOption");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("zip wins") << QStringList{"a.json", "a.zip"} << true << QStringList{"a.zip"};
        // Without the option zips are ignored completely, so they neither appear nor hide a JSON
        // file.
        QTest::newRow("without zip option") << QStringList{"a.json", "a.zip"} << false << QStringList{"a.json"};
        // Cut at the first dot, both names would be "Mr" and the zip would hide the other prompt.
        // The whole name before the suffix has to be compared.
        QTest::newRow("only the complete base name hides")
            << QStringList{"Mr. Smith.json", "Mr. Jones.zip"} << true << QStringList{"Mr. Jones.zip", "Mr. Smith.json"};
        // Two files that differ in case alone are two prompts. The row needs a file system that
        // keeps such names apart.
        QTest::newRow("letter case differs") << QStringList{"Cat.json", "cat.json"} << false
                                             << QStringList{"Cat.json", "cat.json"};
        QTest::newRow("suffix in capitals") << QStringList{"B.JSON"} << false << QStringList{"B.JSON"};
    }
    void loadListsFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, zipOption);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        for (const QString& f : files)
            writePromptFile(dir.filePath(f), f);
        // A file that cannot be parsed is left out of the list and does not make the load fail.
        QVERIFY(fixture::writeFile(dir.filePath("broken.json"), "{"));
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        c.setSnippetCollectionOptions(zipOption ? SnippetCollectionOption::StoreAsZip : 0u);
        QSignalSpy changed(&c, &SnippetCollection::collectionChanged);
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Full));
        // One signal for the whole load, however many files it lists.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(listedFileNames(c), listed);
    }

    void savedPromptIsNotHiddenByAZip()
    {
        QTemporaryDir dir;
        writePromptFile(dir.filePath("Sunset.zip"), "zipped sunset");
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        c.setSnippetCollectionOptions(SnippetCollectionOption::StoreAsZip);
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        // The name "Sunset" is free as a JSON file but taken as a stem by the zip. The add has to
        // choose another stem.
        const Snippet added = c.addSnippet("new sunset", {}, "Sunset", {}, {}, {});
        QVERIFY(!added.filePath.isEmpty());
        // The list in memory would show both prompts in any case; only a new load applies the rule
        // that a zip hides the JSON file of its stem.
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        QCOMPARE(c.getItems().size(), 2);
    }

    // Hidden prompt files are listed and keep their index entries; the zip
    // patch's and the atomic writer's temporaries (even with prompt content) are not.
    void hiddenPromptsListedTemporariesNot()
    {
        QTemporaryDir dir;
        writePromptFile(dir.filePath(".NET tips.json"), "dotnet");
        writePromptFile(dir.filePath("a.json"), "a");
        writePromptFile(dir.filePath("b.zip.qs_snippet_patch_tmp"), "patch tmp");
        writePromptFile(dir.filePath("b.zip.qs_snippet_bak"), "patch bak");
        // Both writers stay alive to the end of the test; they are used for the names of their
        // temporaries.
        atomic_file_writer jsonWrite(dir.filePath("a.json"));
        atomic_file_writer zipWrite(dir.filePath("c.zip"));
        QVERIFY(jsonWrite.is_valid() && zipWrite.is_valid());
        // The temporaries are replaced with complete prompt files, so that only their names can
        // keep them out of the list.
        QVERIFY(QFile::remove(jsonWrite.path()) && QFile::remove(zipWrite.path()));
        writePromptFile(jsonWrite.path(), "half written");
        writePromptFile(zipWrite.path(), "half written");
        // One a killed process left long ago goes when the library is read; a fresh one may still be written.
        QFile abandoned(zipWrite.path());
        QVERIFY(abandoned.open(QIODevice::ReadWrite));
        // Two hours back makes this one old enough to count as abandoned, while the temporary for
        // a.json keeps the present time.
        QVERIFY(abandoned.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
        abandoned.close();
        const QStringList expected{".NET tips.json", "a.json"};
        // The first pass parses the files and the two metadata passes work with the index left by
        // the pass before. An entry dropped for a hidden file, or added for a temporary, would
        // show up in one of them.
        for (SnippetLoadDepth depth : {SnippetLoadDepth::Full, SnippetLoadDepth::Metadata, SnippetLoadDepth::Metadata}) {
            SnippetCollection c;
            QVERIFY(c.setStoragePath(dir.path()));
            c.setSnippetCollectionOptions(SnippetCollectionOption::StoreAsZip);
            QVERIFY(c.loadSnippets(depth));
            QCOMPARE(listedFileNames(c), expected);
            SnippetIndex index;
            QVERIFY(index.loadFromDirectory(dir.path()));
            // Two entries for the two listed files: a temporary in the index would raise the
            // count.
            QCOMPARE(index.entries().size(), 2);
            QVERIFY(index.findByRelativePath(".NET tips.json"));
        }
        QVERIFY(!QFile::exists(zipWrite.path()));
        QVERIFY(QFile::exists(jsonWrite.path()));
    }

    void metadataLoadUsesTheIndex()
    {
        QTemporaryDir dir;
        writePromptFile(dir.filePath("Cat.json"), "upper cat", "uuid-upper");
        writePromptFile(dir.filePath("cat.json"), "lower cat", "uuid-lower");
        writePromptFile(dir.filePath("gone.json"), "gone");
        SnippetCollection first;
        QVERIFY(first.setStoragePath(dir.path()));
        // The full load writes the index with three entries, so removing gone.json afterwards
        // leaves one without a file.
        QVERIFY(first.loadSnippets(SnippetLoadDepth::Full));
        QVERIFY(QFile::remove(dir.filePath("gone.json")));

        // A stale entry is dropped and the index rewritten.
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(dir.path()));
        QCOMPARE(index.entries().size(), 2);
        QVERIFY(!index.findByRelativePath("gone.json"));

        // Edited in place with size and time kept: a metadata load must not read it.
        const QString cat = dir.filePath("Cat.json");
        const QDateTime catTime = fixture::modificationTime(cat);
        QByteArray bytes = fixture::readFile(cat);
        // The new text is as long as the old one, so the size stays the same. With the time put
        // back as well, neither value shows the edit.
        bytes.replace("upper cat", "UPPER CAT");
        QVERIFY(fixture::writeFile(cat, bytes));
        QVERIFY(fixture::setModificationTime(cat, catTime));
        // A fixed time in the past serves as a mark: if the index were written again, it would
        // carry the present time.
        const QDateTime indexTime = QDateTime(QDate(2021, 5, 5), QTime(5, 5));
        QVERIFY(fixture::setModificationTime(indexPath(dir.path()), indexTime));

        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        QCOMPARE(fixture::modificationTime(indexPath(dir.path())), indexTime);
        QCOMPARE(c.getItems().size(), 2);
        for (const Snippet& s : c.getItems()) {
            // Empty variants show that the items come from the index, as a parsed file would bring
            // its variant along.
            QVERIFY(s.variants.isEmpty());
            const bool upper = QFileInfo(s.filePath).fileName() == "Cat.json";
            // The old text is expected on purpose: it proves that the edited file was not opened.
            // The two names differing in case also have to find their own entries.
            QCOMPARE(s.text, upper ? QString("upper cat") : QString("lower cat"));
            QCOMPARE(s.uuid, upper ? QString("uuid-upper") : QString("uuid-lower"));
        }

        // A full load parses every file and rewrites the index.
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Full));
        QVERIFY(fixture::modificationTime(indexPath(dir.path())) != indexTime);
        // Cat.json sorts before cat.json, so the edited prompt is the first item.
        const Snippet& s = c.getItems()[0];
        QCOMPARE(s.text, QString("UPPER CAT"));
        QCOMPARE(s.variants.size(), 1);
    }

    void entryWithoutSizeGetsItOnLoad()
    {
        QTemporaryDir dir;
        writePromptFile(dir.filePath("p.json"), "some text");
        quint32 crc = 0;
        QVERIFY(computeFileCrc32(dir.filePath("p.json"), &crc));
        // An index entry without size and time, which leaves the checksum as the only way to match
        // the file. The checksum is written in hexadecimal, and the preview differs from the
        // file's text so that the source of a loaded text can be told.
        QVERIFY(fixture::writeFile(indexPath(dir.path()),
                                   QStringLiteral(R"({"entries":[{"relativePath":"p.json","crc32":"%1",
                                                  "textPreview":"from index"}]})")
                                       .arg(crc, 0, 16)
                                       .toUtf8()));
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        QCOMPARE(c.getItems()[0].text, QString("from index")); // matched by CRC
        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(dir.path()));
        // The load adds the size and time it lacked and saves the index, so the next load need not
        // compute the checksum.
        QCOMPARE(index.entries()[0].fileSize, QFileInfo(dir.filePath("p.json")).size());
        QVERIFY(index.entries()[0].mtimeMs > 0);

        Snippet single;
        bool fromIndex = false;
        // fromIndex reports where the data came from: true for the preview taken from the entry,
        // false below when the file itself is parsed.
        QVERIFY(c.loadOneSnippetFile(dir.filePath("p.json"), SnippetLoadDepth::Metadata, single, &fromIndex, nullptr));
        QVERIFY(fromIndex);
        QCOMPARE(single.text, QString("from index"));
        QVERIFY(c.loadOneSnippetFile(dir.filePath("p.json"), SnippetLoadDepth::Full, single, &fromIndex, nullptr));
        QVERIFY(!fromIndex);
        QCOMPARE(single.text, QString("some text"));

        // The item in the list is filled in place: its preview text gives way to the full text and
        // its variants appear.
        QVERIFY(c.ensureSnippetFullyLoaded(c.getItems()[0].seed));
        QCOMPARE(c.getItems()[0].text, QString("some text"));
        QCOMPARE(c.getItems()[0].variants.size(), 1);
    }

    void removeOldest_data()
    {
        QTest::addColumn<QList<QDateTime>>("dates");
        // Position in the list of the prompt that has to go. The files are named p0, p1 and so on,
        // so this is also the position of its date in the row.
        QTest::addColumn<int>("removed");
        const QDateTime invalid;
        // A prompt without a valid date goes before any dated one, here p1 before the one of 2023.
        QTest::newRow("invalid is oldest")
            << QList<QDateTime>{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), invalid,
                                QDateTime(QDate(2023, 1, 1), QTime(0, 0))}
            << 1;
        QTest::newRow("earliest valid") << QList<QDateTime>{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                             QDateTime(QDate(2023, 1, 1), QTime(0, 0))}
                                        << 1;
        // On equal dates a later prompt does not displace an earlier one as the oldest, so
        // position 0 is removed.
        QTest::newRow("equal dates keep the first")
            << QList<QDateTime>{QDateTime(QDate(2023, 1, 1), QTime(0, 0)), QDateTime(QDate(2023, 1, 1), QTime(0, 0))}
            << 0;
    }
    void removeOldest()
    {
        QFETCH(QList<QDateTime>, dates);
        QFETCH(int, removed);
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        QSignalSpy removedSpy(&c, &SnippetCollection::snippetRemoved);
        // An empty collection gives an empty set and no signal.
        QVERIFY(c.removeOldest().isEmpty());
        QCOMPARE(removedSpy.count(), 0);

        QStringList seeds;
        for (int i = 0; i < dates.size(); ++i) {
            Snippet s;
            s.text = QString("p%1").arg(i);
            s.datetime = dates[i];
            const QString path = dir.filePath(s.text + ".json");
            QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, path));
        }
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Full));
        // Seed and path are copied before the removal, as the item is gone from the list
        // afterwards.
        const QString victim = c.getItems()[removed].seed;
        const QString victimFile = c.getItems()[removed].filePath;
        QCOMPARE(c.removeOldest(), QSet<QString>{victim});
        QCOMPARE(removedSpy.count(), 1);
        // The signal carries the position that the item had in the list before it was removed.
        QCOMPARE(removedSpy[0][0].toInt(), removed);
        QVERIFY(!QFile::exists(victimFile));
        QCOMPARE(c.getItems().size(), dates.size() - 1);
        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(dir.path()));
        // The entry has to leave the saved index together with the file.
        QVERIFY(!index.findByRelativePath(QFileInfo(victimFile).fileName()));
    }

    void removeDuplicates()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        // The same two texts under swapped labels: ab and ba count as different prompts, although
        // a set of texts would be equal.
        const QList<SnippetVariant> ab = {SnippetVariant{"A", "x", true, {}, {}, 0, 0},
                                          SnippetVariant{"B", "y", true, {}, {}, 0, 0}};
        const QList<SnippetVariant> ba = {SnippetVariant{"A", "y", true, {}, {}, 0, 0},
                                          SnippetVariant{"B", "x", true, {}, {}, 0, 0}};
        // The same picture in slot 4 instead of slot 1. This is the only prompt that counts as a
        // duplicate of the newest one, so the slot plays no part in the comparison.
        const Snippet otherSlot = c.addSnippet("dup", onePicture("QUJD", 4), "n", {}, {}, {}, ab);
        const Snippet swapped = c.addSnippet("dup", onePicture("QUJD"), "n", {}, {}, {}, ba);
        const Snippet otherPicture = c.addSnippet("dup", onePicture("REVG"), "n", {}, {}, {}, ab);
        const Snippet newest = c.addSnippet("dup", onePicture("QUJD"), "n", {}, {}, {}, ab);

        // Reloaded at metadata depth, the candidates must be parsed on demand.
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        Snippet probe;
        QVERIFY(c.tryGetFullyLoadedSnippet(newest.seed, &probe));
        QSignalSpy changed(&c, &SnippetCollection::collectionChanged);
        // The probe itself is stored in the collection and must not be counted as its own
        // duplicate. Of 4 prompts 1 goes, and 3 stay.
        QCOMPARE(c.removeDuplicatesOf(probe), QSet<QString>{otherSlot.seed});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.getItems().size(), 3);
        Snippet kept;
        QVERIFY(c.tryGetFullyLoadedSnippet(newest.seed, &kept));
        QVERIFY(c.tryGetFullyLoadedSnippet(swapped.seed, &kept));
        QVERIFY(c.tryGetFullyLoadedSnippet(otherPicture.seed, &kept));
    }

    // A file from another program with the suffix in capitals holds pictures:
    // it is a duplicate only of a prompt with the same pictures.
    void duplicatesComparePicturesWhateverTheSuffixCase_data()
    {
        QTest::addColumn<QString>("newPicture");
        QTest::addColumn<bool>("oldRemoved");
        QTest::newRow("new without pictures") << QString() << false;
        QTest::newRow("same picture") << QString("QUJD") << true;
        QTest::newRow("other picture") << QString("REVG") << false;
    }
    // The old prompt holds the picture QUJD in "Old.JSON". If the capitals kept its pictures from
    // being read, the row without pictures would remove it and the row with the same picture would
    // keep it, so both kinds of mistake are seen.
    void duplicatesComparePicturesWhateverTheSuffixCase()
    {
        QFETCH(QString, newPicture);
        QFETCH(bool, oldRemoved);
        QTemporaryDir dir;
        Snippet old;
        old.text = "dup";
        old.variants = {SnippetVariant{"A", "dup", true, {}, {}, 0, 0}};
        QVERIFY(SnippetCollection::serializeSnippetWithRefPicturesToJson(old, onePicture("QUJD"), dir.filePath("Old.JSON")));
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        QCOMPARE(c.getItems().size(), 1);
        const QString oldSeed = c.getItems()[0].seed;
        const SnippetPictureMap pictures = newPicture.isEmpty() ? SnippetPictureMap() : onePicture(newPicture);
        // The new prompt is named "n" and the old one has no name; the row with equal pictures
        // still expects a duplicate, so the name does not count.
        const Snippet added = c.addSnippet("dup", pictures, "n", {}, {}, {}, old.variants);
        QCOMPARE(c.removeDuplicatesOf(added), oldRemoved ? QSet<QString>{oldSeed} : QSet<QString>{});
        QCOMPARE(QFile::exists(dir.filePath("Old.JSON")), !oldRemoved);
        // The prompt just added always has to stay, whatever happens to the older one.
        QVERIFY(QFile::exists(added.filePath));
    }

    void removeUnknownSeedDoesNothing()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        c.addSnippet("keep", {}, {}, {}, {}, {});
        QSignalSpy removed(&c, &SnippetCollection::snippetRemoved);
        QSignalSpy changed(&c, &SnippetCollection::collectionChanged);
        c.removeSnippetWithSeed("nope");
        // Neither count can be below 0, so a sum of 0 means that both signals stayed silent.
        QCOMPARE(removed.count() + changed.count(), 0);
        QCOMPARE(c.getItems().size(), 1);
    }

    void updates()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        const Snippet s = c.addSnippet("text", onePicture("QUJD"), "n", "Old", {}, {});
        // The seed comes from the path, and the file is rewritten at the same path, so s.seed
        // stays valid for each of the updates below.
        QVERIFY(c.updateSnippetVariants(s.seed, {SnippetVariant{"A", "one", true, {}, {}, 0, 0},
                                                 SnippetVariant{"B", "two", false, {}, {}, 0, 0}}));
        Snippet reread;
        QVERIFY(SnippetCollection::loadSnippetFromFile(s.filePath, reread));
        QCOMPARE(reread.variants.size(), 2);
        // The update passes only variants. The picture has to be carried over from the old file,
        // or the rewrite would lose it.
        QCOMPARE(SnippetCollection::referencePicturesFromPromptFile(s.filePath).value("ref1").base64image,
                 QString("QUJD"));
        QCOMPARE(c.getItems()[0].variants.size(), 2);

        QVERIFY(c.updateSnippetCategory(s.seed, "New"));
        QCOMPARE(fixture::parseObject(fixture::readFile(s.filePath))["category"].toString(), QString("New"));
        QCOMPARE(c.getItems()[0].category, QString("New"));
        QVERIFY(c.updateSnippetCategory(s.seed, ""));
        // An empty category removes the key from the file instead of storing an empty string.
        QVERIFY(!fixture::parseObject(fixture::readFile(s.filePath)).contains("category"));
        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(dir.path()));
        // The index has to follow the change too, since a metadata load would otherwise bring the
        // old category back.
        QVERIFY(c.getItems().size() == 1 && index.findByRelativePath("n.json")->category.isEmpty());
        QVERIFY(!c.updateSnippetVariants("unknown", {}));
    }

    // A disk that fills up while a prompt file is rewritten keeps the old file.
    void fullDiskKeepsTheOldFile()
    {
        for (const bool zip : {false, true}) {
            QTemporaryDir dir;
            SnippetCollection c;
            QVERIFY(c.setStoragePath(dir.path()));
            c.setSnippetCollectionOptions(zip ? SnippetCollectionOption::StoreAsZip : 0u);
            const Snippet s = c.addSnippet("text", onePicture("QUJD"), "n", "Old", {}, {});
            const QByteArray old = fixture::readFile(s.filePath);
            QVERIFY(!old.isEmpty());
            QString text; // hardly compressible, so the zip grows as well
            // The product wraps around at 32 bits and scatters the values; written in base 36 they
            // have up to 7 characters each, so the text grows to well over 100000 characters.
            for (unsigned i = 0; i < 20000; ++i)
                text += QString::number(i * 2654435761u, 36);
            bool updated = true;
            {
                // Leaves room for the old file and 512 bytes more. An old file of 300 bytes, for
                // example, sets the limit at 812, so the new content breaks off while it is
                // written. The block ends the limit before the next round writes its files.
                bl::test::file_size_limit limit(old.size() + 512);
                updated = c.updateSnippetVariants(s.seed, {SnippetVariant{"A", text, true, {}, {}, 0, 0}});
            }
            // The failure has to be reported, as the caller would otherwise take the new variants
            // for stored.
            QVERIFY(!updated);
            QCOMPARE(fixture::readFile(s.filePath), old);
            // The prompt is named "n", so a temporary left over from writing its file would be
            // found by ".n-". Hidden files are listed because such a name starts with a dot.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".n-").size(), 0);
        }
    }

    // A zip listed by a collection whose new files are JSON stays a zip when rewritten.
    void rewriteKeepsTheFilesForm()
    {
        QTemporaryDir dir;
        writePromptFile(dir.filePath("z.zip"), "zipped");
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        c.setSnippetCollectionOptions(SnippetCollectionOption::StoreAsZip);
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Metadata));
        // The item comes from a metadata load, so it is updated without its variants having been
        // parsed first.
        QVERIFY(c.updateSnippetVariants(c.getItems()[0].seed, {SnippetVariant{"A", "changed", true, {}, {}, 0, 0}}));
        Snippet reread;
        // Reading it back under the old zip name shows that the file was rewritten in place.
        QVERIFY(SnippetCollection::loadSnippetFromFile(dir.filePath("z.zip"), reread));
        QCOMPARE(reread.variants[0].text, QString("changed"));
    }

    // The suffix's letter case must not cost a rewritten file its pictures.
    void rewriteKeepsPicturesWhateverTheSuffixCase_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("json in capitals") << "B.JSON";
        QTest::newRow("zip in capitals") << "Z.ZIP";
    }
    void rewriteKeepsPicturesWhateverTheSuffixCase()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        Snippet s;
        s.text = "with picture";
        // Chooses the writer, so that the content fits the suffix: "Z.ZIP" is a real zip and
        // "B.JSON" real JSON.
        const bool zip = fileName.endsWith(".ZIP");
        QVERIFY(zip ? SnippetCollection::serializeSnippetWithRefPicturesToZip(s, onePicture("QUJD"), file)
                    : SnippetCollection::serializeSnippetWithRefPicturesToJson(s, onePicture("QUJD"), file));
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        c.setSnippetCollectionOptions(SnippetCollectionOption::StoreAsZip);
        QVERIFY(c.loadSnippets(SnippetLoadDepth::Full));
        // Both files have to be listed despite their capitals, or there would be no item to
        // update.
        QCOMPARE(c.getItems().size(), 1);
        QVERIFY(c.updateSnippetVariants(c.getItems()[0].seed, {SnippetVariant{"A", "new text", true, {}, {}, 0, 0}}));
        Snippet reread;
        QVERIFY(SnippetCollection::loadSnippetFromFile(file, reread));
        QCOMPARE(reread.variants[0].text, QString("new text"));
        // The text and the picture are checked separately, because a rewrite that misjudged the
        // suffix could store the new text and still drop the picture.
        QCOMPARE(SnippetCollection::referencePicturesFromPromptFile(file).value("ref1").base64image, QString("QUJD"));
    }

    void sorting()
    {
        QTemporaryDir dir;
        SnippetCollection c;
        QVERIFY(c.setStoragePath(dir.path()));
        // Added as beta, Alpha, gamma, which matches neither expected list, so an unsorted result
        // fails for both values of the flag.
        c.addSnippet("t", {}, "beta", {}, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), {});
        c.addSnippet("t", {}, "Alpha", {}, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), {});
        c.addSnippet("t", {}, "gamma", {}, QDateTime(QDate(2023, 1, 1), QTime(0, 0)), {});
        QStringList names;
        for (const Snippet& s : c.getSortedItems(true))
            names << s.name;
        QCOMPARE(names, (QStringList{"Alpha", "beta", "gamma"}));
        names.clear();
        for (const Snippet& s : c.getSortedItems(false))
            names << s.name;
        // The flag turns the whole order around: the list for false is the one for true read
        // backwards.
        QCOMPARE(names, (QStringList{"gamma", "beta", "Alpha"}));
    }
};

BL_TEST_GUILESS_MAIN(test_snippet_collection)
#include "test_snippet_collection.moc"
