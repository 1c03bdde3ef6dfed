/*
 * Dims the area below it and shows a message while something is pending. A single-shot timer
 * reveals the hint if the wait drags on. show() resets everything for a new wait,
 * show_retry_button() ends it with an error, and a click on Retry starts the timer again and emits
 * retry_clicked().
 */
#include "wait_overlay.h"

#include "vel/ui/button_dark.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace myvel {

namespace {

QLabel* centred_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // Messages may carry text from a web service.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

wait_overlay::wait_overlay(int delay_ms, QWidget* parent)
    : QWidget(parent),
      message(centred_label({}, this)),
      please_wait(centred_label(tr("Please Wait..."), this)),
      hint(centred_label(tr("This is taking longer than usual."), this)),
      retry(new vel::button_dark(tr("Retry"), this)),
      error(centred_label({}, this))
{
    delay.setSingleShot(true);
    delay.setInterval(delay_ms);
    connect(&delay, &QTimer::timeout, hint, &QLabel::show);

    hint->hide();
    retry->setFixedWidth(retry->sizeHint().width());
    retry->hide();
    error->setWordWrap(true);
    error->hide();
    connect(retry, &QPushButton::clicked, this, &wait_overlay::on_retry);

    auto* layout = new QVBoxLayout(this);
    // Spare height is split 2 to 1, so 300 spare pixels put about 200 above the texts and 100
    // below.
    layout->addStretch(2);
    layout->addWidget(message);
    layout->addWidget(please_wait);
    layout->addWidget(hint);
    layout->addSpacing(50);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addWidget(error);
    layout->addStretch(1);

    delay.start();
}

void wait_overlay::show(const QString& text)
{
    message->setText(text);
    hint->hide();
    error->hide();
    error->clear();
    retry->hide();
    // Starting a running timer restarts it, so each message gets the full delay.
    delay.start();
    // Qualified because show(const QString&) hides the base class's show().
    QWidget::show();
    raise();
}

void wait_overlay::show_retry_button(const QString& error_text)
{
    error->setText(error_text);
    error->setVisible(!error_text.isEmpty());
    retry->show();
    retry->setEnabled(true);
    // Stops a pending hint; one already visible stays.
    delay.stop();
}

void wait_overlay::stop_timer()
{
    delay.stop();
}

void wait_overlay::on_retry()
{
    error->hide();
    error->clear();
    // Blocks a second click until show_retry_button() enables the button again.
    retry->setEnabled(false);
    delay.start();
    emit retry_clicked();
}

void wait_overlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // An alpha of 192 out of 255 leaves the dialog faintly visible.
    painter.fillRect(rect(), QColor(10, 10, 10, 192));
    painter.end();
    QWidget::paintEvent(event);
}

} // namespace myvel
