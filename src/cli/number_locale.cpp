/*
 * Derives the batch mode's number separators from the environment's numeric locale without
 * touching the global locale. It also detects a named locale that cannot be opened.
 * formatSettingsFromEnvironment opens the locale, hands its two texts to
 * formatSettingsFromLocaleTexts for normalising, and then adds the date and time patterns. The
 * warning functions look only at the environment variables.
 */
#include "cli/number_locale.h"

#include "db/date_time_locale.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace {

// Rejects space, control characters and any multi-byte UTF-8 text as a separator.
bool isSingleAscii(std::string_view text) {
    return text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 && text[0] > ' ';
}

bool isBlank(std::string_view text) {
    // The last text is the single-byte Latin-1 no-break space, for locales whose charset is not
    // UTF-8.
    return text == " " || text == "\xC2\xA0" || text == "\xE2\x80\xAF" || text == "\xA0";
}

} // namespace

FormatSettings formatSettingsFromLocaleTexts(std::string_view decimal, std::string_view thousands) {
    FormatSettings settings;
    settings.decimalSeparator = isSingleAscii(decimal) ? decimal[0] : '.';
    if (thousands.empty())
        settings.thousandSeparator = ',';
    else if (isBlank(thousands))
        settings.thousandSeparator = ' ';
    else if (isSingleAscii(thousands))
        settings.thousandSeparator = thousands[0];
    else
        settings.thousandSeparator = ' ';
    // Example: decimal "." with thousands "." gives '.' and ','; decimal "," with thousands ","
    // gives ',' and '.'.
    if (settings.thousandSeparator == settings.decimalSeparator)
        settings.thousandSeparator = settings.decimalSeparator == '.' ? ',' : '.';
    return settings;
}

FormatSettings formatSettingsFromEnvironment() {
    FormatSettings settings;
    // The empty name takes the locale from the environment variables; if it cannot be created, the
    // FormatSettings defaults stay.
    const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        settings = formatSettingsFromLocaleTexts(::nl_langinfo_l(RADIXCHAR, locale),
                                                 ::nl_langinfo_l(THOUSEP, locale));
        ::freelocale(locale);
    }
    setDateTimePatternsFromEnvironment(settings);
    return settings;
}

std::string uninstalledNumericLocale() {
    // Only the first variable that is set decides; every path inside the loop returns, so later
    // variables are never consulted.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string name = value;
        if (name == "C" || name == "POSIX")
            return {};
        const locale_t locale =
            ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (locale != static_cast<locale_t>(nullptr)) {
            ::freelocale(locale);
            return {};
        }
        return name + " (" + variable + ")";
    }
    return {};
}

std::string uninstalledLocaleWarning() {
    const std::string locale = uninstalledNumericLocale();
    if (locale.empty())
        return {};
    return "the locale " + locale +
           " is not installed; numbers are read and written with the decimal point";
}
