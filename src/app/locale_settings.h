#pragma once

#include "db/format_settings.h"

class QLocale;

// The user's number and currency conventions taken from a Qt locale, in the
// form the core uses: the decimal and thousand separators, the currency
// symbol and its placement for positive and negative amounts, and the
// currency's decimals. Texts are converted to the code page; a separator the
// code page cannot hold falls back to '.' (decimal) or ' ' (thousands). The C
// locale, which knows no currency, leaves the defaults of FormatSettings.
// The short date and long time patterns are the C library's for the locale's
// name (db/date_time_locale.h), the same the batch mode reads.
FormatSettings formatSettingsFromLocale(const QLocale& locale);
