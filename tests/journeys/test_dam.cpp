#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

// A user connects the demo DAM, finds assets, takes one into the view and the project folder,
// renames and deletes assets and puts a file of their own into the DAM.
class journey_dam : public QObject
{
    Q_OBJECT

private slots:
    void dam_browse_open_download_edit_upload()
    {
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        const QString project = journey::pictures_folder() + QStringLiteral("/DAM work");
        QVERIFY(QDir().mkpath(project));
        journey::dialog_answers answers;

        // Connect: the picker offers the demo DAM, its login page opens in the browser and
        // completes by itself; the root folder is listed.
        QVERIFY(journey::connect_demo_dam(window));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 6, 30000);
        QCOMPARE(journey::dam_crumb(window), QStringLiteral("Nexo / Demo DAM > Root (6 results)"));

        // Browse and search.
        QVERIFY(journey::open_dam_folder(window, QStringLiteral("Products")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 12, 30000);
        QVERIFY(journey::names_of(journey::dam_tiles(window)).contains(QStringLiteral("Teapot.jpg")));
        QVERIFY(journey::open_dam_folder(window, QStringLiteral("Root")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 6, 30000);
        auto* search = journey::visible<QLineEdit>(journey::dam_sidebar(window)).value(0);
        QVERIFY(search);
        journey::type_text(search, QStringLiteral("leaves"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::dam_tiles(window)),
                                  QStringList({"Maple leaves.jpg", "Rain on new leaves.jpg"}), 30000);

        // Open one in the view, then take it into the project folder with its download arrow.
        widget_thumbnail* maple = journey::dam_tile(window, QStringLiteral("Maple leaves.jpg"));
        QVERIFY(maple);
        QTRY_VERIFY_WITH_TIMEOUT(!maple->image.isNull(), 30000);
        const QImage maple_preview = maple->image;
        const QColor preview = journey::mean_colour(maple_preview);
        journey::click(maple);
        // The picture fills the view (the Quick Start page was up before).
        QTRY_VERIFY_WITH_TIMEOUT(journey::view_shows(journey::main_view(window), maple_preview), 30000);
        QVERIFY(journey::choose_project_folder(window, answers, project));
        journey::click(maple, {}, maple->transfer_arrow_rect().center());
        const QStringList files = journey::wait_for_pictures(project, 1);
        QCOMPARE(files, QStringList({"Maple leaves.jpg"}));
        const QImage downloaded(QDir(project).filePath(files.first()));
        QCOMPARE(downloaded.size(), QSize(1200, 800));
        QVERIFY(journey::colour_distance(journey::mean_colour(downloaded), preview) < 40);
        QTRY_VERIFY_WITH_TIMEOUT(journey::local_tile(window, QStringLiteral("Maple leaves.jpg")), 30000);

        // Rename and delete through the tile's menu; the listing follows.
        answers.then_menu(QStringLiteral("Rename Asset…"))
            .then_type(QStringLiteral("Autumn maple"), QStringLiteral("OK"));
        journey::right_click(maple);
        QVERIFY(answers.wait_until_answered());
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::dam_tiles(window)),
                                  QStringList({"Autumn maple.jpg", "Rain on new leaves.jpg"}), 30000);
        answers.then_menu(QStringLiteral("Delete Asset…")).then_press(QStringLiteral("Delete"));
        journey::right_click(journey::dam_tile(window, QStringLiteral("Rain on new leaves.jpg")));
        QVERIFY(answers.wait_until_answered());
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::dam_tiles(window)),
                                  QStringList({"Autumn maple.jpg"}), 30000);

        // A file dropped from the file manager on the bar goes into the open folder.
        QVERIFY(journey::open_dam_folder(window, QStringLiteral("Campaigns")));
        QTRY_VERIFY_WITH_TIMEOUT(journey::open_dam_folder(window, QStringLiteral("Autumn")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::dam_tiles(window)),
                                  QStringList({"Autumn maple.jpg", "Foggy forest.png", "Pumpkin market.jpg"}),
                                  30000);
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(
            journey::write_picture(journey::pictures_folder() + "/Green field.png", Qt::green))});
        QVERIFY(journey::drop(journey::dam_bar(window), dragged));
        QTRY_VERIFY_WITH_TIMEOUT(journey::dam_tile(window, QStringLiteral("Green field.png")), 60000);
        widget_thumbnail* uploaded = journey::dam_tile(window, QStringLiteral("Green field.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!uploaded->image.isNull(), 30000);
        QVERIFY(journey::colour_distance(journey::mean_colour(static_cast<const QImage&>(uploaded->image)),
                                         QColor(Qt::green)) < 30);
        QCOMPARE(journey::dam_tiles(window).size(), 4);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_dam)
#include "test_dam.moc"
