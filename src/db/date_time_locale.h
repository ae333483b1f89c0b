#pragma once

#include "db/format_settings.h"

#include <string>

// The user's date and time patterns, for the "Date ..." line of the Word
// export: the short date and the long time of the C library's LC_TIME data
// (nl_langinfo D_FMT and T_FMT), strftime patterns as FormatSettings keeps
// them. The window and the batch mode both take them from here, so the same
// environment gives the same line in both:
//
//   locale          short date   long time   "Date " line for 14 Dec 2026 15:49:10
//   C, POSIX        %Y-%m-%d     %H:%M:%S    Date 2026-12-14 15:49:10  (the defaults)
//   en_US.UTF-8     %m/%d/%Y     %r          Date 12/14/2026 03:49:10 PM
//   de_DE.UTF-8     %d.%m.%Y     %T          Date 14.12.2026 15:49:10
//
// A locale that is not installed gives the defaults. The locale is opened
// with newlocale() and read with nl_langinfo_l(); the process's global locale
// is left alone. Patterns hold numeric fields only in the locales above; a
// name field (%b, %p) is written by strftime in the program's "C" locale.

// The patterns of the environment's LC_TIME (LC_ALL, then LC_TIME, then LANG).
void setDateTimePatternsFromEnvironment(FormatSettings& settings);

// The patterns of the named locale ("de_DE", "de_DE.UTF-8"); a name without a
// code set is tried with ".UTF-8" first. The window passes its toolkit's
// locale name here.
void setDateTimePatternsFromLocaleName(FormatSettings& settings, const std::string& name);
