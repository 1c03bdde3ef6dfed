/*
 * Replays key presses meant for other watched objects into one line edit and swallows the
 * originals, so typing reaches the field wherever the focus sits.
 */
#include "nexo_provider_filter_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

nexo_provider_filter_keys::nexo_provider_filter_keys(QLineEdit* f) : QObject(f), field(f) {}

nexo_provider_filter_keys::~nexo_provider_filter_keys() = default;

bool nexo_provider_filter_keys::eventFilter(QObject* watched, QEvent* event)
{
    if (!field)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        field->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::Hide:
        // Queued, so the clear and the signals it sends run from the event loop after the hide is
        // handled; an empty field is left alone.
        if (!field->text().isEmpty())
            QMetaObject::invokeMethod(field, &QLineEdit::clear, Qt::QueuedConnection);
        break;
    case QEvent::KeyPress: {
        if (watched == field || reentering)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            break;
        // sendEvent runs at once, and a key the field ignores travels up to its parents, which may
        // be watched too. The flag lets that copy pass instead of sending it round again.
        reentering = true;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(field, &copy);
        reentering = false;
        return true;
    }
    default:
        break;
    }
    return false;
}
