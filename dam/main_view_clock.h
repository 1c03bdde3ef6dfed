#pragma once

#include <QDateTime>
#include <QObject>

// The time of the last change of what the main view shows; transfers compare with it to tell
// whether the view changed while they ran.
class main_view_clock : public QObject
{
    Q_OBJECT
public:
    explicit main_view_clock(QObject* parent = nullptr);
    ~main_view_clock() override;

    // Records now (at least 1 ms after the previous change) and returns it.
    QDateTime note_change();
    QDateTime last_change() const { return last; }
    // True when t is valid and earlier than the last change; an invalid time is never stale.
    bool is_stale(const QDateTime& t) const;

signals:
    void changed(const QDateTime& when);

private:
    QDateTime last;
};
