/*
 * Tests TerminalProgress, which writes a caption and a percentage to a stream. Each report begins
 * with a carriage return, so a single line is rewritten in place, and finish ends that line with a
 * newline. progressText replays the sequence of reports an export makes. progressPercent gives the
 * rounded percentage the reports show.
 */
#include "cli/terminal_progress.h"

#include <gtest/gtest.h>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The text written for the reports an export of `rows` rows makes: 0 before
// the first row, each row's count, and the final report once more.
std::string progressText(std::uint32_t rows, const std::string& caption) {
    std::ostringstream stream;
    TerminalProgress progress(stream);
    progress.report(caption, 0, rows);
    // Reports rows 1..rows; with zero rows the loop does not run.
    for (std::uint32_t row = 1; row <= rows; ++row)
        progress.report(caption, row, rows);
    progress.report(caption, rows, rows);
    progress.finish();
    return stream.str();
}

TEST(TerminalProgress, ThreeRowsRewriteOneLineAndEndIt) {
    EXPECT_EQ(progressText(3, "Exporting to CSV/Text..."),
              "\rExporting to CSV/Text... 0%\rExporting to CSV/Text... 33%"
              "\rExporting to CSV/Text... 67%\rExporting to CSV/Text... 100%\n");
}

TEST(TerminalProgress, UnchangedPercentageIsNotWrittenAgain) {
    const std::string text = progressText(1000, "X");
    std::size_t lines = 0;
    for (char ch : text)
        lines += ch == '\r';
    // 1000 rows give the 101 percentages 0..100; a report with an unchanged percentage, including
    // the final repeat, writes nothing.
    EXPECT_EQ(lines, 101u);
}

TEST(TerminalProgress, EmptyTableWritesNothing) {
    // With zero rows there is no text at all, not even the newline from finish.
    EXPECT_EQ(progressText(0, "X"), "");
}

TEST(TerminalProgress, EmptyCaptionSaysExporting) {
    EXPECT_EQ(progressText(1, ""), "\rExporting... 0%\rExporting... 100%\n");
}

TEST(TerminalProgress, HalvesRoundToTheEvenNeighbour) {
    const std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, int>> cases = {
        {{1, 8}, 12}, {{3, 8}, 38}, {{5, 8}, 62}, {{7, 8}, 88}, {{1, 16}, 6}, {{2, 3}, 67}};
    for (const auto& [fraction, percent] : cases)
        EXPECT_EQ(progressPercent(fraction.first, fraction.second), percent)
            << fraction.first << "/" << fraction.second;
}

} // namespace
