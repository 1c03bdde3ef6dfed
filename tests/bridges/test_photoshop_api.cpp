/*
 * Checks which scripts photoshop_api hands to the host and how the host's answers become results,
 * without a running Photoshop. A test builds a recording_host, which puts itself behind the static
 * script_runner, then creates a bridge, calls it and reads the recorded scripts. Because
 * script_runner is shared by the whole process, the fake has to live for as long as the bridge is
 * used. The label, bundle name and platform tests do without the fake, and the overlay test drives
 * the animation by calling tick() directly instead of waiting for a timer.
 */
#include "bl_test_main.h"

#include "bridges/affinity_api.h"
#include "bridges/gimp_api.h"
#include "bridges/photoshop_api.h"
#include "bridges/photoshop_waiting_overlay.h"

#include <QDir>
#include <QFileInfo>

using vel::photoshop_api;

namespace {

// Stands in for the host: records every script and answers with a fixed text.
struct recording_host
{
    // Each call appends one entry to both lists, so equal indexes belong to the same call.
    QStringList scripts;
    QStringList locations;
    // An empty optional plays a runner that got no answer at all. The default text counts as
    // success for both loading and saving.
    std::optional<QString> answer = QStringLiteral("undefined");

    // The lambda keeps this, so the object must stay where it was built; a copy would still record
    // into the first one.
    explicit recording_host()
    {
        photoshop_api::script_runner = [this](const QString& location, const QString& script) {
            locations << location;
            scripts << script;
            return answer;
        };
    }
    // Without the reset, a script sent by a later test would write through a dangling this.
    ~recording_host() { photoshop_api::script_runner = nullptr; }
};

} // namespace

class test_photoshop_api : public QObject
{
    Q_OBJECT

private slots:
    // The space matters: save_active_layer turns the name into a file prefix, and the test below
    // expects "Bright-Loom-".
    void initTestCase() { QCoreApplication::setApplicationName("Bright Loom"); }

    void prepare_js_wraps_in_a_function()
    {
        // A bare return is only legal inside a function, hence the immediately called wrapper.
        // With false the text passes through unchanged.
        QCOMPARE(photoshop_api::prepare_js("return 1;", true), QString("(function(){\nreturn 1;\n})()"));
        QCOMPARE(photoshop_api::prepare_js("return 1;", false), QString("return 1;"));
    }

    void default_version_label_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << "" << "" << "System Default";
        QTest::newRow("named") << "Photoshop 2025" << "file:///A/Adobe Photoshop 2025.app/"
                               << "System Default (Photoshop 2025)";
        // A location without a name is still reported, so "L" ends up nested inside the default
        // label.
        QTest::newRow("unnamed") << "" << "L" << "System Default (Unknown PS Version (L))";
    }
    void default_version_label()
    {
        QFETCH(QString, name);
        QFETCH(QString, location);
        QFETCH(QString, label);
        QCOMPARE(photoshop_api::default_version_label({name, location}), label);
    }

    void bundle_names_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("name");
        QTest::newRow("versioned") << "/Applications/Adobe Photoshop 2025/Adobe Photoshop 2025.app"
                                   << "Photoshop 2025";
        QTest::newRow("other") << "/Applications/Photo Editor.app" << "/Applications/Photo Editor.app";
        // Only the form with a plain number is shortened here. "25.1" does not match, and the
        // whole path comes back as the name.
        QTest::newRow("dotted version") << "/Applications/Adobe Photoshop 25.1.app" << "/Applications/Adobe Photoshop 25.1.app";
    }
    void bundle_names()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, name);
        QCOMPARE(photoshop_api::display_name_for_bundle_path(bundle), name);
    }

    void linux_finds_no_host()
    {
        photoshop_api bridge(QString(), true);
        // This expects a machine on which no Photoshop can be found.
        QVERIFY(bridge.installed_versions().isEmpty());
        QCOMPARE(bridge.default_version(), photoshop_api::version_entry());
        // Nothing is compared here; the report just has to cope with an empty version list.
        bridge.log_ps_version_report();
        QTemporaryDir dir;
        const QString image = dir.filePath("send.png");
        // No fake runner is installed, so these calls go through the bridge's own lookup and must
        // fail with false or an empty path.
        QVERIFY(!bridge.load_document(image));
        QVERIFY(bridge.save_active_layer(photoshop_api::full, dir.filePath("layer.png")).isEmpty());
        const QString hint = photoshop_api::get_platform_start_hint(true);
        QVERIFY(hint.startsWith("\n\n"));
        QVERIFY(hint.contains("installed"));
        // The flag only adds the two leading line feeds, which mid(2) cuts off again.
        QCOMPARE(photoshop_api::get_platform_start_hint(false), hint.mid(2));
        QVERIFY(!vel::gimp_api().load_document(image));
        QVERIFY(vel::affinity_api().save_active_layer(vel::affinity_api::full, image).isEmpty());
    }

    void paths_reach_the_script_literal_intact_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "/tmp/a b.png" << "/tmp/a b.png";
        // The path itself is /tmp/a"b\c.png. In the script both special characters need a
        // backslash, or the quote would end the literal early.
        QTest::newRow("quote and backslash") << "/tmp/a\"b\\c.png" << "/tmp/a\\\"b\\\\c.png";
        QTest::newRow("line breaks") << "/tmp/a\nb\rc.png" << "/tmp/a\\nb\\rc.png";
        // Older JavaScript engines treat U+2028 and U+2029 as line ends, which may not stand raw
        // inside a string literal.
        QTest::newRow("line separators") << QString("/tmp/a") + QChar(0x2028) + "b" + QChar(0x2029)
                                         << "/tmp/a\\u2028b\\u2029";
        // Filling a template with chained arg() calls would replace the %1 inside an already
        // inserted path; the path has to arrive untouched.
        QTest::newRow("placeholder in path") << "/tmp/%2%1.png" << "/tmp/%2%1.png";
    }
    void paths_reach_the_script_literal_intact()
    {
        QFETCH(QString, path);
        QFETCH(QString, literal);
        recording_host host;
        photoshop_api bridge("file:///Applications/Adobe%20Photoshop%202025.app/", true);
        QVERIFY(bridge.load_document(path));
        QCOMPARE(host.locations, QStringList{bridge.location()});
        // value(0) gives an empty string when nothing was recorded, so the checks fail instead of
        // the index access.
        const QString& script = host.scripts.value(0);
        QVERIFY(script.startsWith("(function(){\n"));
        QVERIFY(script.endsWith("\n})()"));
        QVERIFY2(script.contains("new File(\"" + literal + "\")"), qPrintable(script));
    }

    void host_answers_decide_the_result()
    {
        recording_host host;
        photoshop_api bridge(QString(), true);
        // The answer is changed between calls on one bridge: an error text, no answer and "No
        // document" must each count as failure.
        host.answer = QStringLiteral("Error 8800: General Photoshop error");
        QVERIFY(!bridge.load_document("/tmp/x.png"));
        host.answer = std::nullopt;
        QVERIFY(!bridge.load_document("/tmp/x.png"));
        host.answer = QStringLiteral("No document");
        QVERIFY(bridge.save_active_layer(photoshop_api::full, "/tmp/x.png").isEmpty());
    }

    void save_active_layer_fills_path_and_reduced_flag()
    {
        recording_host host;
        photoshop_api bridge(QString(), true);
        QCOMPARE(bridge.save_active_layer(photoshop_api::reduced, "/tmp/layer.png"), QString("/tmp/layer.png"));
        QCOMPARE(bridge.save_active_layer(photoshop_api::full, "/tmp/layer.png"), QString("/tmp/layer.png"));
        QCOMPARE(host.scripts.size(), 2);
        // The reduced flag is written into the script as a literal, true for the first call and
        // false for the second.
        QVERIFY(host.scripts[0].contains("if (true &&"));
        QVERIFY(host.scripts[1].contains("if (false &&"));
        QVERIFY(host.scripts[0].contains("new File(\"/tmp/layer.png\")"));

        // With an empty path the bridge picks a name in the temporary directory and returns it.
        const QString temporary = bridge.save_active_layer(photoshop_api::full, QString());
        const QFileInfo info(temporary);
        QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(info.fileName().startsWith("Bright-Loom-"));
        QCOMPARE(info.suffix(), QString("png"));
        // The fake host writes nothing, which shows that the bridge itself does not create the
        // file.
        QVERIFY(!info.exists());
    }

    void overlay_dots_move_only_with_an_upper_text()
    {
        QWidget parent;
        // The overlay is declared after its parent and so destroyed first. In the other order the
        // parent would delete an object on the stack.
        vel::photoshop_waiting_overlay overlay(false, &parent);
        overlay.tick();
        overlay.tick();
        QCOMPARE(overlay.dots(), QString());
        overlay.set_text_top("Waiting for Photoshop");
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            overlay.tick();
            seen << overlay.dots();
        }
        // The first tick after a text is set shows no dots, then one to three follow and the fifth
        // tick starts over.
        QCOMPARE(seen, (QStringList{"", ".", "..", "...", ""}));
        overlay.set_text_top(QString());
        overlay.tick();
        QCOMPARE(overlay.dots(), QString());
        // Clearing the text also resets the cycle: the new text begins with an empty step and gets
        // its first dot on the second tick.
        overlay.set_text_top("Again");
        overlay.tick();
        QCOMPARE(overlay.dots(), QString());
        overlay.tick();
        QCOMPARE(overlay.dots(), QString("."));
    }
};

BL_TEST_MAIN(test_photoshop_api)
#include "test_photoshop_api.moc"
