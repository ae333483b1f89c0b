// Fuzz entries of the price-list import: one Trelm line, and a whole file read
// into the price-list table, saved as the working file and loaded back.

#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "import/line_text_converter.h"
#include "import/price_list_import.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "import/trelm_layout.h"
#include "import/trelm_line_decoder.h"
#include "import/trelm_line_reader.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"
#include "table/csv_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace fuzz;

namespace {

// The field's columns of `line` (what the line still has of them).
std::string_view fieldSlice(std::string_view line, std::size_t start, std::size_t width) {
    if (start >= line.size())
        return {};
    return line.substr(start, width);
}

std::string_view trimmedAtBothEnds(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

// What an independent reading of a price field gives.
struct ReferencePrice {
    bool isNumber = false;   // the text follows the number syntax
    bool inRange = false;    // its value divided by 100 is a normal double or 0
    long double value = 0.0; // the number divided by 100
};

// Number syntax: blanks around; optional sign; digits with an optional
// decimal separator (at least one digit); optional exponent with digits.
ReferencePrice referencePrice(std::string_view text, char decimalSeparator) {
    ReferencePrice result;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string normal;
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t& at) {
        std::size_t count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            normal.push_back(text[at++]);
            ++count;
        }
        return count;
    };
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::size_t digits = digitsFrom(i);
    if (i < text.size() && text[i] == decimalSeparator) {
        ++i;
        normal.push_back('.');
        digits += digitsFrom(i);
    }
    if (digits == 0)
        return result;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        normal.push_back('e');
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normal.push_back(text[i++]);
        if (digitsFrom(i) == 0)
            return result;
    }
    if (i != text.size())
        return result;
    result.isNumber = true;
    long double number = 0.0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), number);
    if (error != std::errc() || end != normal.data() + normal.size())
        return result; // beyond even the extended range
    result.value = (negative ? -number : number) / 100.0L;
    const double rounded = static_cast<double>(result.value);
    result.inRange =
        std::isfinite(rounded) && (rounded == 0.0 ? result.value == 0.0L : std::isnormal(rounded));
    return result;
}

bool samePrice(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
}

void checkField(std::string_view line, std::size_t start, int position, const DecodedField& field,
                char decimalSeparator) {
    const int code = FieldWidths[static_cast<std::size_t>(position)];
    const std::string_view slice = fieldSlice(line, start, fieldWidth(code));
    const std::string where = message("field ", position, " of line '", shown(line), "'");

    // Every text is a view into the field's own columns.
    if (!field.text.empty())
        check(field.text.data() >= slice.data() &&
                  field.text.data() + field.text.size() <= slice.data() + slice.size(),
              where + ": text lies outside the field's columns");

    if (code > 0) {
        check(field.text == trimmedAtBothEnds(slice),
              where + ": text '" + shown(field.text) + "' is not the trimmed field");
        check(!field.price, where + ": a text field has a price");
    } else if (code == kEanField) {
        const std::string_view expected = slice == "0000000000000" ? std::string_view{} : slice;
        check(field.text == expected, where + ": EAN '" + shown(field.text) + "'");
    } else {
        check(field.text == slice, where + ": price text is not the field as it stands");
        const ReferencePrice reference = referencePrice(slice, decimalSeparator);
        if (!reference.isNumber) {
            check(!field.price, where + ": '" + shown(slice) + "' is no number but gave " +
                                    std::to_string(field.price.value_or(0)));
        } else if (reference.inRange) {
            check(field.price.has_value(), where + ": the number '" + shown(slice) + "' gave none");
            const double expected = static_cast<double>(reference.value);
            const double tolerance = std::fabs(expected) * 4e-16;
            check(std::fabs(*field.price - expected) <= tolerance,
                  message(where, ": '", shown(slice), "' gave ", *field.price, " not ", expected));
        }
    }
}

// The line split as the price-list format says, written out plainly: a line
// ends at CR, an LF right behind that CR belongs to the break, Ctrl-Z ends the
// file, the last line needs no break; in a file whose first break is an LF
// alone, an LF ends a line too.
std::vector<std::string_view> referenceLines(std::string_view file) {
    if (const std::size_t stop = file.find('\x1a'); stop != std::string_view::npos)
        file = file.substr(0, stop);
    const std::size_t firstBreak = file.find_first_of("\r\n");
    const bool lineFeedEnds = firstBreak != std::string_view::npos && file[firstBreak] == '\n';
    const std::string_view breaks = lineFeedEnds ? "\r\n" : "\r";
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find_first_of(breaks, start);
        if (end == std::string_view::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
        if (file[end] == '\r' && start < file.size() && file[start] == '\n')
            ++start;
    }
    return lines;
}

// Where row `row` of `table` differs from what `line` decodes to, or empty
// when it holds exactly that. modeAtWrite follows the table's backslash mode.
std::string rowMismatch(const TCustomCsvDataSet& table, int row, std::string_view line,
                        char decimalSeparator, bool& modeAtWrite) {
    const DecodedLine decoded = decodeLine(line, decimalSeparator);
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        const DecodedField& field = decoded.fields[static_cast<std::size_t>(i)];
        const std::optional<FieldValue> value = table.fieldValueAt(row, table.field(i));
        const std::string where = message("row ", row, " field ", i, ": ");
        switch (kTrelmColumns[static_cast<std::size_t>(i)].type) {
        case TrelmColumnType::String: {
            // A string value ends at its first NUL and is cut to its size.
            std::string_view text = field.text.substr(0, field.text.find('\0'));
            text = text.substr(
                0, static_cast<std::size_t>(kTrelmColumns[static_cast<std::size_t>(i)].size));
            std::string expectedText;
            if (needsQuoting(text, ',', modeAtWrite)) {
                // Stored quoted: reads back as the value, less the
                // control characters that quoting drops.
                for (const char c : text)
                    if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\r' || c == '\n')
                        expectedText.push_back(c);
                if (quoteValue(text, modeAtWrite).setsBackslashMode)
                    modeAtWrite = true;
            } else {
                // Stored as it stands: reads back without blanks and tabs at its ends.
                std::string_view trimmed = text;
                while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
                    trimmed.remove_prefix(1);
                while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
                    trimmed.remove_suffix(1);
                expectedText = trimmed;
            }
            const std::string* got = value ? std::get_if<std::string>(&*value) : nullptr;
            if (!(value.has_value() == !expectedText.empty() && (!got || *got == expectedText)))
                return where + "'" + shown(got ? std::string_view(*got) : "(null)") +
                       "' read for the value '" + shown(text) + "'";
            break;
        }
        case TrelmColumnType::Integer: {
            const auto number = integerFromText(field.text);
            if (!(value.has_value() == number.has_value() &&
                  (!number || std::get<std::int32_t>(*value) == *number)))
                return where + "integer '" + shown(field.text) + "'";
            break;
        }
        case TrelmColumnType::Price: {
            if (!(value.has_value() == field.price.has_value()))
                return where + "price '" + shown(field.text) + "'";
            if (value) {
                const double got = std::get<double>(*value);
                if (!(std::fabs(got - *field.price) <= std::fabs(*field.price) * 1e-14))
                    return message(where, got, " stored for ", *field.price);
            }
            break;
        }
        }
    }
    return {};
}

// The values of every field of every row, as the grid and the exporters read them.
std::vector<std::optional<FieldValue>> allValues(const TCustomCsvDataSet& table) {
    std::vector<std::optional<FieldValue>> values;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int f = 0; f < table.fieldCount(); ++f)
            values.push_back(table.fieldValueAt(row, table.field(f)));
    return values;
}

} // namespace

void fuzzTrelmLine(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (const char decimalSeparator : {'.', ','}) {
        const DecodedLine decoded = decodeLine(line, decimalSeparator);
        const DecodedLine head = decodeLine(line.substr(0, kTrelmLineWidth), decimalSeparator);
        std::size_t start = 0;
        for (int i = 0; i < kTrelmFieldCount; ++i) {
            const DecodedField& field = decoded.fields[static_cast<std::size_t>(i)];
            checkField(line, start, i, field, decimalSeparator);

            // Characters behind column 128 change nothing.
            const DecodedField& headField = head.fields[static_cast<std::size_t>(i)];
            check(field.text == headField.text && samePrice(field.price, headField.price),
                  message("field ", i, " changes with characters behind column 128"));

            // A field depends on its own columns only: blank out all others.
            const std::size_t width = fieldWidth(FieldWidths[static_cast<std::size_t>(i)]);
            std::string alone(std::min(line.size(), kTrelmLineWidth), ' ');
            const std::string_view slice = fieldSlice(line, start, width);
            alone.replace(start < alone.size() ? start : alone.size(), slice.size(), slice);
            const DecodedLine aloneLine = decodeLine(alone, decimalSeparator);
            const DecodedField& aloneField = aloneLine.fields[static_cast<std::size_t>(i)];
            check(aloneField.text == field.text && samePrice(aloneField.price, field.price),
                  message("field ", i, " depends on the columns of other fields"));
            start += width;
        }
    }
}

void fuzzPriceListImport(const std::uint8_t* data, std::size_t size) {
    static constexpr std::size_t kBlockSizes[] = {
        1, 2, 3, 5, 64, 127, 128, 129, 4096, TrelmLineReader::kDefaultBlockSize};
    FuzzInput input(data, size);
    const std::uint8_t options = input.takeByte();
    const std::size_t blockSize = kBlockSizes[(options & 0x7F) % std::size(kBlockSizes)];
    const char decimalSeparator = (options & 0x80) ? ',' : '.';
    const std::string_view file = input.rest();
    const std::string path = writeScratchFile("price_list.txt", file);
    const std::vector<std::string_view> expected = referenceLines(file);

    // The reader gives exactly the lines of the format, whole or cut at 128.
    {
        TrelmLineReader whole(path, TrelmLineReader::kKeepAll, blockSize);
        TrelmLineReader cut(path, kTrelmLineWidth, blockSize);
        for (std::size_t n = 0;; ++n) {
            const bool atEnd = whole.atEnd();
            check(atEnd == cut.atEnd(), "the two readers disagree on the end");
            check(atEnd == (n == expected.size()),
                  message("the reader ends after ", n, " lines, the file has ", expected.size()));
            if (atEnd)
                break;
            const std::string_view line = whole.readLine();
            check(line == expected[n], message("line ", n, " reads '", shown(line), "', not '",
                                               shown(expected[n]), "'"));
            check(whole.lastLineLength() == expected[n].size(),
                  message("line ", n, " has length ", whole.lastLineLength()));
            const std::string_view head = cut.readLine();
            check(head == line.substr(0, kTrelmLineWidth),
                  message("line ", n, " is not kept as its first 128 characters"));
            check(cut.lastLineLength() == line.size(), "the cut reader miscounts the line");
        }
        check(whole.readLine().empty() && whole.lineCount() == expected.size(),
              "reading past the end gives a line");
    }

    // The import adds one row a line, in file order, and discards none.
    const std::string workingFile = scratchDirectory() + "/TD.csv";
    std::error_code ignored;
    fs::remove(workingFile, ignored);
    std::vector<std::string> lines;
    std::vector<std::optional<FieldValue>> values;
    bool backslashMode = false;
    {
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName(workingFile);
        table.open();
        TableImportSink sink(table);
        ImportOptions importOptions;
        importOptions.decimalSeparator = decimalSeparator;
        importOptions.blockSize = blockSize;
        const ImportResult statistics = importPriceList(path, sink, nullptr, importOptions);
        // The lines as the recognised code page gives them, and as each code
        // page gives them that some lines were read in instead (a file that
        // mixes code pages).
        std::vector<CodePage> readIn = {statistics.codePage};
        for (std::size_t i = 0; i < statistics.linesInOtherCodePages.size(); ++i)
            if (statistics.linesInOtherCodePages[i] > 0)
                readIn.push_back(static_cast<CodePage>(i));
        std::vector<std::vector<std::string>> converted(readIn.size());
        for (std::size_t k = 0; k < readIn.size(); ++k) {
            LineTextConverter fixed(readIn[k]);
            for (std::string_view line : expected) {
                // Recognition drops a byte-order mark at the start of the
                // file whatever code page the first line is read in; a
                // fixed UTF-8 reading drops it by itself.
                if (converted[k].empty() && readIn[k] != CodePage::Utf8 &&
                    line.starts_with("\xEF\xBB\xBF"))
                    line.remove_prefix(3);
                converted[k].emplace_back(fixed.convert(
                    line.substr(0, fixed.rawKeepLimit(kTrelmLineWidth)), {}, kTrelmLineWidth));
            }
        }
        check(statistics.linesRead == expected.size() && statistics.linesSkipped == 0,
              message(statistics.linesRead, " lines read, ", statistics.linesSkipped,
                      " skipped, for ", expected.size(), " lines"));
        // A Ctrl-Z with more than padding behind it is reported, with the
        // bytes behind it.
        const std::size_t ctrlZ = file.find('\x1a');
        const bool cut = ctrlZ != std::string_view::npos &&
                         file.find_first_not_of(" \t\r\n\x1a", ctrlZ) != std::string_view::npos;
        check((statistics.ctrlZLine > 0) == cut &&
                  statistics.bytesAfterCtrlZ == (cut ? file.size() - ctrlZ - 1 : 0),
              message("a Ctrl-Z cut reported in line ", statistics.ctrlZLine, " with ",
                      statistics.bytesAfterCtrlZ, " bytes behind it"));
        check(table.rowCount() == static_cast<int>(expected.size()),
              message(table.rowCount(), " rows for ", expected.size(), " lines"));

        // Each row holds what its line says. Backslash mode turns on when a
        // stored value needs escapes and stays on; follow it in file order.
        bool modeAtWrite = false;
        for (int row = 0; row < table.rowCount(); ++row) {
            // The row holds its line in one of the code pages it may have
            // been read in.
            std::string firstMismatch;
            bool matched = false;
            for (std::size_t k = 0; k < readIn.size() && !matched; ++k) {
                bool mode = modeAtWrite;
                const std::string mismatch =
                    rowMismatch(table, row, converted[k][static_cast<std::size_t>(row)],
                                decimalSeparator, mode);
                if (mismatch.empty()) {
                    matched = true;
                    modeAtWrite = mode;
                } else if (firstMismatch.empty()) {
                    firstMismatch = mismatch + message(" (read as ", codePageName(readIn[k]), ")");
                }
            }
            check(matched, firstMismatch);
        }
        for (int row = 0; row < table.rowCount(); ++row)
            lines.emplace_back(table.rowAt(row).lineText());
        values = allValues(table);
        backslashMode = table.enquoteBackslash();
        table.close(); // writes the working file
    }

    // Loading the working file again gives back every row unchanged.
    TCsvDataSet reloaded;
    setupPriceListTable(reloaded);
    reloaded.setFileName(workingFile);
    reloaded.setEnquoteBackslash(backslashMode);
    reloaded.open();
    check(reloaded.rowCount() == static_cast<int>(lines.size()),
          message("the working file loads ", reloaded.rowCount(), " of ", lines.size(), " rows"));
    for (int row = 0; row < reloaded.rowCount(); ++row)
        check(reloaded.rowAt(row).lineText() == lines[static_cast<std::size_t>(row)],
              message("row ", row, " comes back as '", shown(reloaded.rowAt(row).lineText()),
                      "', not '", shown(lines[static_cast<std::size_t>(row)]), "'"));
    check(allValues(reloaded) == values, "the reloaded rows read other values");
}
