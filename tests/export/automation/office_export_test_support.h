#pragma once

// Shared pieces of the Word and Excel exporter tests: the grid fixture with a
// recording server in a registry of its own, a small typed table, and the
// call log as lines.

#include "export/automation/automation_registry.h"
#include "export_test_support.h"
#include "support/recording_server.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace officetest {

using namespace exporttest;

// The recording server's log, one rendered call a line.
using Log = std::vector<std::string>;

inline Log operator+(Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A fixed local time: 2024-03-05 14:07:09.
inline std::tm fixedLocalTime() {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 14;
    time.tm_min = 7;
    time.tm_sec = 9;
    time.tm_isdst = -1;
    return time;
}

// The window's arrangement with a recording server standing in for Word and
// Excel (installed, not running, until a test says otherwise).
class OfficeExportFixture : public GridFixture {
public:
    OfficeExportFixture() { server.install(registry, ServerPresence::Installed); }

    // NAME (string), QTY (integer), PRICE (float) under the titles "Name",
    // "Qty", "Price", read as `access` says; rows ("Bolt", 3, 1.5) and
    // ("Nut", null, 0.25), the prices written in the pinned locale.
    void createSmallTable(RowAccess access) {
        createTable("NAME:$20,QTY:%,PRICE:&", [access](TDataSet& table) {
            addTypedFields(table, access, "NAME", "QTY", "PRICE");
        });
        const char* titles[] = {"Name", "Qty", "Price"};
        const char* fields[] = {"NAME", "QTY", "PRICE"};
        for (int i = 0; i < 3; ++i)
            grid().addColumn(fields[i]).setTitleCaption(titles[i]);
        const std::string point(1, formatSettings().decimalSeparator);
        appendRow({"Bolt", "3", "1" + point + "5"});
        appendRow({"Nut", "", "0" + point + "25"});
    }

    // An exporter of class T on the fixture's grid and registry, writing
    // `name` in the fixture's directory, owned like the window's.
    template <class T> std::unique_ptr<T> makeExporter(const std::string& name = "out") {
        auto exporter = std::make_unique<T>(&owner(), registry);
        exporter->setGrid(&grid());
        exporter->setFileName(file(name));
        return exporter;
    }

    AutomationRegistry registry;
    RecordingServer server;
};

} // namespace officetest
