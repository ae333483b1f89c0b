/*
 * Tests RecordingServer, the fake Word and Excel server installed into an AutomationRegistry. The
 * tests cover its text log of calls, its structured call records, the faults it can be told to
 * inject, how each ServerPresence answers attach and start, and its count of live objects. Each
 * test builds its own registry and server, so the tests share no state. Objects it hands out are
 * stubs named by the path of members that reached them, starting at "app", and each member call
 * adds one line "path.Member(kind, [args])".
 */
#include "support/error_message.h"
#include "support/recording_server.h"

#include <gtest/gtest.h>

namespace {

// messageOf runs a callable and returns the text of the EOleError it throws, or "(no error)" when
// it returns normally; the presence test relies on that text.
const auto messageOf = &testsupport::messageOf<EOleError>;

// An object returned by a call takes the caller's path plus the member name, so the table from
// Tables.Add logs as "app.ActiveDocument.Tables.Add". Each get is logged on its own, so every
// repeated ActiveDocument access appears again. Arguments render as kind:value, with a leading &
// when by reference. An object argument shows its path, and a named argument shows Name:=value.
// Backslashes and quotes inside strings are escaped.
TEST(RecordingServerLog, RendersEveryCallWithArgumentKinds) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    const OleVariant app = registry.createOleObject("Word.Application");

    app.put("Visible", false);
    app.get("Documents").call("Add");
    const OleVariant range = app.get("ActiveDocument").get("Range");
    OleVariant columns = std::int32_t{13};
    const OleVariant table = app.get("ActiveDocument")
                                 .get("Tables")
                                 .call("Add", {range, std::int32_t{3}, byRef(columns)});
    table.call("AutoFormat", {}, {{"Format", std::int32_t{18}}});
    OleVariant fileName = "C:\\out\\a \"b\".doc";
    app.get("ActiveDocument").call("SaveAs", {byRef(fileName)});
    OleVariant dontSave = std::int32_t{0};
    OleVariant missing1 = OleVariant::missing();
    OleVariant missing2 = OleVariant::missing();
    app.get("ActiveDocument").call("Close", {byRef(dontSave), byRef(missing1), byRef(missing2)});
    app.call("Quit");

    EXPECT_EQ(
        server.log(),
        "app.Visible(put, [bool:false])\n"
        "app.Documents(get)\n"
        "app.Documents.Add(method)\n"
        "app.ActiveDocument(get)\n"
        "app.ActiveDocument.Range(get)\n"
        "app.ActiveDocument(get)\n"
        "app.ActiveDocument.Tables(get)\n"
        "app.ActiveDocument.Tables.Add(method, [obj:app.ActiveDocument.Range, int:3, &int:13])\n"
        "app.ActiveDocument.Tables.Add.AutoFormat(method, [Format:=int:18])\n"
        "app.ActiveDocument(get)\n"
        "app.ActiveDocument.SaveAs(method, [&str:\"C:\\\\out\\\\a \\\"b\\\".doc\"])\n"
        "app.ActiveDocument(get)\n"
        "app.ActiveDocument.Close(method, [&int:0, &missing, &missing])\n"
        "app.Quit(method)\n");
}

// Doubles print in short form without a trailing ".0", so 12.0 shows as 12. Controls such as tab,
// and bytes above ASCII, become \x followed by two uppercase hex digits.
TEST(RecordingServerLog, ValueRenderings) {
    const struct {
        const char* name;
        OleVariant value;
        const char* expected;
    } cases[] = {
        {"empty", OleVariant(), "empty"},
        {"null", OleVariant::null(), "null"},
        {"missing", OleVariant::missing(), "missing"},
        {"true", OleVariant(true), "bool:true"},
        {"negative int", OleVariant(std::int32_t{-5}), "int:-5"},
        {"double shortest", OleVariant(0.1), "double:0.1"},
        {"whole double", OleVariant(12.0), "double:12"},
        {"empty string", OleVariant(""), "str:\"\""},
        {"cp1252 bytes and controls", OleVariant("M\xFCller\t\x80"),
         "str:\"M\\xFCller\\x09\\x80\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderRecordedValue(c.value), c.expected) << c.name;
}

// Names keep the case they were called with, so "activeWorkbook" stays lower-case in the path.
// calls() keeps each call as path, member, kind and argument kinds, next to the rendered
// logLines().
TEST(RecordingServerLog, KeepsNamesAsCalledAndStructuredFields) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    const OleVariant app = registry.createOleObject("Excel.Application");
    app.get("activeWorkbook")
        .get("ActiveSheet")
        .get("Range", {"B7"})
        .put("Value", OleVariant::null());

    // Four calls: three gets and the final put.
    ASSERT_EQ(server.calls().size(), 4u);
    const RecordedCall& last = server.calls()[3];
    EXPECT_EQ(last.path, "app.activeWorkbook.ActiveSheet.Range");
    EXPECT_EQ(last.member, "Value");
    EXPECT_EQ(last.kind, InvokeKind::Put);
    ASSERT_EQ(last.args.size(), 1u);
    EXPECT_EQ(last.args[0].type, VarType::Null);
    // Index 2 is the Range get, logged with its positional argument.
    EXPECT_EQ(server.logLines()[2], "app.activeWorkbook.ActiveSheet.Range(get, [str:\"B7\"])");
}

// Faults can be injected three ways: failCall by zero-based call index, failMember by member name
// for one given occurrence, and failMember on a full path. The occurrence count here matches names
// ignoring case, since "cell" is the second call and fails. A failing call is still logged, marked
// "-> failed". Its message is the trimmed description or, when that is empty, the system message
// for the code.
TEST(RecordingServerFaults, FailByIndexByNameAndByOccurrence) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    // Indexes count every logged call, puts and gets included, so index 1 is the Documents get.
    server.failCall(1, {0x800A03EC, "Bad call."});
    server.failMember("Cell", {OleCode::exception, "Cell refused"}, 2);
    server.failMember("app.Quit", {OleCode::unspecified, ""});
    const OleVariant app = registry.createOleObject("Word.Application");

    app.put("Visible", true);                                        // index 0
    EXPECT_EQ(messageOf([&] { app.get("Documents"); }), "Bad call"); // index 1
    app.call("Cell", {std::int32_t{1}, std::int32_t{1}});            // first Cell passes
    EXPECT_EQ(messageOf([&] {
                  app.call("cell", {std::int32_t{1}, std::int32_t{2}});
              }),
              "Cell refused");
    app.call("Cell", {std::int32_t{1}, std::int32_t{3}}); // third passes again
    EXPECT_EQ(messageOf([&] { app.call("Quit"); }), "Unspecified error");

    EXPECT_EQ(server.log(), "app.Visible(put, [bool:true])\n"
                            "app.Documents(get) -> failed\n"
                            "app.Cell(method, [int:1, int:1])\n"
                            "app.cell(method, [int:1, int:2]) -> failed\n"
                            "app.Cell(method, [int:1, int:3])\n"
                            "app.Quit(method) -> failed\n");
}

// An unknownName fault with no description names the called member, the same sentence
// oleErrorMessage builds.
TEST(RecordingServerFaults, UnknownNameFault) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    server.failMember("UpdateAutoFormat", {OleCode::unknownName, ""});
    const OleVariant app = registry.createOleObject("Word.Application");
    EXPECT_EQ(messageOf([&] { app.call("UpdateAutoFormat"); }),
              "Method 'UpdateAutoFormat' not supported by automation object");
}

// Attach means getActiveOleObject and succeeds only when Running. Start means createOleObject and
// succeeds when Installed or Running. Absent fails both with the class-string error, and
// StartFails lets attach fail but makes start report a server execution failure. Both program ids
// behave the same.
TEST(RecordingServerPresence, AttachAndStartPerPresence) {
    const struct {
        const char* name;
        ServerPresence presence;
        const char* attach;
        const char* start;
    } cases[] = {
        {"absent", ServerPresence::Absent, "Invalid class string", "Invalid class string"},
        {"installed", ServerPresence::Installed, "Operation unavailable", "(no error)"},
        {"running", ServerPresence::Running, "(no error)", "(no error)"},
        {"start fails", ServerPresence::StartFails, "Operation unavailable",
         "Server execution failed"},
    };
    for (const auto& c : cases) {
        for (const char* progId : {"Word.Application", "Excel.Application"}) {
            AutomationRegistry registry;
            RecordingServer server;
            server.install(registry, c.presence);
            EXPECT_EQ(messageOf([&] { registry.getActiveOleObject(progId); }), c.attach)
                << c.name << " " << progId;
            EXPECT_EQ(messageOf([&] { registry.createOleObject(progId); }), c.start)
                << c.name << " " << progId;
        }
    }
}

// Presence can be set per program id. setStartFault replaces the start error's code and
// description, and that description is trimmed like any other. starts() lists each successful
// createOleObject by program id and ignores attaches. Neither starting nor attaching writes a log
// line.
TEST(RecordingServerPresence, StartsAreCountedAndStartFaultIsConfigurable) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry, "Word.Application", ServerPresence::Running);
    server.install(registry, "Excel.Application", ServerPresence::StartFails);
    server.setStartFault({0x80080005, "Excel cannot start."});

    registry.getActiveOleObject("Word.Application").put("Visible", true);
    EXPECT_TRUE(server.starts().empty());
    registry.createOleObject("Word.Application");
    EXPECT_EQ(server.starts(), std::vector<std::string>{"Word.Application"});
    EXPECT_EQ(messageOf([&] { registry.createOleObject("Excel.Application"); }),
              "Excel cannot start");
    EXPECT_EQ(server.log(), "app.Visible(put, [bool:true])\n");
}

// liveObjects counts stubs still held by variants. The ActiveDocument stub from the chained get is
// already released, so dropping app leaves 1 and leaving the scope leaves 0. clearLog empties
// calls() as well as the log.
TEST(RecordingServerObjects, LiveObjectsFollowTheReferences) {
    AutomationRegistry registry;
    RecordingServer server;
    server.install(registry);
    {
        OleVariant app = registry.createOleObject("Word.Application");
        const OleVariant table = app.get("ActiveDocument").get("Tables");
        EXPECT_EQ(server.liveObjects(), 2); // app and the Tables stub
        app = OleVariant();
        EXPECT_EQ(server.liveObjects(), 1);
    }
    EXPECT_EQ(server.liveObjects(), 0);
    server.clearLog();
    EXPECT_TRUE(server.calls().empty());
}

} // namespace
