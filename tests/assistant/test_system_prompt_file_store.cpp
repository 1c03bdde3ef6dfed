/*
 * Checks how the prompt store maps records to JSON files in one folder and back: the bytes
 * written, file names, loading, removal and the move out of old settings. The tests set a storage
 * path first, then save, load or migrate, and compare the folder listing with what the store
 * reports. Many open a second store on the same folder, so that the result comes from disk and not
 * from the first store's memory. Signal spies confirm when a change is announced.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "assistant/SystemPromptFileStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using vel::SystemPromptFileStore;
using vel::SystemPromptRecord;

namespace {

// Lists files of every extension, hidden ones too, so comparing the whole list also catches
// leftovers such as temporary files or a file kept under an old name. The order is case-sensitive:
// "Tone.json" sorts before "tone_2.json".
QStringList jsonFiles(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({"*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The checks need a void function, because they return without a value. A failure is recorded but
// leaves only this helper, so the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString fileName(const SystemPromptFileStore& store, const QString& id)
{
    return QFileInfo(store.filePathOf(id)).fileName();
}

} // namespace

class test_system_prompt_file_store : public QObject
{
    Q_OBJECT

private slots:
    // Pins the format byte for byte: four spaces of indent, keys in alphabetical order, escaped
    // quotes and a final newline. The nested folder "deep/er" does not exist beforehand, so the
    // store has to create both levels.
    void fileBytes()
    {
        QTemporaryDir dir;
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.filePath("deep/er")));
        QVERIFY(store.upsert({"id-1", "Tone", "Be \"brief\"."}));
        QCOMPARE(
            bl::test::file_bytes(dir.filePath("deep/er/Tone.json")),
            QByteArray("{\n    \"formatVersion\": \"1.0\",\n    \"id\": \"id-1\",\n    \"name\": \"Tone\",\n"
                       "    \"text\": \"Be \\\"brief\\\".\",\n    \"type\": \"systemprompt\"\n}\n"));
    }

    // Each row is one file's content, with whether it gives a prompt and whether it logs a
    // warning. A missing type is accepted, and case and outer spaces in it are ignored; a
    // different word or a non-string is refused with a warning.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("warns");
        QTest::newRow("any order, extra keys") << QByteArray(R"({"text":"t","extra":1,"name":"n","id":"i","type":"systemprompt"})") << true << false;
        QTest::newRow("no type") << QByteArray(R"({"id":"i","name":"n","text":"t"})") << true << false;
        QTest::newRow("type in other case with spaces") << QByteArray(R"({"id":"i","name":"n","text":"t","type":" SystemPrompt "})") << true << false;
        QTest::newRow("another word") << QByteArray(R"({"id":"i","name":"n","text":"t","type":"snippet"})") << false << true;
        QTest::newRow("a number") << QByteArray(R"({"id":"i","name":"n","text":"t","type":1})") << false << true;
        // Blank text drops the prompt silently. In the raw string the \n stays two characters,
        // which the JSON parser then turns into a line break.
        QTest::newRow("blank text") << QByteArray(R"({"id":"i","name":"n","text":"  \n"})") << false << false;
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(bool, warns);
        QTemporaryDir dir;
        writeFile(dir.filePath("p.json"), content);
        // Both branches have to run before load(). An expected message that never comes fails the
        // test, and in the other rows any warning at all does.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SystemPromptFileStore: unexpected type in \".*p.json\"$"));
        else
            QTest::failOnWarning(QRegularExpression(".*"));
        SystemPromptFileStore store;
        QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
        QVERIFY(store.setStoragePath(dir.path()));
        // Loading succeeds even when the only file is refused; a skipped file shows just in the
        // item count.
        QVERIFY(store.load());
        QCOMPARE(store.items().size(), loads ? 1 : 0);
        // Setting the path and loading emit no itemsChanged, so a caller has to read the items
        // itself after load().
        QCOMPARE(changed.count(), 0);
        if (loads)
            QCOMPARE(store.itemById("i").text, QString("t"));
    }

    // Pairs a prompt name with the file name it must get. Forbidden characters become underscores
    // one by one, so "a/b:c?" gives "a_b_c_", and outer spaces are cut.
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("forbidden characters") << "a/b:c?" << "a_b_c_.json";
        // A name with nothing left after trimming falls back to a fixed file name.
        QTest::newRow("blank") << "   " << "system_prompt.json";
        QTest::newRow("leading dot") << ".draft" << "_draft.json";
        // Here both dots are replaced, while ".draft" changes only its first character and "v1.2
        // notes" keeps its inner dot.
        QTest::newRow("dots only") << ".." << "__.json";
        QTest::newRow("inner dots and spaces kept") << " v1.2 notes " << "v1.2 notes.json";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QTemporaryDir dir;
        {
            SystemPromptFileStore store;
            QVERIFY(store.setStoragePath(dir.path()));
            QVERIFY(store.upsert({"id", name, "text"}));
            QCOMPARE(jsonFiles(dir), QStringList{file});
        }
        // Names are read trimmed; a blank one makes the file unusable.
        SystemPromptFileStore restarted;
        QVERIFY(restarted.setStoragePath(dir.path()));
        QVERIFY(restarted.load());
        // In the blank row the trimmed name is empty, so an empty name is expected here, and the
        // next check wants the file still in place after the load.
        QCOMPARE(restarted.itemById("id").name, name.trimmed());
        QCOMPARE(jsonFiles(dir), QStringList{file});
    }

    // Follows two prompts through saves and renames: the file name changes with the prompt name,
    // and the file under the former name must go.
    void namesFollowTheirPrompts()
    {
        QTemporaryDir dir;
        SystemPromptFileStore store;
        QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
        QVERIFY(store.setStoragePath(dir.path()));
        QVERIFY(store.upsert({"1", "Tone", "a"}));
        // "tone" differs from "Tone" only in case, yet it counts as taken and gets the suffix _2.
        // Otherwise the two files would be one on a file system that ignores case.
        QVERIFY(store.upsert({"2", "tone", "b"}));
        QCOMPARE(jsonFiles(dir), (QStringList{"Tone.json", "tone_2.json"}));
        QVERIFY(store.upsert({"2", "Other", "b"}));
        QCOMPARE(jsonFiles(dir), (QStringList{"Other.json", "Tone.json"}));
        // One signal for each of the three saves, and none for setting the path.
        QCOMPARE(changed.count(), 3);

        // A case-only rename on a case-sensitive folder leaves one file.
        QVERIFY(store.upsert({"1", "TONE", "new text"}));
        QCOMPARE(jsonFiles(dir), (QStringList{"Other.json", "TONE.json"}));
        QVERIFY(bl::test::file_bytes(dir.filePath("TONE.json")).contains("new text"));
        SystemPromptFileStore reloaded;
        QVERIFY(reloaded.setStoragePath(dir.path()));
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.itemById("1").text, QString("new text"));
        // This store knows the file only from loading, so remove() must work on loaded prompts as
        // well as on saved ones.
        QVERIFY(reloaded.remove("1"));
        QCOMPARE(jsonFiles(dir), QStringList{"Other.json"});
    }

    // Files the store cannot use, or that lose to another file with the same id, must neither be
    // overwritten nor deleted.
    void foreignFilesAreLeftAlone()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("x.json"), "not json");
        writeFile(dir.filePath("a.json"), R"({"id":"same","name":"a","text":"first"})");
        writeFile(dir.filePath("b.json"), R"({"id":"same","name":"b","text":"second"})");
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SystemPromptFileStore: invalid JSON"));
        // One broken file does not make the whole load fail; the others are still read.
        QVERIFY(store.load());
        QCOMPARE(store.items().size(), 1);
        // a.json comes before b.json in name order, so its text is the one kept for the shared id.
        QCOMPARE(store.itemById("same").text, QString("first"));
        // The name "x" would give x.json, but the unreadable file holds that name. The prompt
        // moves on to x_2.json and the old bytes stay.
        QVERIFY(store.upsert({"new", "x", "t"}));
        QCOMPARE(fileName(store, "new"), QString("x_2.json"));
        QCOMPARE(bl::test::file_bytes(dir.filePath("x.json")), QByteArray("not json"));
        QVERIFY(QFile::exists(dir.filePath("b.json")));
    }

    // Loading also brings file names in line with the prompt names inside. "old.json" sorts before
    // "older.json", since the dot comes before "e", so prompt 1 gets New.json and prompt 2 gets
    // the number.
    void loadRenamesFilesToTheirNames()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("old.json"), R"({"id":"1","name":"New","text":"t"})");
        writeFile(dir.filePath("older.json"), R"({"id":"2","name":"New","text":"u"})");
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.path()));
        QVERIFY(store.load());
        QCOMPARE(jsonFiles(dir), (QStringList{"New.json", "New_2.json"}));
        QCOMPARE(fileName(store, "1"), QString("New.json"));
        QCOMPARE(fileName(store, "2"), QString("New_2.json"));
    }

    void removeOfAHandDeletedFile()
    {
        QTemporaryDir dir;
        SystemPromptFileStore store;
        QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
        QVERIFY(store.setStoragePath(dir.path()));
        QVERIFY(store.upsert({"1", "a", "t"}));
        QVERIFY(QFile::remove(dir.filePath("a.json")));
        // A file that is already gone still counts as removed, or the prompt could never leave the
        // list. The second call fails because the id is no longer known.
        QVERIFY(store.remove("1"));
        QVERIFY(!store.contains("1"));
        QVERIFY(!store.remove("1"));
        // One signal for the save and one for the first removal; the refused removal sends none.
        QCOMPARE(changed.count(), 2);
    }

    // Names of any length are saved: the file name leaves room for ".json",
    // a number and the saver's temporary name, also in wide characters.
    void longNamesAreSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("300 letters") << QString(300, 'n');
        // This character takes three bytes in UTF-8, so 200 of them make 600 bytes. A limit
        // counted in characters would let the name through.
        QTest::newRow("200 wide characters") << QString(200, QChar(0x6F22));
    }
    void longNamesAreSaved()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.path()));
        QVERIFY(store.upsert({"one", name, "first"}));
        // The same long name again: the cut has to leave space for "_2", or the two files would
        // collide.
        QVERIFY(store.upsert({"two", name, "second"}));
        const QString first = QFileInfo(store.filePathOf("one")).fileName();
        const QString second = QFileInfo(store.filePathOf("two")).fileName();
        QVERIFY(second.endsWith("_2.json"));
        // Sizes are in bytes, as the usual limit of 255 for a file name is. Seven bytes stay free
        // for the temporary name, so a file name may have at most 248.
        QVERIFY(first.toUtf8().size() + 7 <= 255 && second.toUtf8().size() + 7 <= 255);
        SystemPromptFileStore again;
        QVERIFY(again.setStoragePath(dir.path()));
        QVERIFY(again.load());
        // The full name comes back from the JSON content, so shortening the file name loses
        // nothing.
        QCOMPARE(again.itemById("one").name, name);
        QCOMPARE(again.itemById("two").text, QString("second"));
    }

    // Of two files with one id the first in name order wins, and keeps
    // winning: its file is not renamed to sort after the other, nor by a save.
    void theWinnerOfAnIdStays()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.json"), R"({"id":"same","name":"zz","text":"first"})");
        writeFile(dir.filePath("b.json"), R"({"id":"same","name":"other","text":"second"})");
        // The second round reads what the first left behind. Had the first load renamed a.json to
        // zz.json, b.json would now come first and "second" would win.
        for (int load = 0; load < 2; ++load) {
            SystemPromptFileStore store;
            QVERIFY(store.setStoragePath(dir.path()));
            QVERIFY(store.load());
            QCOMPARE(store.itemById("same").text, QString("first"));
            QVERIFY(QFileInfo::exists(dir.filePath("b.json")));
        }
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.path()));
        QVERIFY(store.load());
        // A file named after the new name would sort behind b.json, and the next load would then
        // bring back "second" instead of the edit.
        QVERIFY(store.upsert({"same", "zz renamed", "edited"}));
        SystemPromptFileStore after;
        QVERIFY(after.setStoragePath(dir.path()));
        QVERIFY(after.load());
        QCOMPARE(after.itemById("same").text, QString("edited"));
        QCOMPARE(after.itemById("same").name, QString("zz renamed"));
    }

    void migration_data()
    {
        QTest::addColumn<QVariantList>("legacy");
        QTest::addColumn<bool>("storeHoldsOne");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("keyRemoved");
        // Builds one old settings entry. An invalid QVariant leaves the "text" key out altogether,
        // which is different from an empty text.
        auto entry = [](const QString& id, const QString& name, const QVariant& text) {
            QVariantMap m{{"id", id}, {"name", name}};
            if (text.isValid())
                m.insert("text", text);
            return QVariant(m);
        };
        // Two usable entries and one without text: two are stored, and the spaces around "one"
        // must be gone afterwards.
        const QVariantList two{entry("a", "A", " one "), entry("b", "B", "two"), entry("c", "C", QVariant())};
        QTest::newRow("into an empty folder") << two << false << 2 << true;
        // A store that already holds a prompt takes nothing over, and the old key stays in the
        // settings.
        QTest::newRow("into a store holding a prompt") << two << true << 0 << false;
        // With no usable entry nothing is stored, and the key is kept rather than dropped together
        // with its data.
        QTest::newRow("entries without text") << QVariantList{entry("c", "C", QVariant())} << false << 0 << false;
        QTest::newRow("a name longer than a file name")
            << QVariantList{entry("a", "A", "one"), entry("long", QString(300, 'n'), "two")} << false << 2 << true;
    }
    void migration()
    {
        QFETCH(QVariantList, legacy);
        QFETCH(bool, storeHoldsOne);
        QFETCH(int, stored);
        QFETCH(bool, keyRemoved);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue("kind/items", legacy);
        SystemPromptFileStore store;
        QVERIFY(store.setStoragePath(dir.filePath("prompts")));
        if (storeHoldsOne)
            QVERIFY(store.upsert({"held", "Held", "t"}));
        // The return value is the number of prompts stored. The storage path has to be set before
        // this, since the prompts are written as files.
        QCOMPARE(store.migrateFromLegacyQSettings(&settings, "kind/items"), stored);
        QCOMPARE(settings.contains("kind/items"), !keyRemoved);
        if (stored > 0)
            QCOMPARE(store.itemById("a").text, QString("one"));
        // Null settings are allowed and count as nothing to migrate.
        QCOMPARE(store.migrateFromLegacyQSettings(nullptr, "kind/items"), 0);
    }
};

BL_TEST_GUILESS_MAIN(test_system_prompt_file_store)
#include "test_system_prompt_file_store.moc"
