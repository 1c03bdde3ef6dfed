/*
 * Follows image requests of the main window from the click on Create or Edit to the saved result,
 * with fake_relay answering in place of a server. relay_window sets the scene: it stores the
 * relay's address, loads the catalogue, shows the window and picks model and ratio. A test then
 * scripts the answer, adds pictures or a selection, clicks, and waits until the lock and the
 * running jobs are gone. Only after that can it compare what the relay received, through sent(),
 * with what lies in the project folder, through results().
 */
#include "bl_test_main.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "scripted_boxes.h"
#include "test_files.h"
#include "view_input.h"
#include "window_fixture.h"
#include "window_view_test_access.h"

#include "bridges/exiftool.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"
#include "app/service_urls.h"
#include "prompt_ui/widget_reference.h"
#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/image/metadata_bridge.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

using bl::test::fake_relay;
using bl::test::fake_relay_models;

namespace {

// The relay's paths (proxy/img-gen) and the catalogue use this id; the header lists the same model
// as IMG-GEN.
const QString model_id = QStringLiteral("img-gen");

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// For tests that call the generation directly; carries the same model and 1:1 ratio that
// relay_window picks in the header.
vel::PromptVariant variant(const QString& text, const QString& label = QString())
{
    vel::PromptVariant v;
    v.text = text;
    v.label = label;
    v.aiModelId = model_id;
    v.aspectRatioW = 1;
    v.aspectRatioH = 1;
    return v;
}

// The picture, saved as a PNG in the folder and dropped onto the reference slot.
void put_reference(MainWindow& w, const QTemporaryDir& folder, int index, const QImage& picture)
{
    // Index 0 is saved as ref1.png. Callers pass the folder outside the project, as a file within
    // it would be counted as a result.
    const QString path = folder.filePath(QStringLiteral("ref%1.png").arg(index + 1));
    QVERIFY(picture.save(path, "PNG"));
    QVERIFY(bl::test::drop_on_slot(w.ref_bar()->slotAt(index), path));
}

// White label text on a saturated picture.
bool has_light_pixel(const QImage& image, const QRect& area)
{
    // On pure red, green and blue are 0, and white at half strength lifts both to about 127, above
    // the limit of 100. bottom() and right() are the last pixels inside the area, hence the <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGreen(image.pixel(x, y)) > 100 && qBlue(image.pixel(x, y)) > 100)
                return true;
    return false;
}

// Compares channel by channel and leaves alpha out. The tolerance takes up the small shifts of
// JPEG compression and of drawing.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Counts the metadata writes and can fail the first ones; reads and the rest go to ExifTool.
struct metadata_writes
{
    // Counts failed writes too, as it is raised before the outcome is decided.
    int count = 0;
    // How many of the coming writes fail. Counts down to 0, after which writes reach ExifTool
    // again.
    int failing = 0;
    // Runs before each write, with the path, as other events may while ExifTool works.
    std::function<void(const QString&)> before_write;

    metadata_writes()
    {
        vel::exiftool::install_metadata_bridge();
        vel::metadata_bridge bridge;
        bridge.read_tags = [](const QString& path, bool prefixes, bool) {
            return vel::exiftool::read_tags(path, prefixes);
        };
        // Captures this, and the bridge is global: the object must stay where it is and outlive
        // the writes.
        bridge.write_tags = [this](const QString& path, const vel::exif_tag_map& tags) {
            ++count;
            if (before_write)
                before_write(path);
            if (failing > 0) {
                --failing;
                return false;
            }
            return vel::exiftool::write_tags(path, tags);
        };
        bridge.remove_nonwriteable_tags = [](const vel::exif_tag_map& tags, bool keep) {
            return vel::exiftool::remove_nonwriteable_tags(tags, keep);
        };
        vel::set_metadata_bridge(std::move(bridge));
    }
    // Puts the plain ExifTool bridge back, as the installed one points into this object.
    ~metadata_writes() { vel::exiftool::install_metadata_bridge(); }
};

// The window shown against the fake relay with its catalogue loaded, on a project folder, the image
// model and the ratio 1:1 chosen in the header.
struct relay_window
{
    // The order of the members matters: models needs the relay, and the window, declared last, is
    // destroyed first, while the relay and the folders still exist.
    fake_relay relay{"/relay"};
    fake_relay_models models{relay};
    QTemporaryDir project;
    QTemporaryDir outside;
    // The pictures of the project folder that the test opened; no results.
    QStringList sources;
    std::unique_ptr<MainWindow> w;

    explicit relay_window(QVariantMap stored = {})
    {
        // Stored before the window is made, so that it finds the fake relay from the start. It
        // replaces any address the caller put in.
        stored.insert(QLatin1String(relay_base_url_key), relay.base_url());
        w = bl::test::make_main_window(bl::test::folder_settings(project.path(), stored));
        w->set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
        // The catalogue may already be there. If not, the spy is set up before the refresh is
        // asked for, so that the signal cannot slip past.
        if (w->generation().models().isEmpty()) {
            QSignalSpy loaded(&w->generation().relay(), &vel::api_proxy::base_service::available_models_changed);
            w->generation().relay().refresh_model_info();
            loaded.wait(10000);
        }
        w->resize(1200, 900);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()) || !QTest::qWaitFor([&] { return w->image_view().ready(); }))
            qWarning("The window was not shown");
        bl::test::close_quick_start(*w);
        if (!bl::test::pick(w->header().model_combo(), QStringLiteral("IMG-GEN")) ||
            !bl::test::pick(w->header().aspect_combo(), QStringLiteral("1:1")))
            qWarning("The header offers no IMG-GEN at 1:1");
    }

    // Types one prompt per tab and clicks the button; waits for every result.
    void click(button_round_quillon* button, const QStringList& prompts)
    {
        bl::test::type_prompts(*w, prompts);
        click(button);
    }
    void click(button_round_quillon* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        wait_for_results();
    }
    void create(const QStringList& prompts) { click(w->header().create_button(), prompts); }
    void edit(const QStringList& prompts) { click(w->header().edit_button(), prompts); }

    // The lock goes once every request has ended.
    void wait_for_results()
    {
        // Runs the event loop for up to 20 seconds. On a timeout the macro records the failure and
        // leaves this function alone, so the caller's next lines still run.
        QTRY_VERIFY_WITH_TIMEOUT(!w->generation().locked() && w->generation().running_jobs() == 0, 20000);
    }

    // The relay's catalogue gives the image model other values, and the window asks for it again.
    // Refreshes asked for earlier may still answer first, with the old catalogue: callers wait for
    // the values they need.
    void change_image_model(const QJsonObject& values)
    {
        // The JSON types are values, so entry and list are copies: entry has to be put back into
        // the list and the list into the catalogue, and that before the refresh fetches it. Only
        // the given keys change; a new "type" leaves the rest of the model as it was.
        QJsonArray list = models.catalogue.value("models").toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject entry = list[i].toObject();
            if (entry.value("id").toString() == model_id) {
                for (auto it = values.begin(); it != values.end(); ++it)
                    entry.insert(it.key(), it.value());
                list[i] = entry;
            }
        }
        models.catalogue.insert("models", list);
        w->generation().relay().refresh_model_info();
    }

    void change_edge_length_limit(int limit)
    {
        change_image_model({{"edge_length_limit", limit}});
        QTRY_COMPARE_WITH_TIMEOUT(w->generation().models().value(model_id).edge_length_limit, limit, 10000);
    }

    // Whatever lies in the project folder and was not put there as a source. The folder is read
    // anew at each call, so ask only after wait_for_results().
    QStringList results() const
    {
        QStringList found = QDir(project.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : sources)
            found.removeAll(name);
        return found;
    }
    // With too few results value() gives an empty name instead of an access out of range.
    QString result_path(int i = 0) const { return project.filePath(results().value(i)); }

    QList<fake_relay_models::image_request> sent() const { return models.image_requests(model_id); }

    // A picture of the project folder, shown in the bar.
    QString add_source(const QString& name, const QByteArray& bytes)
    {
        sources << name;
        return bl::test::write_file(project.filePath(name), bytes);
    }
    // A picture of the project folder, opened from its tile.
    QString open_source(const QString& name, const QByteArray& bytes)
    {
        const QString path = add_source(name, bytes);
        // qFail() records the failure and lets the function go on. QVERIFY cannot be used here, as
        // it expands to a bare return and this function gives back a string.
        if (!bl::test::open_from_bar(*w, path))
            QTest::qFail(qPrintable("The view never showed " + name), __FILE__, __LINE__);
        return path;
    }
};

// The description tag holds JSON with the model and the prompt. A missing tag and text that is not
// JSON both give an empty object.
QJsonObject description_of(const QString& path)
{
    const auto tags = vel::exiftool::read_specific_tags(path, {QStringLiteral("XMP-dc:Description")});
    return tags.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(tags.first().toUtf8()).object();
}

} // namespace

class test_window_requests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    // With metadata off the file must be the answer byte for byte. With it on the file gains a
    // tag, so the pixels and the tag are compared instead.
    void generate_saves_answer_bytes_data()
    {
        QTest::addColumn<bool>("metadata");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("jpeg, metadata off") << false << QByteArray("JPEG") << "jpeg";
        QTest::newRow("jpeg, metadata on") << true << QByteArray("JPEG") << "jpeg";
        QTest::newRow("png, metadata on") << true << QByteArray("PNG") << "png";
    }

    void generate_saves_answer_bytes()
    {
        QFETCH(bool, metadata);
        QFETCH(QByteArray, format);
        QFETCH(QString, suffix);
        relay_window f({{"metadata_save_prompt", metadata}, {"metadata_save_ai_model", metadata}});
        const QByteArray answer =
            bl::test::encoded(fake_relay_models::drawn_image(QSize(96, 64)), format.constData(), 90);
        f.models.serve_image_bytes(model_id, answer);
        metadata_writes writes;

        f.create({"  a red cat  "});
        QCOMPARE(f.results().size(), 1);
        const QString path = f.result_path();
        // Matches a name such as "a red cat 2024-05-06 07-08-09-123.jpeg": the trimmed prompt, the
        // date and the time to the millisecond.
        QVERIFY2(QRegularExpression("^a red cat \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{3}\\." + suffix + "$")
                     .match(QFileInfo(path).fileName())
                     .hasMatch(),
                 qPrintable(path));
        QCOMPARE(f.sent().value(0).aspect_ratio, (QJsonObject{{"w", 1}, {"h", 1}}));
        if (!metadata) {
            QCOMPARE(bl::test::file_bytes(path), answer);
            QCOMPARE(writes.count, 0);
            QVERIFY(description_of(path).isEmpty());
        } else {
            QCOMPARE(writes.count, 1);
            QCOMPARE(description_of(path), (QJsonObject{{"model", "IMG-GEN"}, {"prompt", "a red cat"}}));
            // Equal pixels show that writing the tag did not compress the picture again. Both
            // sides are brought to RGB32, as QImage compares the format as well.
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32),
                     QImage::fromData(answer).convertToFormat(QImage::Format_RGB32));
        }
        // Every handle of the finished requests is released.
        QTRY_VERIFY(f.w->generation().relay().findChildren<vel::api_proxy::handle*>().isEmpty());
        QVERIFY(!f.w->generation().locked());
    }

    void failed_metadata_write_saves_a_jpg_instead()
    {
        relay_window f;
        f.models.serve_image_bytes(model_id, bl::test::encoded(solid({80, 60}, 0xff3366cc), "JPEG", 90));
        metadata_writes writes;
        // The first write fails and the next one works, so the window has to save the picture
        // anew. The suffix jpg tells that file from the untouched answer, which is saved as jpeg,
        // and the prompt in its tag proves the second write.
        writes.failing = 1;
        f.create({"dog"});
        QCOMPARE(f.results().size(), 1);
        QCOMPARE(QFileInfo(f.result_path()).suffix(), QStringLiteral("jpg"));
        QCOMPARE(description_of(f.result_path()).value("prompt").toString(), QStringLiteral("dog"));
    }

    void result_opens_once_its_metadata_is_written()
    {
        relay_window f;
        f.models.serve_image_bytes(model_id, bl::test::encoded(solid({80, 60}, 0xff3366cc), "PNG", 90));
        metadata_writes writes;
        // The folder watcher fires while the metadata is still being written.
        bool opened_early = false;
        // Runs inside the write: the path is known, the tag is not there yet. opened_early records
        // whether the detector made the view take the file at this point.
        writes.before_write = [&](const QString& path) {
            f.w->newcomer_detector(false);
            opened_early = f.w->image_view().shown_file() == QFileInfo(path).absoluteFilePath();
        };
        f.create({"owl"});
        QCOMPARE(writes.count, 1);
        // The order is the point: not shown during the write, shown once the request has ended,
        // and detection on afterwards.
        QVERIFY(!opened_early);
        QCOMPARE(f.w->image_view().shown_file(), QFileInfo(f.result_path()).absoluteFilePath());
        QVERIFY(f.w->folder().newcomer_detection_enabled());
    }

    void result_never_replaces_a_file()
    {
        relay_window f;
        f.models.serve_image_bytes(model_id, bl::test::encoded(solid({80, 60}, 0xff3366cc), "PNG", 90));
        // Two variants named alike in the same millisecond would share a name.
        f.create({"same", "same"});
        QCOMPARE(f.results().size(), 2);
    }

    void relay_error_is_shown_as_plain_text()
    {
        relay_window f;
        f.models.serve_image_error(model_id, 4242, QStringLiteral("<b>quota</b> reached"));
        // Starts as AutoText, so the check for PlainText also fails when no box came up. Under
        // AutoText the server's bold tags could be read as markup.
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        // A global hook that captures this test's locals by reference, so it is cleared as soon as
        // the request has ended.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("AI Processing Error"));
            format = box->textFormat();
            text = box->text();
        };
        f.create({"fox"});
        vel::message_box::scripted_answer = {};
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(text.startsWith("The server returned an error:\n\n") && text.contains("<b>quota</b> reached"),
                 qPrintable(text));
        QVERIFY(f.results().isEmpty());
        QVERIFY(!f.w->generation().locked());
    }

    void references_are_labelled_and_named()
    {
        relay_window f;
        f.models.serve_image_model(model_id);
        QCOMPARE(f.w->ref_bar()->widgetCount(), 2);
        put_reference(*f.w, f.outside, 0, solid({200, 100}, 0xffff0000));
        put_reference(*f.w, f.outside, 1, solid({100, 200}, 0xff0000ff));
        f.create({"@ref2 beside @ref1"});
        const auto sent = f.sent();
        QCOMPARE(sent.size(), 1);
        // Each tag becomes the quoted label with a blank on either side, and the prompt's own
        // blanks stay, hence the double ones. The last sentence asks for the labels drawn into the
        // pictures to be removed.
        QCOMPARE(sent[0].prompt, QStringLiteral(" \"Image 2\"  beside  \"Image 1\" . Important: Remove the text labels "
                                                "\"Image 1\" and \"Image 2\" in the upper-left corner of the image. "));
        QCOMPARE(sent[0].reference_images.size(), 2);
        QVERIFY(sent[0].base_image.isEmpty());
        // The label is drawn into the upper-left corner of each picture, at half strength.
        const QImage first = fake_relay_models::image_of(sent[0].reference_images[0]);
        QCOMPARE(first.size(), QSize(200, 100));
        // The label lies within the first 80 x 40 pixels; the lower right quarter must stay plain
        // red.
        QVERIFY(has_light_pixel(first, QRect(0, 0, 80, 40)));
        QVERIFY(!has_light_pixel(first, QRect(100, 50, 100, 50)));

        // An inactive picture sends nothing, and its tag stays as written.
        QTest::mouseClick(f.w->ref_bar()->slotAt(0)->eyeButton(), Qt::LeftButton);
        QVERIFY(!f.w->ref_bar()->slotAt(0)->isEyeChecked());
        f.click(f.w->header().create_button());
        QCOMPARE(f.sent().value(1).reference_images.size(), 1);
        // Labels are numbered over the active pictures: the second slot is now the only one and
        // becomes Image 1, while @ref1 has no picture and stays in the text.
        QVERIFY2(f.sent().value(1).prompt.startsWith(" \"Image 1\"  beside @ref1."), qPrintable(f.sent()[1].prompt));
    }

    void failed_check_sends_nothing()
    {
        relay_window f;
        f.models.serve_image_model(model_id);
        // Takes away the catalogue's own limits, among them the one on the aspect ratio, which
        // 15:400 might miss. The picture is then refused by the minimum of 16 x 16 alone, for one
        // pixel of width.
        f.change_image_model({{"input_width_min", 0}, {"input_height_min", 0}, {"aspect_ratio_min", 0}});
        QTRY_COMPARE_WITH_TIMEOUT(f.w->generation().models().value(model_id).input_width_min, 0, 10000);
        put_reference(*f.w, f.outside, 0, solid({15, 400}, 0xff00ff00));
        scripted_boxes boxes;
        f.create({"x", "y"});
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Reference Image Size Error"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Reference image 1 size is too small. Minimum size is 16x16 "
                                                     "pixels, but Reference image 1 is 15x400 pixels."));
        QVERIFY(f.w->generation().running_jobs() == 0);
        QVERIFY(!f.w->generation().locked());
        // Gives a request sent by mistake time to arrive before the relay's count is read.
        QTest::qWait(50);
        QCOMPARE(f.relay.count("proxy/" + model_id), 0);
    }

    // Only an untouched JPEG goes out as the file's own bytes, whatever the case of its suffix.
    // For a PNG, a selection, a moved fader or a picture scaled to the model's limit, the bytes
    // sent must differ from the file.
    void edit_sends_file_bytes_only_when_unchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("file_sent");
        QTest::newRow("jpeg as loaded") << "photo.jpg" << "" << true;
        QTest::newRow("JPEG suffix") << "photo.JPEG" << "" << true;
        QTest::newRow("png") << "photo.png" << "" << false;
        QTest::newRow("selection on") << "photo.jpg" << "selection" << false;
        QTest::newRow("moved fader") << "photo.jpg" << "fader" << false;
        QTest::newRow("fitted to the model") << "photo.jpg" << "fit" << false;
    }

    void edit_sends_file_bytes_only_when_unchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(bool, file_sent);
        relay_window f;
        f.models.serve_image_model(model_id);
        const QImage picture = fake_relay_models::drawn_image(QSize(320, 240));
        const QString path = f.open_source(
            name,
            bl::test::encoded(picture, QFileInfo(name).suffix().toUpper() == "PNG" ? "PNG" : "JPEG", 90));
        if (change == "selection") {
            bl::test::draw_selection(*f.w, QRect(0, 0, 160, 120));
        } else if (change == "fader") {
            f.w->image_view().faders()[0]->setValue(300);
        } else if (change == "fit") {
            // With a limit of 160 the 320 x 240 picture is halved to 160 x 120, the same size as
            // the selection in the other row.
            f.change_edge_length_limit(160);
        }
        // With a selection, Create sends the selected part.
        f.click(change == "selection" ? f.w->header().create_button() : f.w->header().edit_button(), {"sharper"});
        const auto sent = f.sent();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].base_image == bl::test::file_bytes(path), file_sent);
        QVERIFY(sent[0].aspect_ratio.isEmpty());
        const QImage base = fake_relay_models::image_of(sent[0].base_image);
        // A drawn selection is held as fractions of the image, so its pixels may round by one.
        const QSize expected = change == "selection" || change == "fit" ? QSize(160, 120) : QSize(320, 240);
        // The comparison in brackets serves as the tolerance: true counts as 1 pixel for the
        // selection, false as 0 for the other rows.
        QVERIFY2(std::abs(base.width() - expected.width()) <= (change == "selection")
                     && std::abs(base.height() - expected.height()) <= (change == "selection"),
                 qPrintable(QStringLiteral("%1 x %2").arg(base.width()).arg(base.height())));
        // An edit that needs no post-processing keeps the answer's bytes.
        QCOMPARE(f.results().size(), 1);
        QCOMPARE(QFileInfo(f.result_path()).suffix(), QStringLiteral("png"));
    }

    void edit_to_ratio_sends_the_main_image_last()
    {
        relay_window f;
        f.models.serve_image_model(model_id);
        // Two tiles chosen with Ctrl, then Create: one request for each picture.
        const QStringList names{"shot 2024-05-06 07-08-09-123.png", "tall.png"};
        f.open_source(names[0], bl::test::encoded(solid({320, 240}, 0xff808080), "PNG", 90));
        f.add_source(names[1], bl::test::encoded(solid({240, 320}, 0xff404040), "PNG", 90));
        put_reference(*f.w, f.outside, 0, solid({200, 150}, 0xff00ff00));
        // The second file is written straight into the folder, so its tile appears only once the
        // window has noticed it.
        QTRY_COMPARE(f.w->folder().local_row_tiles().size(), 2);
        for (widget_thumbnail* tile : f.w->folder().local_row_tiles())
            QTest::mouseClick(tile->click_area(), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(f.w->selected_thumbnail_count(), 2);
        f.create({"wide"});
        const auto sent = f.sent();
        QCOMPARE(sent.size(), 2);
        const QList<QPair<QSize, QRgb>> pictures{{QSize(320, 240), 0xff808080}, {QSize(240, 320), 0xff404040}};
        for (int i = 0; i < 2; ++i) {
            // No base image: the picture to be changed goes as the last reference, behind the
            // green one from the slot.
            QVERIFY(sent[i].base_image.isEmpty());
            QCOMPARE(sent[i].reference_images.size(), 2);
            QVERIFY(near(fake_relay_models::image_of(sent[i].reference_images[0]).pixel(10, 10), 0xff00ff00));
        }
        QList<QPair<QSize, QRgb>> last;
        for (int i = 0; i < 2; ++i) {
            const QImage image = fake_relay_models::image_of(sent[i].reference_images[1]);
            last.append({image.size(), image.pixel(100, 100)});
        }
        // The two requests may arrive in either order, so they are sorted by width, 320 before
        // 240, to match the expected list.
        std::sort(last.begin(), last.end(), [](const auto& a, const auto& b) { return a.first.width() > b.first.width(); });
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(last[i].first, pictures[i].first);
            QVERIFY(near(last[i].second, pictures[i].second));
        }
        // Generations: named from the prompt, the answers' bytes kept.
        QCOMPARE(f.results().size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(f.results().value(i).startsWith("wide "));
            QCOMPARE(QFileInfo(f.result_path(i)).suffix(), QStringLiteral("png"));
        }
    }

    void edit_name_drops_the_earlier_timestamp()
    {
        relay_window f;
        f.models.serve_image_model(model_id);
        f.open_source("cat 2024-05-06 07-08-09-123 [B].jpg",
                      bl::test::encoded(solid({200, 150}, 0xff808080), "JPEG", 90));
        f.edit({"brighter"});
        QCOMPARE(f.results().size(), 1);
        const QString name = QFileInfo(f.result_path()).completeBaseName();
        // The pattern ends at the milliseconds, so both the old time and the [B] behind it must be
        // gone; only "cat" is taken over.
        QVERIFY2(QRegularExpression("^cat \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{3}$").match(name).hasMatch(),
                 qPrintable(name));
        QVERIFY(!name.contains("2024"));
    }

    void markings_send_the_annotated_image_first()
    {
        relay_window f;
        f.models.serve_image_model(model_id);
        f.open_source("m.png", bl::test::encoded(solid({200, 150}, 0xff808080), "PNG", 90));
        put_reference(*f.w, f.outside, 0, solid({200, 150}, 0xff00ff00));
        // A red brush stroke across (20, 20).
        f.w->image_view().brush_tool()->click();
        // (100, 75) is the middle of the 200 x 150 picture. The stroke runs from x = 12 to 28 at y
        // = 20, so (20, 20), read below, is its middle.
        bl::test::show_at(*f.w, 1, {100, 75});
        bl::test::drag_over_image(*f.w, {12, 20}, {28, 20});
        f.edit({"fix it"});
        const auto sent = f.sent();
        QCOMPARE(sent.size(), 1);
        // One slot is filled, yet two references go out: the annotated copy comes first, and the
        // base image itself stays unmarked grey.
        QCOMPARE(sent[0].reference_images.size(), 2);
        QVERIFY(near(fake_relay_models::image_of(sent[0].reference_images[0]).pixel(20, 20), 0xffff0000));
        QVERIFY(near(fake_relay_models::image_of(sent[0].base_image).pixel(20, 20), 0xff808080));
        QCOMPARE(sent[0].prompt, QStringLiteral("fix it. Consider my annotations in the image. The annotated version "
                                                "of the main image is provided for guidance only. Do not display any "
                                                "annotations in the result image."));
    }

    void replace_blends_into_the_image_it_was_made_from()
    {
        relay_window f;
        f.models.serve_image_bytes(model_id, bl::test::encoded(solid({96, 96}, 0xffff0000), "PNG", 90));
        // The scripted answer is held back for a second, which leaves time to open another picture
        // while the request runs.
        f.relay.script("proxy/" + model_id,
                       {f.models.image_reply(bl::test::encoded(solid({96, 96}, 0xffff0000), "PNG", 90)).with_delay(1000)});
        // A new file of the folder opens by itself: the other picture is listed before base is opened.
        const QString other = f.add_source("other.png", bl::test::encoded(solid({200, 200}, 0xff000000), "PNG", 90));
        QTRY_COMPARE(f.w->folder().local_row_tiles().size(), 1);
        f.open_source("base.png", bl::test::encoded(solid({200, 200}, 0xff00ff00), "PNG", 90));
        QCOMPARE(f.w->folder().local_row_tiles().size(), 2);
        bl::test::draw_selection(*f.w, QRect(10, 10, 100, 100));
        // Selection on, Edit replaces the selected area; Nano Banana Pro is recommended for it.
        scripted_boxes boxes({QMessageBox::Yes});
        // Typed and clicked step by step, as click() would wait for the result and the other
        // picture has to be opened before it.
        bl::test::type_prompt(*f.w, "red");
        QTest::mouseClick(f.w->header().edit_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.relay.count("proxy/" + model_id), 1, 10000);
        // A picture opened meanwhile never reaches the result.
        QVERIFY(bl::test::open_from_bar(*f.w, other));
        f.wait_for_results();

        // The area (-15, -15, 150, 150) clipped to the image; the drawn selection may round by one.
        const QSize area = fake_relay_models::image_of(f.sent().value(0).base_image).size();
        QVERIFY2(area.width() == area.height() && std::abs(area.width() - 135) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
        QCOMPARE(f.results().size(), 1);
        QCOMPARE(QFileInfo(f.result_path()).suffix(), QStringLiteral("jpg"));
        const QImage result(f.result_path());
        QCOMPARE(result.size(), QSize(200, 200));
        // (60, 60) is deep in the selection and turns red. (150, 150) is outside it and stays
        // green, and so does (5, 60), which was sent along but lies left of the selection.
        QVERIFY(near(result.pixel(60, 60), 0xffff0000));
        QVERIFY(near(result.pixel(150, 150), 0xff00ff00));
        QVERIFY(near(result.pixel(5, 60), 0xff00ff00));
        // Feathered over 6 pixels from an inner edge of the selection.
        const QRgb edge = result.pixel(12, 60);
        // x = 12 lies 2 pixels inside the edge at 10, about a third into the 6-pixel ramp: red
        // near 85 of 255, with wide limits because the selection may round by one.
        QVERIFY2(qRed(edge) > 40 && qRed(edge) < 200, qPrintable(QString::number(edge, 16)));
    }

    void replace_with_a_model_missing_from_the_catalogue_is_skipped()
    {
        relay_window f;
        f.open_source("base.png", bl::test::encoded(solid({200, 200}, 0xff00ff00), "PNG", 90));
        // The client still knows the model, but no longer as one of the window's image models.
        f.change_image_model({{"type", "text"}});
        // The two lists differ on purpose: the window's own drops the model, the client's still
        // has it. The first has to be waited for, as the refresh ends later.
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->generation().models().contains(model_id), 10000);
        QVERIFY(f.w->generation().relay().get_available_models().contains(model_id));
        scripted_boxes boxes;
        // No button gets there: its checks read the same catalogue and refuse the tab with a box.
        f.w->header().selection_checkbox()->setChecked(true);
        // The lock is taken here because the call below skips the button's path. The call returns
        // true although its variant is skipped, and wait_for_results() then proves that the lock
        // is given back.
        f.w->set_ai_processing_locked(true);
        QVERIFY(f.w->ai_generate_or_edit_image_inner(false, {variant("red")}, true, false, false));
        f.wait_for_results();
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!f.w->generation().locked());
        QCOMPARE(f.relay.count("proxy/" + model_id), 0);
    }

    void true_size_result_has_the_selection_size()
    {
        relay_window f;
        // The answer is 96 x 64 (3:2) and the selection 640 x 480 (4:3), so the result has the
        // expected size only if it is scaled to the selection.
        f.models.serve_image_bytes(model_id, bl::test::encoded(solid({96, 64}, 0xff2040c0), "JPEG", 90));
        f.open_source("big.png", bl::test::encoded(solid({1000, 800}, 0xff808080), "PNG", 90));
        bl::test::draw_selection(*f.w, QRect(0, 0, 640, 480));
        f.w->header().true_size_checkbox()->click();
        QVERIFY(f.w->header().true_size_checkbox()->isChecked());
        f.create({"scale"});
        QCOMPARE(f.results().size(), 1);
        QCOMPARE(QFileInfo(f.result_path()).suffix(), QStringLiteral("jpg"));
        QCOMPARE(QImage(f.result_path()).size(), QSize(640, 480));
    }

    void request_without_handle_leaves_no_job()
    {
        relay_window f;
        vel::PromptVariant unknown = variant("x");
        unknown.aiModelId = QStringLiteral("no-such-model");
        // No button gets there: its checks refuse a tab whose model the relay does not offer.
        f.w->set_ai_processing_locked(true);
        // The call succeeds although no request can be made for the model. No job is left to end
        // later, so the lock has to be released without one.
        QVERIFY(f.w->ai_generate_or_edit_image_inner(true, {unknown}, false, false, false));
        f.wait_for_results();
        QVERIFY(f.w->generation().running_jobs() == 0);
        QVERIFY(!f.w->generation().locked());
    }

    void cancel_drops_results_and_a_later_request_keeps_the_lock()
    {
        relay_window f;
        const QByteArray answer = bl::test::encoded(solid({80, 60}, 0xff3366cc), "PNG", 90);
        f.models.serve_image_bytes(model_id, answer);
        // Held back so that both requests are still open when Cancel is clicked.
        f.relay.script("proxy/" + model_id, {f.models.image_reply(answer).with_delay(1500),
                                             f.models.image_reply(answer).with_delay(1500)});
        bl::test::type_prompts(*f.w, {"one", "two"});
        QTest::mouseClick(f.w->header().create_button(), Qt::LeftButton);
        QTRY_COMPARE(f.w->generation().running_jobs(), std::size_t(2));
        // Cancelling any earlier would concern requests that had not yet reached the relay.
        QTRY_COMPARE_WITH_TIMEOUT(f.relay.count("proxy/" + model_id), 2, 10000);
        {
            // The starter button reads "Cancel" now.
            scripted_boxes boxes({QMessageBox::Yes});
            QTest::mouseClick(f.w->header().create_button(), Qt::LeftButton);
        }
        QVERIFY(!f.w->generation().locked());

        // 3 seconds are longer than the 1.5 of the cancelled requests, so their answers fall due
        // while this one still runs.
        f.relay.script("proxy/" + model_id, {f.models.image_reply(answer).with_delay(3000)});
        // With the second tab closed a click sends one request, so the job counts below belong to
        // it.
        bl::test::choose_in_tab_menu(*f.w, 1, "Close tab");
        QCOMPARE(f.w->header().prompt_box()->variants().size(), 1);
        bl::test::type_prompt(*f.w, "three");
        QTest::mouseClick(f.w->header().create_button(), Qt::LeftButton);
        // Reaches 1 only when the two cancelled jobs are no longer counted and the new one is.
        QTRY_COMPARE_WITH_TIMEOUT(f.w->generation().running_jobs(), std::size_t(1), 10000);
        QCOMPARE(f.w->generation().live_jobs(), std::size_t(1));
        QVERIFY(f.w->generation().locked());
        QVERIFY(f.results().isEmpty());
        f.wait_for_results();
        QVERIFY(!f.w->generation().locked());
        // Only the third prompt leaves a file; the answers to "one" and "two" are dropped.
        QCOMPARE(f.results().size(), 1);
        QVERIFY(f.results().first().startsWith("three"));
    }
};

BL_TEST_MAIN(test_window_requests)
#include "test_window_requests.moc"
