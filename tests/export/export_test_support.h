#pragma once

// Shared pieces of the exporter tests: a table with its data source and grid
// under one owner (as in the main window), field classes that fail or that
// force the cursor walk, progress recording, a pinned locale and a runner
// for the system's Python readers.

#include "db/data_source.h"
#include "db/db_error.h"
#include "db/format_settings.h"
#include "export/db_grid_export.h"
#include "grid/db_grid.h"
#include "support/format_settings_guard.h"
#include "table/csv_table_fixture.h"
#include "xml/xml_test_support.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace exporttest {

using table_test::Article;
using table_test::readFile;
using table_test::TempDir;
using table_test::writeFile;

// A string field whose read raises in one row (0-based record number).
class TFailingStringField : public TStringField {
public:
    TFailingStringField(int size, int failingRow)
        : TStringField(size)
        , m_failingRow(failingRow) {}
    std::string asString() const override {
        if (dataSet()->recNo() == m_failingRow)
            throw EDatabaseError("Cannot read row " + std::to_string(m_failingRow));
        return TStringField::asString();
    }

private:
    int m_failingRow;
};

// Field classes that read exactly as their bases; being other classes, they
// make the exporters walk the rows with the table's cursor.
class TCursorStringField : public TStringField {
public:
    using TStringField::TStringField;
};
class TCursorIntegerField : public TIntegerField {};
class TCursorFloatField : public TFloatField {};

// How the rows of a fixture's table are read by the exporters.
enum class RowAccess { ByIndex, ByCursor };

inline const char* rowAccessName(RowAccess access) {
    return access == RowAccess::ByIndex ? "ByIndex" : "ByCursor";
}

// The window's arrangement: an owner with the grid, a table behind a data
// source. The table is open, without working file.
class GridFixture {
public:
    GridFixture()
        : m_grid(&m_owner) {}
    virtual ~GridFixture() = default;

    TComponent& owner() { return m_owner; }
    TDBGrid& grid() { return m_grid; }
    TCsvDataSet& table() { return *m_table; }
    TDataSource& source() { return m_source; }
    const TempDir& dir() const { return m_dir; }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    // Creates the table from `fieldDef`; addFields adds its persistent fields.
    // Opens it and binds the data source and the grid.
    void createTable(const std::string& fieldDef, const std::function<void(TDataSet&)>& addFields) {
        m_table = std::make_unique<TCsvDataSet>();
        m_table->setCsvFieldDef(fieldDef);
        m_table->setHasHeaderRow(false);
        m_table->setLoadsFromFile(false);
        m_table->setSavesChanges(false);
        m_table->setFileName(file("TD.csv"));
        if (addFields)
            addFields(*m_table);
        m_table->open();
        m_source.setDataSet(m_table.get());
        m_grid.setDataSource(&m_source);
    }

    // The program's price-list table (13 typed columns).
    void createPriceListTable() {
        createTable(table_test::kProgramFieldDef, table_test::addProgramFields);
    }

    void appendArticle(const Article& article) { table_test::appendArticle(*m_table, article); }

    // Appends a row whose cells are set through the fields as texts; an empty
    // text is null.
    void appendRow(const std::vector<std::string>& texts) {
        m_table->append();
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!texts[i].empty())
                m_table->field(static_cast<int>(i)).setAsString(texts[i]);
        m_table->post();
    }

private:
    TempDir m_dir;
    TComponent m_owner;
    TDBGrid m_grid;
    TDataSource m_source;
    std::unique_ptr<TCsvDataSet> m_table;
};

// Adds a string, an integer and a float field named as given, of the
// classes that `access` needs.
inline void addTypedFields(TDataSet& table, RowAccess access, const std::string& text,
                           const std::string& integer, const std::string& number) {
    std::unique_ptr<TField> t, i, n;
    if (access == RowAccess::ByIndex) {
        t = std::make_unique<TStringField>(20);
        i = std::make_unique<TIntegerField>();
        n = std::make_unique<TFloatField>();
    } else {
        t = std::make_unique<TCursorStringField>(20);
        i = std::make_unique<TCursorIntegerField>();
        n = std::make_unique<TCursorFloatField>();
    }
    t->setFieldName(text);
    i->setFieldName(integer);
    n->setFieldName(number);
    table.addField(std::move(t));
    table.addField(std::move(i));
    table.addField(std::move(n));
}

struct ProgressReport {
    std::uint32_t min, max, position;
    std::string text;
    bool operator==(const ProgressReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ProgressReport& r) {
    return out << "(" << r.min << ", " << r.max << ", " << r.position << ", \"" << r.text << "\")";
}

// Records every report; answers false at report number `stopAt` (0-based,
// -1: never).
inline TExportProgressEvent recordProgress(std::vector<ProgressReport>& reports, int stopAt = -1) {
    return [&reports, stopAt](TCustomDBGridExport&, std::uint32_t min, std::uint32_t max,
                              std::uint32_t position, const std::string& text, bool& aContinue) {
        if (static_cast<int>(reports.size()) == stopAt)
            aContinue = false;
        reports.push_back({min, max, position, text});
    };
}

using testsupport::DecimalSeparatorGuard;

// The system's Python, which has the readers installed.
inline constexpr const char* kSystemPython = "/usr/bin/python3";

// Runs a shell command, collecting stdout and stderr.
using xmltest::CommandResult;
using xmltest::runCommand;

// Runs a Python script (written to a file in `dir`) with the given argument.
inline CommandResult runPython(const TempDir& dir, const std::string& script,
                               const std::string& argument) {
    const std::string scriptFile = dir.file("reader.py");
    writeFile(scriptFile, script);
    return runCommand(std::string(kSystemPython) + " '" + scriptFile + "' '" + argument + "'");
}

inline bool executableExists(const char* path) {
    return testsupport::isExecutable(path);
}

// The golden file's bytes.
inline std::string goldenFile(const std::string& name) {
    return readFile(std::string(TRELM_TEST_DATA_DIR) + "/" + name);
}

// The lines joined, each ending in CR LF.
inline std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace exporttest
