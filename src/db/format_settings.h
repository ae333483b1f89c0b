#pragma once

#include <string>

// The user's number and currency conventions. The core never asks the
// operating system: the application fills this value once at start-up from
// its locale, and tests pin it. A process-wide value, read on the UI thread.
struct FormatSettings {
    char decimalSeparator = '.';
    char thousandSeparator = ',';
    std::string currencyString = "$"; // UTF-8 is avoided: bytes in the 8-bit code page
    // Placement of the currency string for positive amounts:
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    // Placement for negative amounts, the framework's 16 patterns:
    // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    int negCurrFormat = 1;
    int currencyDecimals = 2;
    // Date and time texts as used in the word processor's "Date ..." line:
    // strftime-style patterns for the short date and the long time.
    std::string shortDateFormat = "%Y-%m-%d";
    std::string longTimeFormat = "%H:%M:%S";
};

// The settings in force. Defaults to the point locale above.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);
