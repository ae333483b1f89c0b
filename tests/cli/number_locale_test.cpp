/*
 * Checks how the decimal and thousands separators are chosen, first from given pairs of locale
 * texts and then from the process environment. The parameterised cases pass each pair to
 * formatSettingsFromLocaleTexts and expect one char for each separator. The environment tests set
 * LC_ALL for a single test through ScopedVariable, which puts the old value back when it goes out
 * of scope.
 */
#include "cli/number_locale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// One row of the table; `name` becomes the test name's suffix, so it must be a valid identifier.
struct SeparatorCase {
    const char* name;
    std::string decimal;
    std::string thousands;
    char expectedDecimal;
    char expectedThousands;
};

class LocaleTexts : public testing::TestWithParam<SeparatorCase> {};

TEST_P(LocaleTexts, GiveTheSeparatorsOfTheCodePage) {
    const SeparatorCase& c = GetParam();
    const FormatSettings settings = formatSettingsFromLocaleTexts(c.decimal, c.thousands);
    EXPECT_EQ(settings.decimalSeparator, c.expectedDecimal);
    EXPECT_EQ(settings.thousandSeparator, c.expectedThousands);
}

// Per the table: an empty thousands text gives ','; a thousands text equal to the decimal gives
// the other of '.' and ','; the multi-byte thousands texts give ' '; a multi-byte decimal text
// gives '.', as does an empty one.
INSTANTIATE_TEST_SUITE_P(
    NumberLocale, LocaleTexts,
    testing::Values(SeparatorCase{"CLocale", ".", "", '.', ','},
                    SeparatorCase{"English", ".", ",", '.', ','},
                    SeparatorCase{"German", ",", ".", ',', '.'},
                    SeparatorCase{"FrenchNarrowNoBreakSpace", ",", "\xE2\x80\xAF", ',', ' '},
                    SeparatorCase{"NoBreakSpace", ",", "\xC2\xA0", ',', ' '},
                    SeparatorCase{"Swiss", ".", "'", '.', '\''},
                    SeparatorCase{"ArabicSeparatorsOutsideTheCodePage", "\xD9\xAB", "\xD9\xAC", '.',
                                  ' '},
                    SeparatorCase{"ThousandsEqualToDecimalComma", ",", ",", ',', '.'},
                    SeparatorCase{"ThousandsEqualToDecimalPoint", ".", ".", '.', ','},
                    SeparatorCase{"EmptyDecimal", "", "", '.', ','}),
    [](const testing::TestParamInfo<SeparatorCase>& info) { return info.param.name; });

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name) {
        // Only a variable that was already set is remembered, so the destructor can choose between
        // restoring it and removing it.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        // Without a remembered value the variable is unset, so the environment ends up as it was
        // before the object existed.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(NumberLocale, PosixLocaleGivesThePointDefaults) {
    ScopedVariable all("LC_ALL", "POSIX");
    const FormatSettings settings = formatSettingsFromEnvironment();
    EXPECT_EQ(settings.decimalSeparator, '.');
    EXPECT_EQ(settings.thousandSeparator, ',');
}

TEST(NumberLocale, LocaleNotInstalledGivesThePointDefaults) {
    // A locale name that is not installed must not fail; it is expected to give the same defaults
    // as POSIX.
    ScopedVariable all("LC_ALL", "xx_NOWHERE.UTF-8");
    const FormatSettings settings = formatSettingsFromEnvironment();
    EXPECT_EQ(settings.decimalSeparator, '.');
    EXPECT_EQ(settings.thousandSeparator, ',');
}

} // namespace
