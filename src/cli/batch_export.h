#pragma once

#include "base/code_pages.h"

#include "export/export_class.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The batch mode's work: the price lists imported in order into a
// price-list table of its own (no working file is read or written), an
// optional sort, and one export of the price-list grid (its 13 columns in
// grid order) with the exporter of the chosen format and the defaults the
// window uses (the CSV export with the comma).
//
//   1. set up the table (case-insensitive sort) and the grid; open the table
//   2. import every price list in order          -> BatchError at the first
//                                                   that cannot be read
//   3. sort by the sort list, ascending          (when one is given)
//   4. export to a stand-in of the target (staged_target.h) and move it over
//      the target when the run returned true and recorded no error
//                                                -> BatchError otherwise
// Nothing is written to the target unless every step succeeded.

// Where the export's progress goes. Called from inside the export run.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // After each row, and once before the first: `caption` the exporter's
    // text ("Exporting to MS Excel..."), `position` the rows written of `max`.
    virtual void report(const std::string& caption, std::uint32_t position, std::uint32_t max) = 0;
    // The export has ended, well or not. Must not throw.
    virtual void finish() {}
};

struct BatchExportRequest {
    std::vector<std::string> priceLists;
    // Checked before with checkPriceListSortList(); nullopt: file order.
    std::optional<std::string> sortList;
    // The code page the price lists are read in (recognised by default).
    CodePage codePage = CodePage::Automatic;
    std::string fileName;
    TExportFormat format = TExportFormat::efCSV;
};

// A batch step that failed. what() is one line naming the file concerned.
class BatchError : public std::runtime_error {
public:
    explicit BatchError(const std::string& message)
        : std::runtime_error(message) {}
};

// The exporters of the five formats, the Word and Excel ones with the
// process's built-in document servers.
TExportClassRegistry batchExportClasses();

// Runs steps 1 to 4. REQUIRES: setFormatSettings() was called (the price
// fields are read and written with its decimal separator). progress may be
// null. Raises BatchError.
void runBatchExport(const BatchExportRequest& request, BatchProgress* progress);
