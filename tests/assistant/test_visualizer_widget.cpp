/*
 * Drives the visualizer widget against a fake relay and checks what it shows, stores and requests.
 * Each test builds a Relay, sets the ideas or scripted replies it wants, then creates and shows
 * the widget, which sends its first requests by itself. Results arrive through the event loop, so
 * wanted ones are awaited with QTRY macros and unwanted ones are given time with settle before
 * they are counted. Settings and the thumbnail cache are shared by the whole process and are
 * emptied before each test.
 */
#include "bl_test_main.h"

#include "assistant/VisualizerWidget.h"
#include "assistant/visualizer_thumbnail_cache.h"

#include "fake_relay.h"
#include "fake_relay_models.h"
#include "fake_relay_visualizer.h"
#include "ai/prompt_visualizer_service.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>

using bl::test::fake_relay;
using bl::test::fake_relay_models;
using bl::test::fake_relay_visualizer;
using bl::test::scripted_reply;
namespace pv = vel::api_proxy::prompt_visualizer;

namespace {

// The visualizer service against the fake relay, with ideas r1 to r9 and
// the fixture's categories cat-1, dog-1 and beach-1.
struct Relay
{
    Relay()
    {
        relay.set_credentials("token-A", "license-B");
        for (const QString& id : QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "cat-1", "dog-1", "beach-1"})
            ideas.add_idea(id, "prompt of " + id);
        service.init(relay.base_url() + "/vis");
        service.auth_token = "token-A";
        service.auth_id = "license-B";
    }
    // Counts the requests for one thumbnail. The size is the last part of the path, so the same
    // idea at 540 and at 270 is counted apart.
    int gets(const QString& id, const QString& size) const { return relay.count("vis/" + id + "/thumb/" + size); }
    int similarity() const { return relay.count("vis/visualizer/id") + relay.count("vis/visualizer/image"); }
    // At least one request of this kind must have arrived, since last() needs a list that is not
    // empty.
    QJsonObject lastSimilarityBody(const QString& kind = "id") const
    {
        return QJsonDocument::fromJson(relay.requests_to("vis/visualizer/" + kind).last().body).object();
    }
    // Scripts a reply that arrives after ms, which keeps a request pending while a test acts.
    void delayNext(const QString& endpoint, const QJsonObject& fields, int ms)
    {
        relay.script(endpoint, {fake_relay::ok(fields).with_delay(ms)});
    }

    // The order matters: ideas is built on relay, so relay must come first, and the service,
    // declared last, is destroyed before the relay it talks to.
    fake_relay relay{"/relay"};
    fake_relay_visualizer ideas{relay};
    vel::api_proxy::prompt_visualizer_service service;
};

QJsonObject idsReply(const QStringList& ids)
{
    return {{"ids", QJsonArray::fromStringList(ids)}};
}

// Runs the event loop for the whole time. A QTRY macro stops at the first match, so it cannot show
// that a further request or signal stays away; waiting here and comparing afterwards can.
void settle(int ms = 150)
{
    QTest::qWait(ms);
}

} // namespace

class test_visualizer_widget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test. An id left in the settings would be restored as the
    // current idea, and a thumbnail left in the cache would save a request that a test counts.
    void init()
    {
        QSettings().clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    }

    // With nothing stored, the first id of the answer becomes the current idea and the rest fill
    // the cells. From r1, r2, "", r1, r3 the first r1 is taken out and the empty id dropped, while
    // the second r1 stays as an ordinary cell.
    void firstShowAsksForRandomIdeas()
    {
        Relay r;
        r.ideas.similar_ids = {"r1", "r2", "", "r1", "r3"};
        VisualizerWidget w(&r.service);
        w.resize(900, 700);
        w.show();
        QTRY_COMPARE(w.currentId(), QString("r1"));
        const QJsonObject body = r.lastSimilarityBody();
        QCOMPARE(body["id"].toString(), QString());
        QCOMPARE(body["alpha"].toDouble(), 0.5);
        // 0.18 has no exact binary form, so it is compared with a tolerance, unlike 0.5.
        QVERIFY(qAbs(body["randomness"].toDouble() - 0.18) < 1e-6);
        QTRY_VERIFY(!w.cellPixmap(2).isNull());
        settle();
        QCOMPARE(r.similarity(), 1);
        QCOMPARE(w.cellIds(), (QStringList{"r2", "r1", "r3", "", "", "", "", "", "", ""}));
        // The size depends on the place: 540 for the current idea, 270 for the first two cells,
        // 135 for the third cell and the categories. r1 is both current and in cell 1, so it is
        // fetched at two sizes, once each.
        QCOMPARE(r.gets("r1", "540"), 1);
        QCOMPARE(r.gets("r2", "270"), 1);
        QCOMPARE(r.gets("r1", "270"), 1);
        QCOMPARE(r.gets("r3", "135"), 1);
        QCOMPARE(r.gets("cat-1", "135"), 1);
        QCOMPARE(w.categoryList()->count(), 3);
        QVERIFY(!w.currentPixmap().isNull());
        QCOMPARE(QSettings().value("visualizer_last_current_id").toString(), QString("r1"));

        // The next similarity answer for a current idea skips it and empty ids.
        r.ideas.similar_ids = {"r2", "r4", "", "r5"};
        // The click makes r2 current at once, before any answer. The answer r2, r4, "", r5 then
        // leaves r4 and r5 for the cells.
        w.cellButton(0)->click();
        QCOMPARE(w.currentId(), QString("r2"));
        QTRY_COMPARE(w.cellIds().mid(0, 3), (QStringList{"r4", "r5", ""}));
        // This cell showed r3 before; its picture must go together with its id.
        QVERIFY(w.cellPixmap(2).isNull());
    }

    // Two ways an answer loses its meaning: a newer request replaces it, or the current idea
    // changes while its full image is on the way. In both cases the late answer must leave the
    // cells alone and emit nothing.
    void supersededAndCancelledAnswersChangeNothing()
    {
        Relay r;
        QSettings().setValue("visualizer_last_current_id", "r1");
        r.delayNext("vis/visualizer/id", idsReply({"r7", "r8"}), 400);
        VisualizerWidget w(&r.service);
        QSignalSpy full(&w, &VisualizerWidget::fullImageReady);
        QSignalSpy failed(&w, &VisualizerWidget::fullImageFetchFailed);
        w.show();
        // The first request must have reached the relay, so that it and not the next one takes the
        // delayed reply.
        QTRY_COMPARE(r.similarity(), 1);
        // A newer request while the first is pending: only its answer counts.
        r.ideas.similar_ids = {"r2", "r3"};
        QTRY_COMPARE(w.categoryList()->count(), 3);
        w.categoryList()->setCurrentRow(1); // dog-1
        QTRY_COMPARE(w.cellIds().first(), QString("r2"));
        // 500 ms outlasts the 400 ms delay, so the answer with r7 and r8 has had its time to
        // arrive and must have been ignored.
        settle(500);
        QCOMPARE(w.cellIds().mid(0, 2), (QStringList{"r2", "r3"}));

        r.relay.script("vis/dog-1/full", {fake_relay::ok({{"image_b64", "QUJD"}}).with_delay(300)});
        // Asks for the full image of dog-1, then moves on to r3 within the 300 ms delay. Neither
        // success nor failure may be reported, as a listener would take it for a result still
        // wanted.
        w.getImageButton()->click();
        w.cellButton(1)->click();
        QCOMPARE(w.currentId(), QString("r3"));
        settle(500);
        QCOMPARE(full.count() + failed.count(), 0);
    }

    // Deletes the widget while categories, similar ideas, a thumbnail, an image and a prompt are
    // still on their way. There is no comparison at the end: the test passes if the replies, due
    // after 300 ms, find nothing of the widget left to call.
    void destroyedWithEverythingPending()
    {
        Relay r;
        QSettings().setValue("visualizer_last_current_id", "r1");
        for (const QString& endpoint : QStringList{"vis/categories", "vis/visualizer/id", "vis/r1/thumb/540", "vis/r1/full",
                                        "vis/r1/prompt"})
            r.relay.script(endpoint, {fake_relay::ok({}).with_delay(300)});
        auto* w = new VisualizerWidget(&r.service);
        w->show();
        // Once the similarity request has arrived the widget is known to have started its work;
        // deleting it earlier might leave nothing pending.
        QTRY_COMPARE(r.similarity(), 1);
        w->getImageButton()->click();
        w->getPromptButton()->click();
        delete w;
        settle(600);
    }

    // The cached picture is plain red, so the pixel check tells it from one the relay would have
    // sent. The reverse way is checked too: the thumbnail fetched for r2 must end up in the cache.
    void cachedThumbnailsNeedNoRequest()
    {
        Relay r;
        QPixmap red(540, 360);
        red.fill(Qt::red);
        visualizer_thumbnail_cache::store("r1", pv::large, red);
        QSettings().setValue("visualizer_last_current_id", "r1");
        r.ideas.similar_ids = {"r2"};
        VisualizerWidget w(&r.service);
        w.show();
        QTRY_VERIFY(!w.cellPixmap(0).isNull());
        QCOMPARE(r.gets("r1", "540"), 0);
        QCOMPARE(w.currentPixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(!visualizer_thumbnail_cache::load("r2", pv::medium).isNull());
    }

    // Three stored ids are tried in order: last current, list image, category. Each row leaves the
    // earlier ones empty so that the next has its turn; with none stored, the first id of the
    // random answer, r9, is used.
    void restore_data()
    {
        QTest::addColumn<QStringList>("stored"); // last current, list image, category
        QTest::addColumn<QString>("current");
        QTest::newRow("last current id") << QStringList{"r1", "r2", "r3"} << "r1";
        QTest::newRow("list image id") << QStringList{"", "r2", "r3"} << "r2";
        QTest::newRow("category id") << QStringList{"", "", "r3"} << "r3";
        QTest::newRow("random") << QStringList{"", "", ""} << "r9";
    }
    // Also stores slider values out of range, 1.7 and -3. The sliders stop at 100 and 0, yet the
    // stored 1.7 stays and no change is signalled, because restoring is not a move by the user.
    void restore()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, current);
        Relay r;
        r.ideas.similar_ids = {"r9", "r4"};
        QSettings s;
        s.setValue("visualizer_subject_weight", 1.7);
        s.setValue("visualizer_randomness", -3);
        s.setValue("visualizer_last_current_id", stored[0]);
        s.setValue("visualizer_list_image_id", stored[1]);
        s.setValue("visualizer_category_id", stored[2]);
        VisualizerWidget w(&r.service);
        QSignalSpy weight(&w, &VisualizerWidget::subjectWeightChanged);
        w.show();
        QTRY_COMPARE(w.currentId(), current);
        QCOMPARE(w.subjectSlider()->value(), 100);
        QCOMPARE(w.randomnessSlider()->value(), 0);
        QCOMPARE(weight.count(), 0);
        settle(300);
        QCOMPARE(QSettings().value("visualizer_subject_weight").toDouble(), 1.7);
        QCOMPARE(r.similarity(), 1);
        // The request carries the weight turned round: a slider at 100 gives alpha 0, just as the
        // default 0.5 gives 0.5.
        QCOMPARE(r.lastSimilarityBody()["alpha"].toDouble(), 0.0);
    }

    // The idea is restored before its category item exists. When the list arrives 300 ms later its
    // item is selected quietly: a listImageSelected signal here would look like a choice by the
    // user.
    void lateCategoriesSelectTheRestoredIdea()
    {
        Relay r;
        QSettings().setValue("visualizer_last_current_id", "dog-1");
        r.delayNext("vis/categories", {{"categories", r.ideas.category_groups}}, 300);
        VisualizerWidget w(&r.service);
        QSignalSpy selected(&w, &VisualizerWidget::listImageSelected);
        w.show();
        QTRY_COMPARE(w.categoryList()->count(), 3);
        QCOMPARE(w.categoryList()->currentItem()->data(Qt::UserRole).toString(), QString("dog-1"));
        QCOMPARE(selected.count(), 0);
    }

    // A customer's own picture takes the place of the current idea. The test follows it from
    // loading through slider moves to its removal, counting the image requests on the way.
    void customerImage()
    {
        Relay r;
        r.ideas.similar_ids = {"r1", "r2"};
        VisualizerWidget w(&r.service);
        w.show();
        QTRY_COMPARE(w.currentId(), QString("r1"));
        QImage exact(700, 518, QImage::Format_RGB32);
        exact.fill(Qt::green);
        w.loadCustomerImage(exact);
        QCOMPARE(w.customerImage().size(), QSize(700, 518));
        QImage small(450, 300, QImage::Format_RGB32);
        small.fill(Qt::blue);
        // Scaled up to a height of 518: 450 * 518 / 300 = 777. The first picture already had that
        // height and kept its size.
        w.loadCustomerImage(small);
        QCOMPARE(w.customerImage().size(), QSize(777, 518));
        // A picture from the customer has no idea id, so the current id is emptied, and the stored
        // one with it, or the next start would bring back r1.
        QVERIFY(w.currentId().isEmpty());
        QCOMPARE(QSettings().value("visualizer_last_current_id").toString(), QString(""));
        // The first image's request was superseded before it left.
        QTRY_COMPARE(w.cellIds().mid(0, 2), (QStringList{"r1", "r2"}));
        QCOMPARE(r.relay.count("vis/visualizer/image"), 1);

        // Slider moves: one request after the last move.
        for (int v : {10, 20, 30})
            w.subjectSlider()->setValue(v);
        // Three quick moves become a single request. The count reaches 2 and must still be 2 after
        // the wait.
        QTRY_COMPARE(r.relay.count("vis/visualizer/image"), 2);
        settle(400);
        QCOMPARE(r.relay.count("vis/visualizer/image"), 2);
        // Only the last position, 30, counts. The value is compared as a float, since 0.3 differs
        // between float and double.
        QCOMPARE(QSettings().value("visualizer_subject_weight").toFloat(), 0.3f);

        // An empty image takes the picture away but leaves the cells as they are.
        w.loadCustomerImage(QImage());
        QVERIFY(w.currentPixmap().isNull());
        QCOMPARE(w.cellIds().mid(0, 2), (QStringList{"r1", "r2"}));
        const int before = r.similarity();
        w.randomnessSlider()->setValue(70);
        settle(400);
        // With neither an idea nor a picture there is nothing to find similar ideas for, so a
        // slider move sends no request.
        QCOMPARE(r.similarity(), before);
    }

    // The file dialog is modal and click() returns only when it closes. The answer must therefore
    // be set beforehand, and it works on the dialog from inside that call.
    void uploadGoesThroughTheModalHook()
    {
        Relay r;
        VisualizerWidget w(&r.service);
        const QString file = QDir::temp().filePath("visualizer-upload.png");
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QVERIFY(picture.save(file));
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            QVERIFY(files->nameFilters().join(' ').startsWith("All Supported Image Files (*.png *.jpg"));
            files->selectFile(file);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        };
        w.uploadButton()->click();
        // The hook outlives this test, while the lambda refers to its local variables; it has to
        // be cleared before they go.
        vel::message_box::scripted_answer = nullptr;
        // The uploaded picture passes through the same scaling, here from 300 x 300 to 518 x 518.
        QCOMPARE(w.customerImage().size(), QSize(518, 518));
        QCOMPARE(QSettings().value("visualizer_last_open_path").toString(), QFileInfo(file).absolutePath());
        QFile::remove(file);
    }

    // Each row names the endpoint, its reply, the one signal expected and a text its arguments
    // must contain. Image bytes are compared by checksum, which keeps the column a plain text. The
    // failure row expects a message for the user, not the "no luck" the relay sends.
    void fetches_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply"); // empty: a relay error
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("text");
        const QByteArray png = fake_relay_models::png_of(fake_relay_models::drawn_image());
        QTest::newRow("image bytes") << "full" << QJsonObject{{"image_b64", QString::fromLatin1(png.toBase64())}}
                                     << "fullImageReady" << QString::number(qChecksum(png));
        QTest::newRow("image failure") << "full" << QJsonObject() << "fullImageFetchFailed" << "The AI model does not understand the prompt.";
        QTest::newRow("prompt trimmed") << "prompt" << QJsonObject{{"prompt", "  p "}} << "promptReady" << "p";
        QTest::newRow("empty prompt") << "prompt" << QJsonObject{{"prompt", ""}} << "promptFetchFailed"
                                      << "Downloaded prompt data did not contain a readable prompt text field.";
    }
    // All four result signals write into one list as "signal|content|id", so a wrong signal shows
    // up as well as a missing one. For the trimmed prompt the entry is "promptReady|p|r1".
    void fetches()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, signal);
        QFETCH(QString, text);
        Relay r;
        QSettings().setValue("visualizer_last_current_id", "r1");
        // The token fields go into a copy because reply itself must stay empty in the failure
        // rows: its emptiness selects the service error below.
        QJsonObject paid = reply;
        paid.insert("token_used", 1);
        paid.insert("token_limit", 9);
        r.relay.script("vis/r1/" + endpoint,
                       {reply.isEmpty() ? fake_relay::service_error(705, "no luck") : fake_relay::ok(paid)});
        VisualizerWidget w(&r.service);
        QStringList got;
        connect(&w, &VisualizerWidget::fullImageReady, this, [&](const QByteArray& b, const QString& id) {
            got << "fullImageReady|" + QString::number(qChecksum(b)) + "|" + id;
        });
        connect(&w, &VisualizerWidget::fullImageFetchFailed, this,
                [&](const QString& id, const QString& why) { got << "fullImageFetchFailed|" + why + "|" + id; });
        connect(&w, &VisualizerWidget::promptReady, this,
                [&](const QString& p, const QString& id) { got << "promptReady|" + p + "|" + id; });
        connect(&w, &VisualizerWidget::promptFetchFailed, this,
                [&](const QString& id, const QString& why) { got << "promptFetchFailed|" + why + "|" + id; });
        w.show();
        // The buttons act on the current idea, so the click has to wait until r1 has been
        // restored.
        QTRY_COMPARE(w.currentId(), QString("r1"));
        (endpoint == "full" ? w.getImageButton() : w.getPromptButton())->click();
        QTRY_COMPARE(got.size(), 1);
        QVERIFY2(got.first().startsWith(signal + "|") && got.first().endsWith("|r1"), qPrintable(got.first()));
        QVERIFY2(got.first().contains(text), qPrintable(got.first()));
    }

    // Prices of zero or less leave the plain label; 3 adds the star and the number. The rest
    // checks how the buttons and cells behave before and after ideas arrive.
    void labelsAndHover()
    {
        Relay r;
        VisualizerWidget w(&r.service);
        w.updateActionButtonPrices(0, -5);
        QCOMPARE(w.getImageButton()->text(), QString("Get Image"));
        QCOMPARE(w.getPromptButton()->text(), QString("Get Prompt"));
        w.updateActionButtonPrices(3, 2);
        QCOMPARE(w.getImageButton()->text(), QString("Get Image (★3)"));
        QCOMPARE(w.getPromptButton()->text(), QString("Get Prompt (★2)"));
        // No idea is current before the first show, so there is nothing to get yet.
        QVERIFY(!w.getImageButton()->isEnabled());

        r.ideas.similar_ids = {"r1", "r2"};
        w.resize(900, 700);
        w.show();
        QTRY_VERIFY(!w.cellPixmap(0).isNull());
        QCOMPARE(w.previewFrame()->size(), w.gridFrame()->size());
        QCOMPARE(w.subjectRow()->width(), w.previewFrame()->width());
        QPushButton* cell = w.cellButton(0);
        const QImage plain = cell->icon().pixmap(cell->iconSize()).toImage();
        // The event is sent straight to the button, so the result does not depend on where the
        // mouse is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(cell, &enter);
        const QImage lit = cell->icon().pixmap(cell->iconSize()).toImage();
        QVERIFY(lit != plain);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cell, &leave);
        // Leaving must restore the exact picture; lightening the lit one again on each hover would
        // let it drift to white.
        QCOMPARE(cell->icon().pixmap(cell->iconSize()).toImage(), plain);
        // r1 is current and r2 is in cell 0, so cell 5 has no idea and its placeholder must not
        // react to the mouse.
        QPushButton* empty = w.cellButton(5);
        const QImage placeholder = empty->icon().pixmap(empty->iconSize()).toImage();
        QApplication::sendEvent(empty, &enter);
        QCOMPARE(empty->icon().pixmap(empty->iconSize()).toImage(), placeholder);
    }

    // Finished handles go: after many rounds the service has no more children than before.
    void handlesAreReleased()
    {
        Relay r;
        r.ideas.similar_ids = {"r1", "r2", "r3", "r4"};
        // Taken before the widget exists, so whatever the widget's requests add to the service
        // counts as left over.
        const int children = int(r.service.children().size());
        {
            VisualizerWidget w(&r.service);
            w.show();
            QTRY_COMPARE(w.currentId(), QString("r1"));
            for (int round = 0; round < 50; ++round) {
                const int requests = r.similarity();
                // Alternates between two cells so that the current idea changes each time. From r1
                // with cells r2, r3, r4, cell 0 gives r2 with cells r1, r3, r4, and then cell 1
                // gives r3. Three other ideas remain each round, which is why cell 2 can be
                // awaited.
                w.cellButton(round % 2)->click();
                QTRY_COMPARE(r.similarity(), requests + 1);
                QTRY_VERIFY(!w.cellPixmap(2).isNull());
            }
            settle(200);
            // Objects given to deleteLater() go only when this event is handled, so it is
            // delivered before counting. The widget is still alive here: the handles must go when
            // they finish, not with the widget.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_COMPARE(int(r.service.children().size()), children);
        }
    }
};

BL_TEST_MAIN(test_visualizer_widget)
#include "test_visualizer_widget.moc"
