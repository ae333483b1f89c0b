// Fuzz entries of the table engine's rows: the working file and sorting.

#include "db/date_time.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"
#include "table/csv_error.h"
#include "table/csv_line.h"
#include "table/csv_row.h"
#include "table/sort_order.h"
#include "table/working_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz;

namespace {

// Both absent values count as equal, and two NaN doubles count as equal although NaN == NaN is
// false, so a NaN cell does not fail the reload check; every other pair uses FieldValue's ==.
bool sameValue(const std::optional<FieldValue>& a, const std::optional<FieldValue>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    const double* x = std::get_if<double>(&*a);
    const double* y = std::get_if<double>(&*b);
    if (x && y && std::isnan(*x) && std::isnan(*y))
        return true;
    return *a == *b;
}

// Values are flat, row by row and then field by field, so both tables pair cells by the same index
// when their definitions and row counts match.
std::vector<std::optional<FieldValue>> allValues(const TCustomCsvDataSet& table) {
    std::vector<std::optional<FieldValue>> values;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int f = 0; f < table.fieldCount(); ++f)
            values.push_back(table.fieldValueAt(row, table.field(f)));
    return values;
}

std::vector<std::string> lineTexts(const TCustomCsvDataSet& table) {
    std::vector<std::string> lines;
    for (int row = 0; row < table.rowCount(); ++row)
        lines.emplace_back(table.rowAt(row).lineText());
    return lines;
}

// One column of every kind; the items are joined by the table's separator.
constexpr const char* kWorkingFileColumns[] = {"S:$10", "I:%", "F:&", "B:!", "DT:@",
                                               "D:/",   "T:*", "U:#", "Z:-", "W:$80"};
constexpr int kWorkingFileColumnCount = static_cast<int>(std::size(kWorkingFileColumns));

// These are kept after the first session so the reload opens the saved file with the same
// settings.
struct WorkingFileOptions {
    bool hasHeaderRow = false;
    bool validateHeaderRow = false;
    bool extendedHeaderInfo = false;
    bool enquoteBackslash = false;
    bool caseInsensitive = false;
    char separator = ',';
};

// With ';' the definition reads "S:$10;I:%;F:&...". Both the first table and the reloaded one go
// through this function, so they are set up identically.
void setUpTable(TCsvDataSet& table, const WorkingFileOptions& options, const std::string& path) {
    std::string definition;
    for (const char* item : kWorkingFileColumns) {
        if (!definition.empty())
            definition.push_back(options.separator);
        definition += item;
    }
    table.setSeparator(options.separator);
    table.setCsvFieldDef(definition);
    table.setHasHeaderRow(options.hasHeaderRow);
    table.setValidateHeaderRow(options.validateHeaderRow);
    table.setExtendedHeaderInfo(options.extendedHeaderInfo);
    table.setEnquoteBackslash(options.enquoteBackslash);
    table.setCaseInsensitive(options.caseInsensitive);
    table.setFileName(path);
}

// Reads every field of every row through the cursor, as the grid shows them.
void readThroughCursor(TCsvDataSet& table) {
    table.first();
    int seen = 0;
    while (!table.eof()) {
        for (int f = 0; f < table.fieldCount(); ++f) {
            const TField& field = table.field(f);
            if (!field.isNull())
                (void)field.displayText();
        }
        table.next();
        // This fails as soon as more rows are visited than exist, instead of looping forever on a
        // cursor that never reaches eof.
        check(++seen <= table.rowCount(), "the cursor walks past the last row");
    }
    check(seen == table.rowCount(),
          message("the cursor visits ", seen, " of ", table.rowCount(), " rows"));
}

} // namespace

void fuzzWorkingFile(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // A short input yields 0 for a missing byte, which turns every option off and selects ','.
    const std::uint8_t flags = input.takeByte();
    const std::uint8_t sortChoice = input.takeByte();
    WorkingFileOptions options;
    options.hasHeaderRow = flags & 1;
    options.validateHeaderRow = flags & 2;
    options.extendedHeaderInfo = flags & 4;
    options.enquoteBackslash = flags & 8;
    options.caseInsensitive = flags & 16;
    // Bits 5 and 6 reach only the first four separators; for example, flags 0x60 gives index 3,
    // which is '|'.
    options.separator = kSeparators[(flags >> 5) & 3];
    const std::string path = writeScratchFile("working.csv", input.rest());

    std::vector<std::string> lines;
    std::vector<std::optional<FieldValue>> values;
    {
        TCsvDataSet table;
        setUpTable(table, options, path);
        // Only these three exception types count as a rejected file; any other exception leaves
        // this function.
        try {
            table.open();
        } catch (const ECsvDataSetError&) {
        } catch (const ERangeError&) {
        } catch (const EStreamError&) {
        }
        // A rejected file must leave neither rows nor a resolved name behind, and there is nothing
        // to sort or save.
        if (!table.active()) {
            check(table.rowCount() == 0 && table.resolvedFileName().empty(),
                  "a failed open leaves rows or a file name behind");
            return;
        }
        check(!table.changed(), "a table is changed right after opening");
        readThroughCursor(table);
        (void)allValues(table);

        // Sorting keeps the rows; only their order changes.
        std::vector<std::string> before = lineTexts(table);
        // For example, sortChoice 0x83 picks item 131 % 10 = 1, "I:%". Its name before ':' gets a
        // '!' prefix from bit 7, giving "!I", and bit 6 is passed to sort.
        const std::string_view item = kWorkingFileColumns[sortChoice % kWorkingFileColumnCount];
        const std::string column =
            std::string(sortChoice & 0x80 ? "!" : "") + std::string(item.substr(0, item.find(':')));
        table.sort(column, sortChoice & 0x40);
        check(table.changed(), "a sort leaves the table unchanged");
        lines = lineTexts(table);
        std::vector<std::string> after = lines;
        // Comparing sorted copies checks that the same multiset of lines survives, whatever order
        // sort produced.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        check(before == after, "the sort lost or changed rows");
        values = allValues(table);
        // The reload uses the enquoteBackslash value the table holds at close, when the file is
        // written, rather than the input flag.
        options.enquoteBackslash = table.enquoteBackslash();
        table.close(); // writes the file
    }

    // The saved file loads back to the same rows in the same order.
    TCsvDataSet reloaded;
    setUpTable(reloaded, options, path);
    // This open is not guarded, because the saved file must load; a rejection escapes as an
    // exception.
    reloaded.open();
    const std::vector<std::string> reloadedLines = lineTexts(reloaded);
    check(reloadedLines.size() == lines.size(),
          message("the saved file loads ", reloadedLines.size(), " of ", lines.size(), " rows"));
    for (std::size_t i = 0; i < lines.size(); ++i)
        check(reloadedLines[i] == lines[i],
              message("row ", i, " comes back as '", shown(reloadedLines[i]), "', not '",
                      shown(lines[i]), "'"));
    const std::vector<std::optional<FieldValue>> reloadedValues = allValues(reloaded);
    for (std::size_t i = 0; i < values.size(); ++i)
        check(sameValue(values[i], reloadedValues[i]),
              message("value ", i, " reads otherwise after the reload"));
}

void fuzzSort(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // Bit 0 selects case-insensitive comparison. For column c, bit c+1 fills the second SortColumn
    // member and bit c+4 the third; for example, 0x12 sets both for column 0.
    const std::uint8_t options = input.takeByte();
    const bool caseInsensitive = options & 1;
    std::vector<SortColumn> columns;
    for (int c = 0; c < 3; ++c)
        columns.push_back(SortColumn{c, bool(options & (2 << c)), bool(options & (16 << c))});
    const std::string_view payload = input.rest();

    // Rows of cells, one row a line.
    std::vector<CsvRow> rows;
    // Because of <=, a trailing newline or an empty payload still yields a final empty line. At
    // most 4000 successfully parsed rows are kept.
    for (std::size_t start = 0; start <= payload.size() && rows.size() < 4000;) {
        std::size_t end = payload.find('\n', start);
        if (end == std::string_view::npos)
            end = payload.size();
        // A line rejected with ERangeError is skipped, so there may be fewer rows than lines.
        try {
            rows.push_back(CsvRow::fromLine(payload.substr(start, end - start), ',', false, true));
        } catch (const ERangeError&) {
        }
        start = end + 1;
    }
    std::vector<std::string> before;
    for (const CsvRow& row : rows)
        before.emplace_back(row.lineText());
    sortRows(rows, columns, caseInsensitive);
    std::vector<std::string> after;
    for (const CsvRow& row : rows)
        after.emplace_back(row.lineText());

    // Text columns compare as a total order: the rows come out in order.
    const bool anyNumber =
        std::any_of(columns.begin(), columns.end(), [](const SortColumn& c) { return c.isNumber; });
    // With any numeric column, only the multiset check below applies.
    if (!anyNumber)
        for (std::size_t i = 1; i < rows.size(); ++i)
            check(compareRows(rows[i - 1], rows[i], columns, caseInsensitive) <= 0,
                  message("rows ", i - 1, " and ", i, " are out of order"));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    check(before == after, "the sort lost or changed rows");
}
