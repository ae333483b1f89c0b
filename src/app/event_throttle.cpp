/*
 * Implements the throttle's call counting and clock check, and pump's single event-loop pass.
 */
#include "app/event_throttle.h"

#include <QCoreApplication>

bool EventThrottle::due() {
    // Unstarted, or an interval of zero or less: reset the counter and clock and answer due.
    if (!m_started || m_interval.count() <= 0) {
        m_started = true;
        m_calls = 0;
        m_last = Clock::now();
        return true;
    }
    if (++m_calls < kCallsPerClockRead)
        return false;
    m_calls = 0;
    const Clock::time_point now = Clock::now();
    if (now - m_last < m_interval)
        return false;
    m_last = now;
    return true;
}

void EventThrottle::pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
