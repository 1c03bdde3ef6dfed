/*
 * Checks how a request becomes a stored prompt, how a prompt is appended to a history collection,
 * and when a prompt name counts as taken. The tests take their collections from one helper that
 * gives each its own numbered folder below a shared temporary directory, so no test row sees
 * another's files. The save tests fill a request, move it into the save call and check the
 * returned prompt, then mostly read the written file back, so that both memory and disk are
 * covered.
 */
#include "bl_test_main.h"
#include "prompt_fixtures.h"

#include "prompts/PromptSaving.h"
#include "prompts/SnippetCollection.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace vel;

namespace {

PromptVariant variant(const QString& label, const QString& text, bool enabled = true)
{
    PromptVariant v;
    v.label = label;
    v.text = text;
    v.enabled = enabled;
    return v;
}

} // namespace

class test_prompt_saving : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Number of the last folder handed out. It only grows, so two collections of one run never
    // share a folder.
    int m_folder = 0;

    // A fresh collection in its own folder.
    SnippetCollection* collection()
    {
        // The test object is the parent and deletes the collection, so the tests use the bare
        // pointer without deleting it.
        auto* c = new SnippetCollection(this);
        c->setStoragePath(m_dir.filePath(QString::number(++m_folder)));
        return c;
    }

private slots:
    void storedText_data()
    {
        QTest::addColumn<QList<PromptVariant>>("variants");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("fileVariantTexts");
        QTest::newRow("no variants: trimmed, variant keeps spaces")
            << QList<PromptVariant>{} << "  cat  " << "cat" << QStringList{"  cat  "};
        // B is enabled but holds only spaces, which does not count as text, so the choice falls
        // back to variant 0 although that one is disabled.
        QTest::newRow("no enabled text: variant 0")
            << QList<PromptVariant>{variant("A", "dog", false), variant("B", "   ")} << "ignored" << "dog"
            << QStringList{"dog", "   "};
        // A is skipped as disabled and C comes too late, so B wins; the main text is trimmed to
        // "on" while the variant in the file keeps " on ".
        QTest::newRow("first enabled with text")
            << QList<PromptVariant>{variant("A", "off", false), variant("B", " on "), variant("C", "third")}
            << "ignored" << "on" << QStringList{"off", " on ", "third"};
    }
    void storedText()
    {
        QFETCH(QList<PromptVariant>, variants);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QStringList, fileVariantTexts);
        SnippetCollection* c = collection();
        PromptSaveRequest request;
        request.category = "Cat";
        request.variants = variants;
        request.text = text;
        const PromptSaveResult result = savePromptRequest(c, std::move(request));
        QVERIFY(savePromptRequestSucceeded(result));
        QCOMPARE(result.snippet.text, stored);
        // The request carries no name, so the name follows the stored text.
        QCOMPARE(result.snippet.name, stored);

        const QJsonObject o = fixture::parseObject(fixture::readFile(result.snippet.filePath));
        QCOMPARE(o["text"].toString(), stored);
        QStringList texts;
        for (const QJsonValue& v : o["variants"].toArray())
            texts << v.toObject()["text"].toString();
        QCOMPARE(texts, fileVariantTexts);
        // Without variants in the request, one is made from the untrimmed text, so the first row
        // expects 1 variant and not 0.
        QCOMPARE(result.snippet.variants.size(), fileVariantTexts.size());
    }

    void allVariantsAndPicturesInTheFile()
    {
        SnippetCollection* c = collection();
        PromptVariant a = variant("A", "one");
        PromptVariant b = variant("B", "two", false);
        b.aspectRatioW = 3;
        b.aspectRatioH = 2;
        // Only variant B has a setting for a picture: it switches ref2 off and crops it to the
        // right half.
        b.pictureVariants["ref2"] = SnippetPictureVariant{false, QRectF(0.5, 0, 0.5, 1)};
        PromptSaveRequest request;
        request.variants = {a, b, variant("C", "three")};
        // Both pictures start with an empty list of per-variant settings; the save has to build
        // that list from the request's variants.
        request.pictures = SnippetPictureMap{{"ref1", SnippetPicture{"QUJD", 1, true, "a.jpg", {}}},
                                             {"ref2", SnippetPicture{"REVG", 2, true, {}, {}}}};
        request.uuid = "3f2b9c1e-0000-4000-8000-000000000001";
        request.datetime = QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2));
        const PromptSaveResult result = savePromptRequest(c, std::move(request));
        QVERIFY(savePromptRequestSucceeded(result));
        QCOMPARE(result.snippet.uuid, QString("3f2b9c1e-0000-4000-8000-000000000001"));
        QCOMPARE(result.snippet.datetime, QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)));

        Snippet reread;
        QVERIFY(SnippetCollection::loadSnippetFromFile(result.snippet.filePath, reread));
        QCOMPARE(reread.variants.size(), 3);
        QCOMPARE(reread.variants[1].aspectRatioW, 3);
        QVERIFY(!reread.variants[1].enabled);
        QCOMPARE(reread.uuid, result.snippet.uuid);
        QCOMPARE(reread.datetime, result.snippet.datetime);
        const SnippetPictureMap pictures = SnippetCollection::referencePicturesFromPromptFile(reread.filePath);
        QCOMPARE(pictures.size(), 2);
        // Each picture gets one setting per variant, also for variants that named none: 2 pictures
        // with 3 entries each.
        for (const SnippetPicture& p : pictures)
            QCOMPARE(p.variants.size(), 3);
        QVERIFY(!pictures["ref2"].variants[1].active);
        QCOMPARE(pictures["ref2"].variants[1].rectCrop, QRectF(0.5, 0, 0.5, 1));
    }

    void newUuidAndTime_data()
    {
        QTest::addColumn<QString>("uuid");
        // An empty uuid and "0" both mean that the prompt has none yet, so the save has to make
        // one.
        QTest::newRow("empty") << "";
        QTest::newRow("none") << "0";
    }
    void newUuidAndTime()
    {
        QFETCH(QString, uuid);
        PromptSaveRequest request;
        request.text = "t";
        request.uuid = uuid;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const PromptSaveResult result = savePromptRequest(collection(), std::move(request));
        QVERIFY(savePromptRequestSucceeded(result));
        QCOMPARE(result.snippet.uuid.size(), 36);
        QVERIFY(result.snippet.datetime >= before);
        QCOMPARE(fixture::parseObject(fixture::readFile(result.snippet.filePath))["uuid"].toString(),
                 result.snippet.uuid);
    }

    void failedSaveIsReported()
    {
        QVERIFY(!savePromptRequestSucceeded(savePromptRequest(nullptr, PromptSaveRequest{})));
        SnippetCollection* c = collection();
        // The folder turns into a file behind the collection's back.
        QVERIFY(QDir(c->getStoragePath()).removeRecursively());
        // A plain file now stands where the folder was, so no prompt file can be created below it.
        QVERIFY(fixture::writeFile(c->getStoragePath(), "not a folder"));
        PromptSaveRequest request;
        request.variants = {variant("A", "a"), variant("B", "b")};
        QVERIFY(!savePromptRequestSucceeded(savePromptRequest(c, std::move(request))));
        // A failed write must not leave an item in the list that has no file behind it.
        QVERIFY(c->getItems().isEmpty());
        // The history call returns no status; its failure shows as an empty seed and an empty file
        // path.
        const Snippet history = appendPromptToHistoryCollection(c, "x", {variant("A", "x")}, {});
        QVERIFY(history.seed.isEmpty() && history.filePath.isEmpty());
        QVERIFY(appendPromptToHistoryCollection(nullptr, "x", {}, {}).filePath.isEmpty());
    }

    void historyAppend()
    {
        SnippetCollection* c = collection();
        c->setDefaultSnippetOptions(SnippetCollectionOption::CacheReferencePictures);
        // A is enabled but blank and B has text but is disabled, so neither supplies the main
        // text. The given text is used with its outer spaces, where savePromptRequest would trim
        // it.
        const Snippet blank =
            appendPromptToHistoryCollection(c, "  given  ", {variant("A", " ", true), variant("B", "x", false)}, {});
        QCOMPARE(blank.text, QString("  given  "));
        QCOMPARE(blank.variants.size(), 2);
        QVERIFY(blank.category.isEmpty());
        QCOMPARE(blank.name, blank.text);

        const Snippet none = appendPromptToHistoryCollection(c, "plain", {}, {});
        QCOMPARE(none.variants.size(), 1);
        QCOMPARE(none.variants[0].label, QString("A"));

        // A long prompt in wide characters still gets a file.
        QString cjk;
        // 400 characters of three UTF-8 bytes each make 1200 bytes, far above the 255 checked
        // below, so the file name has to be cut by bytes while the text in the file stays whole.
        for (int i = 0; i < 400; ++i)
            cjk += QChar(0x732B + (i % 50));
        const Snippet wide = appendPromptToHistoryCollection(c, cjk, {variant("A", cjk)}, {});
        QVERIFY(!wide.filePath.isEmpty());
        QVERIFY(QFileInfo(wide.filePath).fileName().toUtf8().size() <= 255);
        Snippet reread;
        QVERIFY(SnippetCollection::loadSnippetFromFile(wide.filePath, reread));
        QCOMPARE(reread.text, cjk);
    }

    void nameTest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excludeOwn");
        QTest::addColumn<bool>("exists");
        // The stored name is " cat ", so a match ignores both the outer spaces and the letter
        // case.
        QTest::newRow("other case and spaces") << "Cat" << false << true;
        QTest::newRow("excluded") << "Cat" << true << false;
        QTest::newRow("spaces only") << "   " << false << false;
        QTest::newRow("different") << "Dog" << false << false;
    }
    void nameTest()
    {
        QFETCH(QString, name);
        QFETCH(bool, excludeOwn);
        QFETCH(bool, exists);
        SnippetCollection* c = collection();
        const Snippet s = c->addSnippet("text", {}, " cat ", {}, {}, {});
        // With the prompt's own seed excluded, its name does not clash with itself.
        QCOMPARE(promptNameExistsInCollection(c, name, excludeOwn ? s.seed : QString()), exists);
        QVERIFY(!promptNameExistsInCollection(nullptr, name, QString()));
    }
};

BL_TEST_GUILESS_MAIN(test_prompt_saving)
#include "test_prompt_saving.moc"
