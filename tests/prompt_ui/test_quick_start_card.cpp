/*
 * Checks a single quick start card: how it cuts and scales its picture, which picture paths and
 * drops it takes, which clicks become requests, and how its title and description are edited in
 * place. Most tests build a Card, feed it through its setters or through simulated mouse, key and
 * drag events, and then read its labels or count its signals with a QSignalSpy. Slots ending in
 * _data supply the rows that QtTest runs through the slot of the same name.
 */
#include "bl_test_main.h"

#include "prompt_ui/QuickStartTileWidget.h"
#include "quick_start_cards.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace {

// PNG is lossless, so the card decodes exactly the pixels of the image; the pixel comparison in
// ordinaryPicturesShowAsBefore depends on that.
QString dataUrlOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// A card as the grid makes it in editor mode.
struct Card
{
    QuickStartTileWidget w;
    // Shows the card and waits until it is exposed, so that its layout has real sizes before a
    // test clicks or measures. A card that is not exposed in time gives a warning and the test
    // carries on.
    explicit Card(bool editing = true)
    {
        w.setTitle("Studio");
        w.setDescription("Soft light");
        // A card needs a prompt path to send requests; fillerIsSilent covers the card without one.
        w.setJsonPath("/q/Portraits/studio.json");
        w.setEditingEnabled(editing);
        w.setEditorActionButtonsVisible(editing);
        w.setFixedSize(216, 200);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("card not exposed");
    }
    // Found by object name. The result is null if the widget names its field differently, and the
    // tests use it without a check.
    QLineEdit* titleEdit() { return w.findChild<QLineEdit*>("quick_start_title_edit"); }
    QLineEdit* descriptionEdit() { return w.findChild<QLineEdit*>("quick_start_description_edit"); }
};

// Sends the drag straight to the card, without the window system. The event does not own the data,
// so the caller keeps it alive during the call.
bool dragAccepted(QuickStartTileWidget& w, QMimeData* data)
{
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

} // namespace

class test_quick_start_card : public QObject
{
    Q_OBJECT
private slots:
    // The 216 wide card leaves 200 x 112 for the picture, about 16:9. A square picture covering
    // that width would be 200 x 200, so 88 of its rows have to be cut away.
    void pictureFitsTheCardWidth()
    {
        Card c(false);
        c.w.setImagePath(dataUrlOf(QImage(1000, 1000, QImage::Format_RGB32)));
        QCOMPARE(c.w.pictureLabel()->height(), 112);
        QCOMPARE(c.w.pictureLabel()->pixmap().size(), QSize(200, 112));
        QCOMPARE(c.w.lastImageTargetSize(), QSize(200, 112));
        // A data URL without a comma and payload cannot be decoded, and the picture set before
        // must not stay on the card.
        c.w.setImagePath("data:image/png;base64");
        QVERIFY(c.w.pictureLabel()->pixmap().isNull());
    }

    // Only the part that shows is scaled: the same pixels as the whole picture
    // scaled to cover the card and cut, where no cut is needed.
    void ordinaryPicturesShowAsBefore_data()
    {
        // All three sizes are 16:9. Scaled to cover 200 x 112, each becomes exactly 200 x 112,
        // because 112.5 is cut to 112, so the offsets of the copy below are 0.
        QTest::addColumn<QSize>("size");
        QTest::newRow("card picture") << QSize(800, 450);
        QTest::newRow("full HD") << QSize(1920, 1080);
        QTest::newRow("HD") << QSize(1280, 720);
    }
    void ordinaryPicturesShowAsBefore()
    {
        QFETCH(QSize, size);
        QImage picture(size, QImage::Format_RGB32);
        // Red and green tell the position while blue changes from pixel to pixel, so a shift or
        // another way of scaling shows up in the comparison.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 255));
        Card c(false);
        c.w.setImagePath(dataUrlOf(picture));
        const QSize target = c.w.lastImageTargetSize();
        const QPixmap source = QPixmap::fromImage(picture);
        QPixmap before = source.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        before = before.copy((before.width() - target.width()) / 2, (before.height() - target.height()) / 2,
                             target.width(), target.height());
        QCOMPARE(c.w.pictureLabel()->pixmap().toImage(), before.toImage());
    }

    // A thin picture shows its middle at the card's size without covering gigabytes first.
    void thinPicturesShowTheirMiddle_data()
    {
        // Covering 200 x 112 with the 1 x 8000 picture would take 200 x 1600000 pixels, about 1.3
        // GB at four bytes each. The 8000 x 1 picture would become 896000 x 112, about 400 MB.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1 x 8000") << QSize(1, 8000);
        QTest::newRow("8000 x 1") << QSize(8000, 1);
    }
    void thinPicturesShowTheirMiddle()
    {
        QFETCH(QSize, size);
        const QImage picture = pictureWithWhiteMiddle(size);
        Card c(false);
        c.w.setImagePath(dataUrlOf(picture));
        const QImage shown = c.w.pictureLabel()->pixmap().toImage();
        QCOMPARE(shown.size(), c.w.lastImageTargetSize());
        QVERIFY(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)) > 200);
    }

    // The @ stands for the folder of the prompt file. The last row becomes cards/../outside.png,
    // an absolute path that starts inside the folder but leads out of it.
    void pictureFiles_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("shown");
        QTest::newRow("beside the prompt") << "pic.png" << true;
        QTest::newRow("absolute, beside") << "@/pic.png" << true;
        QTest::newRow("outside the folder") << "../outside.png" << false;
        QTest::newRow("absolute, elsewhere") << "@/../outside.png" << false;
    }
    void pictureFiles()
    {
        QFETCH(QString, picture);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("cards"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(dir.filePath("cards/pic.png")));
        // This file really exists, so a card that shows nothing has turned the path down rather
        // than failed to find the picture.
        QVERIFY(image.save(dir.filePath("outside.png")));
        picture.replace("@", dir.filePath("cards"));
        Card c(false);
        // Replaces the path from the Card constructor before the picture is set, because relative
        // pictures are looked up beside the prompt. No card.json is written; the path alone is
        // enough.
        c.w.setJsonPath(dir.filePath("cards/card.json"));
        c.w.setImagePath(picture);
        QCOMPARE(!c.w.pictureLabel()->pixmap().isNull(), shown);
    }

    // The test creates none of these files. The rows cover the suffix, which counts in either
    // case, and the editing mode, which has to be on.
    void drops_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("TIF upper case") << "photo.TIF" << true << true;
        QTest::newRow("svg") << "logo.svg" << true << false;
        QTest::newRow("not editing") << "photo.png" << false << false;
    }
    void drops()
    {
        QFETCH(QString, file);
        QFETCH(bool, editing);
        QFETCH(bool, accepted);
        Card c(editing);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/" + file)});
        QCOMPARE(dragAccepted(c.w, &data), accepted);
    }

    void droppedImageIsRequested()
    {
        Card c;
        QSignalSpy spy(&c.w, &QuickStartTileWidget::thumbnailChangeRequested);
        QMimeData data;
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        data.setImageData(image);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&c.w, &drop);
        QCOMPARE(spy.count(), 1);
        // The signal hands over the image itself at its full size, not scaled to the card.
        QCOMPARE(spy.at(0).at(0).value<QImage>().size(), QSize(30, 20));
    }

    void clicks()
    {
        Card c;
        QSignalSpy load(&c.w, &QuickStartTileWidget::loadRequested);
        // Hits the strip at the bottom edge, at (108, 196). While editing, a click there loads
        // nothing and a click on the picture does; with editing off, the strip loads too.
        QTest::mouseClick(&c.w, Qt::LeftButton, {}, QPoint(c.w.width() / 2, c.w.height() - 4));
        QCOMPARE(load.count(), 0);
        QTest::mouseClick(c.w.pictureLabel(), Qt::LeftButton);
        QCOMPARE(load.count(), 1);
        c.w.setEditingEnabled(false);
        QTest::mouseClick(&c.w, Qt::LeftButton, {}, QPoint(c.w.width() / 2, c.w.height() - 4));
        QCOMPARE(load.count(), 2);

        QuickStartTileWidget add;
        add.setVisualState(QuickStartTileWidget::AddTile);
        add.setEditingEnabled(true);
        add.resize(216, 200);
        add.show();
        QSignalSpy added(&add, &QuickStartTileWidget::addRequested);
        // Unlike an ordinary card in editing mode, the add tile answers on its bare area as well
        // as on the picture, hence two requests.
        QTest::mouseClick(&add, Qt::LeftButton, {}, QPoint(100, 190));
        QTest::mouseClick(add.pictureLabel(), Qt::LeftButton);
        QCOMPARE(added.count(), 2);
        QCOMPARE(add.pictureLabel()->text(), QString("+"));
    }

    // A card without prompt file (a filler) asks for nothing.
    void fillerIsSilent()
    {
        QuickStartTileWidget w;
        w.setEditingEnabled(true);
        w.resize(216, 200);
        w.show();
        QSignalSpy load(&w, &QuickStartTileWidget::loadRequested);
        QSignalSpy edit(&w, &QuickStartTileWidget::editRequested);
        QSignalSpy reveal(&w, &QuickStartTileWidget::revealInFileBrowserRequested);
        w.setEditorActionButtonsVisible(true);
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 190));
        QTest::mouseClick(w.pictureLabel(), Qt::LeftButton);
        w.editButton()->click();
        w.revealButton()->click();
        // The counts cannot be negative, so a sum of 0 means that none of the three signals was
        // sent.
        QCOMPARE(load.count() + edit.count() + reveal.count(), 0);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/photo.png")});
        QVERIFY(!dragAccepted(w, &data));
    }

    void inlineSaves()
    {
        Card c;
        QSignalSpy saves(&c.w, &QuickStartTileWidget::cardTextSaveRequested);
        QTest::mouseClick(c.w.titleLabel(), Qt::LeftButton);
        QCOMPARE(c.w.inlineField(), QuickStartTileWidget::Title);
        c.titleEdit()->setText("   ");
        QVERIFY(!c.w.saveNameButton()->isEnabled());
        // A name of nothing but spaces cannot be saved, neither by the button nor by Return, and
        // the field stays open for the next step.
        QTest::keyClick(c.titleEdit(), Qt::Key_Return);
        QCOMPARE(saves.count(), 0);

        // Typing a name and moving to the description drops the typed name.
        c.titleEdit()->setText("Typed");
        QTest::mouseClick(c.w.descriptionLabel(), Qt::LeftButton);
        QCOMPARE(c.titleEdit()->text(), QString("Studio"));
        c.descriptionEdit()->setText("  ");
        QTest::keyClick(c.descriptionEdit(), Qt::Key_Return);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(saves.at(0).at(0).toString(), QString("Studio"));
        // A save carries both texts, whichever field was edited. The description goes out as
        // typed, spaces included, whereas the name is trimmed in the next save.
        QCOMPARE(saves.at(0).at(1).toString(), QString("  "));
        QCOMPARE(c.w.inlineField(), QuickStartTileWidget::None);

        QTest::mouseClick(c.w.titleLabel(), Qt::LeftButton);
        c.titleEdit()->setText(" New name ");
        c.w.saveNameButton()->click();
        QCOMPARE(saves.count(), 2);
        QCOMPARE(saves.at(1).at(0).toString(), QString("New name"));
        // The card has kept the description from the first save by itself; nothing called
        // setDescription in between.
        QCOMPARE(saves.at(1).at(1).toString(), QString("  "));

        QTest::mouseClick(c.w.titleLabel(), Qt::LeftButton);
        QTest::keyClick(c.titleEdit(), Qt::Key_Escape);
        QCOMPARE(c.w.inlineField(), QuickStartTileWidget::None);
        QCOMPARE(saves.count(), 2);
    }

    void descriptionFitsTwoLines()
    {
        Card c(false);
        const QString paragraph = "A long paragraph of words that keeps going well past the card width";
        c.w.setDescription(paragraph + "\n" + paragraph + "\n" + paragraph);
        const QStringList lines = c.w.descriptionLabel()->text().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The label is cut to two lines, but the tooltip still holds all three paragraphs. Each is
        // counted by its first ten characters, "A long par".
        QCOMPARE(c.w.descriptionLabel()->toolTip().count(paragraph.left(10)), 3);
        c.w.setDescription("   ");
        QCOMPARE(c.w.descriptionLabel()->text(), QString());
    }
};

BL_TEST_MAIN(test_quick_start_card)
#include "test_quick_start_card.moc"
