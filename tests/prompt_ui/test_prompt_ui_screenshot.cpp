/*
 * Shows a reference image bar and a prompt box side by side in one window and saves the window as
 * a picture. Painted scenes go into the first two slots, the bar's reference names are handed on
 * to the prompt box, and the box gets its texts and variants before the window is shown. Once the
 * window is exposed, the test takes the picture and looks up one pixel of the first slot in it.
 */
#include "screenshot_support.h"
#include "recording_reference_host.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A small painted scene, so that the slots show something like a photograph.
QImage scene(int width, int height, QColor sky, QColor ground)
{
    // A new QImage has uninitialised pixels; the gradient fill below covers them all.
    QImage picture(width, height, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, ground);
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 210, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.7, height * 0.3), height * 0.12, height * 0.12);
    return picture;
}

} // namespace

class test_prompt_ui_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(12); }

    void prompt_box_with_tabs_and_filled_slots()
    {
        // Declared before the window, so the window and the bar it owns are destroyed while the
        // host still exists.
        recording_reference_host host;
        QWidget window;
        window.setObjectName("window");
        window.setStyleSheet("QWidget#window{background-color:rgb(40,40,40);}");
        window.setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(16);

        auto* bar = new ref_image_bar;
        host.bar = bar;
        bar->setWidgetCount(3);
        bar->setCurrentModelLimit(3);
        bar->slotAt(0)->loadImageInternal(scene(2000, 1000, QColor(70, 120, 190), QColor(40, 90, 50)), true);
        bar->slotAt(1)->loadImageInternal(scene(900, 1200, QColor(190, 110, 80), QColor(60, 40, 70)), true);
        bar->slotAt(1)->setButtonEyeChecked(false);
        bar->applySlotStatesToUI({}, -1);
        row->addWidget(bar, 0, Qt::AlignTop);

        auto* box = new vel::PromptBox(nullptr, true, [](vel::PromptBox::ActionButton kind) -> QAbstractButton* {
            static const char* texts[] = {"s", "ai", "<", "+", "="};
            // The enum value is the index into the five texts, so their order is tied to that of
            // ActionButton.
            auto* button = new button_round_quillon(texts[int(kind)], QString());
            button->setFixedSize(26, 26);
            return button;
        });
        box->setFixedSize(560, 96);
        box->updateReferences(bar->getReferenceNames(true));
        box->setPromptText("A quiet harbour at dawn in the light of @ref1,\nboats drawn like @ref2 and @ref9");
        box->addVariant();
        box->setPromptText("The same harbour at night");
        box->addVariant();
        box->setVariantEnabled(1, false);
        box->setActiveVariant(0);
        row->addWidget(box, 1, Qt::AlignTop);

        window.resize(780, 620);
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keeps the event loop running a little longer, so that pending layout and paint work can
        // finish before the picture is taken.
        QTest::qWait(200);

        const QImage shot = screenshot::pictureOf(window);
        const QString path = screenshot::save(shot, "prompt_box_and_reference_bar");
        QVERIFY(!path.isEmpty());
        qInfo("Prompt box and reference bar screenshot: %s", qPrintable(path));

        // The first slot shows its picture: a blue sky pixel inside its drawn rectangle.
        const QPoint inSky = bar->slotAt(0)->mapTo(&window, bar->slotAt(0)->pictureRect().topLeft() + QPoint(10, 5));
        // The picture can have more pixels than the window has units: a 780 wide window taken at
        // 1560 pixels turns (50, 30) into (100, 60). Multiplying before dividing keeps fractional
        // scales such as 1.5.
        const QColor sky = shot.pixelColor(inSky * shot.width() / window.width());
        // The gradient starts at (70, 120, 190), where blue leads red by 120, so a margin of 40
        // leaves room for blending.
        QVERIFY2(sky.blue() > sky.red() + 40, qPrintable(sky.name()));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_prompt_ui_screenshot)
#include "test_prompt_ui_screenshot.moc"
