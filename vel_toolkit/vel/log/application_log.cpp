/*
 * Keeps a copy of console output, shows it beside other logs in a tabbed window, and writes a
 * combined report to disk on request. The tees fill console_text from whichever thread prints;
 * while the window is visible, a timer moves that text through drain and add_data into the
 * application's own tab. Registered sources keep their own text and are polled instead. The filter
 * field narrows the current tab and, on Return, is tried as a command. Until init has run,
 * instance returns null.
 */
#include "vel/log/application_log.h"

#include "vel/core/user_notice.h"
#include "vel/log/log_text_limit.h"
#include "vel/log/toolkit_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaEnum>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>

#include <atomic>
#include <iostream>

namespace vel {

namespace {

application_log* the_log = nullptr;
// Process-wide, unlike the member installed, so that two log objects can't both wrap the console
// streams.
std::atomic<bool> tees_installed{false};

const QString dash_line = QString(80, QLatin1Char('-'));

// Switches on the numeric value; 0 and any number not listed come out as "Unknown".
QString interface_type_name(QNetworkInterface::InterfaceType type)
{
    switch (int(type)) {
    case 1: return QStringLiteral("Loopback");
    case 2: return QStringLiteral("Virtual");
    case 3: return QStringLiteral("Ethernet");
    case 4: return QStringLiteral("Slip");
    case 5: return QStringLiteral("CanBus");
    case 6: return QStringLiteral("Ppp");
    case 7: return QStringLiteral("Fddi");
    case 8: return QStringLiteral("WiFi (Ieee80211)");
    case 9: return QStringLiteral("Phonet");
    case 10: return QStringLiteral("Ieee802154");
    case 11: return QStringLiteral("SixLoWPAN");
    case 12: return QStringLiteral("WiMAX (Ieee80216)");
    case 13: return QStringLiteral("FireWire (Ieee1394)");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace

void application_log::init(QObject* parent)
{
    // Later calls change nothing, so the parent given first stays the owner.
    if (the_log)
        return;
    the_log = new application_log(parent);
    the_log->install();
}

application_log* application_log::instance()
{
    return the_log;
}

application_log::application_log(QObject* parent) : QObject(parent)
{
    build_window();
    // The timer is a member as well as a child. Members are destroyed before the QObject base
    // deletes its children, so it is not deleted twice.
    drain_timer.setParent(this);
    drain_timer.setInterval(100);
    connect(&drain_timer, &QTimer::timeout, this, &application_log::drain);
    drain_timer.start();
    // Creates the application's own tab first, so it sits in front of tabs added later.
    get_or_create_source(QCoreApplication::applicationName());
}

application_log::~application_log()
{
    // Only the instance that installed the tees may undo them. Resetting them gives the streams
    // their previous buffers back while console_text, which the tees write into, still exists.
    if (installed) {
        stdout_tee.reset();
        stderr_tee.reset();
        tees_installed = false;
        window->close();
        drain_timer.stop();
    }
    // The window has no parent, so it must be deleted here; the field, buttons, tabs and views go
    // with it as its children.
    window->deleteLater();
    sources.clear();
    commands.clear();
    if (the_log == this)
        the_log = nullptr;
}

void application_log::build_window()
{
    window = new QWidget();
    // An open log window must not keep the application running once its last real window has
    // closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->resize(800, 300);
    window->setWindowTitle(tr("Application Log"));
    auto* grid = new QGridLayout(window);
    filter = new QLineEdit(window);
    filter->setPlaceholderText(QStringLiteral("Filter..."));
    filter->setClearButtonEnabled(true);
    save_button = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), tr("Save to disk"), window);
    clear_button = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Clear log"), window);
    network_button = new QPushButton(tr("Network report"), window);
    tabs = new QTabWidget(window);
    tabs->setTabBarAutoHide(true);
    grid->addWidget(filter, 0, 0);
    grid->addWidget(save_button, 0, 2);
    grid->addWidget(clear_button, 0, 3);
    grid->addWidget(network_button, 0, 4);
    grid->addWidget(tabs, 1, 0, 1, 5);

    connect(filter, &QLineEdit::textChanged, this, &application_log::refilter_current);
    connect(tabs, &QTabWidget::currentChanged, this, &application_log::refilter_current);
    connect(filter, &QLineEdit::returnPressed, this, &application_log::run_command);
    connect(save_button, &QPushButton::clicked, this, &application_log::on_save_clicked);
    connect(clear_button, &QPushButton::clicked, this, &application_log::clear_logs);
    connect(network_button, &QPushButton::clicked, this, &application_log::show_network_report);
}

void application_log::install()
{
    // exchange returns the earlier value, so of several instances just the first gets past this
    // line. The others get neither tees nor the help command, and their destructors leave the
    // streams alone.
    if (installed || tees_installed.exchange(true))
        return;
    installed = true;
    stdout_tee = std::make_unique<copy_streambuf<char>>(std::cout, console_text);
    stderr_tee = std::make_unique<copy_streambuf<char>>(std::cerr, console_text);
    add_command(
        QStringLiteral("help"),
        [this](const QString&) {
            std::string list = "List of commands:\n";
            for (const auto& [name, command] : commands)
                if (!command.hidden)
                    list += "    " + name.toStdString() + "\n";
            std::cout << list << std::flush;
        },
        false);
}

void application_log::add_shortcuts_to(QWidget* widget) const
{
    // The shortcuts belong to the widget and go away with it; a null widget is ignored.
    if (!widget)
        return;
    for (const auto& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, widget);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &application_log::open_log_window);
    }
}

void application_log::open_log_window()
{
    if (window->isHidden())
        window->show();
    else
        window->activateWindow();
}

void application_log::add_command(const QString& name, const std::function<void(QString)>& callback, bool hidden)
{
    // Names are stored in lower case because run_command compares them with lowered input. emplace
    // keeps an existing entry, so registering a name twice leaves the first callback in place.
    commands.emplace(name.toLower(), command_entry{callback, hidden});
}

void application_log::scroll_to_end(QTextEdit* view)
{
    // A view with keyboard focus is left where it is, so new output doesn't pull the text away
    // from someone reading or selecting in it.
    if (view && !view->hasFocus())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

// Appends to the text kept for a tab, creating the tab on first use. Once a live source is
// registered under the name, pushed data is ignored, since the view then shows the source's text.
void application_log::add_data(const QString& name, const QString& data)
{
    source_entry& entry = get_or_create_source(name);
    if (entry.source)
        return;
    entry.text += data;
    // With the cap at 4194304, a text grown to 4194400 characters is cut from 1048672 onwards, at
    // the end of the line found there, which leaves at most 3145728.
    const qsizetype dropped = qsizetype(drop_oldest_lines(entry.text, text_cap));
    entry.dropped += dropped;
    // Appending is the cheap path and is right only if the view already shows the whole kept text.
    // After a trim the view still holds the dropped lines, and under a filter it must show matches
    // only, so both cases rebuild it.
    if (dropped > 0 || !filter->text().isEmpty())
        entry.view->setPlainText(apply_filter(entry.text));
    else
        entry.view->append(data);
    scroll_to_end(entry.view);
}

// Switches a tab from pushed text to polling: every 250 ms the source's full text is fetched,
// filtered and shown. A null source or one already registered under this name changes nothing
// beyond creating the tab.
void application_log::register_source(const QString& name, QPointer<log_source> source)
{
    source_entry& entry = get_or_create_source(name);
    if (!source || entry.source == source)
        return;
    entry.source = source;
    // Being a child of the source, the timer stops when the source is destroyed; the QPointer
    // captured below also guards the callback.
    auto* timer = new QTimer(source);
    timer->setInterval(250);
    QTextEdit* view = entry.view;
    connect(timer, &QTimer::timeout, this, [this, view, source] {
        if (!source)
            return;
        view->setPlainText(apply_filter(source->get_text()));
        scroll_to_end(view);
    });
    timer->start();
}

application_log::source_entry& application_log::get_or_create_source(const QString& name)
{
    auto it = sources.find(name);
    if (it != sources.end())
        return *it;
    source_entry entry;
    entry.name = name;
    entry.view = new QTextEdit(window);
    entry.view->setReadOnly(true);
    // Adding the first tab emits currentChanged, so refilter_current runs before the entry is in
    // sources and returns at its failed lookup. The tab's text must stay equal to the map key,
    // because that lookup goes by it.
    entry.tab_index = tabs->addTab(entry.view, name);
    return *sources.insert(name, entry);
}

// Returns the text unchanged without a filter. Otherwise it keeps the lines that contain the
// filter text in any letter case, each ended by a newline; blank lines are dropped.
QString application_log::apply_filter(const QString& text) const
{
    const QString wanted = filter->text();
    if (wanted.isEmpty())
        return text;
    QString result;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(wanted, Qt::CaseInsensitive))
            result += line + QLatin1Char('\n');
    return result;
}

void application_log::refilter_current()
{
    const int index = tabs->currentIndex();
    if (index < 0)
        return;
    auto it = sources.find(tabs->tabText(index));
    if (it == sources.end())
        return;
    // Rebuilds from the full text rather than from the view, so that lines hidden by the previous
    // filter can come back.
    it->view->setPlainText(apply_filter(it->source ? it->source->get_text() : it->text));
    scroll_to_end(it->view);
}

// Runs the command whose name is the longest prefix of the typed text, and passes on the rest in
// its original case. With "show" and "show all" registered, "Show All x" picks "show all", 8
// characters long, and the callback receives " x".
void application_log::run_command()
{
    if (tabs->currentIndex() < 0)
        return;
    const QString typed = filter->text();
    const QString lower = typed.toLower();
    const command_entry* best = nullptr;
    qsizetype best_length = -1;
    for (const auto& [name, command] : commands) {
        if (lower.startsWith(name) && name.size() > best_length) {
            best = &command;
            best_length = name.size();
        }
    }
    // Without a match the text stays in the field and goes on working as a plain filter.
    if (!best)
        return;
    const auto callback = best->callback;
    if (callback)
        callback(typed.mid(best_length));
    // Clearing emits textChanged, which brings the current tab back unfiltered.
    filter->clear();
}

void application_log::drain()
{
    // While the window is hidden the text waits in console_text, which trims itself to its cap;
    // the first tick after showing picks it all up.
    if (!window->isVisible())
        return;
    console_capture::drained taken = console_text.take();
    const QString name = QCoreApplication::applicationName();
    // Lines trimmed before they got here count towards the same total as those add_data trims, so
    // the note in the report covers both.
    if (taken.dropped > 0)
        get_or_create_source(name).dropped += qsizetype(taken.dropped);
    if (!taken.text.empty())
        add_data(name, QString::fromUtf8(taken.text.data(), qsizetype(taken.text.size())));
}

void application_log::clear_logs()
{
    if (!user_notice::ask(window, tr("Clear application logs"),
                          tr("Do you really want to clear the application logs?")))
        return;
    for (auto& entry : sources) {
        entry.text.clear();
        // Reset with the text, so that a later report doesn't mention lines dropped before the
        // clearing.
        entry.dropped = 0;
        entry.view->clear();
    }
}

void application_log::show_network_report()
{
    auto* report = new QTextEdit();
    report->setWindowTitle(tr("Network report"));
    report->setWindowModality(Qt::ApplicationModal);
    // The report has no parent and no pointer to it is kept, so closing it is what frees it.
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setReadOnly(true);
    report->setLineWrapMode(QTextEdit::NoWrap);
    report->setFontFamily(QStringLiteral("monospace"));
    report->setPlainText(get_network_report());
    report->setMinimumSize(report->sizeHint());
    report->show();
}

QString application_log::get_log_name() const
{
    return QCoreApplication::applicationName() + QStringLiteral(" Log ")
           + QString::number(QDateTime::currentSecsSinceEpoch());
}

// Empty when nothing was dropped, so callers can put it in front of the text unconditionally.
QString application_log::dropped_note(const source_entry& entry) const
{
    if (entry.dropped <= 0)
        return QString();
    return tr("[%1 bytes of older lines were dropped to keep this log below %2 MB.]\n")
        .arg(entry.dropped)
        .arg(text_cap / (1024 * 1024));
}

// Builds the text to be saved: application details and network interfaces first, then the
// application's own log, then the other sources in key order.
QString application_log::get_log_report()
{
    const QString app_name = QCoreApplication::applicationName();
    QString report = QStringLiteral("Application: %1 (%2)\n").arg(app_name, QCoreApplication::applicationVersion());
    report += QStringLiteral("Installed at: %1\n").arg(QCoreApplication::applicationDirPath());
    report += QStringLiteral("Date: %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate));
    report += dash_line + QLatin1Char('\n') + get_network_report() + dash_line + QStringLiteral("\n\n");
    const source_entry& own = get_or_create_source(app_name);
    report += dropped_note(own) + own.text;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key() == app_name)
            continue;
        report += QStringLiteral("\n\n") + dash_line + QStringLiteral("\nApplication: ") + it->name
                  + QLatin1Char('\n');
        // The sum belongs to the second branch alone: a live source supplies its text as it is,
        // and the note goes only with text kept here.
        report += it->source ? it->source->get_text() : dropped_note(*it) + it->text;
    }
    return report;
}

QString application_log::get_network_report()
{
    const QMetaEnum flag_enum = QMetaEnum::fromType<QNetworkInterface::InterfaceFlags>();
    QString report;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        report += QStringLiteral("Interface: %1 (%2) HW: %3\n")
                      .arg(iface.name(), iface.humanReadableName(), iface.hardwareAddress());
        report += QStringLiteral("\t%1 (%2)\n")
                      .arg(interface_type_name(iface.type()),
                           QString::fromLatin1(flag_enum.valueToKeys(int(iface.flags().toInt()))));
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            report += QStringLiteral("\tAddress: %1/%2\n").arg(entry.ip().toString()).arg(entry.prefixLength());
    }
    return report;
}

QString application_log::log_folder() const
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // mkpath also succeeds for a folder that already exists, so the home folder is used only if
    // there is no desktop location or it can't be created.
    if (!desktop.isEmpty() && QDir().mkpath(desktop))
        return desktop;
    return QDir::homePath();
}

// Returns the path written, or an empty string on failure, after telling the user why. QSaveFile
// writes to a temporary file and puts it in place at commit, so a failed save leaves no partial
// log under the final name.
QString application_log::save_log()
{
    const QString path = log_folder() + QLatin1Char('/') + get_log_name() + QStringLiteral(".log");
    const QString title = tr("Failed to save application logs");
    const QByteArray bytes = get_log_report().toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        user_notice::tell(
            user_notice::kind::warning, window, title,
            tr("Can't save the application logs to\n%1\n\nYou might not have write permission or "
               "the disk might be full.")
                .arg(path));
        return QString();
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        file.cancelWriting();
        user_notice::tell(user_notice::kind::warning, window, title,
                          tr("Failed to write the complete application logs to\n%1\n\nCould only write %2/%3 "
                             "bytes. The disk might be full.")
                              .arg(path)
                              .arg(qMax<qint64>(written, 0))
                              .arg(bytes.size()));
        return QString();
    }
    if (!file.commit()) {
        qCDebug(core_log, "Failed to flush logfile QFile instance.");
        user_notice::tell(
            user_notice::kind::warning, window, title,
            tr("Can't save the application logs to\n%1\n\nYou might not have write permission or "
               "the disk might be full.")
                .arg(path));
        return QString();
    }
    return path;
}

void application_log::on_save_clicked()
{
    const QString path = save_log();
    // save_log has already reported the failure.
    if (path.isEmpty())
        return;
    user_notice::tell(user_notice::kind::information, window, tr("Application logs saved"),
                      tr("The application logs were saved to\n%1").arg(path));
}

} // namespace vel
