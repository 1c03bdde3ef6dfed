#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class nexo_store;

// The 14 px ring beside the sidebar's "Folders" title: turning while the store is busy,
// a progress ring once the store reports byte counts, hidden when idle.
class nexo_busy_spinner : public QWidget
{
    Q_OBJECT

public:
    explicit nexo_busy_spinner(QWidget* parent = nullptr);
    ~nexo_busy_spinner() override;

    void bind_to(nexo_store* store);
    void set_active(bool on);
    void set_progress(qint64 received, qint64 total);
    void sync_visibility();

    bool is_active() const { return active; }
    bool is_turning() const { return timer.isActive(); }
    // 0..1 when known, -1 when not.
    double progress_value() const { return progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow_store();

    QPointer<nexo_store> store;
    QTimer timer;
    double angle = 0;
    double progress = -1;
    bool active = false;
};
