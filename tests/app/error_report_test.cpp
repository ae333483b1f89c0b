/*
 * Checks withFullStop against a table of messages. A full stop is expected only when the last byte
 * sorts strictly after '.', as '/', digits, letters and a byte above 0x7F do. Messages ending in
 * '.', '!', ')', ',' or a blank, and the empty message, come back unchanged.
 */
#include "app/error_report.h"

#include <gtest/gtest.h>

namespace {

struct FullStopCase {
    const char* name;
    std::string message;
    std::string shown;
};

class FullStopRule : public ::testing::TestWithParam<FullStopCase> {};

TEST_P(FullStopRule, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    EXPECT_EQ(withFullStop(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopRule,
    ::testing::Values(
        FullStopCase{"Letter", "File not found", "File not found."},
        FullStopCase{"Digit", "I/O error 5", "I/O error 5."},
        FullStopCase{"Slash", "/tmp/", "/tmp/."}, FullStopCase{"FullStopAlready", "Done.", "Done."},
        FullStopCase{"ExclamationMark", "Visible!", "Visible!"},
        FullStopCase{"ClosingParenthesis", "Failed (3)", "Failed (3)"},
        FullStopCase{"Comma", "a,", "a,"}, FullStopCase{"Blank", "Trailing ", "Trailing "},
        FullStopCase{"Empty", "", ""}, FullStopCase{"HighByte", "Gr\xF6\xDF", "Gr\xF6\xDF."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
