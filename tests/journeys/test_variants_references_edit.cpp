/*
 * Takes one picture through the whole chain of requests in a single session: create with a
 * reference, edit, crop, replace, then three variants at once. Each step writes a prompt, clicks a
 * button and waits until the project folder holds the expected number of pictures. Comparing the
 * folder's listing before and after gives the new file, whose size or stored prompt is then
 * checked. For some steps the relay's record of drawings also shows what was really sent. The
 * listing must therefore be refreshed before each new request, or older results would count as
 * new.
 */
#include "journey_main.h"
#include "journey_outside.h"
#include "journey_process.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "prompt_ui/widget_reference.h"

#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>

namespace {

// Gives the names in after that are missing from before, in the order of after. Files that
// disappeared go unnoticed. With {a, b} before and {a, b, c} after the result is {c}; with nothing
// new it is empty, so callers check the size and read with value(0).
QStringList new_files(const QStringList& before, const QStringList& after)
{
    QStringList out;
    for (const QString& name : after)
        if (!before.contains(name))
            out.append(name);
    return out;
}

} // namespace

// A user takes a reference picture from a file and names it in the prompt, edits the result,
// crops and replaces a selection of it, and sends three variants in one Create.
class journey_variants_references_edit : public QObject
{
    Q_OBJECT

private slots:
    // The steps depend on each other: the edit works on the created picture shown in the view, and
    // the selection is drawn on the edited one.
    void references_edit_selection_and_variants()
    {
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        journey::dialog_answers answers;
        const QString project = journey::pictures_folder() + QStringLiteral("/Cats");
        QVERIFY(QDir().mkpath(project));
        QVERIFY(journey::choose_project_folder(window, answers, project));

        // A reference picture from a file, named in the prompt as @ref1.
        const QString reference =
            journey::write_picture(journey::pictures_folder() + "/Stripes.png", Qt::magenta);
        // value(0) is null when no reference slot is visible, which the next check catches before
        // the click.
        widget_reference* slot = journey::visible<widget_reference>(window).value(0);
        QVERIFY(slot);
        // Queued first, because the click on the slot opens the file dialog that this answers.
        answers.then_choose_file(reference);
        journey::click(slot);
        QVERIFY(answers.wait_until_answered());
        QTRY_VERIFY(!slot->image.isNull());
        QStringList files;
        QVERIFY(journey::create_pictures(window, QStringLiteral("A ginger cat in the colours of @ref1"),
                                         project, 1, &files));
        QTRY_COMPARE_WITH_TIMEOUT(journey::relay_drawings().size(), 1, 10000);
        const QString drawn = journey::relay_drawings().last();
        // The record must tell of a create request that carried exactly one reference picture.
        QVERIFY2(drawn.startsWith("create ") && drawn.endsWith(" references 1"), qPrintable(drawn));
        // The @ref1 mark must not reach the relay, yet the description stored in the created file
        // keeps the prompt as the user typed it.
        QVERIFY2(!drawn.contains("@ref1"), qPrintable(drawn));
        const QString created = QDir(project).filePath(files.first());
        QCOMPARE(journey::description_json(created).value("prompt").toString(),
                 QStringLiteral("A ginger cat in the colours of @ref1"));

        // Edit: the picture in the view goes along; the result is a new file of its size.
        QTRY_VERIFY_WITH_TIMEOUT(
            !journey::shown_area(journey::picture_of(journey::main_view(window))).isEmpty(), 30000);
        journey::write_prompt(window, QStringLiteral("Give the cat a hat"));
        journey::click(journey::button_starting_with(window, QStringLiteral("Edit")));
        // Two pictures in all: the created one and the edited one.
        QStringList after = journey::wait_for_pictures(project, 2);
        QCOMPARE(new_files(files, after).size(), 1);
        const QString edited = QDir(project).filePath(new_files(files, after).value(0));
        // The description may reach the file after the picture itself does, so it is polled
        // instead of read once.
        QTRY_COMPARE_WITH_TIMEOUT(journey::description_json(edited).value("prompt").toString(),
                                  QStringLiteral("Give the cat a hat"), 30000);
        QVERIFY(journey::relay_drawings().last().startsWith("edit "));
        QCOMPARE(QImage(edited).size(), QImage(created).size());

        // Selection: a smaller rectangle drawn in the view; Crop makes a picture of its size,
        // Replace one of the whole picture's size.
        journey::click(journey::button(window, QStringLiteral("Selection")));
        QTRY_VERIFY(journey::button_starting_with(window, QStringLiteral("Crop")));
        QWidget* view = journey::main_view(window);
        // The cast is unchecked and relies on main_view returning a widget_image_area. The mouse
        // events go to the viewport, since that is the widget of a scroll area that receives them.
        QWidget* viewport = static_cast<vel::widget_image_area*>(view)->view->view->viewport();
        const QRect picture = journey::shown_area(journey::picture_of(view));
        QVERIFY(!picture.isEmpty());
        // The picture's area is in the view's coordinates and has to be mapped to the viewport's.
        // The point is moved one pixel inwards so that the drag starts inside the picture.
        const QPoint corner = viewport->mapFrom(view, picture.bottomRight() - QPoint(1, 1));
        const QPoint middle = viewport->mapFrom(view, picture.center());
        // Drags from the bottom right corner to the centre, with a stop halfway so that movement
        // is seen while the button is down. The rectangle covers about half the width and half the
        // height.
        QTest::mousePress(viewport, Qt::LeftButton, {}, corner);
        QTest::mouseMove(viewport, (corner + middle) / 2);
        QTest::mouseMove(viewport, middle);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, middle);
        const QSize whole = QImage(edited).size();
        files = journey::picture_files(project);
        journey::write_prompt(window, QStringLiteral("A cat's face"));
        journey::click(journey::button_starting_with(window, QStringLiteral("Crop")));
        after = journey::wait_for_pictures(project, int(files.size()) + 1);
        QCOMPARE(new_files(files, after).size(), 1);
        const QString cropped = QDir(project).filePath(new_files(files, after).value(0));
        QTRY_VERIFY_WITH_TIMEOUT(!journey::description_json(cropped).isEmpty(), 30000);
        const QSize crop = QImage(cropped).size();
        // Half of each side is expected, with wide margins for rounding and for sizes a model may
        // prefer. For a whole width of 1000 the crop must be wider than 250 and narrower than 750.
        QVERIFY2(crop.width() < whole.width() * 3 / 4 && crop.height() < whole.height() * 3 / 4,
                 qPrintable(QStringLiteral("%1x%2 of %3x%4")
                                .arg(crop.width())
                                .arg(crop.height())
                                .arg(whole.width())
                                .arg(whole.height())));
        QVERIFY(crop.width() > whole.width() / 4 && crop.height() > whole.height() / 4);
        // The crop now belongs to the known files, so that only the Replace result counts as new
        // below.
        files = after;
        QTRY_VERIFY_WITH_TIMEOUT(
            journey::button_starting_with(window, QStringLiteral("Replace"))->isEnabled(), 30000);
        // The program recommends other models for Replace; the user goes on with the demo model.
        answers.then_press(QStringLiteral("Ignore"));
        // This click brings up the recommendation, which the queued Ignore answers; its title is
        // checked once the picture has arrived.
        journey::click(journey::button_starting_with(window, QStringLiteral("Replace")));
        after = journey::wait_for_pictures(project, int(files.size()) + 1);
        QCOMPARE(new_files(files, after).size(), 1);
        QCOMPARE(answers.seen.last().title, QStringLiteral("Nano Banana Pro or FLUX.3 recommended"));
        const QString replaced = QDir(project).filePath(new_files(files, after).value(0));
        QTRY_VERIFY_WITH_TIMEOUT(!journey::description_json(replaced).isEmpty(), 30000);
        QVERIFY(!QImage(replaced).isNull());
        // A second click on Selection leaves the selection mode, and the Create button that the
        // variants need comes back.
        journey::click(journey::button(window, QStringLiteral("Selection")));
        QTRY_VERIFY(journey::button_starting_with(window, QStringLiteral("Create")));

        // Three variant tabs, one Create: one picture for each, each with its own prompt.
        files = journey::picture_files(project);
        // Each prompt is written before the next tab is added, so the first text goes to the tab
        // already there and the others to the new ones.
        journey::write_prompt(window, QStringLiteral("Variant one"));
        journey::click(journey::button(window, QStringLiteral("Add prompt variant tab")));
        journey::write_prompt(window, QStringLiteral("Variant two"));
        journey::click(journey::button(window, QStringLiteral("Add prompt variant tab")));
        journey::write_prompt(window, QStringLiteral("Variant three"));
        // Counted before the click, so that the check at the end sees just the three requests of
        // this Create.
        const int requests = int(journey::relay_drawings().size());
        journey::click(journey::button_starting_with(window, QStringLiteral("Create")));
        after = journey::wait_for_pictures(project, int(files.size()) + 3);
        QCOMPARE(new_files(files, after).size(), 3);
        QStringList prompts;
        for (const QString& name : new_files(files, after)) {
            QTRY_VERIFY_WITH_TIMEOUT(!journey::description_json(QDir(project).filePath(name)).isEmpty(),
                                     30000);
            prompts.append(
                journey::description_json(QDir(project).filePath(name)).value("prompt").toString());
        }
        // The order of the files need not be that of the tabs, so the prompts are compared sorted;
        // "three" comes before "two".
        prompts.sort();
        QCOMPARE(prompts, QStringList({"Variant one", "Variant three", "Variant two"}));
        QCOMPARE(journey::relay_drawings().size(), requests + 3);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_variants_references_edit)
#include "test_variants_references_edit.moc"
