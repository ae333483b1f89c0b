#pragma once

#include <cstdint>

// Text measures of the spreadsheet writers. Cell texts are decoded with
// base/windows1252.h.

// How many characters the General number format shows for the number: the
// length of the shortest text that reads back as the value, with at most
// 11 characters as a spreadsheet's default column shows ("1234567.891",
// "1.23457E+15").
int generalNumberWidth(double value);
int generalNumberWidth(std::int32_t value);
