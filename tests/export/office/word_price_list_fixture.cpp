/*
 * Builds the WordDocument fixtures that the LibreOffice tests print, and the words those tests
 * look for. One is a four-row price list under 13 titles, one has 14 rows of long unbroken words,
 * and one has any number of rows over several pages. Each builder sets Tahoma and a size, then
 * adds the table before appending the date so that the date follows it. It then sets format 18 and
 * fills the title row, then each data row, through insertAfter.
 */
#include "word_price_list_fixture.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::array<const char*, 13> kTitles = {
    "BBN",  "NUMMER", "BEZEICHNUNG", "GRUNDPREIS",         "UVP",
    "INFO", "EAN",    "WARENGRUPPE", "VERPACKUNGSEINHEIT", "RABATTGRUPPE",
    "MWST", "LEER",   "ZUSATZ"};

using Row = std::array<const char*, 13>;

// Texts are Windows-1252 bytes. "D\xfc" "bel" is split so the escape stops before 'b', and an
// empty string marks a cell left unwritten.
const Row kRows[] = {
    {"8808808", "100042-17", "Schraube verzinkt Edelstahl wei\xdf", "4817,23", "6744,99", "A",
     "4006381333931", "99", "100", "9", "2", "", "Karton"},
    {"1234567", "999999-99",
     "D\xfc"
     "bel",
     "12,5", "17,63", "", "4012345678901", "42", "20", "7", "1", "", "Stk"},
    {"7654321", "250003-08", "Kabel M6x40 schwarz DN 50", "-1234,5", "3099,01", "A", "", "17",
     "1005", "3", "2", "", "Rolle"},
    {"5550001", "777001-55", "Rohr 10 m 1/2\" Muffe Bogen Ventil", "0,99", "1,48", "",
     "4098765432109", "8", "25", "0", "1", "", "Pck"},
};

// One distinct ZUSATZ value per row of the long-word table; the many-page table cycles through
// them.
constexpr std::array<const char*, 14> kLongWordZusatz = {
    "Karton",  "Rolle", "Stk",   "Pck",    "Bund", "Eimer", "Sack",
    "Palette", "Dose",  "Kanne", "Beutel", "Satz", "Paar",  "Kiste"};

} // namespace

WordDocument wordPriceListDocument(double fontSize, WordOrientation orientation) {
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(fontSize);
    document.setOrientation(orientation);
    // One title row plus one row per entry of kRows.
    WordTable& table = document.addTable(int(std::size(kRows)) + 1, 13);
    document.appendText("Date 14.12.2026 17:45:12");
    table.setFormat(18);
    for (int c = 1; c <= 13; ++c)
        table.insertAfter(1, c, kTitles[std::size_t(c - 1)]);
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        for (int c = 1; c <= 13; ++c) {
            const char* text = kRows[r][std::size_t(c - 1)];
            // Empty texts are skipped, so those cells are never written and read as empty.
            if (*text)
                table.insertAfter(int(r) + 2, c, text);
        }
    }
    return document;
}

std::vector<std::string> wordPriceListNumbers() {
    // Columns of numbers and codes: BBN, NUMMER, GRUNDPREIS, UVP, EAN,
    // WARENGRUPPE, VERPACKUNGSEINHEIT.
    constexpr int kNumberColumns[] = {0, 1, 3, 4, 6, 7, 8};
    std::vector<std::string> numbers;
    for (const Row& row : kRows) {
        for (const int c : kNumberColumns) {
            // Empty entries, such as the third row's EAN, are left out, so every returned number
            // must show once in the print.
            if (*row[std::size_t(c)])
                numbers.emplace_back(row[std::size_t(c)]);
        }
    }
    return numbers;
}

std::vector<std::string> wordPriceListTitles() {
    return {kTitles.begin(), kTitles.end()};
}

WordDocument wordLongWordDocument() {
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(12);
    WordTable& table = document.addTable(int(kLongWordZusatz.size()) + 1, 13);
    document.appendText("Date 14.12.2026 17:45:12");
    table.setFormat(18);
    for (int c = 1; c <= 13; ++c)
        table.insertAfter(1, c, kTitles[std::size_t(c - 1)]);
    for (std::size_t r = 0; r < kLongWordZusatz.size(); ++r) {
        // n runs from "10" to "23", so each row's codes differ yet keep the same length.
        const std::string n = std::to_string(10 + r);
        // Columns 3 and 12 hold one long word each with no space; every cell of these rows is
        // written.
        const std::string texts[13] = {"88088" + n,
                                       "1000" + n + "-17",
                                       "Fu\xdf"
                                       "bodenheizungsverteilerschr",
                                       "48" + n + ",23",
                                       "67" + n + ",99",
                                       "A",
                                       "40063813339" + n,
                                       n,
                                       "1" + n,
                                       "9",
                                       "2",
                                       "Installationsmaterialbefestigungs",
                                       kLongWordZusatz[r]};
        for (int c = 1; c <= 13; ++c)
            table.insertAfter(int(r) + 2, c, texts[c - 1]);
    }
    return document;
}

std::vector<std::string> wordLongWordZusatz() {
    return {kLongWordZusatz.begin(), kLongWordZusatz.end()};
}

namespace {

// Descriptions of one to five lines in the BEZEICHNUNG column.
constexpr std::array<const char*, 6> kManyPageDescriptions = {
    "D\xfc"
    "bel",
    "Schraube verzinkt Edelstahl wei\xdf",
    "Rohr 10 m 1/2\" Muffe Bogen Ventil Kabel schwarz DN 50",
    "Fu\xdf"
    "bodenheizungsverteilerschrank",
    "Kabel M6x40\r\nschwarz DN 50",
    "Winkel",
};

std::string manyPageNumber(int row) {
    char text[16];
    // The row is padded to five digits behind a leading 3: row 42 gives "300042-01".
    std::snprintf(text, sizeof text, "3%05d-01", row);
    return text;
}

} // namespace

WordDocument wordManyPagePriceListDocument(int rows) {
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(12);
    WordTable& table = document.addTable(rows + 1, 13);
    document.appendText("Date 14.12.2026 17:45:12");
    table.setFormat(18);
    for (int c = 1; c <= 13; ++c)
        table.insertAfter(1, c, kTitles[std::size_t(c - 1)]);
    for (int r = 1; r <= rows; ++r) {
        // n cycles from 10 to 99 so codes stay two digits wide: row 89 gives 99 and row 90 gives
        // 10.
        const std::string n = std::to_string(r % 90 + 10);
        // Row r takes description r % 6 and ZUSATZ r % 14. Column 6 is "A" only on every third
        // row, and column 12 stays empty.
        const std::string texts[13] = {
            "88088" + n,
            manyPageNumber(r),
            kManyPageDescriptions[std::size_t(r) % kManyPageDescriptions.size()],
            "48" + n + ",23",
            "67" + n + ",99",
            r % 3 ? "" : "A",
            "40063813339" + n,
            n,
            "1" + n,
            "9",
            "2",
            "",
            kLongWordZusatz[std::size_t(r) % kLongWordZusatz.size()]};
        for (int c = 1; c <= 13; ++c) {
            // Empty texts stay unwritten, as in the price list.
            if (!texts[c - 1].empty())
                table.insertAfter(r + 1, c, texts[c - 1]);
        }
    }
    return document;
}

std::vector<std::string> wordManyPageNumbers(int rows) {
    // The numbers in row order: index 0 belongs to table row 2, the first row after the titles.
    std::vector<std::string> numbers;
    for (int r = 1; r <= rows; ++r)
        numbers.push_back(manyPageNumber(r));
    return numbers;
}
