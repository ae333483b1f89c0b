#pragma once

#include "cli/batch_export.h"

#include <ostream>

// The batch export's progress on a terminal: one line rewritten in place,
//   "\r<caption> <p>%"
// with p = position / max x 100 rounded to the nearest integer (a half to
// the even neighbour), written only when p changes; finish() ends the line
// with "\n" so that what follows starts on a line of its own. A run of an
// empty table (max 0) prints nothing. The stream is not owned.
class TerminalProgress : public BatchProgress {
public:
    explicit TerminalProgress(std::ostream& stream)
        : m_stream(stream) {}

    void report(const std::string& caption, std::uint32_t position, std::uint32_t max) override;
    void finish() override;

private:
    std::ostream& m_stream;
    int m_lastPercent = -1;
};

// The percentage shown for `position` of `max`. REQUIRES: max > 0.
int progressPercent(std::uint32_t position, std::uint32_t max);
