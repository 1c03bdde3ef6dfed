/*
 * Captures what a scoped timer writes to the log and checks it line by line. A timer reports when
 * it ends: a line with its time and name, then one for each step and a closing one if there were
 * steps. Timers that nest form a chain, in which the innermost is the current instance and a
 * child's report is placed inside its parent's. Times vary from run to run, so patterns are
 * matched and not exact text.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"
#include "message_log.h"

#include "vel/core/timer.h"

#include <QRegularExpression>

#include <memory>
#include <thread>

namespace {

// Drops the empty piece that split() leaves after the last line break: "a\n" gives one line, and
// empty text gives none.
QList<QByteArray> lines_of(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The pattern must cover the whole line, so extra text after the name also fails.
bool matches(const QByteArray& line, const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(QString::fromUtf8(line)).hasMatch();
}

} // namespace

class test_timer : public QObject
{
    Q_OBJECT
private slots:
    void report_lines()
    {
        const QByteArray plain = bl::test::captured_log([] { vel::timer t("gamma", true, 0, false, true); });
        // Without steps there is no "to end" line, so the report is a single line.
        QCOMPARE(lines_of(plain).size(), 1);
        QVERIFY2(matches(lines_of(plain)[0], R"([0-9.e-]+ \t<- gamma)"), plain);

        const QByteArray stepped = bl::test::captured_log([] {
            vel::timer t("work", true, 0, false, true);
            t.add_step("first", 0);
            // Steps are numbered from 0, and an unnamed one shows its number alone, with nothing
            // after it.
            t.add_step("", 0);
        });
        const auto lines = lines_of(stepped);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(matches(lines[1], R"(\| [0-9.e-]+ \t<- 0 first)"), stepped);
        QVERIFY2(matches(lines[2], R"(\| [0-9.e-]+ \t<- 1)"), stepped);
        QVERIFY2(matches(lines[3], R"(\| [0-9.e-]+ \t<- to end)"), stepped);

        const QByteArray unnamed = bl::test::captured_log([] { vel::timer t("", true, 0, false, true); });
        QVERIFY2(unnamed.startsWith("timer time: "), unnamed);

        const QByteArray silent = bl::test::captured_log([] {
            vel::timer t("quiet", false, 0, false, true);
            // A timer that is told not to print is still the current instance while it lives.
            QCOMPARE(vel::timer::instance(), &t);
        });
        QVERIFY(silent.isEmpty());
        QVERIFY(!vel::timer::instance());
    }

    void throughput_figure()
    {
        const QByteArray text = bl::test::captured_log([] {
            // The third argument is the amount of work for the rate. 2^40 over at least 2 ms comes
            // to half a million GB/s or less, and the sleep keeps the time from being close to
            // zero.
            vel::timer t("copy", true, std::uint64_t(1) << 40, false, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        QVERIFY2(matches(lines_of(text)[0], R"([0-9.e-]+ \t<- copy \t[0-9.e+]+ GB/s)"), text);
    }

    void nested_reports_go_into_the_parent()
    {
        const QByteArray text = bl::test::captured_log([] {
            vel::timer outer("outer", true, 0, true, true);
            {
                vel::timer inner("inner", true, 0, true, true);
                QCOMPARE(vel::timer::instance(), &inner);
                inner.add_step("inside", 0);
            }
            // Once the inner timer has ended, its parent is current again.
            QCOMPARE(vel::timer::instance(), &outer);
        });
        const auto lines = lines_of(text);
        // The inner timer ends first, yet its three lines stand below the outer heading. The outer
        // timer closes with a "to end" line although it had no steps of its own, because it had a
        // child.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(matches(lines[0], R"([0-9.e-]+ \t<- outer)"), text);
        QVERIFY2(matches(lines[1], R"(\|> [0-9.e-]+ \t<- inner)"), text);
        QVERIFY2(matches(lines[2], R"(\|-\| [0-9.e-]+ \t<- 0 inside)"), text);
        QVERIFY2(matches(lines[3], R"(\|-\| [0-9.e-]+ \t<- to end)"), text);
        QVERIFY2(matches(lines[4], R"(\| [0-9.e-]+ \t<- to end)"), text);
    }

    void child_outliving_its_parent_reports_alone()
    {
        std::unique_ptr<vel::timer> child;
        const QByteArray text = bl::test::captured_log([&] {
            // Held by pointers so that the parent can be destroyed first, which nested scopes
            // would not allow. The parent is silent, so any text comes from the child.
            auto parent = std::make_unique<vel::timer>("parent", false, 0, true, true);
            child = std::make_unique<vel::timer>("child", true, 0, true, true);
            parent.reset();
            child.reset();
        });
        // Its parent link was cleared, so the report reaches standard output.
        QVERIFY2(matches(lines_of(text).value(0), R"(\|> [0-9.e-]+ \t<- child)"), text);
        // Ending in the wrong order must not leave the current instance pointing at a destroyed
        // timer.
        QVERIFY(!vel::timer::instance());
    }
};

BL_TEST_GUILESS_MAIN(test_timer)
#include "test_timer.moc"
