#pragma once

#include "db/format_settings.h"

#include <string>
#include <string_view>

// The user's number conventions for the batch mode, taken from the C
// library's locale of the environment (LC_ALL, then LC_NUMERIC, then LANG),
// the same variables the window reads through its toolkit. The exports
// write plain numbers only (no currency, no thousands), so the decimal
// separator is what matters; the thousand separator is filled as well.
//
// The locale is opened with newlocale() and read with nl_langinfo_l(): the
// process's global locale stays "C", so no formatting or parsing of the
// program or its libraries changes behind its back.

// FormatSettings with the separators of the environment's numeric locale
// (the defaults of FormatSettings when the locale is "C"/"POSIX" or is not
// installed on the machine) and the date and time patterns of its LC_TIME
// (db/date_time_locale.h).
FormatSettings formatSettingsFromEnvironment();

// FormatSettings with the separators given as the locale's texts (UTF-8 or
// the locale's charset, as nl_langinfo gives them):
//   - decimal: used when it is one ASCII character, else '.';
//   - thousands: empty keeps the default ','; a blank (space, no-break space
//     U+00A0, narrow no-break space U+202F) becomes ' '; one other ASCII
//     character is used; anything else becomes ' '. A thousand separator
//     equal to the decimal one becomes ',' (or '.' when the decimal is ',').
FormatSettings formatSettingsFromLocaleTexts(std::string_view decimal, std::string_view thousands);

// The locale the environment names for numbers (LC_ALL, else LC_NUMERIC,
// else LANG: the first one set) when this machine does not have it
// installed, as "<name> (<variable>)", e.g. "xx_YY.UTF-8 (LC_ALL)"; empty
// when it is installed, or "C"/"POSIX", or nothing is set. Numbers then
// fall back to the decimal point, which the program says once on standard
// error (uninstalledLocaleWarning) instead of in silence.
std::string uninstalledNumericLocale();

// "the locale <name> (<variable>) is not installed; numbers are read and
// written with the decimal point", or "" when uninstalledNumericLocale() is.
std::string uninstalledLocaleWarning();
