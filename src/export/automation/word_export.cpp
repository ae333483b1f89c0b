/*
 * Drives a word-processor automation server to build the grid's export document. buildDocument()
 * adds a document, sets the font and orientation from the grid, and adds a table sized to the
 * visible columns and the records plus a title row. It fills the titles and then the cell texts
 * during the base class's row walk, and appends a date line. closeOutput() then either closes the
 * document without saving and quits the server, or only drops the reference, depending on close()
 * and on whether the server was already running. The date comes from m_clock, which can be
 * replaced so that the line is predictable.
 */
#include "export/automation/word_export.h"

#include "db/data_set.h"
#include "db/format_settings.h"
#include "grid/db_grid.h"

#include <cstdint>
#include <stdexcept>

namespace {

constexpr const char* wordProgId = "Word.Application";
// The word processor's "do not save changes" for Document.Close.
constexpr std::int32_t wdDoNotSaveChanges = 0;

// Fills a std::tm through POSIX localtime_r, which writes into the caller's struct rather than a
// shared static one.
std::tm currentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string formatTime(const std::string& pattern, const std::tm& time) {
    if (pattern.empty())
        return {};
    // strftime gives 0 both for an empty result and for a buffer too small.
    for (std::size_t size = 64; size <= 4096; size *= 2) {
        // Buffers of 64, 128, up to 4096 bytes are tried in turn. A pattern whose result is empty,
        // or needs more than 4095 bytes, therefore ends as an empty string after seven tries.
        std::string text(size, '\0');
        const std::size_t length = std::strftime(text.data(), text.size(), pattern.c_str(), &time);
        if (length > 0) {
            text.resize(length);
            return text;
        }
    }
    return {};
}

} // namespace

TDBGridWordExport::TDBGridWordExport(TComponent* owner, AutomationRegistry& registry)
    : TOleServerExport(owner, registry, wordProgId, "ActiveDocument")
    , m_clock(currentLocalTime) {
    setCaption("Exporting to MS Word...");
}

TDBGridWordExport::~TDBGridWordExport() {
    closeOutputQuietly();
}

void TDBGridWordExport::setWordFormat(TWordGridFormat format) {
    // Only 16 to 23 pass. A value such as 15 or 24 raises before m_wordFormat changes, so the old
    // format stays.
    if (!isWordGridFormat(format))
        throw std::invalid_argument("WordFormat " + std::to_string(format) +
                                    " is not a table format from 16 to 23");
    m_wordFormat = format;
}

std::string TDBGridWordExport::dateText(const std::tm& time) {
    // Both parts read the current formatSettings(). An empty pattern gives an empty part, but the
    // spaces around it stay.
    const FormatSettings& settings = formatSettings();
    return "Date " + formatTime(settings.shortDateFormat, time) + " " +
           formatTime(settings.longTimeFormat, time);
}

void TDBGridWordExport::buildDocument(bool& result) {
    const OleVariant& app = server();
    // A server that was already running keeps its own visibility; only a server the export started
    // is set to visible().
    if (!reusedInstance())
        app.put("Visible", visible()); // 1
    app.get("Documents").call("Add");  // 2

    const std::vector<TRecordColumn>& columns = columnTable();
    // The table is as wide as the number of visible columns, counted before call 7 because
    // Tables.Add needs the column count up front. Invisible columns get no table column.
    std::int32_t visibleColumns = 0;
    for (const TRecordColumn& entry : columns)
        if (entry.isVisible)
            ++visibleColumns;
    const std::int32_t records = dataSet().recordCount();

    const TFont& font = grid()->font();
    app.get("ActiveDocument").get("Range").get("Font").put("Name", font.name); // 3
    app.get("ActiveDocument").get("Range").get("Font").put("Size", font.size); // 4
    app.get("ActiveDocument")
        .get("PageSetup")
        .put("Orientation", static_cast<std::int32_t>(orientation())); // 5

    // The range is taken while the document is still empty, so the table fills the document and
    // the date line of call 8 lands after it.
    const OleVariant range = app.get("ActiveDocument").get("Range"); // 6
    // Held in a variable because the third argument of Tables.Add is passed by reference.
    OleVariant columnCount = visibleColumns;
    // Row 1 holds the titles and each record gets one more row, hence records + 1; 10 records give
    // an 11-row table.
    const OleVariant table = app.get("ActiveDocument")
                                 .get("Tables")
                                 .call("Add", {range, records + 1, byRef(columnCount)}); // 7
    app.get("ActiveDocument").get("Range").call("InsertAfter", {dateText(m_clock())});   // 8
    // The format is applied before the cells are filled, and call 12 applies it again once all
    // text is in.
    table.call("AutoFormat", {}, {{"Format", m_wordFormat}});                            // 9

    // Titles go to row 1. The column number counts only visible columns, starting at 1.
    std::int32_t column = 1;
    for (const TRecordColumn& entry : columns) {
        if (!entry.isVisible)
            continue;
        OleVariant columnArg = column;
        OleVariant title = entry.titleCaption;
        table.call("Cell", {std::int32_t{1}, byRef(columnArg)})
            .get("Range")
            .call("InsertAfter", {byRef(title)}); // 10
        ++column;
    }

    // Data rows start at 2, below the title row. text is reused for every cell.
    std::int32_t row = 2;
    std::string text;
    walkRows(
        [&] {
            std::int32_t column = 1;
            for (const TRecordColumn& entry : columns) {
                if (entry.canExport) {
                    // A failure is caught per cell. result turns false and handleExportError()
                    // records it, rethrowing unless silent; when it returns, the remaining cells
                    // of the row are still tried.
                    try {
                        if (readCellText(entry, text)) {
                            OleVariant rowArg = row;
                            OleVariant columnArg = column;
                            table.call("Cell", {byRef(rowArg), byRef(columnArg)})
                                .get("Range")
                                .call("InsertAfter", {text}); // 11
                        }
                    } catch (...) {
                        result = false;
                        handleExportError();
                    }
                }
                // column advances for every visible column, exportable or not and null or not, so
                // each value stays under its title. A false readCellText means null, and that cell
                // stays empty.
                if (entry.isVisible)
                    ++column;
            }
            // row advances once per walked record, whether or not any cell got text.
            ++row;
        },
        [] {});
    // Runs after the whole walk, so the format also covers the text that was just inserted.
    table.call("UpdateAutoFormat"); // 12
}

void TDBGridWordExport::closeOutput() {
    // Without a connected server, or with scNever, nothing is closed or released here.
    if (server().isEmpty() || close() == TOleServerClose::scNever)
        return;
    try {
        // With scNewInstance, only a server the export started is closed and quit; a reused server
        // only loses this reference.
        if (close() == TOleServerClose::scAlways || !reusedInstance()) {
            // The optional OriginalFormat and RouteDocument arguments are passed by reference as
            // missing, so only the don't-save choice is given.
            OleVariant originalFormat = OleVariant::missing();
            OleVariant routeDocument = OleVariant::missing();
            server()
                .get("ActiveDocument")
                .call("Close",
                      {wdDoNotSaveChanges, byRef(originalFormat), byRef(routeDocument)}); // 14
            server().call("Quit");                                                        // 15
        }
        releaseServer();
    } catch (...) {
        // A failure in Close or Quit skips releaseServer(), so the reference is still held
        // afterwards.
        handleExportError();
    }
}
