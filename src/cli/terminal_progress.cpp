/*
 * Renders the export's progress as a percentage line that is rewritten only when the rounded value
 * changes, and ends that line once.
 */
#include "cli/terminal_progress.h"

#include <cfenv>
#include <cmath>

int progressPercent(std::uint32_t position, std::uint32_t max) {
    // Forces round-to-nearest, so halves go to the even neighbour whatever mode is current, then
    // restores the old mode: 1 of 8 is 12.5 and is shown as 12, while 3 of 8 is 37.5 and is shown
    // as 38.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const int rounded = static_cast<int>(std::nearbyint(double(position) / double(max) * 100.0));
    std::fesetround(oldMode);
    return rounded;
}

void TerminalProgress::report(const std::string& caption, std::uint32_t position,
                              std::uint32_t max) {
    if (max == 0)
        return;
    const int percent = progressPercent(position, max);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_stream << '\r' << (caption.empty() ? std::string("Exporting...") : caption) << ' ' << percent
             << '%' << std::flush;
}

void TerminalProgress::finish() {
    // Writes a newline only if a percentage was printed; resetting to -1 lets a following export
    // start its line afresh.
    if (m_lastPercent >= 0) {
        try {
            m_stream << '\n' << std::flush;
        } catch (...) {
        }
    }
    m_lastPercent = -1;
}
