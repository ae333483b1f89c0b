// Fuzz entries of the exporters' output: what the CSV and the XML export
// write is read back by an independent reader and must give the grid's
// texts.

#include "base/windows1252.h"
#include "db/data_source.h"
#include "db/db_error.h"
#include "export/csv_export.h"
#include "export/xml/xml_export.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "grid/db_grid.h"
#include "table/csv_data_set.h"

#include <expat.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace fuzz;

namespace {

// kCellSize matches the field size in the table definition and the length byte's modulus in fill.
// kMaxRows caps the grid at 64 rows whatever the input's length. kTitles names the grid columns
// and is the expected CSV title record and XML attribute names.
constexpr int kColumns = 3;
constexpr int kCellSize = 60;
constexpr std::size_t kMaxRows = 64;
const char* const kTitles[kColumns] = {"A", "B", "C"};

using Rows = std::vector<std::vector<std::string>>;

// A table of three text columns in a grid, as the window arranges them.
class GridUnderTest {
public:
    // m_owner is declared first, so it is constructed before m_grid takes its address.
    GridUnderTest()
        : m_grid(&m_owner) {
        m_table.setCsvFieldDef("A:$60,B:$60,C:$60");
        // Without a header row and without loading or saving, the table opens empty, so fill adds
        // its only rows and nothing reaches TD.csv.
        m_table.setHasHeaderRow(false);
        m_table.setLoadsFromFile(false);
        m_table.setSavesChanges(false);
        m_table.setFileName(scratchDirectory() + "/TD.csv");
        m_table.open();
        // The data source links the grid to the table. Each column is added under its title, in
        // the order the exports and both readers expect.
        m_source.setDataSet(&m_table);
        m_grid.setDataSource(&m_source);
        for (const char* title : kTitles)
            m_grid.addColumn(title);
    }

    // Rows from the input: each cell a length byte (mod 61) and its bytes.
    // A row the table refuses is left out.
    void fill(FuzzInput& input) {
        // The loop stops when the input runs out or 64 rows are posted. A refused row is cancelled
        // and does not count toward the cap.
        while (!input.rest().empty() &&
               static_cast<std::size_t>(m_table.recordCount()) < kMaxRows) {
            std::string cells[kColumns];
            for (std::string& cell : cells) {
                // For example, length byte 133 gives 133 % 61 = 72 % 61 = 11 bytes. If fewer bytes
                // remain, substr gives only those, and the loop below consumes exactly the bytes
                // kept, so the next length byte follows the cell.
                const std::size_t length = input.takeByte() % (kCellSize + 1);
                const std::string_view rest = input.rest();
                cell.assign(rest.substr(0, length));
                for (std::size_t i = 0; i < cell.size(); ++i)
                    input.takeByte();
            }
            // An empty cell is never set and stays null. If any step throws the table's error,
            // cancel discards the half-built record, so it is absent from both texts() and the
            // export.
            try {
                m_table.append();
                for (int c = 0; c < kColumns; ++c)
                    if (!cells[c].empty())
                        m_table.field(c).setAsString(cells[c]);
                m_table.post();
            } catch (const EDatabaseError&) {
                m_table.cancel();
            }
        }
    }

    // The grid's texts, row by row, as the fields give them.
    Rows texts() {
        Rows rows;
        // fill leaves the cursor on the last posted row, so the walk rewinds first. A null field
        // reads as an empty string, the same text an empty exported cell parses back to.
        m_table.first();
        while (!m_table.eof()) {
            std::vector<std::string> row;
            for (int c = 0; c < kColumns; ++c)
                row.push_back(m_table.field(c).isNull() ? std::string()
                                                        : m_table.field(c).asString());
            rows.push_back(std::move(row));
            m_table.next();
        }
        return rows;
    }

    TComponent& owner() { return m_owner; }
    TDBGrid& grid() { return m_grid; }

private:
    TComponent m_owner;
    TDBGrid m_grid;
    TDataSource m_source;
    TCsvDataSet m_table;
};

// RFC 4180 records of `text`: fields split at `separator`, records ended by
// CR LF; a field that starts with a double quote runs to the next lone double
// quote, "" inside it standing for one. Throws FuzzCheckFailure on text that
// breaks the grammar.
Rows parseCsv(std::string_view text, char separator) {
    Rows records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        // Inside quotes any byte is kept, CR and LF included. A doubled quote adds one quote and
        // the scan goes on. A lone quote closes the field.
        if (text[i] == '"') {
            ++i;
            for (;;) {
                check(i < text.size(), "a quoted field is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // After a closing quote only the separator or CR may follow. For example, "ab"x fails
            // on byte 120, and a quote at the very end fails with -1.
            check(i < text.size() && (text[i] == separator || text[i] == '\r'),
                  message("a quoted field is followed by byte ",
                          i < text.size() ? int(static_cast<unsigned char>(text[i])) : -1));
        } else {
            // An unquoted field may not hold a quote or a bare LF, so the export must quote any
            // cell containing one.
            while (i < text.size() && text[i] != separator && text[i] != '\r') {
                check(text[i] != '"' && text[i] != '\n',
                      message("an unquoted field holds byte ", int(text[i])));
                field += text[i++];
            }
        }
        // Every field must be followed by a separator or CR, so text without a final CR LF fails,
        // while empty text gives no records.
        check(i < text.size(), "the last record has no line end");
        // A separator closes the field but not the record. A separator just before CR LF therefore
        // yields an empty last field, which is why expected rows get an extra empty cell.
        if (text[i] == separator) {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        check(i + 1 < text.size() && text[i + 1] == '\n', "a CR without LF ends a record");
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
        i += 2;
    }
    return records;
}

// Brackets around each cell make empty cells and field boundaries visible in failure messages.
std::string shownRow(const std::vector<std::string>& row) {
    std::string text;
    for (const std::string& cell : row)
        text += "[" + shown(cell) + "]";
    return text;
}

// What an XML parser must read for a grid text (UTF-8): every byte as its
// Windows-1252 character, the control bytes XML 1.0 cannot carry as U+FFFD.
std::string xmlReadBack(std::string_view text) {
    // For example, byte 0x01 becomes U+FFFD, written as EF BF BD, and 'A' stays 'A'. Tab, LF and
    // CR are kept as they are. An XML parser normalises literal ones in attributes to spaces, so
    // this expectation holds only if the export writes them as character references.
    std::string utf8;
    for (const unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            windows1252::appendUtf8(utf8, 0xFFFD);
        else
            windows1252::appendUtf8(utf8, windows1252::codePoint(c));
    }
    return utf8;
}

// The ROW elements' attributes, read with expat.
struct PacketReader {
    Rows rows;
    std::vector<std::string> names;
    // Set when the i-th attribute of a ROW is not named kTitles[i % 3]. A ROW with a fourth
    // attribute is compared against "A" again.
    bool rowsHaveOtherNames = false;

    static void startElement(void* self, const XML_Char* name, const XML_Char** attributes) {
        // Expat passes attributes as name/value pairs ending in a null pointer. Elements other
        // than ROW are ignored, and rows are appended in document order.
        auto& reader = *static_cast<PacketReader*>(self);
        if (std::string_view(name) != "ROW")
            return;
        std::vector<std::string> row;
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            if (std::string_view(attributes[i]) != kTitles[row.size() % kColumns])
                reader.rowsHaveOtherNames = true;
            row.emplace_back(attributes[i + 1]);
        }
        reader.rows.push_back(std::move(row));
    }
};

std::string exportedFile(TCustomDBGridExport& exporter, const std::string& name) {
    // Each run writes over the same scratch file. A failed run fails the check with the exporter's
    // own message, before any reading.
    const std::string path = scratchDirectory() + "/" + name;
    exporter.setFileName(path);
    check(exporter.run(), message("the export failed: ", exporter.lastExceptionMessage()));
    return readWholeFile(path);
}

} // namespace

void fuzzCsvExport(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t options = input.takeByte();
    GridUnderTest grid;
    grid.fill(input);
    const Rows texts = grid.texts();

    TDBGridCSVExport exporter(&grid.owner());
    exporter.setGrid(&grid.grid());
    // The option byte's value mod 5 selects the separator, and bit 7 turns on the title record.
    // The parser uses only the first character of separatorText.
    exporter.setExportSeparator(static_cast<TExportSeparator>(options % 5));
    exporter.setShowColumnName((options & 0x80) != 0);
    const std::string text = exportedFile(exporter, "out.csv");

    const Rows records = parseCsv(text, exporter.separatorText()[0]);
    std::size_t first = 0;
    if (exporter.showColumnName()) {
        check(!records.empty(), "no title record");
        // The title record ends with the same trailing empty field as every data record.
        check(records[0] == std::vector<std::string>{"A", "B", "C", ""},
              message("title record ", shownRow(records[0])));
        first = 1;
    }
    // Checking the count before the loop keeps records[first + r] within range.
    check(records.size() == first + texts.size(),
          message(records.size() - first, " records for ", texts.size(), " rows"));
    for (std::size_t r = 0; r < texts.size(); ++r) {
        // Every record ends with a separator: one empty field after the cells.
        std::vector<std::string> expected = texts[r];
        expected.emplace_back();
        check(records[first + r] == expected,
              message("row ", r, " reads back as ", shownRow(records[first + r]), " for ",
                      shownRow(expected)));
    }
}

void fuzzXmlExport(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    input.takeByte(); // the same input layout as the CSV export
    GridUnderTest grid;
    grid.fill(input);
    const Rows texts = grid.texts();

    TDBGridXMLExport exporter(&grid.owner());
    exporter.setGrid(&grid.grid());
    const std::string text = exportedFile(exporter, "out.xml");

    PacketReader reader;
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                   XML_ParserFree);
    check(parser != nullptr, "expat could not start");
    XML_SetUserData(parser.get(), &reader);
    XML_SetStartElementHandler(parser.get(), &PacketReader::startElement);
    // Passing XML_TRUE parses the whole packet as final, so an unclosed element or a truncated
    // document counts as not well-formed.
    const bool wellFormed = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()),
                                      XML_TRUE) == XML_STATUS_OK;
    check(wellFormed, message("not well-formed: ", XML_ErrorString(XML_GetErrorCode(parser.get())),
                              " at line ", XML_GetCurrentLineNumber(parser.get()), " column ",
                              XML_GetCurrentColumnNumber(parser.get())));
    // Names are checked before counts and values, so a misnamed attribute is reported as such
    // rather than as a value mismatch.
    check(!reader.rowsHaveOtherNames, "a ROW attribute is not named after its column");
    check(reader.rows.size() == texts.size(),
          message(reader.rows.size(), " ROW elements for ", texts.size(), " rows"));
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<std::string> expected;
        // Each expected row has three cells, so a ROW that omits an attribute for an empty cell
        // fails here.
        for (const std::string& cell : texts[r])
            expected.push_back(xmlReadBack(cell));
        check(reader.rows[r] == expected,
              message("row ", r, " reads back as ", shownRow(reader.rows[r]), " for ",
                      shownRow(expected)));
    }
}
