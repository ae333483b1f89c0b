#include "word_export.h"

#include "builtin_servers.h"
#include "db/data_set.h"
#include "db/format_settings.h"
#include "grid/db_grid.h"
#include "ole_server_connection.h"

#include <cstdint>
#include <stdexcept>

namespace {

constexpr const char* wordProgId = "Word.Application";
// The word processor's "do not save changes" for Document.Close.
constexpr std::int32_t wdDoNotSaveChanges = 0;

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

TDBGridWordExport::TDBGridWordExport(TComponent* owner)
    : TDBGridWordExport(owner, defaultAutomationRegistry()) {}

TDBGridWordExport::TDBGridWordExport(TComponent* owner, AutomationRegistry& registry)
    : TCustomDBGridExport(owner)
    , m_registry(&registry)
    , m_clock(currentLocalTime) {
    setCaption("Exporting to MS Word...");
}

TDBGridWordExport::~TDBGridWordExport() {
    // Closes the server as closeOutput() does. An error of it has nobody left
    // to reach: it is dropped, and m_server releases the reference anyway.
    try {
        closeOutput();
    } catch (...) {
    }
}

void TDBGridWordExport::setWordFormat(TWordGridFormat format) {
    if (!isWordGridFormat(format))
        throw std::invalid_argument("WordFormat " + std::to_string(format) +
                                    " is not a table format from 16 to 23");
    m_wordFormat = format;
}

std::string TDBGridWordExport::dateText(const std::tm& time) {
    const FormatSettings& settings = formatSettings();
    return "Date " + formatTime(settings.shortDateFormat, time) + " " +
           formatTime(settings.longTimeFormat, time);
}

bool TDBGridWordExport::generateOutput() {
    m_reusedInstance = true;
    try {
        OleServerConnection connection = attachOrStartOleServer(*m_registry, wordProgId);
        m_server = std::move(connection.server);
        m_reusedInstance = connection.reusedInstance;
    } catch (...) {
        m_server = OleVariant();
        m_reusedInstance = false;
        handleExportError();
        // Nothing can be generated: the run fails, so an existing target file
        // is kept and the window reports the recorded error.
        return false;
    }

    bool result = true;
    try {
        buildDocument(result);
    } catch (...) {
        // A call outside the cells failed: the rest is skipped, and what was
        // built so far is saved unless a cell failed before.
        handleExportError();
    }
    return result;
}

void TDBGridWordExport::buildDocument(bool& result) {
    if (!m_reusedInstance)
        m_server.put("Visible", m_visible); // 1
    m_server.get("Documents").call("Add");  // 2

    const std::vector<TRecordColumn>& columns = columnTable();
    std::int32_t visibleColumns = 0;
    for (const TRecordColumn& entry : columns)
        if (entry.isVisible)
            ++visibleColumns;
    const std::int32_t records = dataSet().recordCount();

    const TFont& font = grid()->font();
    m_server.get("ActiveDocument").get("Range").get("Font").put("Name", font.name); // 3
    m_server.get("ActiveDocument").get("Range").get("Font").put("Size", font.size); // 4
    m_server.get("ActiveDocument")
        .get("PageSetup")
        .put("Orientation", static_cast<std::int32_t>(m_orientation)); // 5

    const OleVariant range = m_server.get("ActiveDocument").get("Range"); // 6
    OleVariant columnCount = visibleColumns;
    const OleVariant table = m_server.get("ActiveDocument")
                                 .get("Tables")
                                 .call("Add", {range, records + 1, byRef(columnCount)});    // 7
    m_server.get("ActiveDocument").get("Range").call("InsertAfter", {dateText(m_clock())}); // 8
    table.call("AutoFormat", {}, {{"Format", m_wordFormat}});                               // 9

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

    std::int32_t row = 2;
    std::string text;
    walkRows(
        [&] {
            std::int32_t column = 1;
            for (const TRecordColumn& entry : columns) {
                if (entry.canExport) {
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
                if (entry.isVisible)
                    ++column;
            }
            ++row;
        },
        [] {});
    table.call("UpdateAutoFormat"); // 12
}

void TDBGridWordExport::saveOutput() {
    TCustomDBGridExport::saveOutput();
    if (m_server.isEmpty())
        return;
    try {
        OleVariant name = fileName();
        m_server.get("ActiveDocument").call("SaveAs", {byRef(name)}); // 13
    } catch (...) {
        handleExportError();
    }
}

void TDBGridWordExport::closeOutput() {
    if (m_server.isEmpty() || m_close == TOleServerClose::scNever)
        return;
    try {
        if (m_close == TOleServerClose::scAlways || !m_reusedInstance) {
            OleVariant originalFormat = OleVariant::missing();
            OleVariant routeDocument = OleVariant::missing();
            m_server.get("ActiveDocument")
                .call("Close",
                      {wdDoNotSaveChanges, byRef(originalFormat), byRef(routeDocument)}); // 14
            m_server.call("Quit");                                                        // 15
        }
        m_server = OleVariant();
    } catch (...) {
        handleExportError();
    }
}
