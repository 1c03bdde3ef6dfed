#pragma once

#include "vel/log/console_capture.h"
#include "vel/log/copy_streambuf.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace vel {

// Process-wide log: tees the console streams into memory, shows them in a window with one tab per source,
// a filter field that doubles as a command line, and saves everything to a file on request.
class application_log : public QObject
{
    Q_OBJECT

public:
    // A component that keeps its own log text.
    class log_source : public QObject
    {
    public:
        using QObject::QObject;
        virtual QString get_text() = 0;
    };

    struct source_entry
    {
        QString name;
        QTextEdit* view = nullptr;
        QString text;
        QPointer<log_source> source;
        int tab_index = -1;
        qsizetype dropped = 0;
    };

    struct command_entry
    {
        std::function<void(QString)> callback;
        bool hidden = false;
    };

    // Each text the log keeps (the console copy and every source) stays below this; oldest lines go first.
    static constexpr std::size_t text_cap = 4u * 1024u * 1024u;

    static void init(QObject* parent);
    static application_log* instance();

    explicit application_log(QObject* parent = nullptr);
    ~application_log() override;

    void install();
    void add_shortcuts_to(QWidget* widget) const;
    void add_command(const QString& name, const std::function<void(QString)>& callback, bool hidden = false);
    source_entry& get_or_create_source(const QString& name);
    QString apply_filter(const QString& text) const;
    QString get_log_name() const;
    QString get_log_report();
    static QString get_network_report();

public slots:
    void open_log_window();
    void add_data(const QString& name, const QString& data);
    void register_source(const QString& name, QPointer<vel::application_log::log_source> source);
    QString save_log();

private:
    friend class application_log_test_access; // the tests' window on the widgets and texts

    void build_window();
    void drain();
    void refilter_current();
    void run_command();
    void clear_logs();
    void show_network_report();
    void on_save_clicked();
    static void scroll_to_end(QTextEdit* view);
    QString dropped_note(const source_entry& entry) const;
    QString log_folder() const;

    QWidget* window = nullptr;
    QLineEdit* filter = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* network_button = nullptr;
    QTabWidget* tabs = nullptr;
    console_capture console_text{text_cap};
    QTimer drain_timer;
    bool installed = false;
    std::unique_ptr<copy_streambuf<char>> stdout_tee;
    std::unique_ptr<copy_streambuf<char>> stderr_tee;
    QMap<QString, source_entry> sources;
    std::map<QString, command_entry> commands;
};

} // namespace vel
