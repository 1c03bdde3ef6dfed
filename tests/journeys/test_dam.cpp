#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "nexo_file_bar.h"
#include "nexo_sidebar.h"
#include "widget_thumbnail.h"

#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// Stands in for the browser: it takes the login page the program opens.
class browser : public QObject
{
    Q_OBJECT
public:
    browser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~browser() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// The tiles' names, as their tool tips show them.
QStringList names_of(const QList<widget_thumbnail*>& tiles)
{
    QStringList out;
    for (widget_thumbnail* tile : tiles)
        out.append(tile->toolTip());
    return out;
}

widget_thumbnail* tile_named(QWidget* window, const QString& name)
{
    for (widget_thumbnail* tile : journey::dam_tiles(window))
        if (tile->toolTip() == name)
            return tile;
    return nullptr;
}

// Clicks the folder of that name in the sidebar's folder tree.
bool open_folder(QWidget* window, const QString& name)
{
    auto* tree = journey::visible<QTreeView>(journey::dam_sidebar(window)).value(0);
    if (!tree)
        return false;
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    tree->scrollTo(found.first());
    journey::click(tree->viewport(), {}, tree->visualRect(found.first()).center());
    return true;
}

QString dam_crumb(QWidget* window)
{
    return journey::label_starting_with(journey::dam_bar(window), QStringLiteral("Nexo / "));
}

QString write_picture(const QString& path, QColor colour)
{
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path);
    return path;
}

} // namespace

// A user connects the demo DAM, finds assets, takes one into the view and the project folder,
// renames and deletes assets and puts a file of their own into the DAM.
class journey_dam : public QObject
{
    Q_OBJECT

private slots:
    void dam_browse_open_download_edit_upload()
    {
        browser pages;
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        const QString project = journey::pictures_folder() + QStringLiteral("/DAM work");
        QVERIFY(QDir().mkpath(project));
        journey::dialog_answers answers;

        // Connect: the picker offers the demo DAM, its login page opens in the browser and
        // completes by itself; the root folder is listed.
        auto* picker = journey::visible<vel::native_button_combobox>(journey::dam_sidebar(window)).value(0);
        QVERIFY(picker);
        journey::click(picker);
        QTRY_VERIFY(journey::button(picker->popup, QStringLiteral("Connect")));
        journey::click(journey::button(picker->popup, QStringLiteral("Connect")));
        QTRY_COMPARE_WITH_TIMEOUT(pages.opened.size(), 1, 10000);
        QCOMPARE(pages.opened.first().path(), QStringLiteral("/api/v1/demo-login"));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 6, 30000);
        QCOMPARE(dam_crumb(window), QStringLiteral("Nexo / Demo DAM > Root (6 results)"));

        // Browse and search.
        QVERIFY(open_folder(window, QStringLiteral("Products")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 12, 30000);
        QVERIFY(names_of(journey::dam_tiles(window)).contains(QStringLiteral("Teapot.jpg")));
        QVERIFY(open_folder(window, QStringLiteral("Root")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 6, 30000);
        auto* search = journey::visible<QLineEdit>(journey::dam_sidebar(window)).value(0);
        QVERIFY(search);
        journey::type_text(search, QStringLiteral("leaves"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(names_of(journey::dam_tiles(window)),
                                  QStringList({"Maple leaves.jpg", "Rain on new leaves.jpg"}), 30000);

        // Open one in the view, then take it into the project folder with its download arrow.
        widget_thumbnail* maple = tile_named(window, QStringLiteral("Maple leaves.jpg"));
        QVERIFY(maple);
        QTRY_VERIFY_WITH_TIMEOUT(!maple->image.isNull(), 30000);
        const QColor preview = journey::mean_colour(static_cast<const QImage&>(maple->image));
        journey::click(maple);
        // The picture fills the view (the Quick Start page was up before).
        QTRY_VERIFY_WITH_TIMEOUT(
            journey::colour_distance(journey::mean_colour(journey::picture_of(journey::main_view(window))), preview) < 40,
            30000);
        answers.then_choose_file(project);
        journey::click(journey::button(window, QStringLiteral("Select project folder")));
        QVERIFY(answers.wait_until_answered());
        journey::click(maple, {}, maple->transfer_arrow_rect().center());
        const QStringList files = journey::wait_for_pictures(project, 1);
        QCOMPARE(files, QStringList({"Maple leaves.jpg"}));
        const QImage downloaded(QDir(project).filePath(files.first()));
        QCOMPARE(downloaded.size(), QSize(1200, 800));
        QVERIFY(journey::colour_distance(journey::mean_colour(downloaded), preview) < 40);
        QTRY_VERIFY_WITH_TIMEOUT(names_of(journey::local_tiles(window)).join(',').contains("Maple leaves.jpg"), 30000);

        // Rename and delete through the tile's menu; the listing follows.
        answers.then_menu(QStringLiteral("Rename Asset…")).then_type(QStringLiteral("Autumn maple"), QStringLiteral("OK"));
        journey::right_click(maple);
        QVERIFY(answers.wait_until_answered());
        QTRY_COMPARE_WITH_TIMEOUT(names_of(journey::dam_tiles(window)),
                                  QStringList({"Autumn maple.jpg", "Rain on new leaves.jpg"}), 30000);
        answers.then_menu(QStringLiteral("Delete Asset…")).then_press(QStringLiteral("Delete"));
        journey::right_click(tile_named(window, QStringLiteral("Rain on new leaves.jpg")));
        QVERIFY(answers.wait_until_answered());
        QTRY_COMPARE_WITH_TIMEOUT(names_of(journey::dam_tiles(window)), QStringList({"Autumn maple.jpg"}), 30000);

        // A file dropped from the file manager on the bar goes into the open folder.
        QVERIFY(open_folder(window, QStringLiteral("Campaigns")));
        QTRY_VERIFY_WITH_TIMEOUT(open_folder(window, QStringLiteral("Autumn")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(names_of(journey::dam_tiles(window)),
                                  QStringList({"Autumn maple.jpg", "Foggy forest.png", "Pumpkin market.jpg"}), 30000);
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(write_picture(journey::pictures_folder() + "/Green field.png", Qt::green))});
        QVERIFY(journey::drop(journey::dam_bar(window), dragged));
        QTRY_VERIFY_WITH_TIMEOUT(tile_named(window, QStringLiteral("Green field.png")), 60000);
        widget_thumbnail* uploaded = tile_named(window, QStringLiteral("Green field.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!uploaded->image.isNull(), 30000);
        QVERIFY(journey::colour_distance(journey::mean_colour(static_cast<const QImage&>(uploaded->image)), QColor(Qt::green)) < 30);
        QCOMPARE(journey::dam_tiles(window).size(), 4);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_dam)
#include "test_dam.moc"
