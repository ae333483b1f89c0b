#pragma once

#include "base/code_pages.h"
#include "export/db_grid_export.h"
#include "import/price_list_import.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class PriceListSession;
class TableImportSink;

// The price lists of an export read while the export writes them: each
// nextRows() empties the session's table and reads the next slice of lines
// into it (kSliceRows and a little more, never split across a batch of the
// import), list after list in order, so that the table holds one slice
// whatever the lists' size. An export with this feed writes the rows of
// the lists exactly as one of the table built by importing them all.
//
//   the next list cannot be read   -> the import's error (EInOutError,
//                                     EImportError) is raised and kept in
//                                     failure(), with the list in failedList()
//   more rows than rowLimit        -> ERowLimitPassed at the batch of lines
//                                     that passes it, kept in failure()
//   a list read to its end         -> listRead(list, its ImportResult)
//
// After a failure nextRows() raises it again and reads nothing more.
// Single-threaded: the session's thread; the import reads ahead on a
// thread of its own (price_list_import.h).
class PriceListStream : public ExportRowFeed {
public:
    static constexpr int kSliceRows = 32768;

    // More rows than the target holds came. `rows` is the rows read so far;
    // `exact` is true when they are all the lists' rows (the last list
    // ended in the batch that passed the limit), else there are more.
    class ERowLimitPassed : public std::runtime_error {
    public:
        ERowLimitPassed(std::uint64_t rows, bool exact)
            : std::runtime_error("more rows than the target holds")
            , rows(rows)
            , exact(exact) {}
        std::uint64_t rows;
        bool exact;
    };

    using ListRead = std::function<void(const std::string& list, const ImportResult& result)>;

    // REQUIRES: the session's table is open and empty; the session outlives
    // this object. `rowLimit`: the most rows the target holds (none: any).
    PriceListStream(PriceListSession& session, std::vector<std::string> priceLists,
                    CodePage codePage, std::optional<std::uint64_t> rowLimit, ListRead listRead);
    ~PriceListStream() override;
    PriceListStream(const PriceListStream&) = delete;
    PriceListStream& operator=(const PriceListStream&) = delete;

    bool nextRows() override;
    // The lists' sizes over the bytes of a full line with CR LF.
    std::uint64_t expectedRows() const override { return m_expectedRows; }

    // The error that ended the reading; null while there is none.
    std::exception_ptr failure() const { return m_failure; }
    const std::string& failedList() const { return m_failedList; }
    // Rows read into the table so far, over every slice.
    std::uint64_t rowsRead() const { return m_rowsRead; }

private:
    class SliceSink;

    // Reads one batch of the current list (opening it first); false when
    // no list is left.
    bool readBatch();

    PriceListSession& m_session;
    std::vector<std::string> m_priceLists;
    CodePage m_codePage;
    std::optional<std::uint64_t> m_rowLimit;
    ListRead m_listRead;
    std::uint64_t m_expectedRows = 0;

    std::size_t m_nextList = 0; // the list read now, or the next one
    std::unique_ptr<TableImportSink> m_tableSink;
    std::unique_ptr<SliceSink> m_sink;
    std::unique_ptr<PriceListReading> m_reading; // the list being read, or null
    std::uint64_t m_rowsRead = 0;
    std::exception_ptr m_failure;
    std::string m_failedList;
};
