#pragma once

#include "base/code_pages.h"
#include "base/file_error.h"
#include "export/export_class.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class AutomationRegistry;

// The batch mode's work, run on a price-list session (session/) without a
// working file: the price lists imported in order, an optional sort, and one
// export of the grid (its 13 columns in grid order) with the exporter of the
// chosen format and the defaults the window uses (the CSV export with the
// comma).
//
//   1. check the target and stage it (session/staged_target.h): not a
//      directory, not one of the price lists, its folder writable, a device
//      or pipe only for a streaming format   -> BatchError, nothing read
//   2. import every price list in order       -> BatchError at the first
//                                                that cannot be read
//   3. sort by the sort list, ascending       (when one is given)
//   4. export through the stand-in; it replaces the target only when the
//      export was complete                    -> BatchError otherwise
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
    // Where the Word and Excel exports find their servers; null: a registry
    // of the built-in servers made for this run.
    AutomationRegistry* documentServers = nullptr;
};

// A batch step that failed. what() is one line naming the file concerned.
class BatchError : public FileError {
public:
    explicit BatchError(const std::string& message)
        : FileError(message) {}
};

// Runs steps 1 to 4. REQUIRES: setFormatSettings() was called (the price
// fields are read and written with its decimal separator). progress may be
// null. Raises BatchError.
void runBatchExport(const BatchExportRequest& request, BatchProgress* progress);
