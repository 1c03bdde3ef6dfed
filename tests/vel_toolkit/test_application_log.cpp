/*
 * Tests the application log from end to end: Qt messages are formatted by a handler and written to
 * a console stream, the log gathers console output as text per source, and its window shows that
 * text in tabs with a filter field that also takes commands. The test functions share the one log
 * made in initTestCase(), so sources and commands added by one are still there for the next.
 * `access` reaches the widgets and stored text that the checks need, and dialogs are answered
 * through vel::message_box::scripted_answer.
 */
#include "bl_test_main.h"

#include "application_log_test_access.h"
#include "vel/log/application_log.h"
#include "vel/log/qt_message_handler.h"
#include "vel/ui/message_box.h"
#include "vel/ui/user_notice_box.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>

#include <iostream>
#include <sstream>
#include <thread>

Q_LOGGING_CATEGORY(lc_test_area, "test.area")

namespace {

using access = vel::application_log_test_access;

// Captures what one console stream receives while it lives.
class stream_capture
{
public:
    explicit stream_capture(std::ostream& s) : stream(s), previous(s.rdbuf(buffer.rdbuf())) {}
    // Puts back the buffer found at construction. Until then that earlier buffer receives nothing,
    // so captured text does not reach whatever was listening on the stream before.
    ~stream_capture() { stream.rdbuf(previous); }
    QString text() const { return QString::fromStdString(buffer.str()); }

private:
    std::ostream& stream;
    // Has to stay declared before `previous`: members are initialised in this order, and the
    // initialiser of `previous` already uses the buffer.
    std::ostringstream buffer;
    std::streambuf* previous;
};

vel::application_log* log_instance()
{
    return vel::application_log::instance();
}

QString app_tab_text()
{
    // The program's own console output is kept under the application name, which must therefore
    // not change after init(). This reads the view and not the stored text, so it shows what a
    // user would see.
    return access::source(*log_instance(), QCoreApplication::applicationName()).view->toPlainText();
}

void type_command(const QString& text)
{
    QLineEdit* filter = access::filter(*log_instance());
    // Replaces whatever the field held. Return runs the text if it begins with a command;
    // otherwise it stays in the field as a filter.
    filter->setText(text);
    QTest::keyClick(filter, Qt::Key_Return);
}

// A source that supplies its own text when asked, in place of text collected through add_data().
class fixed_source : public vel::application_log::log_source
{
public:
    QString get_text() override { return QStringLiteral("own text of the source\n"); }
};

} // namespace

class test_application_log : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before init(), because tab, report and log file carry the application name; later
        // checks expect exactly this name and version.
        QCoreApplication::setApplicationName("Brightloom Test");
        QCoreApplication::setApplicationVersion("1.9.5");
        vel::install_user_notice_box();
        QCOMPARE(vel::application_log::instance(), nullptr);
        vel::application_log::init(qApp);
        vel::application_log* first = vel::application_log::instance();
        QVERIFY(first);
        // A second init() must keep the existing object and not add another tab.
        vel::application_log::init(qApp);
        QCOMPARE(vel::application_log::instance(), first);
        QCOMPARE(access::tabs(*first)->count(), 1);
    }

    // Qt Test runs this after each test function, also after one that failed, so a handler,
    // message pattern, dialog answer or filter left behind cannot disturb the next one. The dialog
    // answers matter most, as some refer to local variables of the test that set them.
    void cleanup()
    {
        vel::install_qt_message_handler(false, false);
        qSetMessagePattern("%{message}");
        vel::message_box::scripted_answer = nullptr;
        access::filter(*log_instance())->clear();
    }

    void handler_prefixes_and_streams_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("to_stderr");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("debug") << int(QtDebugMsg) << false << "Debug: ";
        QTest::newRow("info") << int(QtInfoMsg) << false << "Info: ";
        QTest::newRow("warning") << int(QtWarningMsg) << false << "Warning: ";
        // Of the four types, critical alone goes to the error stream. There is no row for
        // QtFatalMsg, since a fatal message ends the process.
        QTest::newRow("critical") << int(QtCriticalMsg) << true << "Critical: ";
    }
    void handler_prefixes_and_streams()
    {
        QFETCH(int, type);
        QFETCH(bool, to_stderr);
        QFETCH(QString, prefix);
        qSetMessagePattern("%{if-category}%{category}: %{endif}%{message}");
        vel::install_qt_message_handler(true, false);
        QString out, err;
        {
            stream_capture cout_capture(std::cout), cerr_capture(std::cerr);
            // A logger made by hand lets the test choose the category, which the pattern prints in
            // front of the message because it is not the default one.
            QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "test.area");
            switch (type) {
            case QtDebugMsg: logger.debug("hello"); break;
            case QtInfoMsg: logger.info("hello"); break;
            case QtWarningMsg: logger.warning("hello"); break;
            default: logger.critical("hello"); break;
            }
            // The text has to be fetched before the block ends and the captures go away; the
            // checks then run with the streams restored.
            out = cout_capture.text();
            err = cerr_capture.text();
        }
        const QString expected = prefix + "test.area: hello\n";
        QCOMPARE(to_stderr ? err : out, expected);
        // The other stream must stay empty, so a message written to both would fail as well.
        QVERIFY((to_stderr ? out : err).isEmpty());
    }

    void handler_uses_the_main_pattern_and_location()
    {
        qSetMessagePattern("%{time hh:mm:ss.zzz} [%{qthreadptr}] %{if-category}%{category}: %{endif}%{message}");
        // The second argument appends file, line and function in brackets, which the pattern
        // itself does not ask for; the expression below expects them at the end of the line.
        vel::install_qt_message_handler(true, true);
        QString out;
        {
            stream_capture capture(std::cout);
            QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "test.area").warning("disk nearly full");
            out = capture.text();
        }
        static const QRegularExpression line(
            R"(^Warning: \d\d:\d\d:\d\d\.\d\d\d \[0x[0-9a-f]+\] test\.area: disk nearly full \(.*test_application_log\.cpp:\d+, .*\)\n$)");
        QVERIFY2(line.match(out).hasMatch(), qPrintable(out));
    }

    void known_libpng_line_is_dropped()
    {
        vel::install_qt_message_handler(true, false);
        QString out;
        {
            stream_capture capture(std::cout);
            qWarning("libpng warning: iCCP: known incorrect sRGB profile");
            // One character more than the known message: it has to come through, which shows that
            // the whole text is compared and not just its beginning.
            qWarning("libpng warning: iCCP: known incorrect sRGB profile!");
            out = capture.text();
        }
        QCOMPARE(out, QStringLiteral("Warning: libpng warning: iCCP: known incorrect sRGB profile!\n"));
    }

    void network_debug_categories_stay_off()
    {
        vel::install_qt_message_handler(true, false);
        // The rules switch on debug output for both categories. The network one must stay off all
        // the same, while the ordinary one shows that the rules did take effect.
        QLoggingCategory::setFilterRules("qt.network.*.debug=true\ntest.area.debug=true");
        QLoggingCategory network("qt.network.http2");
        QVERIFY(!network.isDebugEnabled());
        QVERIFY(lc_test_area().isDebugEnabled());
        // Filter rules hold for the whole process and cleanup() does not reset them, so they are
        // emptied here.
        QLoggingCategory::setFilterRules(QString());
    }

    void hidden_output_shows_when_the_window_opens()
    {
        std::cout << "written while hidden" << std::endl;
        // Gives the event loop time in which the text could wrongly reach the view of the closed
        // window.
        QTest::qWait(250);
        QVERIFY(!app_tab_text().contains("written while hidden"));
        log_instance()->open_log_window();
        // The text arrives through the event loop and not at once, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(app_tab_text().contains("written while hidden"));
    }

    void help_lists_visible_commands_sorted()
    {
        vel::application_log* log = log_instance();
        log->open_log_window();
        // Added out of order and in mixed case: the list has to be sorted and in small letters.
        // The last argument hides "secret", which would otherwise stand between "help" and "zeta"
        // and break the expected block.
        log->add_command("Zeta", [](QString) {});
        log->add_command("alpha", [](QString) {});
        log->add_command("secret", [](QString) {}, true);
        type_command("help");
        // A command that was recognised empties the field.
        QVERIFY(access::filter(*log)->text().isEmpty());
        QTRY_VERIFY(app_tab_text().contains("List of commands:\n    alpha\n    help\n    zeta\n"));
    }

    void commands_pick_the_longest_prefix()
    {
        vel::application_log* log = log_instance();
        QStringList calls;
        log->add_command("print", [&](QString arg) { calls << "print[" + arg + "]"; });
        log->add_command("print_more", [&](QString arg) { calls << "print_more[" + arg + "]"; });
        // Names ignore case, so this is a second "print"; the first one stays in force, and
        // "duplicate" must never appear in the calls.
        log->add_command("PRINT", [&](QString) { calls << "duplicate"; });
        log->add_command("quiet", [&](QString arg) { calls << "quiet[" + arg + "]"; }, true);
        // Both "print" and "print_more" match the beginning, and the longer one wins. The argument
        // is all that follows the name, with its leading space and its capitals.
        type_command("PRINT_MORE Word");
        type_command("print");
        // Hidden from the help list, yet it can still be run.
        type_command("quiet");
        // A command counts just at the start of the text, so this runs nothing and stays in the
        // field as a filter.
        type_command("xyz print");
        QCOMPARE(calls, QStringList({"print_more[ Word]", "print[]", "quiet[]"}));
        QCOMPARE(access::filter(*log)->text(), QStringLiteral("xyz print"));
    }

    void filter_keeps_matching_lines()
    {
        vel::application_log* log = log_instance();
        log->add_data("filtered", "first\n\nthe WORD line\nlast\n");
        access::filter(*log)->setText("word");
        // Matching ignores case, and the empty line goes too because it does not contain the word.
        QCOMPARE(log->apply_filter(access::source(*log, "filtered").text), QStringLiteral("the WORD line\n"));
        // The filter was set while another tab may have been in front, so this also checks that
        // the view is right after a change of tab.
        access::tabs(*log)->setCurrentIndex(access::source(*log, "filtered").tab_index);
        QCOMPARE(access::source(*log, "filtered").view->toPlainText(), QStringLiteral("the WORD line\n"));
        // The stored text was never cut, so emptying the filter brings every line back, the blank
        // one included.
        access::filter(*log)->clear();
        QCOMPARE(access::source(*log, "filtered").view->toPlainText(), QStringLiteral("first\n\nthe WORD line\nlast\n"));
        access::tabs(*log)->setCurrentIndex(0);
    }

    void report_lists_every_source()
    {
        vel::application_log* log = log_instance();
        log->add_data("second source", "from the second source\n");
        auto* source = new fixed_source;
        log->register_source("third", source);
        // The report asks the registered object for its text, so data added under the same name
        // must not show up in it.
        log->add_data("third", "ignored while a source object is registered\n");
        const QString report = log->get_log_report();
        QVERIFY(report.startsWith("Application: Brightloom Test (1.9.5)\nInstalled at: "));
        const QString dashes(80, QLatin1Char('-'));
        // A lower limit and not an exact count, since sources added by earlier tests are listed as
        // well.
        QVERIFY(report.count(dashes + "\n") >= 3);
        QVERIFY(report.contains("\n\n" + dashes + "\nApplication: second source\nfrom the second source\n"));
        QVERIFY(report.contains("\n\n" + dashes + "\nApplication: third\nown text of the source\n"));
        QVERIFY(!report.contains("ignored while"));
        // Expects the Linux loopback interface, whose name and readable name are both "lo".
        QVERIFY(log->get_network_report().contains("Interface: lo (lo) HW: "));
        QVERIFY(log->get_network_report().contains("\tLoopback (IsUp|"));
        delete source;
    }

    void memory_is_bounded_and_the_report_says_so()
    {
        vel::application_log* log = log_instance();
        // 99 letters and a line end make 100 characters, so a chunk of 10000 lines has a million
        // and six chunks have six million. That has to exceed text_cap, or nothing would be
        // dropped and the check on `dropped` would fail.
        const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
        QString chunk;
        for (int i = 0; i < 10000; ++i)
            chunk += line;
        for (int i = 0; i < 6; ++i)
            log->add_data("bulk", chunk);
        log->add_data("bulk", "newest line\n");
        const auto& entry = access::source(*log, "bulk");
        QVERIFY(std::size_t(entry.text.size()) <= vel::application_log::text_cap);
        QVERIFY(entry.text.endsWith("newest line\n"));
        // The text must begin with a complete line, so old text is dropped in whole lines and not
        // in the middle of one.
        QVERIFY(entry.text.startsWith(line));
        QVERIFY(entry.dropped > 0);
        QVERIFY(log->get_log_report().contains("bytes of older lines were dropped"));
        access::forget_source_text(*log, "bulk");
    }

    void save_creates_the_desktop_and_reports_success()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Deletes the desktop directory with all it holds, so these tests need a home directory of
        // their own. Saving must then create it again.
        QDir(desktop).removeRecursively();
        QStringList titles;
        vel::message_box::scripted_answer = [&](QDialog* dialog) { titles << dialog->windowTitle(); };
        access::save_button(*log_instance())->click();
        // Comparing the whole list also rules out a second dialog.
        QCOMPARE(titles, QStringList{"Application logs saved"});
        const QStringList saved = QDir(desktop).entryList({"Brightloom Test Log *.log"}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        QFile file(QDir(desktop).filePath(saved.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("Application: Brightloom Test (1.9.5)"));
    }

    void save_falls_back_to_home_when_no_desktop_can_be_made()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QDir(desktop).removeRecursively();
        QFile blocker(desktop);
        // A plain file in the directory's place keeps the desktop from being created, so the log
        // has to go to the home directory.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = log_instance()->save_log();
        // Removed before the checks, because a failing check returns at once and would leave the
        // file in the way of later tests.
        QFile::remove(desktop);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir::homePath());
        QVERIFY(QFile::exists(path));
        QFile::remove(path);
    }

    void failed_save_shows_only_the_warning()
    {
        // Directories where the log file would go make the save fail, also for root.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QDir(desktop).removeRecursively();
        // The file name ends in the time in whole seconds, which cannot be known in advance.
        // Blocking 30 names in a row covers a save that starts within the next 30 seconds.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (qint64 t = now; t < now + 30; ++t)
            QVERIFY(QDir().mkpath(QStringLiteral("%1/Brightloom Test Log %2.log").arg(desktop).arg(t)));
        QStringList titles;
        vel::message_box::scripted_answer = [&](QDialog* dialog) { titles << dialog->windowTitle(); };
        access::save_button(*log_instance())->click();
        QCOMPARE(titles, QStringList{"Failed to save application logs"});
        // The desktop exists this time and just the writing fails, so an empty path is expected
        // and not the fallback to the home directory.
        QVERIFY(log_instance()->save_log().isEmpty());
        QDir(desktop).removeRecursively();
    }

    void clear_asks_first()
    {
        vel::application_log* log = log_instance();
        log->add_data("to clear", "some text\n");
        // Presses a button of the real question box. After No the stored text must be untouched;
        // after Yes both the text and its view must be empty.
        vel::message_box::scripted_answer = [](QDialog* dialog) {
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::No)->click();
        };
        access::clear_button(*log)->click();
        QCOMPARE(access::source(*log, "to clear").text, QStringLiteral("some text\n"));
        vel::message_box::scripted_answer = [](QDialog* dialog) {
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        };
        access::clear_button(*log)->click();
        QVERIFY(access::source(*log, "to clear").text.isEmpty());
        QVERIFY(access::source(*log, "to clear").view->toPlainText().isEmpty());
    }

    void threads_print_while_the_window_drains()
    {
        vel::application_log* log = log_instance();
        log->open_log_window();
        vel::install_qt_message_handler(true, false);
        constexpr int lines_per_thread = 300;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < lines_per_thread; ++i) {
                    // Even threads go through the message handler, odd ones write to std::cout
                    // directly. The direct line is joined into one string first, so that it goes
                    // out in a single insertion; separate ones could mix with other threads'
                    // output.
                    if (t % 2 == 0)
                        qInfo("thread %d line %d end", t, i);
                    else
                        std::cout << ("thread " + std::to_string(t) + " line " + std::to_string(i) + " end\n")
                                  << std::flush;
                }
            });
        }
        // Keep the GUI thread draining while the workers print.
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        // Joining in a thread of its own leaves the GUI thread free to process events; a join here
        // would stop the draining that this test is about.
        std::thread joiner([&] {
            for (auto& thread : threads)
                thread.join();
        });
        while (!done && waited.elapsed() < 60000) {
            QTest::qWait(20);
            const QString text = access::source(*log, QCoreApplication::applicationName()).text;
            // Looks at the last line of one thread of each kind, which is enough to stop waiting
            // early. Threads 1 and 2 may still be printing, so the join and one more wait follow
            // before the full check.
            done = text.contains(QStringLiteral("thread 3 line %1 end").arg(lines_per_thread - 1))
                   && text.contains(QStringLiteral("thread 0 line %1 end").arg(lines_per_thread - 1));
        }
        joiner.join();
        QTest::qWait(250);
        const QString text = access::source(*log, QCoreApplication::applicationName()).text;
        for (int t = 0; t < 4; ++t) {
            for (int i = 0; i < lines_per_thread; ++i) {
                const QString expected = (t % 2 == 0 ? QStringLiteral("Info: ") : QString())
                                         + QStringLiteral("thread %1 line %2 end\n").arg(t).arg(i);
                QVERIFY2(text.count(expected) == 1, qPrintable(expected + " in " + text.right(300)));
            }
        }
    }
};

BL_TEST_MAIN(test_application_log)
#include "test_application_log.moc"
