/*
 * Drives the program's main window through one user session, from the settings dialog to the tiles
 * of a project folder, and checks what ends up on disk. Answers to dialogs and menus are queued in
 * one shared object before the click that opens them, then waited for. Results are read back from
 * the settings file, the folder, the trash and the picture's metadata as well as from the window.
 * The steps build on each other: the tile names expected at one step follow from the rename or
 * delete before it.
 */
#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "dam/widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

namespace {

// Opens the program's settings file by its path in the profile folder. QSettings cannot be copied,
// so this relies on the returned temporary being constructed straight in the caller.
QSettings stored_settings()
{
    return QSettings(journey::profile_folder() + QStringLiteral("/config/Nexo/Nexo Brightloom.conf"),
                     QSettings::IniFormat);
}

} // namespace

// A user checks the settings dialog, then looks after the files of the project folder: renames
// one, moves one to the trash, rates one and sorts the bar by rating.
class journey_settings_local_tiles : public QObject
{
    Q_OBJECT

private slots:
    // One long slot, because the later steps need the session, the project folder and the files
    // that the earlier ones left. A failed QVERIFY returns from it at once, so nothing after that
    // point runs.
    void settings_and_local_tiles()
    {
        const QString project = journey::pictures_folder() + QStringLiteral("/Holiday");
        QVERIFY(QDir().mkpath(project));
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        journey::dialog_answers answers;

        // Settings: a limit out of range is refused and the dialog stays; the demo models are listed
        // under their provider; what OK takes is stored.
        QStringList listed;
        // Runs while the settings dialog is open. It first records labels and check boxes, the
        // boxes as "[x] name" or "[ ] name", so the list shows the state before anything is
        // clicked. A QVERIFY that fails in here leaves only the lambda, not the test.
        answers.then([&](QDialog* dialog) {
            listed = journey::label_texts(dialog);
            for (QCheckBox* box : journey::visible<QCheckBox>(dialog))
                listed.append(QStringLiteral("[%1] %2").arg(box->isChecked() ? 'x' : ' ').arg(box->text()));
            auto* limit = qobject_cast<QLineEdit*>(journey::visible<QLineEdit>(dialog).value(0));
            limit->selectAll();
            journey::type_text(limit, QStringLiteral("5"));
            // The 5 is refused, so this OK must leave the dialog open. The 50 typed below replaces
            // it, because selectAll makes the typing overwrite the old text instead of adding to
            // it.
            journey::press_in(dialog, QStringLiteral("OK"));
            QVERIFY(dialog->isVisible());
            limit->selectAll();
            journey::type_text(limit, QStringLiteral("50"));
            // The box starts out checked, as the recorded "[x] Demo Image" proves later, so one
            // click switches the model off.
            for (QCheckBox* box : journey::visible<QCheckBox>(dialog))
                if (box->text() == QLatin1String("Demo Image"))
                    journey::click(box);
            journey::press_in(dialog, QStringLiteral("OK"));
        });
        // Second answer in the queue, meant for the message box about the refused limit. That box
        // is the second dialog seen, hence index 1 in the title check below.
        answers.then_press(QStringLiteral("OK"));
        journey::click(journey::button(window, QStringLiteral("Show settings dialog")));
        QVERIFY(answers.wait_until_answered());
        QCOMPARE(answers.seen.value(1).title, QStringLiteral("Invalid Prompt History Limit"));
        const qsizetype heading = listed.indexOf(QStringLiteral("Open AI"));
        QVERIFY2(heading >= 0, qPrintable(listed.join(" | ")));
        QVERIFY2(listed.contains(QStringLiteral("[x] Demo Image")), qPrintable(listed.join(" | ")));
        // Text models are not the model list's to switch off.
        QVERIFY2(!listed.join(" | ").contains(QStringLiteral("Demo Writer")), qPrintable(listed.join(" | ")));
        QCOMPARE(stored_settings().value("prompt_history_limit").toInt(), 50);
        QCOMPARE(stored_settings().value("ai_models_disabled").toStringList(), QStringList({"demo-image"}));
        // With Demo Image disabled the chooser has no model left to offer, so its popup shows the
        // hint instead of a list.
        journey::click(journey::model_chooser(window));
        QTRY_VERIFY(journey::button(journey::model_chooser(window)->popup,
                                    QStringLiteral("No models activated, check your settings.")));
        // The popup has to go before the next steps click elsewhere in the window.
        journey::model_chooser(window)->hidePopup();

        // The project folder's files in the bar, by name.
        QVERIFY(journey::choose_project_folder(window, answers, project));
        journey::write_picture(project + QStringLiteral("/Alpha.png"), Qt::red);
        journey::write_picture(project + QStringLiteral("/Beta.png"), Qt::green);
        journey::write_picture(project + QStringLiteral("/Gamma.png"), Qt::blue);
        journey::write_picture(project + QStringLiteral("/Delta.png"), Qt::yellow);
        // Delta is written last but expected third, so the order must come from the names and not
        // from the time of writing.
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::local_tiles(window)),
                                  QStringList({"Alpha.png", "Beta.png", "Delta.png", "Gamma.png"}), 30000);

        // Rename from the tile's menu.
        answers.then_menu(QStringLiteral("Rename file"))
            .then_type(QStringLiteral("Zeta"), QStringLiteral("OK"));
        // The menu choice and the new name are already queued when this click opens the menu. The
        // dialog takes "Zeta" without a suffix, and the file keeps its .png.
        journey::right_click(journey::local_tile(window, QStringLiteral("Alpha.png")));
        QVERIFY(answers.wait_until_answered());
        QTRY_VERIFY(QFileInfo::exists(project + QStringLiteral("/Zeta.png")));
        QVERIFY(!QFileInfo::exists(project + QStringLiteral("/Alpha.png")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::local_tiles(window)),
                                  QStringList({"Beta.png", "Delta.png", "Gamma.png", "Zeta.png"}), 30000);

        // Delete: to the trash, not gone for good.
        answers.then_menu(QStringLiteral("Delete file")).then_press(QStringLiteral("Yes"));
        journey::right_click(journey::local_tile(window, QStringLiteral("Delta.png")));
        QVERIFY(answers.wait_until_answered());
        QTRY_VERIFY(!QFileInfo::exists(project + QStringLiteral("/Delta.png")));
        // Needs no wait of its own: the line above has already waited until the file left the
        // project folder.
        QVERIFY(QFileInfo::exists(journey::profile_folder() + QStringLiteral("/data/Trash/files/Delta.png")));
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::local_tiles(window)),
                                  QStringList({"Beta.png", "Gamma.png", "Zeta.png"}), 30000);

        // Four stars on Gamma, written into the file; sorted by rating it comes first.
        widget_thumbnail* gamma = journey::local_tile(window, QStringLiteral("Gamma.png"));
        QWidget* stars = gamma->star_buttons();
        // The stars only have to be visible once the pointer is over the tile, so the hover comes
        // before the click on them.
        QTest::mouseMove(gamma);
        QTRY_VERIFY(stars->isVisible());
        // Seven tenths of the width falls in the fourth of five equal parts: at a width of 100 the
        // click lands at 70, between 60 and 80. Four stars are stored as 75 percent.
        journey::click(stars, {}, QPoint(stars->width() * 7 / 10, stars->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(
            journey::exif_tag(project + QStringLiteral("/Gamma.png"), "XMP-microsoft:RatingPercent"),
            QStringLiteral("75"), 30000);
        // The menu is opened on Beta, but the sorting chosen there applies to the whole bar and is
        // stored as a setting.
        answers.then_menu(QStringLiteral("Rating (highest left)"));
        journey::right_click(journey::local_tile(window, QStringLiteral("Beta.png")));
        QVERIFY(answers.wait_until_answered());
        // Only the first place is checked, as the other two files have no rating given here.
        // value(0) yields an empty string while the bar is empty, so the wait goes on instead of
        // failing on an index.
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::local_tiles(window)).value(0),
                                  QStringLiteral("Gamma.png"), 30000);
        QCOMPARE(stored_settings().value("thumbnail_sorting").toString(), QStringLiteral("rating"));
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_settings_local_tiles)
#include "test_settings_local_tiles.moc"
