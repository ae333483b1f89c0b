/*
 * Builds a three-row price list of SpreadsheetValue cells, copies it into a workbook cell by cell,
 * and spells out the lines spreadsheet_read.py should print for it. The same `rows` feed both
 * `fill` and `expectedCells`, so a test writes the workbook, reads it back and compares against
 * text derived from the very values it wrote. Texts become UTF-8 through a fixed byte table and
 * numbers become Python's float text, both without calling the exporter.
 */
#include "spreadsheet_price_list_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

PriceListFixture::PriceListFixture() {
    using V = SpreadsheetValue;
    // Row 1 holds the 13 titles; every later row needs 13 values so that `fill` and
    // `expectedCells` cover the same columns.
    rows.push_back({V("BBN"), V("Nummer"), V("Bezeichnung"), V("EAN"), V("Info"), V("Warengruppe"),
                    V("Verpackungseinheit"), V("Rabattgruppe"), V("MwSt"), V("Grundpreis"),
                    V("UVP"), V("Leer"), V("Zusatz")});
    rows.push_back({V("A"), V(std::int32_t{100001}), V("Schraube M4 verzinkt"), V("4006381333931"),
                    V("Gr\xF6\xDF"
                      "e 4 mm"),
                    V(std::int32_t{12}), V(std::int32_t{100}), V("R1"), V(std::int32_t{19}),
                    V(12.5), V(19.99), V(""), V("\xC4pfel & <Birnen> \"roh\"")});
    // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    // `V()` is the null cell (column 5), and column 12 of the row above holds an empty text.
    rows.push_back({V("B"), V(std::int32_t{-2147483647 - 1}),
                    V("Preis in \x80 \x84"
                      "Angebot\x93"),
                    V("0000000000000"), V(), V(std::int32_t{2147483647}),
                    V(std::int32_t{-536870913}),
                    V("\x9C"
                      "uvre"),
                    V(std::int32_t{536870911}), V(0.1), V(-1234567.891), V("x"),
                    V("\xFC"
                      "ber")});
}

// The 0-based vector indexes become 1-based positions, column first as setCell takes them, so
// rows[1][0] lands in column 1, row 2.
void PriceListFixture::fill(SpreadsheetWorkbook& workbook) const {
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            workbook.setCell(static_cast<int>(c + 1), static_cast<int>(r + 1), rows[r][c]);
}

namespace {

// Python's repr of a float: the shortest text that reads back as the value.
std::string pythonFloat(double value) {
    char buffer[40];
    // Integral values below 1e16 print with one decimal, as Python does: 100001 becomes "100001.0"
    // and -2147483648 becomes "-2147483648.0".
    if (value == static_cast<double>(static_cast<long long>(value)) && std::fabs(value) < 1e16) {
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    // Tries ever more significant digits until the text reads back exactly. For 12.5, "%.1g" gives
    // "1e+01", "%.2g" gives "12" and "%.3g" gives "12.5", which matches and ends the loop.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    std::string text = buffer;
    // Text from "%g" without a point or an exponent still needs ".0" to read as a Python float.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// The UTF-8 of the fixture's Windows-1252 texts, spelled out independently
// of the code under test.
std::string utf8Of(const std::string& text) {
    static const std::pair<char, const char*> kSpecial[] = {
        {'\xF6', "ö"}, {'\xDF', "ß"}, {'\xC4', "Ä"}, {'\x80', "€"},
        {'\x84', "„"}, {'\x93', "“"}, {'\x9C', "œ"}, {'\xFC', "ü"}};
    std::string out;
    // Bytes that are not in the table are copied unchanged, so plain ASCII passes through as it
    // is.
    for (char c : text) {
        const char* mapped = nullptr;
        for (const auto& [byte, utf8] : kSpecial)
            if (byte == c)
                mapped = utf8;
        if (mapped)
            out += mapped;
        else
            out += c;
    }
    return out;
}

} // namespace

std::string PriceListFixture::expectedCells(bool integerLines) const {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            std::string at = std::to_string(r + 1) + " " + std::to_string(c + 1);
            const SpreadsheetValue& value = rows[r][c];
            if (const auto* text = std::get_if<std::string>(&value)) {
                if (!text->empty()) // an empty text reads back as an empty cell
                    out += "cell " + at + " s " + utf8Of(*text) + "\n";
            } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
                // An integer is printed as a float (100 as "100.0") because the reader reports
                // every number that way; the extra "int" line marks it for the .xlsx reader.
                out += "cell " + at + " n " + pythonFloat(*integer) + "\n";
                if (integerLines)
                    out += "int " + at + "\n";
            } else if (const auto* number = std::get_if<double>(&value)) {
                out += "cell " + at + " n " + pythonFloat(*number) + "\n";
            }
        }
    }
    return out;
}
