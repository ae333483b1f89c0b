/*
 * Lists every fuzz entry under its target name in one static table, so the libFuzzer targets and
 * the replay test look up entries in the same fixed order.
 */
#include "fuzz_entries.h"

#include <array>

std::span<const FuzzEntry> fuzzEntries() {
    // The count must match the initializers; a larger count would leave entries with a null name
    // and function at the end.
    static constexpr std::array<FuzzEntry, 11> kEntries = {{
        {"trelm_line", fuzzTrelmLine},
        {"price_list_import", fuzzPriceListImport},
        {"csv_line", fuzzCsvLine},
        {"working_file", fuzzWorkingFile},
        {"cell_text", fuzzCellText},
        {"sort", fuzzSort},
        {"cell_address", fuzzCellAddress},
        {"exported_cell_address", fuzzExportedCellAddress},
        {"export_target", fuzzExportTarget},
        {"csv_export", fuzzCsvExport},
        {"xml_export", fuzzXmlExport},
    }};
    return kEntries;
}
