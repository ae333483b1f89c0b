/*
 * Reads the short date and long time patterns of an LC_TIME locale into FormatSettings, opening a
 * separate locale object so the process locale stays untouched. Both entry points end in
 * setPatterns. It resets both patterns to the defaults, overwrites them only for a locale that is
 * not C or POSIX and only when both patterns are non-empty, and then frees the locale it was
 * given.
 */
#include "db/date_time_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace {

bool isPlainCLocale(const char* name) {
    const std::string text = name == nullptr ? "" : name;
    // Names starting with "C.", such as "C.UTF-8", also count as the plain C locale.
    return text.empty() || text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0;
}

// Fills the patterns from an opened LC_TIME locale; the C locale and empty
// patterns keep the defaults.
void setPatterns(FormatSettings& settings, locale_t locale) {
    const FormatSettings defaults;
    settings.shortDateFormat = defaults.shortDateFormat;
    settings.longTimeFormat = defaults.longTimeFormat;
    if (locale == static_cast<locale_t>(nullptr))
        return;
    if (!isPlainCLocale(::nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale))) {
        const std::string date = ::nl_langinfo_l(D_FMT, locale);
        const std::string time = ::nl_langinfo_l(T_FMT, locale);
        if (!date.empty() && !time.empty()) {
            settings.shortDateFormat = date;
            settings.longTimeFormat = time;
        }
    }
    ::freelocale(locale);
}

locale_t openTimeLocale(const std::string& name) {
    return ::newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
}

} // namespace

void setDateTimePatternsFromEnvironment(FormatSettings& settings) {
    // An empty name makes newlocale take the locale from the environment variables.
    setPatterns(settings, openTimeLocale(""));
}

void setDateTimePatternsFromLocaleName(FormatSettings& settings, const std::string& name) {
    if (name.empty() || isPlainCLocale(name.c_str())) {
        setPatterns(settings, static_cast<locale_t>(nullptr));
        return;
    }
    locale_t locale = static_cast<locale_t>(nullptr);
    // A name that already carries a code set is opened only as given.
    if (name.find('.') == std::string::npos)
        locale = openTimeLocale(name + ".UTF-8");
    if (locale == static_cast<locale_t>(nullptr))
        locale = openTimeLocale(name);
    setPatterns(settings, locale);
}
