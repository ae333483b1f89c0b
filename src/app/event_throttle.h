#pragma once

#include <chrono>
#include <cstdint>

// Keeps the window alive during long work on the UI thread without paying
// for it on every row: due() is asked once per unit of work (a row written,
// a line read) and answers true at most once per interval, and pump() then
// lets Qt handle what is pending (paint, expose, the progress window's own
// input; a BusyScope keeps other input away).
//
// due() reads the clock only every kCallsPerClockRead calls, so a call costs
// a counter increment; the first call is always due, so the first report of
// a run is shown at once. An interval of zero makes every call due.
// UI thread only.
class EventThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit EventThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(200))
        : m_interval(interval) {}

    std::chrono::milliseconds interval() const { return m_interval; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

    // Whether the interval has passed since the last due answer. A due
    // answer starts the next interval.
    bool due();
    // Starts again: the next due() is true.
    void restart() { m_started = false; }

    // Handles the pending events once (the event loop's own work, no waiting).
    static void pump();

private:
    // Rows are cheap: reading the clock on each would cost more than the
    // row. 64 calls stay far below any interval on these machines.
    static constexpr std::uint32_t kCallsPerClockRead = 64;

    std::chrono::milliseconds m_interval;
    Clock::time_point m_last{};
    std::uint32_t m_calls = 0;
    bool m_started = false;
};
