/*
 * Turns a cell's FieldValue into the text the exporters write: integer fields in decimal, float
 * fields through plainFloatText, strings moved out unchanged, booleans as True or False.
 * plainFloatText writes values that are exact hundredths itself and hands every other value to
 * formatFloatGeneral.
 */
#include "export/plain_text.h"

#include "db/float_format.h"

#include <cmath>
#include <typeinfo>
#include <variant>

// A value takes the short path only when rounding value*100 and dividing back gives the same
// double. 19.99 gives 1999 cents, written "19" + ".99". 12.5 gives 1250, written "12.5" since a
// zero last digit is dropped. -0.05 gives "-0.05". 0.125 rounds to 13 cents, fails the check and
// goes to formatFloatGeneral.
std::string plainFloatText(double value, char decimalSeparator) {
    const double scaled = value * 100.0;
    // The bound keeps llround inside long long and the integer part under 11 digits.
    if (std::fabs(scaled) < 1e13) {
        const long long cents = std::llround(scaled);
        if (static_cast<double>(cents) / 100.0 == value) {
            // Zero and negative zero both land here and print as "0" with no sign.
            if (cents == 0)
                return "0";
            const unsigned long long magnitude =
                static_cast<unsigned long long>(cents < 0 ? -cents : cents);
            std::string text = cents < 0 ? "-" : "";
            text += std::to_string(magnitude / 100);
            const unsigned fraction = static_cast<unsigned>(magnitude % 100);
            if (fraction != 0) {
                text += decimalSeparator;
                text += static_cast<char>('0' + fraction / 10);
                if (fraction % 10 != 0)
                    text += static_cast<char>('0' + fraction % 10);
            }
            return text;
        }
    }
    return formatFloatGeneral(value, decimalSeparator);
}

namespace {

// The conversions of the field classes, for a value that an engine answers
// in another form than the field's own.
int32_t integerOf(const FieldValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value))
        return *i;
    // A double is truncated toward zero, so -2.7 becomes -2.
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<int32_t>(*d);
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    // A string that does not parse as an integer becomes 0.
    return parseInteger(std::get<std::string>(value)).value_or(0);
}

double floatOf(const FieldValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<int32_t>(&value))
        return *i;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1.0 : 0.0;
    // Strings are parsed with '.' whatever the user's separator; text that does not parse becomes
    // 0.0.
    return parseFloat(std::get<std::string>(value), '.').value_or(0.0);
}

} // namespace

void plainFieldText(const TField& field, FieldValue&& value, char decimalSeparator,
                    std::string& text) {
    // typeid matches the exact class only, so a subclass of TIntegerField or TFloatField falls
    // through to the branches chosen by the value's own type.
    if (typeid(field) == typeid(TIntegerField)) {
        text = std::to_string(integerOf(value));
    } else if (typeid(field) == typeid(TFloatField)) {
        text = plainFloatText(floatOf(value), decimalSeparator);
    } else if (auto* s = std::get_if<std::string>(&value)) {
        // The value comes in as an rvalue, so a string is moved into text instead of copied.
        text = std::move(*s);
    } else if (const auto* i = std::get_if<int32_t>(&value)) {
        text = std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        text = plainFloatText(*d, decimalSeparator);
    } else {
        text = std::get<bool>(value) ? "True" : "False";
    }
}
