/*
 * Hands out strictly rising UTC change times, so that a time noted earlier is stale after any
 * later change.
 */
#include "main_view_clock.h"

main_view_clock::main_view_clock(QObject* parent) : QObject(parent) {}

main_view_clock::~main_view_clock() = default;

QDateTime main_view_clock::note_change()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Covers two changes within one millisecond and a system clock set back.
    if (last.isValid() && now <= last)
        now = last.addMSecs(1);
    last = now;
    emit changed(last);
    return last;
}

bool main_view_clock::is_stale(const QDateTime& t) const
{
    return t.isValid() && last.isValid() && t < last;
}
