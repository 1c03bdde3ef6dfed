/*
 * Checks the rows QuickStartPromptModel builds from prompt files on disk. Prompts are written into
 * folders of a temporary directory and loaded into a SnippetMultiCollection, which is then handed
 * to the model. The flat row list is compared as text: a header per category, its cards after it,
 * and in editor mode an add tile at the end. Where a slot uses a collection, it is declared before
 * the model, so the model is destroyed first.
 */
#include "bl_test_main.h"

#include "prompt_ui/QuickStartPromptModel.h"
#include "quick_start_cards.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetMultiCollection.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vel;

namespace {

// The description is the name plus " card", which the DescriptionRole check relies on. A failing
// QVERIFY returns from this helper, not from the calling slot.
void writePrompt(const QString& folder, const QString& name, const QString& category)
{
    QVERIFY(writeCardPrompt(folder, name, category, name + " card"));
}

// Shows the kind of a row in its text: "#A" is a header, "one" a card and a bare "+" the add tile,
// whose title therefore has to be empty.
QStringList titles(const QuickStartPromptModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex i = m.index(r);
        const int type = i.data(QuickStartPromptModel::EntryTypeRole).toInt();
        out << (type == QuickStartPromptModel::CategoryHeader ? "#" : type == QuickStartPromptModel::AddTile ? "+" : "")
                   + i.data(QuickStartPromptModel::TitleRole).toString();
    }
    return out;
}

} // namespace

class test_quick_start_model : public QObject
{
    Q_OBJECT
private slots:
    void withoutCollection()
    {
        QuickStartPromptModel m;
        QCOMPARE(m.rowCount(), 0);
        m.setEditorMode(true);
        QCOMPARE(titles(m), QStringList{"+"});
    }

    void headersAndCardsSortedIgnoringCase()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("b"), "cherry", "b");
        writePrompt(dir.filePath("b"), "apple", "b");
        writePrompt(dir.filePath("b"), "Banana", "b");
        writePrompt(dir.filePath("A"), "one", "A");
        writePrompt(dir.filePath("c"), "two", "c");
        // The same category text in another folder joins its header.
        writePrompt(dir.filePath("c2"), "three", "c");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Full);

        QuickStartPromptModel m;
        m.setCollection(&multi);
        // A case-sensitive sort would put "Banana" before "apple". Cards from c and c2 are sorted
        // together, so "three" comes before "two".
        QCOMPARE(titles(m), (QStringList{"#A", "one", "#b", "apple", "Banana", "cherry", "#c", "three", "two"}));
        // Headers take rows too: 0 is #A, 1 is one, 2 is #b, so apple is row 3.
        const QModelIndex apple = m.index(3);
        QCOMPARE(apple.data(QuickStartPromptModel::DescriptionRole).toString(), QString("apple card"));
        QCOMPARE(apple.data(QuickStartPromptModel::SeedRole).toString(),
                 SnippetCollection::seedFromFilePath(dir.filePath("b/apple.json")));
        QCOMPARE(apple.data(QuickStartPromptModel::CollectionRole).value<QObject*>(), multi["b"]);
        QCOMPARE(m.index(0).data(QuickStartPromptModel::CollectionRole).value<QObject*>(), nullptr);
    }

    void uncategorisedShareOneHeader()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("x"), "empty", "");
        writePrompt(dir.filePath("y"), "blank", "   ");
        writePrompt(dir.filePath("Uncategorized"), "named", "Uncategorized");
        writePrompt(dir.filePath("P"), "padded", "  Portraits ");
        SnippetMultiCollection multi;
        // Folders are loaded one by one under their own names, so the grouping has to come from
        // the category text: the cards under keys x and y still land below "Uncategorized".
        for (const char* name : {"x", "y", "Uncategorized", "P"}) {
            const QString f(name);
            auto* c = new SnippetCollection(&multi);
            c->setStoragePath(dir.filePath(f));
            c->loadSnippets(SnippetLoadDepth::Full);
            multi.insert(f, c);
        }
        QuickStartPromptModel m;
        m.setCollection(&multi);
        QCOMPARE(titles(m), (QStringList{"#Portraits", "padded", "#Uncategorized", "blank", "empty", "named"}));
        // The header shows the trimmed name, but the role hands out the category as stored, blanks
        // included.
        QCOMPARE(m.index(1).data(QuickStartPromptModel::CategoryRole).toString(), QString("  Portraits "));
    }

    void rolesAndResets()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("A"), "one", "A");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Full);
        QuickStartPromptModel m;
        m.setCollection(&multi);
        QCOMPARE(m.roleNames().size(), 8);
        // Qt::UserRole is 256, so this pins the third role after it to its number as well as its
        // name.
        QCOMPARE(m.roleNames().value(259), QByteArray("thumbnailData"));
        QVERIFY(!m.index(1).data(Qt::DisplayRole).isValid());
        QVERIFY(!m.index(1).data(Qt::UserRole).isValid());
        QCOMPARE(m.rowCount(m.index(0)), 0);

        // The spy starts after setCollection, so a reset from that call is not counted.
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        m.setEditorMode(true);
        QCOMPARE(titles(m), (QStringList{"#A", "one", "+"}));
        // Setting the mode it already has must not reset the model again; the count of 1 comes
        // from the call above.
        m.setEditorMode(true);
        QCOMPARE(resets.count(), 1);
        writePrompt(dir.filePath("B"), "two", "B");
        multi.reloadCategoryFromDirectoryLayout(dir.path(), "B", 0, SnippetLoadDepth::Full);
        // Polls while the event loop runs, so the model may pick up the reloaded category later
        // than the call itself.
        QTRY_COMPARE(titles(m), (QStringList{"#A", "one", "#B", "two", "+"}));
        m.setCollection(nullptr);
        QCOMPARE(titles(m), QStringList{"+"});
    }
};

BL_TEST_MAIN(test_quick_start_model)
#include "test_quick_start_model.moc"
