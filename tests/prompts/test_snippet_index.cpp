/*
 * Checks the snippet index, a JSON file beside the snippets that stores name, size, time, CRC and
 * preview for files in that folder. The tests follow an entry from creation through saving and
 * loading to its comparison with the file on disk, and on to the snippet record built from it.
 * Helpers for CRC and preview are checked on their own. Each test works on its own index and,
 * where it needs files, its own temporary folder, so the tests share no state and need no order.
 */
#include "bl_test_main.h"
#include "prompt_fixtures.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetIndex.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <zlib.h>

using namespace vel;

namespace {

// Sets name and CRC alone. The other fields keep their defaults, which several tests rely on to
// mean "not recorded".
SnippetIndexEntry entryFor(const QString& name, quint32 crc = 0)
{
    SnippetIndexEntry e;
    e.relativePath = name;
    e.crc32 = crc;
    return e;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name and is not run as a test itself.
class test_snippet_index : public QObject
{
    Q_OBJECT
private slots:
    void crcOfFiles()
    {
        QTemporaryDir dir;
        quint32 crc = 7;
        QVERIFY(fixture::writeFile(dir.filePath("check"), "123456789"));
        QVERIFY(computeFileCrc32(dir.filePath("check"), &crc));
        QCOMPARE(crc, 0xcbf43926u); // the standard check value of CRC-32/ISO-HDLC

        QByteArray large(200000, 'x'); // several chunks
        QVERIFY(fixture::writeFile(dir.filePath("large"), large));
        QVERIFY(computeFileCrc32(dir.filePath("large"), &crc));
        // One zlib pass over the whole buffer gives the expected value, so a mistake in carrying
        // the CRC from chunk to chunk would show.
        QCOMPARE(crc, quint32(::crc32(0, reinterpret_cast<const Bytef*>(large.constData()), uInt(large.size()))));

        QVERIFY(fixture::writeFile(dir.filePath("empty"), {}));
        QVERIFY(computeFileCrc32(dir.filePath("empty"), &crc));
        // The CRC of no bytes is 0, the same value a failed read reports. Only the return value
        // tells an empty file from a missing one.
        QCOMPARE(crc, 0u);
        // The empty file left 0 behind, so a non-zero start is needed to prove that the failing
        // call writes 0 itself.
        crc = 7;
        QVERIFY(!computeFileCrc32(dir.filePath("missing"), &crc));
        QCOMPARE(crc, 0u);
        QVERIFY(!computeFileCrc32(dir.filePath("check"), nullptr));
    }

    void textPreview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("crlf") << "a\r\nb" << "a b";
        // Outer spaces vanish and inner runs shrink to one space.
        QTest::newRow("spaces") << "  x  y " << "x y";
        QTest::newRow("300 characters") << QString(300, 'q') << QString(200, 'q');
        // Whitespace collapses before the cut to 200: 100 a, one space and 99 b. Cutting first
        // would keep both breaks and leave only 98 b.
        QTest::newRow("250 with breaks") << QString(100, 'a') + "\n\n" + QString(148, 'b')
                                         << QString(100, 'a') + " " + QString(99, 'b');
    }
    void textPreview()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(snippetTextPreview(text), preview);
    }

    void fileFormat()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("new/sub");
        SnippetIndex index;
        QVERIFY(!index.loadFromDirectory(folder));
        QVERIFY(index.saveToDirectory(folder)); // creates the folder
        QJsonObject root = fixture::parseObject(fixture::readFile(folder + "/snippets.index.json"));
        QCOMPARE(root["formatVersion"].toString(), QString("1.1"));
        QVERIFY(root["entries"].toArray().isEmpty());

        SnippetIndexEntry full = entryFor("full.json", 255);
        // Zero is a real size and must be written; -1 is the value for an unknown one.
        full.fileSize = 0;
        // Needs more than 32 bits, yet stays below 2^53, so a JSON double holds it exactly.
        full.mtimeMs = 1700000000123;
        full.uuid = "u";
        full.name = "n";
        full.category = "c";
        full.datetime = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
        full.textPreview = "p";
        index.upsert(full);
        index.upsert(entryFor("bare.json"));
        // An entry without a name must not reach the file: three upserts, two saved entries.
        index.upsert(entryFor(""));
        QVERIFY(index.saveToDirectory(folder));

        const QByteArray bytes = fixture::readFile(folder + "/snippets.index.json");
        QVERIFY(!bytes.contains('\n'));
        const QJsonArray entries = fixture::parseObject(bytes)["entries"].toArray();
        QCOMPARE(entries.size(), 2);
        // Saved order is upsert order; sorting by name would put bare.json first.
        const QJsonObject a = entries[0].toObject();
        QCOMPARE(a["crc32"].toString(), QString("ff"));
        QCOMPARE(a["fileSize"].toDouble(), 0.0);
        QCOMPARE(qint64(a["mtimeMs"].toDouble()), Q_INT64_C(1700000000123));
        QCOMPARE(a["datetime"].toString(), QString("2024-03-01T10:00:00"));
        const QJsonObject b = entries[1].toObject();
        // Unrecorded fields are left out, while the CRC is written even when 0. QJsonObject
        // returns its keys sorted, hence this order.
        QCOMPARE(b.keys(), (QStringList{"crc32", "relativePath"}));
        QCOMPARE(b["crc32"].toString(), QString("0"));

        QVERIFY(index.loadFromDirectory(folder));
        QCOMPARE(index.entries().size(), 2);
        const SnippetIndexEntry* back = index.findByRelativePath("full.json");
        QVERIFY(back);
        QCOMPARE(back->mtimeMs, full.mtimeMs);
        QCOMPARE(back->datetime, full.datetime);
        QCOMPARE(index.findByRelativePath("bare.json")->fileSize, qint64(-1));
    }

    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("crc");
        // A JSON number is taken as it is, while a string is read as hex in either case.
        QTest::newRow("crc number") << QByteArray(R"({"entries":[{"relativePath":"a.json","crc32":4660}]})") << true
                                    << 1 << 4660u;
        QTest::newRow("crc hex") << QByteArray(R"({"entries":[{"relativePath":"a.json","crc32":"DEADbeef"}]})")
                                 << true << 1 << 0xdeadbeefu;
        QTest::newRow("crc not hex") << QByteArray(R"({"entries":[{"relativePath":"a.json","crc32":"xyz"}]})")
                                     << true << 1 << 0u;
        // Nine hex digits exceed 32 bits. The result is 0, not the low part 0x23456789, and the
        // entry is kept.
        QTest::newRow("crc too large") << QByteArray(R"({"entries":[{"relativePath":"a.json","crc32":"123456789"}]})")
                                       << true << 1 << 0u;
        // A non-object, an empty name and a missing name are each skipped without failing the
        // load; the fourth element survives.
        QTest::newRow("skipped elements")
            << QByteArray(R"({"entries":[3,{"relativePath":""},{"crc32":"1"},{"relativePath":"a.json","crc32":"1"}]})")
            << true << 1 << 1u;
        // A wrong type under "entries" counts as an empty list; the load fails only when the root
        // is not a JSON object.
        QTest::newRow("entries not an array") << QByteArray(R"({"entries":{}})") << true << 0 << 0u;
        QTest::newRow("huge numbers") << QByteArray(R"({"entries":[{"relativePath":"a.json","fileSize":1e300}]})")
                                      << true << 1 << 0u;
        QTest::newRow("not an object") << QByteArray("[]") << false << 0 << 0u;
        QTest::newRow("damaged") << QByteArray("{\"entries\":[") << false << 0 << 0u;
    }
    void lenientReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, loads);
        QFETCH(int, count);
        QFETCH(quint32, crc);
        QTemporaryDir dir;
        QVERIFY(fixture::writeFile(dir.filePath("snippets.index.json"), json));
        SnippetIndex index;
        // Loading replaces the contents, so this entry must be gone afterwards, even when the load
        // fails.
        index.upsert(entryFor("stale.json"));
        QCOMPARE(index.loadFromDirectory(dir.path()), loads);
        QCOMPARE(index.entries().size(), count);
        QVERIFY(!index.findByRelativePath("stale.json"));
        if (count == 1) {
            QCOMPARE(index.entries()[0].crc32, crc);
            QCOMPARE(index.entries()[0].mtimeMs, qint64(0));
        }
    }

    // The index is a file anyone can edit; a load must never follow it out of its folder.
    void entriesNamingAPathAreDropped()
    {
        // The snippet folder sits one level down, so "../outside.json" names a real file that is
        // still inside the temporary directory.
        QTemporaryDir outer;
        const QString folder = outer.filePath("prompts");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray outside = R"({"text": "outside", "name": "Outside"})";
        QVERIFY(fixture::writeFile(outer.filePath("outside.json"), outside));
        QVERIFY(fixture::writeFile(folder + "/outside.json", R"({"text": "inside", "name": "Inside"})"));
        // The entries carry the outer file's true CRC, so a checksum test alone would not reject
        // "../outside.json".
        quint32 outsideCrc = 0;
        QVERIFY(computeFileCrc32(outer.filePath("outside.json"), &outsideCrc));
        QJsonArray entries;
        // Both kinds of slash, the two dot names and a control character: none is a plain file
        // name, so all six are dropped.
        for (const QString& name : {QString("../outside.json"), QString("sub/outside.json"), QString("a\\b.json"),
                                    QString(".."), QString("."), QString("tab\tname.json")}) {
            entries.append(QJsonObject{{"relativePath", name},
                                       {"crc32", QString::number(outsideCrc, 16)},
                                       {"name", "From the index"}});
        }
        QVERIFY(fixture::writeFile(folder + "/snippets.index.json",
                                   QJsonDocument(QJsonObject{{"entries", entries}}).toJson()));

        SnippetIndex index;
        QVERIFY(index.loadFromDirectory(folder));
        QCOMPARE(index.entries().size(), 0);

        SnippetCollection collection;
        QVERIFY(collection.setStoragePath(folder));
        QVERIFY(collection.loadSnippets(SnippetLoadDepth::Metadata));
        const QList<Snippet> loaded = collection.getSortedItems(true);
        QCOMPARE(loaded.size(), 1);
        // The name must come from the file inside the folder, neither from the outer file nor from
        // the index entry.
        QCOMPARE(loaded[0].name, QString("Inside"));
    }

    // On a case-sensitive file system these are two files.
    void keysAreExactFileNames()
    {
        SnippetIndex index;
        SnippetIndexEntry upper = entryFor("Cat.json", 1);
        upper.uuid = "upper";
        SnippetIndexEntry lower = entryFor("cat.json", 2);
        lower.uuid = "lower";
        index.upsert(upper);
        index.upsert(lower);
        QCOMPARE(index.entries().size(), 2);
        QCOMPARE(index.findByRelativePath("Cat.json")->uuid, QString("upper"));
        // A lookup uses only the last path component, whereas loading rejects a name that has a
        // folder part.
        QCOMPARE(index.findByRelativePath("other/cat.json")->uuid, QString("lower"));
        QVERIFY(!index.findByRelativePath("CAT.JSON"));
        // A second upsert under the same name replaces the entry and leaves its neighbour alone;
        // one entry remains after the removal below.
        lower.uuid = "lower2";
        index.upsert(lower);
        QCOMPARE(index.findByRelativePath("Cat.json")->uuid, QString("upper"));
        QCOMPARE(index.findByRelativePath("cat.json")->uuid, QString("lower2"));
        index.removeByRelativePath("cat.json");
        QCOMPARE(index.entries().size(), 1);
        QCOMPARE(index.findByRelativePath("Cat.json")->uuid, QString("upper"));
    }

    void entryMatchesFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        // Nine bytes, like "content-2" later, so the size cannot reveal the edit.
        QVERIFY(fixture::writeFile(file, "content-1"));
        // A fixed past time can be put back exactly after a rewrite, which would otherwise stamp
        // the file with the present.
        const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
        QVERIFY(fixture::setModificationTime(file, old));
        quint32 crc = 0;
        QVERIFY(computeFileCrc32(file, &crc));
        SnippetIndexEntry entry = entryFor("p.json", crc);
        SnippetIndex::fillSizeAndMtime(entry, file);
        QCOMPARE(entry.mtimeMs, old.toMSecsSinceEpoch());
        SnippetIndex index;
        index.upsert(entry);

        // Same size and time: trusted without reading, even after an edit in place.
        QVERIFY(fixture::writeFile(file, "content-2"));
        QVERIFY(fixture::setModificationTime(file, old));
        QVERIFY(index.entryMatchesFile(entry, dir.path()));
        quint32 viaIndex = 0;
        // While size and time agree, the stored CRC is returned, although the bytes now differ.
        QVERIFY(index.crc32ForFile(file, &viaIndex));
        QCOMPARE(viaIndex, crc);

        // A new time sends it to the CRC: the content changed, so no match.
        QVERIFY(fixture::setModificationTime(file, old.addSecs(60)));
        QVERIFY(!index.entryMatchesFile(entry, dir.path()));
        QVERIFY(index.crc32ForFile(file, &viaIndex));
        QVERIFY(viaIndex != crc);

        // Same bytes under a new time still match by CRC.
        QVERIFY(fixture::writeFile(file, "content-1"));
        QVERIFY(index.entryMatchesFile(entry, dir.path()));
        // With no size or time recorded there is no shortcut, so the CRC alone decides: the right
        // one matches, and one off by 1 does not.
        SnippetIndexEntry unrecorded = entryFor("p.json", crc);
        QVERIFY(index.entryMatchesFile(unrecorded, dir.path()));
        unrecorded.crc32 = crc + 1;
        QVERIFY(!index.entryMatchesFile(unrecorded, dir.path()));

        QVERIFY(!index.entryMatchesFile(entryFor("missing.json", crc), dir.path()));
        QVERIFY(!index.entryMatchesFile(entry, QString()));
        QVERIFY(!index.crc32ForFile(dir.path(), &viaIndex)); // a folder
    }

    void entriesAndRecords()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("sub/../p.json");
        // The file is written through "sub/..", which some systems resolve only if sub exists.
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        QVERIFY(fixture::writeFile(file, "{}"));
        Snippet snippet;
        snippet.filePath = QDir::cleanPath(file);
        snippet.text = "line one\nline two";
        snippet.uuid = "u1";
        SnippetIndexEntry entry = SnippetIndex::entryFromSnippet(snippet, 9);
        QCOMPARE(entry.relativePath, QString("p.json"));
        // The size is that of "{}" on disk, not of the 17-character text.
        QCOMPARE(entry.fileSize, qint64(2));
        QCOMPARE(entry.textPreview, QString("line one line two"));

        // Without a uuid the record must fall back to "0".
        entry.uuid.clear();
        // Gets the uncleaned path on purpose: the record's path and seed must both follow the
        // cleaned form.
        const Snippet record = SnippetIndex::snippetFromEntry(entry, file);
        QCOMPARE(record.filePath, dir.filePath("p.json"));
        QCOMPARE(record.seed, SnippetCollection::seedFromFilePath(dir.filePath("p.json")));
        QCOMPARE(record.uuid, QString("0"));
        // An index entry holds only the preview, so the record's text is the flattened line and
        // not the original with its break.
        QCOMPARE(record.text, QString("line one line two"));
        QVERIFY(record.variants.isEmpty());
    }
};

// The class is defined in a .cpp file, so its moc output has to be included below, after the
// definition; without it the Q_OBJECT code would be missing at link time.
BL_TEST_GUILESS_MAIN(test_snippet_index)
#include "test_snippet_index.moc"
