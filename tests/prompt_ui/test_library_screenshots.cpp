/*
 * Fills the category dialog, the prompt dialog and the Quick Start page with sample content, shows
 * each at a fixed size and saves its picture. The dialog tests check that a file was written; the
 * page test also checks the column count and that coloured pictures were drawn. Its cards go the
 * whole way from a painted scene through a data URL and a JSON file into the collection, the model
 * and the grid.
 */
#include "screenshot_support.h"

#include "prompt_ui/DialogEditCategory.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartPromptModel.h"
#include "prompt_ui/QuickStartTileWidget.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetMultiCollection.h"
#include "quick_start_cards.h"
#include "prompt_ui/quick_start_thumbnail.h"

#include "vel/ui/palette.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

using namespace vel;

namespace {

// A painted landscape, so that the cards show something like a photograph.
QImage scene(QColor sky, QColor ground, double sun)
{
    QImage picture(1200, 800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(0.6, sky.lighter(130));
    // The stops at 0.6 and 0.61 make a sharp horizon: in 800 rows the sky turns into ground
    // between rows 480 and 488.
    gradient.setColorAt(0.61, ground);
    gradient.setColorAt(1, ground.darker(150));
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 215, 110));
    // sun is a fraction of the width: 0.7 puts the centre at x = 840. The disc ends at y = 350,
    // well above the horizon.
    painter.drawEllipse(QPointF(picture.width() * sun, 260), 90, 90);
    return picture;
}

void writeCard(const QString& folder, const QString& name, const QString& category, const QString& description,
               const QImage& picture)
{
    QString dataUrl;
    // In a helper, QVERIFY records the failure but returns from the helper only; the calling test
    // goes on.
    QVERIFY(quick_start_thumbnail::encodeDataUrl(picture, &dataUrl, nullptr));
    QVERIFY(writeCardPrompt(folder, name, category, description, dataUrl));
}

QString pngBase64(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Shrinking keeps the data URL short. scaled ignores the aspect ratio by default, so 1200 by
    // 800 is slightly stretched to fit 200 by 130.
    image.scaled(200, 130).save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

void showAt(QWidget& w, const QSize& size)
{
    w.resize(size);
    w.move(40, 40);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // An exposed window may still have layout and paint work pending; the wait keeps events
    // running so that it can finish before the picture is taken.
    QTest::qWait(200);
}

// Share of pixels that are clearly coloured (not grey): the card pictures.
double colourShare(const QImage& image)
{
    qint64 count = 0;
    // Every second pixel in both directions is sampled, a quarter of the picture, which the factor
    // 4 in the result makes up for.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // Green must differ from red or blue by more than 40: (70, 120, 190) has differences
            // of 50 and 70 and counts, while a grey has 0.
            count += qMax(qAbs(c.red() - c.green()), qAbs(c.blue() - c.green())) > 40;
        }
    return double(count) * 4 / (qint64(image.width()) * image.height());
}

} // namespace

class test_library_screenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { screenshot::applyTheme(12); }

    void categoryDialog()
    {
        DialogEditCategory dialog({"Portraits", "Landscapes"}, "Portraits");
        // This name is taken, so the dialog is pictured with its error showing.
        dialog.findChild<QLineEdit*>()->setText("Landscapes");
        showAt(dialog, QSize(420, 200));
        const QString path = screenshot::save(screenshot::pictureOf(dialog), "category_dialog");
        QVERIFY(!path.isEmpty());
        qInfo("Category dialog screenshot: %s", qPrintable(path));
    }

    void promptDialog()
    {
        DialogEditPrompt dialog({"Portraits", "Landscapes"}, "Landscapes", true, {{"m-1", "Painter XL"}},
                                {{16, 9}, {1, 1}, {9, 16}});
        PromptVariant a;
        a.label = "A";
        a.text = "A quiet harbour at dawn in the light of @ref1";
        a.aiModelId = "m-1";
        a.aiModelName = "Painter XL";
        a.aspectRatioW = 16;
        a.aspectRatioH = 9;
        PromptVariant b = a;
        b.label = "B";
        b.text = "The same harbour at night";
        // The index operator creates the entry, so B has ref2 switched off while A has no entry
        // for it.
        b.pictureVariants["ref2"].active = false;
        dialog.setVariants({a, b});
        dialog.setPromptText(a.text);
        SnippetPictureMap pictures;
        pictures["ref1"].base64image = pngBase64(scene(QColor(70, 120, 190), QColor(40, 90, 50), 0.7));
        pictures["ref2"].base64image = pngBase64(scene(QColor(190, 110, 80), QColor(60, 40, 70), 0.3));
        dialog.setReferencePicturesForPreview(pictures);
        dialog.setWindowTitleForEdit();
        showAt(dialog, QSize(560, 520));
        const QString path = screenshot::save(screenshot::pictureOf(dialog), "prompt_dialog");
        QVERIFY(!path.isEmpty());
        qInfo("Prompt dialog screenshot: %s", qPrintable(path));
    }

    void quickStartPage()
    {
        QTemporaryDir dir;
        // Each category gets its own folder, which writeCardPrompt creates when needed.
        writeCard(dir.filePath("Landscapes"), "Harbour at dawn", "Landscapes",
                  "Boats on still water, first light over the hills", scene(QColor(70, 120, 190), QColor(40, 90, 50), 0.7));
        writeCard(dir.filePath("Landscapes"), "Desert dunes", "Landscapes", "Long shadows on rippled sand",
                  scene(QColor(230, 160, 90), QColor(200, 150, 90), 0.2));
        writeCard(dir.filePath("Landscapes"), "Alpine lake", "Landscapes", "Snow peaks mirrored in a green lake",
                  scene(QColor(120, 170, 220), QColor(40, 110, 90), 0.5));
        writeCard(dir.filePath("Portraits"), "Studio light", "Portraits", "Soft key light, dark backdrop",
                  scene(QColor(60, 50, 80), QColor(120, 60, 60), 0.4));
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Full);

        // The grid points to the model and the model to the collection. Declared in this order,
        // each one outlives its user.
        QuickStartPromptModel model;
        QuickStartGridWidget grid;
        grid.setWindowTitle("Quick Start");
        grid.setMode(QuickStartGridWidget::Editor);
        grid.setModel(&model);
        // The collection is set after the model was attached, so the grid has to pick up the cards
        // from a model that changes.
        model.setCollection(&multi);
        showAt(grid, QSize(1000, 640));
        const QImage shot = screenshot::pictureOf(grid);
        const QString path = screenshot::save(shot, "quick_start_page");
        QVERIFY(!path.isEmpty());
        qInfo("Quick Start page screenshot: %s", qPrintable(path));
        // The 3 belongs to the width of 1000 passed to showAt; another size may need another
        // number.
        QCOMPARE(grid.visibleCountX(), 3);
        // More than 15 percent of the page must be clearly coloured. The measured share is printed
        // on failure.
        QVERIFY2(colourShare(shot) > 0.15, qPrintable(QString::number(colourShare(shot))));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_library_screenshots)
#include "test_library_screenshots.moc"
