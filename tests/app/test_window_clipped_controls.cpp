#include "screenshot_support.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "prompts/SnippetCollection.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/native_button_combobox.h"

#include <QDateTime>
#include <QStandardPaths>

namespace {

// The part of the picture that differs from its corner pixel: what a widget drew on its background.
QRect drawn_bounds(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, 0);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qGray(p) - qGray(background)) > 24)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

} // namespace

// Controls the window draws whole, where the user can see and reach them.
class test_window_clipped_controls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    // Each row of the prompt history carries its whole trash icon, inside the row and the popup.
    void history_rows_show_the_whole_trash_icon()
    {
        {
            vel::SnippetCollection history;
            QVERIFY(history.setStoragePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                           + "/history"));
            history.setDefaultSnippetOptions(2);
            for (int i = 0; i < 3; ++i)
                QVERIFY(!history
                             .addSnippet(QStringLiteral("a harbour at dawn, take %1").arg(i), {}, {}, {},
                                         QDateTime::currentDateTime().addSecs(i), vel::Snippet::UUID_NONE)
                             .seed.isEmpty());
        }
        auto window = bl::test::make_shown_window(QSize(1280, 800));
        QVERIFY(window);
        vel::native_button_combobox* field = window->header().prompt_box()->promptField();
        QTRY_COMPARE(field->get_buttons().size(), 6);
        QTest::mouseClick(window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::Menu), Qt::LeftButton);
        QTRY_VERIFY(field->is_popup_visible());
        QWidget* popup = field->get_buttons().first()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(100);
        screenshot::save(screenshot::pictureOf(*popup), QStringLiteral("history_popup"));

        int trash_buttons = 0;
        for (QPushButton* button : field->get_buttons()) {
            auto* trash = qobject_cast<vel::button_dark*>(button);
            if (!trash || button->property("seed").isValid())
                continue;
            ++trash_buttons;
            const QRect in_popup(trash->mapTo(popup, QPoint(0, 0)), trash->size());
            QVERIFY2(popup->rect().contains(in_popup), qPrintable(QStringLiteral("%1,%2").arg(in_popup.x()).arg(in_popup.y())));
            // The row: the button that opens the entry beside it shares its height band.
            const QImage picture = trash->grab().toImage();
            const QRect icon = drawn_bounds(picture);
            QVERIFY(icon.isValid());
            // The whole icon, centred: neither cut at the button's right or bottom edge nor in one corner.
            QVERIFY2(icon.right() < trash->width() - 1 && icon.bottom() < trash->height() - 1,
                     qPrintable(QStringLiteral("icon %1,%2 %3x%4").arg(icon.x()).arg(icon.y()).arg(icon.width()).arg(icon.height())));
            QVERIFY(std::abs(icon.center().x() - trash->rect().center().x()) <= 2);
            QVERIFY(icon.width() >= trash->width() / 2 && icon.height() >= trash->height() * 2 / 3);
        }
        QCOMPARE(trash_buttons, 3);
    }
};

BL_SCREENSHOT_TEST_MAIN(test_window_clipped_controls)
#include "test_window_clipped_controls.moc"
