/*
 * Reads the export's price lists into the session's table one slice at a time. nextRows() clears
 * the table and calls readBatch() until a slice is full or no list is left. readBatch() opens each
 * list in turn as a PriceListReading that feeds the table through SliceSink, and it checks the row
 * limit after every batch. The first exception is kept and raised again by every later call.
 */
#include "session/price_list_stream.h"

#include "db/format_settings.h"
#include "import/line_reading_thread.h"
#include "import/table_import_sink.h"
#include "import/trelm_layout.h"
#include "session/price_list_session.h"
#include "table/csv_data_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

// The table's import sink, but room is reserved for one slice of rows, not
// for the whole list.
class PriceListStream::SliceSink : public ImportSink {
public:
    explicit SliceSink(TableImportSink& table)
        : m_table(table) {}
    void beginFile() override { m_table.beginFile(); }
    // The loop in nextRows() stops only after a batch crosses kSliceRows, so the table holds at
    // most one slice plus one batch, and room for the whole list is never reserved.
    void expectLines(std::uint64_t lines) override {
        m_table.expectLines(std::min<std::uint64_t>(lines, kSliceRows + DecodedBatch::kLines));
    }
    std::unique_ptr<LinePreparer> makePreparer() override { return m_table.makePreparer(); }
    void addLine(std::string_view line, const DecodedLine& fields,
                 const PreparedLine* prepared) override {
        m_table.addLine(line, fields, prepared);
    }
    void endFile() override { m_table.endFile(); }

private:
    TableImportSink& m_table;
};

PriceListStream::PriceListStream(PriceListSession& session, std::vector<std::string> priceLists,
                                 CodePage codePage, std::optional<std::uint64_t> rowLimit,
                                 ListRead listRead)
    : m_session(session)
    , m_priceLists(std::move(priceLists))
    , m_codePage(codePage)
    , m_rowLimit(rowLimit)
    , m_listRead(std::move(listRead))
    , m_tableSink(std::make_unique<TableImportSink>(session.table()))
    , m_sink(std::make_unique<SliceSink>(*m_tableSink)) {
    // The two extra bytes are the CR LF. Integer division drops a partial last line, and a list
    // whose size cannot be read adds nothing to the estimate.
    constexpr std::uint64_t kFullLineBytes = kTrelmLineWidth + 2;
    for (const std::string& list : m_priceLists) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(list, error);
        if (!error)
            m_expectedRows += size / kFullLineBytes;
    }
}

PriceListStream::~PriceListStream() = default;

bool PriceListStream::nextRows() {
    if (m_failure)
        std::rethrow_exception(m_failure);
    TCsvDataSet& table = m_session.table();
    // The rows of the previous slice go before the next slice is read, so m_rowsRead counts each
    // row once.
    if (table.rowCount() > 0)
        table.clearTable();
    try {
        while (table.rowCount() < kSliceRows && readBatch()) {
        }
    } catch (...) {
        // The error is kept and the open list dropped, so later calls raise it again instead of
        // reading on.
        m_failure = std::current_exception();
        m_reading.reset();
        throw;
    }
    m_rowsRead += std::uint64_t(table.rowCount());
    return table.rowCount() > 0;
}

bool PriceListStream::readBatch() {
    if (!m_reading) {
        if (m_nextList == m_priceLists.size())
            return false;
        // This is set before the open, so failedList() names the list whose opening throws. It is
        // cleared once that list is read to its end.
        m_failedList = m_priceLists[m_nextList];
        ImportOptions options;
        options.decimalSeparator = formatSettings().decimalSeparator;
        options.codePage = m_codePage;
        m_reading = std::make_unique<PriceListReading>(m_failedList, *m_sink, nullptr, options);
    }
    const bool more = m_reading->readBatch();
    if (m_rowLimit) {
        // This counts the rows of earlier slices plus those in the table now.
        const std::uint64_t rows = m_rowsRead + std::uint64_t(m_session.table().rowCount());
        if (rows > *m_rowLimit) {
            // Only the last list read to its end gives every row.
            const bool exact = !more && m_nextList + 1 == m_priceLists.size();
            throw ERowLimitPassed(rows, exact);
        }
    }
    if (!more) {
        const ImportResult result = m_reading->result();
        m_reading.reset();
        // listRead gets the list's name before m_nextList moves on. Returning true afterwards lets
        // the loop in nextRows() open the next list.
        if (m_listRead)
            m_listRead(m_priceLists[m_nextList], result);
        ++m_nextList;
        m_failedList.clear();
    }
    return true;
}
