/*
 * Checks picture transfer to and from Photoshop without running it: a replaceable script runner
 * records each script, and the tests read file paths and switches out of the script text. Each
 * test starts with a fresh window on an emptied project folder, showing a picture kept in a second
 * folder, so whatever appears in the project came from the transfer. The test that installs no
 * runner takes the failure path and expects message boxes. The runner is shared state, so it is
 * set and cleared by an object whose life is limited to one test.
 */
#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "window_fixture.h"
#include "window_view_test_access.h"

#include "bridges/photoshop_api.h"
#include "bridges/photoshop_waiting_overlay.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The path inside the script's first file literal, unescaped.
QString script_path(const QString& script)
{
    // The result is empty when the script has no such literal.
    const QString start = QStringLiteral("new File(\"");
    qsizetype i = script.indexOf(start);
    if (i < 0)
        return {};
    QString path;
    for (i += start.size(); i < script.size() && script[i] != '"'; ++i) {
        // A backslash is dropped and the character after it taken as it is, so a doubled backslash
        // becomes one and an escaped quote does not end the path.
        if (script[i] == '\\' && i + 1 < script.size())
            ++i;
        path += script[i];
    }
    return path;
}

// Plays the host: remembers each script; a layer export writes a small PNG to its path.
struct scripted_host
{
    QStringList scripts;
    scripted_host()
    {
        // The lambda holds this object's address, so the destructor has to clear the runner. Two
        // hosts at once would not work, as the second replaces the first. Returning a value, not
        // an empty optional, tells the caller that the script ran.
        vel::photoshop_api::script_runner = [this](const QString&, const QString& script) -> std::optional<QString> {
            scripts << script;
            if (script.contains("exportDocument")) {
                QImage layer(4, 3, QImage::Format_RGB32);
                layer.fill(Qt::red);
                layer.save(script_path(script), "PNG");
            }
            return QStringLiteral("undefined");
        };
    }
    ~scripted_host() { vel::photoshop_api::script_runner = nullptr; }
};

// Callers compare the list before and after a transfer, so copies left by an earlier run do no
// harm.
QStringList temporary_copies()
{
    return QDir(QDir::tempPath()).entryList({QCoreApplication::applicationName() + "-*.png"}, QDir::Files);
}

} // namespace

class test_window_host_apps : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    QTemporaryDir project;
    QTemporaryDir sources;

    // A window on the project folder showing a 16 x 8 picture from elsewhere.
    void start(const QString& folder)
    {
        window = bl::test::make_main_window(bl::test::folder_settings(folder));
        window->load_image(bl::test::write_png(sources.filePath("main.png"), {16, 8}));
    }

private slots:
    void init()
    {
        // removeRecursively deletes the folder itself as well, so it has to be created again
        // before the window uses it.
        QDir(project.path()).removeRecursively();
        QDir().mkpath(project.path());
        start(project.path());
    }
    void cleanup() { window.reset(); }

    void buttons_are_labelled()
    {
        QCOMPARE(window->sidebars().send_to_ps_button_widget()->text(), QString("Ps"));
        QCOMPARE(window->sidebars().send_to_ps_button_widget()->toolTip(), QString("Send to Adobe Photoshop"));
        QCOMPARE(window->sidebars().add_from_ps_button_widget()->toolTip(), QString("Add from Adobe Photoshop"));
    }

    void without_a_host_both_commands_say_so()
    {
        const QStringList copies_before = temporary_copies();
        // One Ok for each of the two failure messages, in the order they appear.
        scripted_boxes boxes({QMessageBox::Ok, QMessageBox::Ok});
        window->sidebars().send_to_ps_button_widget()->click();
        QCOMPARE(window->host_apps().overlay()->text_bot(), QString("Sending image to Adobe Photoshop"));
        // The failure arrives after the click has returned, so this has to wait, while the overlay
        // text is already there.
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QString("Sending image to Adobe Photoshop failed"));
        QVERIFY(boxes.boxes[0].text.startsWith(
            "Failed to send the image to Adobe Photoshop.\nPlease make sure Adobe Photoshop is running.\n\n"));
        QVERIFY(boxes.boxes[0].text.endsWith(vel::photoshop_api::get_platform_start_hint(false)));
        // The temporary picture made for sending has to be gone after a failure as well.
        QCOMPARE(temporary_copies(), copies_before);

        window->sidebars().add_from_ps_button_widget()->click();
        QCOMPARE(window->host_apps().overlay()->text_bot(), QString("Loading reference image from Adobe Photoshop"));
        QTRY_COMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes[1].title, QString("Loading from Adobe Photoshop failed"));
        QVERIFY(boxes.boxes[1].text.contains("is running and a document is open.\n\n"));
        QTRY_VERIFY(window->host_apps().overlay()->isHidden());
        QVERIFY(QDir(project.path()).isEmpty());
    }

    void layers_take_the_first_free_number_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("full_resolution");
        QTest::newRow("after 1 and 2") << QStringList{"From-Photoshop-1.png", "From-Photoshop-2.png"}
                                       << "From-Photoshop-3.png" << true;
        // The lowest free number is used, not the highest plus one: with only 2 taken, the next
        // file is 1.
        QTest::newRow("gap at 1") << QStringList{"From-Photoshop-2.png"} << "From-Photoshop-1.png" << false;
    }
    void layers_take_the_first_free_number()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(bool, full_resolution);
        // The files stay empty, since only their names matter. An empty file is no readable
        // picture, so the load below also proves that the layer went to the new name.
        for (const QString& name : existing) {
            QFile file(QDir(project.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QSettings().setValue("photoshop_transfer_full_res", full_resolution);
        scripted_host host;
        scripted_boxes boxes;
        window->host_apps().take_from_host_app({"photoshop", "Adobe Photoshop"});
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(host.scripts.size(), 1);
        QCOMPARE(QFileInfo(script_path(host.scripts[0])).fileName(), expected);
        QVERIFY(!QImage(QDir(project.path()).filePath(expected)).isNull());
        // The script guards a step with a constant: "false" at full resolution turns the step off,
        // "true" lets its other conditions decide.
        QVERIFY(host.scripts[0].contains(full_resolution ? "if (false &&" : "if (true &&"));
    }

    void sending_hands_the_host_a_copy()
    {
        scripted_host host;
        scripted_boxes boxes;
        window->host_apps().send_to_host_app({"photoshop", "Adobe Photoshop"});
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(host.scripts.size(), 1);
        const QString copy = script_path(host.scripts[0]);
        // The host deletes the copy once it has opened it.
        QVERIFY(QImage(copy).size() == QSize(16, 8));
        // The scripted host never deletes anything, so the test has to.
        QFile::remove(copy);
    }

    void sending_hands_the_selected_area()
    {
        scripted_host host;
        scripted_boxes boxes;
        window->selection_checkbox->setChecked(true);
        // The rectangle is in fractions of the picture. Of 16 x 8 pixels, half the width and the
        // full height leave 8 x 8.
        window_view_test_access::selection(window->image_view()).rect = QRectF(0.5, 0, 0.5, 1);
        window->host_apps().send_to_host_app({"photoshop", "Adobe Photoshop"});
        QCOMPARE(host.scripts.size(), 1);
        const QString copy = script_path(host.scripts[0]);
        QCOMPARE(QImage(copy).size(), QSize(8, 8));
        QFile::remove(copy);
    }

    void no_project_folder_asks_and_stops()
    {
        // Replaces the window made by init with one that has no project folder.
        start(QString());
        scripted_host host;
        scripted_boxes boxes;
        int folder_questions = 0;
        // Counts only file dialogs, so another kind of dialog would not pass for the folder
        // question.
        boxes.other_dialog = [&](QDialog* dialog) { folder_questions += qobject_cast<QFileDialog*>(dialog) != nullptr; };
        window->host_apps().take_from_host_app({"photoshop", "Adobe Photoshop"});
        QCOMPARE(folder_questions, 1);
        QVERIFY(host.scripts.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }
};

BL_TEST_MAIN(test_window_host_apps)
#include "test_window_host_apps.moc"
