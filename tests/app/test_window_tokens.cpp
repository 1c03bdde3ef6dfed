/*
 * Drives a main window built by the fixtures and checks what its services and buttons hold
 * afterwards. Token reports go into generation() and are read back from its state and the sidebar
 * label; credentials go in through set_account_credentials() and are read back from the relay and
 * the visualizer. The price test runs against a fake relay and waits for the signed-in state
 * before it clicks tiles. The last test saves the settings, closes the window and searches the
 * files on disk for the secrets it handed in.
 */
#include "bl_test_main.h"
#include "relay_fixture.h"
#include "window_fixture.h"

#include "connector/nexo_client.h"
#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/label.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Used and limit are passed by position. Each call below uses its own pair of numbers, so the
// label text shows which report was applied.
vel::api_proxy::token_info info(bool valid, const QString& plan, int used, int limit)
{
    vel::api_proxy::token_info i;
    i.valid = valid;
    i.subscription = plan;
    i.used = used;
    i.limit = limit;
    return i;
}
} // namespace

class test_window_tokens : public QObject
{
    Q_OBJECT

private slots:
    // The relay owns the plan name, while the visualizer may only refresh the counts once the
    // relay has reported. A relay report of "pro" 10/100 followed by a visualizer report of
    // "vis-plan" 12/120 must therefore end as "pro" with 12/120.
    void visualizer_keeps_the_relay_plan()
    {
        auto window = bl::test::make_main_window();
        // Invalid visualizer information changes nothing.
        window->generation().on_visualizer_token_info(info(false, "none", 1, 2));
        QVERIFY(!window->generation().token_info().valid);

        // Before the relay has reported, the visualizer's information is taken whole.
        window->generation().on_visualizer_token_info(info(true, "vis-plan", 5, 50));
        QCOMPARE(window->generation().token_info().subscription, QStringLiteral("vis-plan"));
        QCOMPARE(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: 5/50"));

        window->generation().on_api_token_info(info(true, "pro", 10, 100));
        QCOMPARE(window->generation().token_info().subscription, QStringLiteral("pro"));
        window->generation().on_visualizer_token_info(info(true, "vis-plan", 12, 120));
        QCOMPARE(window->generation().token_info().subscription, QStringLiteral("pro"));
        QCOMPARE(window->generation().token_info().used, 12);
        QCOMPARE(window->generation().token_info().limit, 120);
        QCOMPARE(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: 12/120"));
        QVERIFY(window->sidebars().token_label_widget()->toolTip().endsWith(QStringLiteral("\nYour current subscription: pro")));

        // The relay's own report always counts, an invalid one too.
        window->generation().on_api_token_info(info(false, QString(), 0, 0));
        QVERIFY(!window->generation().token_info().valid);
    }

    // Marked tiles turn the buttons into multi-image ones priced per image; with "Selection", the
    // drawn rectangle decides whether the picture suits the model.
    void marks_and_selection_reach_the_buttons()
    {
        bl::test::relay_fixture relay;
        // With the prices 8 and 4, Create costs 8 and Edit costs 8 + 4 = 12 for one picture. Three
        // marked pictures cost 3 * 12 = 36 on both buttons.
        relay.relay.price_information = {{"img-gen", bl::test::fake_relay::price("tokens", 8, 4)}};
        QTemporaryDir dir;
        for (const char* name : {"a.png", "b.png", "c.png"})
            bl::test::write_png(dir.filePath(name), {600, 600});
        QVariantMap stored = bl::test::folder_settings(dir.path(), relay.stored());
        stored.insert("image_loaded", dir.filePath("a.png"));
        auto window = bl::test::make_window_on_folder(dir.path(), stored);
        relay.sign_in(*window);
        QTRY_VERIFY(window->image_view().ready());
        QTRY_COMPARE(window->header().edit_button()->text(), QStringLiteral("Edit (★12)"));
        QCOMPARE(window->header().create_button()->text(), QStringLiteral("Create (★8)"));
        const QList<widget_thumbnail*> row = window->folder().local_row_tiles();
        QCOMPARE(row.size(), 3);
        // The loaded picture's tile has to be the selected one before the Ctrl-clicks, because it
        // counts as the first of the three marked pictures.
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[0]);

        QTest::mouseClick(row[1]->click_area(), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(row[2]->click_area(), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(window->header().create_button()->text(), QStringLiteral("Edit to Ratio (★36)"));
        QCOMPARE(window->header().edit_button()->text(), QStringLiteral("Edit Original (★36)"));
        QVERIFY(
            window->header().create_button()->toolTip().startsWith(QStringLiteral("Multi Image Edit Mode. Similar")));
        QCOMPARE(window->header().edit_button()->toolTip(),
                 QStringLiteral(
                     "Multi Image Edit Mode. Just like the normal Edit button but edits all marked images."));

        // A plain click ends the marking; the drawn selection shrinks what is sent below the model's least.
        QTest::mouseClick(row[0]->click_area(), Qt::LeftButton);
        QCOMPARE(window->header().edit_button()->text(), QStringLiteral("Edit (★12)"));
        // The checkbox alone changes the caption to "Replace" but leaves the accent off, since the
        // selection still covers the whole picture.
        QTest::mouseClick(window->header().selection_checkbox(), Qt::LeftButton);
        QVERIFY(window->header().selection_checkbox()->isChecked());
        QCOMPARE(window->header().edit_button()->text(), QStringLiteral("Replace (★12)"));
        QVERIFY(!window->header().edit_button()->accent);
        vel::graphics_view* view = window->image_view().area()->view->view;
        QWidget* viewport = view->viewport();
        // The press lands on the bottom right corner of the full selection and drags that corner
        // to (200, 200). The rectangle is kept as fractions of the picture, so its width becomes
        // about 200 / 600 = 0.33, below the 0.5 checked here.
        const QPoint corner = view->mapFromScene(QPointF(599, 599));
        const QPoint inside = view->mapFromScene(QPointF(200, 200));
        QTest::mousePress(viewport, Qt::LeftButton, {}, corner);
        QTest::mouseMove(viewport, inside);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside);
        QVERIFY2(window->image_view().selection().rect.width() < 0.5,
                 qPrintable(QString::number(window->image_view().selection().rect.width())));
        QVERIFY(window->header().edit_button()->accent);
        QVERIFY(window->header().create_button()->accent);
    }

    // The column "set" tells whether the pair is complete. With either half empty, both services
    // must end up with empty credentials.
    void credentials_need_both_parts_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("set");
        QTest::newRow("both") << "tok" << "lic" << true;
        QTest::newRow("no token") << "" << "lic" << false;
        QTest::newRow("no second credential") << "tok" << "" << false;
    }

    void credentials_need_both_parts()
    {
        QFETCH(QString, token);
        QFETCH(QString, second);
        QFETCH(bool, set);
        auto window = bl::test::make_main_window();
        window->set_account_credentials(token, second);
        QCOMPARE(window->generation().relay().auth_token, set ? token : QString());
        QCOMPARE(window->library().visualizer().auth_token, set ? token : QString());
        QCOMPARE(window->library().visualizer().auth_id, set ? second : QString());

        // A later sign-in with a new pair replaces it.
        window->set_account_credentials("tok2", "lic2");
        // The relay's auth_id is checked here as well, so the second credential is seen to reach
        // both services and not just the visualizer.
        QCOMPARE(window->generation().relay().auth_token, QStringLiteral("tok2"));
        QCOMPARE(window->generation().relay().auth_id, QStringLiteral("lic2"));

        // Half a pair (a sign-out, a rejected token) leaves the services none.
        window->set_account_credentials(token, second);
        // For the two incomplete rows this also proves that "tok2" and "lic2" are cleared and do
        // not linger from the sign-in before.
        QCOMPARE(window->generation().relay().auth_token, set ? token : QString());
        QCOMPARE(window->library().visualizer().auth_id, set ? second : QString());
    }

    // The window lives in an inner scope, so whatever it writes while being destroyed is on disk
    // too before the search starts.
    void no_secret_reaches_the_settings()
    {
        {
            auto window = bl::test::make_main_window();
            window->set_account_credentials("account-secret-7f3a", "license-secret-91c2");
            window->dam().client()->init_nexo_session(QStringLiteral("http://127.0.0.1:9/api/v1"),
                                                   QStringLiteral("nexo-access-secret-55d0"),
                                                   QStringLiteral("nexo-refresh-secret-a1b4"));
            bl::test::clear_startup_save_flag();
            window->save_settings();
            // QSettings may hold changes back in memory; sync() writes them out so that the search
            // reads the real files.
            window->settings().sync();
        }
        QSettings().sync();
        // Without QDir::Hidden, dot files and dot directories such as .config would be skipped,
        // and settings are often kept there.
        QDirIterator it(bl::test::temporary_home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ++files;
            // The files are searched as raw bytes, whatever their format. The message names the
            // file and the secret that was found in it.
            for (const char* secret : {"account-secret-7f3a", "license-secret-91c2", "nexo-access-secret-55d0",
                                       "nexo-refresh-secret-a1b4"})
                QVERIFY2(!bytes.contains(secret), qPrintable(file.fileName() + ": " + secret));
        }
        // An empty directory would pass the loop above without checking anything, so at least one
        // file must have been read and the settings file must exist.
        QVERIFY(files > 0);
        QVERIFY(QFile::exists(QSettings().fileName()));
    }
};

BL_TEST_MAIN(test_window_tokens)
#include "test_window_tokens.moc"
