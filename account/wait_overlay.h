#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace vel {
class button_dark;
}

namespace myvel {

// Covers the sign-in dialog while a request runs; after the delay it adds a
// "taking longer" hint, and it can offer Retry with an error text.
class wait_overlay : public QWidget {
    Q_OBJECT

public:
    wait_overlay(int delay_ms, QWidget* parent);

    void show(const QString& message);
    void show_retry_button(const QString& error_text);
    void stop_timer();

    QLabel* message_label() const { return message; }
    QLabel* hint_label() const { return hint; }
    QLabel* error_label() const { return error; }
    vel::button_dark* retry_button() const { return retry; }
    const QTimer& delay_timer() const { return delay; }

signals:
    void retry_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void on_retry();

    QTimer delay;
    QLabel* message;
    QLabel* please_wait;
    QLabel* hint;
    vel::button_dark* retry;
    QLabel* error;
};

} // namespace myvel
