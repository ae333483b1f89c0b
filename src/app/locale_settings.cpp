#include "app/locale_settings.h"

#include "app/codepage.h"
#include "db/date_time_locale.h"

#include <QLocale>
#include <array>

namespace {

// The framework's negative currency patterns, "$" standing for the symbol
// and "1" for the amount, in the order of FormatSettings::negCurrFormat.
constexpr std::array<const char*, 16> kNegativePatterns = {
    "($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

char singleByte(const QString& text, char fallback) {
    if (text.size() != 1)
        return fallback;
    const std::string bytes = toCodePage(text, '\0');
    return bytes.size() == 1 && bytes[0] != '\0' ? bytes[0] : fallback;
}

bool isBlank(QChar ch) {
    return ch.isSpace() || ch == QChar(0x00A0) || ch == QChar(0x202F);
}

// The currency text of `value` reduced to a pattern: the symbol as "$", the
// digits with their separators as "1", any blank as " ", any minus sign as
// "-".
QString currencyPattern(const QLocale& locale, double value) {
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    QString text = locale.toCurrencyString(value, symbol);
    text.replace(symbol, QStringLiteral("$"));
    QString pattern;
    bool inNumber = false;
    for (const QChar ch : text) {
        if (ch.isDigit() || ch == locale.decimalPoint().front() ||
            (!locale.groupSeparator().isEmpty() && ch == locale.groupSeparator().front() &&
             !isBlank(ch))) {
            if (!inNumber)
                pattern += QLatin1Char('1');
            inNumber = true;
            continue;
        }
        inNumber = false;
        if (isBlank(ch))
            pattern += QLatin1Char(' ');
        else if (ch == QLatin1Char('-') || ch == QChar(0x2212) ||
                 ch == locale.negativeSign().front())
            pattern += QLatin1Char('-');
        else
            pattern += ch;
    }
    return pattern;
}

int currencyDecimals(const QLocale& locale) {
    const QString text = locale.toCurrencyString(1.0, QStringLiteral("$"));
    const qsizetype point = text.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < text.size() && text[i].isDigit();
         ++i)
        ++digits;
    return digits;
}

} // namespace

FormatSettings formatSettingsFromLocale(const QLocale& locale) {
    FormatSettings settings;
    if (locale.language() == QLocale::C)
        return settings;
    // The date and time patterns come from the C library's data for the
    // locale's name, as the batch mode reads them: Qt's own short formats
    // differ from it (two-digit years, a time zone in the long time).
    setDateTimePatternsFromLocaleName(settings, locale.name().toStdString());

    settings.decimalSeparator = singleByte(locale.decimalPoint(), '.');
    const QString group = locale.groupSeparator();
    settings.thousandSeparator =
        group.size() == 1 && isBlank(group.front()) ? ' ' : singleByte(group, ' ');
    if (settings.thousandSeparator == settings.decimalSeparator)
        settings.thousandSeparator = settings.decimalSeparator == '.' ? ',' : '.';

    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (!symbol.isEmpty()) {
        // A symbol the code page lacks (₹, ₽ ...) is written by its ISO code.
        std::string bytes = toCodePage(symbol, '\0');
        if (bytes.find('\0') != std::string::npos)
            bytes = toCodePage(locale.currencySymbol(QLocale::CurrencyIsoCode));
        settings.currencyString = bytes;
    }

    const QString positive = currencyPattern(locale, 1.0);
    if (positive == QLatin1String("$1"))
        settings.currencyFormat = 0;
    else if (positive == QLatin1String("1$"))
        settings.currencyFormat = 1;
    else if (positive == QLatin1String("$ 1"))
        settings.currencyFormat = 2;
    else if (positive == QLatin1String("1 $"))
        settings.currencyFormat = 3;

    const QString negative = currencyPattern(locale, -1.0);
    bool found = false;
    for (std::size_t i = 0; i < kNegativePatterns.size(); ++i) {
        if (negative == QLatin1String(kNegativePatterns[i])) {
            settings.negCurrFormat = int(i);
            found = true;
            break;
        }
    }
    if (!found) {
        // A minus sign before the positive form.
        constexpr std::array<int, 4> kMinusFirst = {1, 5, 9, 8};
        settings.negCurrFormat = kMinusFirst[std::size_t(settings.currencyFormat)];
    }
    settings.currencyDecimals = currencyDecimals(locale);
    return settings;
}
