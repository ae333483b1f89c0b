// The window (Qt's locale) and the batch mode (the C library's locale of the
// environment) give the same separators and date and time patterns for the
// same locale, and so the same "Date ..." line in a Word export.

#include "app/locale_settings.h"
#include "cli/number_locale.h"
#include "db/date_time_locale.h"
#include "export/automation/word_export.h"

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets LC_ALL for the life of the object.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value) {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (m_old)
            ::setenv("LC_ALL", m_old->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> m_old;
};

bool localeInstalled(const char* name) {
    locale_t locale = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    ::freelocale(locale);
    return true;
}

// 14 December 2026, 15:49:10.
std::tm sampleTime() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 14;
    time.tm_hour = 15;
    time.tm_min = 49;
    time.tm_sec = 10;
    time.tm_wday = 1;
    time.tm_yday = 347;
    return time;
}

struct LocaleCase {
    const char* name;
    const char* environment; // LC_ALL of the batch mode
    const char* qtName;      // the window's QLocale
    char decimalSeparator;
    const char* dateLine;
};

class BothModes : public testing::TestWithParam<LocaleCase> {};

// The program wrote the date in ISO in every locale: neither mode filled the
// date and time patterns from the locale (a German user expects 14.12.2026).
TEST_P(BothModes, GiveTheSameSeparatorsPatternsAndDateLine) {
    const LocaleCase& c = GetParam();
    ASSERT_TRUE(std::string(c.environment) == "C" || localeInstalled(c.environment))
        << c.environment << " is not compiled on this machine: run scripts/setup.sh";
    FormatSettings batch;
    {
        ScopedLcAll lcAll(c.environment);
        batch = formatSettingsFromEnvironment();
    }
    const FormatSettings window = formatSettingsFromLocale(QLocale(QString::fromLatin1(c.qtName)));

    EXPECT_EQ(batch.decimalSeparator, c.decimalSeparator);
    EXPECT_EQ(window.decimalSeparator, batch.decimalSeparator);
    EXPECT_EQ(window.thousandSeparator, batch.thousandSeparator);
    EXPECT_EQ(window.shortDateFormat, batch.shortDateFormat);
    EXPECT_EQ(window.longTimeFormat, batch.longTimeFormat);

    const FormatSettings saved = formatSettings();
    setFormatSettings(batch);
    const std::string batchLine = TDBGridWordExport::dateText(sampleTime());
    setFormatSettings(window);
    const std::string windowLine = TDBGridWordExport::dateText(sampleTime());
    setFormatSettings(saved);
    EXPECT_EQ(batchLine, c.dateLine);
    EXPECT_EQ(windowLine, c.dateLine);
}

INSTANTIATE_TEST_SUITE_P(Locales, BothModes,
                         testing::Values(LocaleCase{"C", "C", "C", '.', "Date 2026-12-14 15:49:10"},
                                         LocaleCase{"English", "en_US.UTF-8", "en_US", '.',
                                                    "Date 12/14/2026 03:49:10 PM"},
                                         LocaleCase{"German", "de_DE.UTF-8", "de_DE", ',',
                                                    "Date 14.12.2026 15:49:10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateTimeLocale, LocaleNotInstalledKeepsTheIsoDefaults) {
    FormatSettings settings;
    settings.shortDateFormat = "x";
    setDateTimePatternsFromLocaleName(settings, "xx_NOWHERE");
    EXPECT_EQ(settings.shortDateFormat, FormatSettings().shortDateFormat);
    EXPECT_EQ(settings.longTimeFormat, FormatSettings().longTimeFormat);
    ScopedLcAll lcAll("xx_NOWHERE.UTF-8");
    settings.longTimeFormat = "y";
    setDateTimePatternsFromEnvironment(settings);
    EXPECT_EQ(settings.shortDateFormat, FormatSettings().shortDateFormat);
    EXPECT_EQ(settings.longTimeFormat, FormatSettings().longTimeFormat);
}

} // namespace
