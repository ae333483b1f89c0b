#pragma once

#include "db/field.h"

#include <string>

// The plain string value of a cell, as the exporters write it: a string as
// stored, an integer in decimal, a floating-point value in the general format
// (formatFloatGeneral: up to 15 significant digits, trailing zeros dropped)
// with the user's decimal separator; no display format, no currency.

// formatFloatGeneral(value, decimalSeparator), with a short path for the
// common case of an amount in hundredths: a value that is the double nearest
// to n / 100 for an integer |n| < 10^13 has at most 15 significant digits,
// so its general format is n / 100 written out ("12.5", "19.99", "100").
std::string plainFloatText(double value, char decimalSeparator);

// The plain string value of `value` read for `field`, into `text`: what
// asString() of a TStringField, TIntegerField or TFloatField gives for it
// (fields of other classes are converted as a string field converts).
void plainFieldText(const TField& field, FieldValue&& value, char decimalSeparator,
                    std::string& text);
