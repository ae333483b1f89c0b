/*
 * Drives the built-in Word automation server the way the Word export calls it, then checks the
 * resulting WordDocument model, its tables and block order, the files SaveAs writes and the exact
 * OLE error texts. A fixture creates the server directly, adds one document and reaches it through
 * ActiveDocument each time it is used. addTable wraps the Tables.Add call the export makes.
 * Further tests pin three things: held cell and range objects keep their cell, Close and Quit
 * invalidate objects still held, and the registry starts independent servers by program id.
 */
#include "export/automation/ole_error.h"
#include "export/office/builtin_servers.h"
#include "export/office/word_processing/word_server.h"
#include "support/error_message.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Returns the message of the EOleError the callable throws; checks below against "(no error)"
// demand only that some error occurred.
const auto messageOf = &testsupport::messageOf<EOleError>;

using testsupport::readFile;
using testsupport::TempDir;

// A started server with one new document, reached as the Word export does.
struct WordFixture : ::testing::Test {
    void SetUp() override {
        registerBuiltInServers(registry);
        // The concrete server is held so tests can read visibility, document count and the model
        // directly.
        server = std::make_shared<WordApplication>();
        app = OleVariant(server);
        // Adding a document makes it the active one; a later Add replaces it as active, which
        // RangeOfAnotherDocument relies on.
        app.get("Documents").call("Add");
    }

    // The active document is fetched anew on each call, so after Close this reports that no
    // document is open instead of handing back a stale object.
    OleVariant document() const { return app.get("ActiveDocument"); }
    const WordDocument& model() const { return server->document(0); }

    // Adds a rows x columns table over the document's whole range.
    OleVariant addTable(std::int32_t rows, std::int32_t columns) {
        // Tables.Add takes the target range first, then the row count by value and the column
        // count by reference, matching the argument shapes the export passes.
        const OleVariant range = document().get("Range");
        OleVariant columnCount = columns;
        return document().get("Tables").call("Add", {range, rows, byRef(columnCount)});
    }

    AutomationRegistry registry;
    std::shared_ptr<WordApplication> server;
    OleVariant app;
};

// Mirrors the export's sequence: font and page setup on the document range, a table over the whole
// range, a date line appended, an autoformat by named argument, cells filled through Cell with
// by-value and by-reference indices, then UpdateAutoFormat.
TEST_F(WordFixture, TheWordExportCallSequenceBuildsTheDocument) {
    app.put("Visible", false);
    document().get("Range").get("Font").put("Name", "Tahoma");
    document().get("Range").get("Font").put("Size", std::int32_t{8});
    // In Word, orientation value 1 is landscape, whereas in Excel 1 is portrait.
    document().get("PageSetup").put("Orientation", std::int32_t{1});
    const OleVariant table = addTable(3, 2);
    // InsertAfter on the document range adds text after the table, which is why the table is block
    // 0 and this paragraph is block 1.
    document().get("Range").call("InsertAfter", {"Date 2024-05-01 10:11:12"});
    // Format comes as a named argument and is stored as given, here 18.
    table.call("AutoFormat", {}, {{"Format", std::int32_t{18}}});
    OleVariant row = std::int32_t{1};
    OleVariant column = std::int32_t{2};
    OleVariant title = "Bezeichnung";
    table.call("Cell", {row, byRef(column)}).get("Range").call("InsertAfter", {byRef(title)});
    row = std::int32_t{3};
    column = std::int32_t{1};
    table.call("Cell", {byRef(row), byRef(column)}).get("Range").call("InsertAfter", {"M\xFCller"});
    table.call("UpdateAutoFormat");

    EXPECT_FALSE(server->visible());
    EXPECT_EQ(model().fontName(), "Tahoma");
    EXPECT_DOUBLE_EQ(model().fontSize(), 8.0);
    EXPECT_EQ(model().orientation(), WordOrientation::Landscape);
    ASSERT_EQ(model().tableCount(), 1u);
    const WordTable& t = model().table(0);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 2);
    EXPECT_EQ(t.format(), 18);
    EXPECT_EQ(t.cellText(1, 2), "Bezeichnung");
    EXPECT_EQ(t.cellText(3, 1), "M\xFCller");
    // Cells that were never written stay empty strings.
    EXPECT_EQ(t.cellText(2, 2), "");
    // The table comes first, the date text after it.
    ASSERT_GE(model().blocks().size(), 2u);
    EXPECT_EQ(model().blocks()[0].kind, WordDocument::Block::Kind::Table);
    EXPECT_EQ(model().blocks()[1].kind, WordDocument::Block::Kind::Paragraph);
    EXPECT_EQ(model().paragraph(model().blocks()[1].index), "Date 2024-05-01 10:11:12");
}

// The server hands a released cell and range out again for the next cell;
// one still held must keep its own cell. Pins objects held across other
// cells' calls, in the orders a script could use.
TEST_F(WordFixture, HeldCellsAndRangesKeepTheirCell) {
    const OleVariant table = addTable(2, 2);
    // firstCell and firstRange are held while other cells are fetched and written, so any reuse of
    // released objects must skip them.
    const OleVariant firstCell = table.call("Cell", {1, 1});
    const OleVariant firstRange = firstCell.get("Range");
    table.call("Cell", {2, 2}).get("Range").call("InsertAfter", {"d"});
    const OleVariant heldRange = table.call("Cell", {1, 2}).get("Range");
    table.call("Cell", {2, 1}).get("Range").call("InsertAfter", {"c"});
    firstRange.call("InsertAfter", {"a"});
    heldRange.call("InsertAfter", {"b"});
    // A fresh Range from the held cell appends to the same cell as firstRange did, giving "a!".
    firstCell.get("Range").call("InsertAfter", {"!"});
    const WordTable& model = this->model().table(0);
    EXPECT_EQ(model.cellText(1, 1), "a!");
    EXPECT_EQ(model.cellText(1, 2), "b");
    EXPECT_EQ(model.cellText(2, 1), "c");
    EXPECT_EQ(model.cellText(2, 2), "d");
    // While firstCell is held, asking for cell 1,1 again yields a new object rather than the held
    // one.
    EXPECT_FALSE(table.call("Cell", {1, 1}) == firstCell) << "a held cell is not handed out";
}

TEST_F(WordFixture, PropertiesReadBackWhatWasAssigned) {
    // Member names match without regard to case, so "visible", "NAME" and "size" reach Visible,
    // Name and Size.
    app.put("visible", true);
    EXPECT_TRUE(app.get("Visible").toBool());
    const OleVariant font = document().get("Range").get("Font");
    font.put("NAME", "Arial");
    font.put("size", 10.5);
    EXPECT_EQ(font.get("Name").toString(), "Arial");
    EXPECT_DOUBLE_EQ(font.get("Size").toDouble(), 10.5);
    // A new document reads orientation 0; 0 and 1 are accepted, and 2 is refused further down.
    EXPECT_EQ(document().get("PageSetup").get("Orientation").toInt32(), 0);
}

TEST_F(WordFixture, SaveAsWritesByExtension) {
    TempDir dir;
    addTable(1, 1)
        .call("Cell", {std::int32_t{1}, std::int32_t{1}})
        .get("Range")
        .call("InsertAfter", {"x"});
    const struct {
        const char* name;
        const char* magic;
    } cases[] = {
        {"a.docx", "PK\x03\x04"}, {"b.DOCX", "PK\x03\x04"}, {"c.doc", "{\\rtf1"},
        {"d.rtf", "{\\rtf1"},     {"e", "{\\rtf1"},
    };
    // The writer follows the extension regardless of case: .docx gets its own leading bytes, while
    // .doc, .rtf and a name without an extension all start with the RTF header.
    for (const auto& c : cases) {
        OleVariant fileName = dir.file(c.name);
        document().call("SaveAs", {byRef(fileName)});
        EXPECT_EQ(readFile(dir.file(c.name)).rfind(c.magic, 0), 0u) << c.name;
    }
}

TEST_F(WordFixture, FailedSaveReportsTheWriterAndLeavesNoFile) {
    TempDir dir;
    // The parent folder does not exist, so the write must fail. The message must name the file and
    // not end in a period, and no file may be left behind.
    const fs::path target = dir.path() / "missing-dir" / "x.docx";
    const std::string message = messageOf([&] { document().call("SaveAs", {target.string()}); });
    EXPECT_NE(message, "(no error)");
    EXPECT_NE(message.find("x.docx"), std::string::npos) << message;
    EXPECT_NE(message.back(), '.');
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WordFixture, CloseAndQuitAsTheExportMakesThem) {
    // Close gets SaveChanges 0, meaning do not save, plus two missing optional arguments, all by
    // reference as the export passes them.
    OleVariant dontSave = std::int32_t{0};
    OleVariant missing1 = OleVariant::missing();
    OleVariant missing2 = OleVariant::missing();
    // tables is taken before Close so the test can show that objects of a closed document answer
    // "Object has been deleted".
    const OleVariant tables = document().get("Tables");
    document().call("Close", {byRef(dontSave), byRef(missing1), byRef(missing2)});
    EXPECT_EQ(server->documentCount(), 0u);
    EXPECT_EQ(messageOf([&] { tables.get("Add"); }), "Object has been deleted");
    EXPECT_EQ(messageOf([&] { app.get("ActiveDocument"); }),
              "This command is not available because no document is open");

    app.call("Quit");
    EXPECT_TRUE(server->hasQuit());
    // After Quit the unavailable message comes before any member lookup, so even an unknown name
    // gets it.
    EXPECT_EQ(messageOf([&] { app.get("Visible"); }), "The RPC server is unavailable");
    EXPECT_EQ(messageOf([&] { app.get("NoSuchMember"); }), "The RPC server is unavailable");
}

TEST_F(WordFixture, CloseWithSaveChangesSavesToTheLastName) {
    TempDir dir;
    const std::string name = dir.file("a.doc");
    // SaveChanges -1 means save, which fails on a document that was never given a file name.
    EXPECT_EQ(messageOf([&] { document().call("Close", {std::int32_t{-1}}); }),
              "The document has no file name to save it under");
    // SaveAs records the name; deleting the file and then closing with -1 shows that Close writes
    // again to that last name.
    document().call("SaveAs", {name});
    fs::remove(name);
    document().call("Close", {std::int32_t{-1}});
    EXPECT_TRUE(fs::exists(name));
}

TEST_F(WordFixture, QuitClosesEveryDocument) {
    // A second document is added so that Quit must close both, not only the active one.
    app.get("Documents").call("Add");
    EXPECT_EQ(server->documentCount(), 2u);
    const OleVariant range = document().get("Range");
    app.call("Quit");
    EXPECT_EQ(server->documentCount(), 0u);
    // A range of a document closed by Quit reports the server as unavailable rather than the
    // object as deleted.
    EXPECT_EQ(messageOf([&] { range.call("InsertAfter", {"x"}); }),
              "The RPC server is unavailable");
}

TEST_F(WordFixture, EveryMemberOutsideTheTreeIsRefused) {
    const OleVariant table = addTable(2, 2);
    const OleVariant cellRange =
        table.call("Cell", {std::int32_t{1}, std::int32_t{1}}).get("Range");
    const struct {
        const char* name;
        OleVariant object;
        const char* member;
    } cases[] = {
        {"application", app, "Workbooks"},
        {"application", app, "Selection"},
        {"documents", app.get("Documents"), "Open"},
        {"document", document(), "Save"},
        {"document", document(), "Content"},
        {"document range", document().get("Range"), "Text"},
        {"cell range has no font here", cellRange, "Font"},
        {"font", document().get("Range").get("Font"), "Bold"},
        {"page setup", document().get("PageSetup"), "TopMargin"},
        {"tables", document().get("Tables"), "Count"},
        {"table", table, "Rows"},
        {"cell", table.call("Cell", {std::int32_t{1}, std::int32_t{1}}), "Shading"},
    };
    // Each member is refused identically for get, put and call. The cell range has no Font even
    // though the document range has one.
    for (const auto& c : cases) {
        const std::string expected =
            std::string("Method '") + c.member + "' not supported by automation object";
        EXPECT_EQ(messageOf([&] { c.object.get(c.member); }), expected) << c.name;
        EXPECT_EQ(messageOf([&] { c.object.put(c.member, std::int32_t{1}); }), expected) << c.name;
        EXPECT_EQ(messageOf([&] { c.object.call(c.member); }), expected) << c.name;
    }
}

TEST_F(WordFixture, WrongValuesAreRefusedInTheWordProcessorsWords) {
    const OleVariant table = addTable(2, 3);
    const struct {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"row past the table",
         [&] {
             // Row 3 lies past the table's two rows; the next case's column 4 lies past its three
             // columns.
             table.call("Cell", {std::int32_t{3}, std::int32_t{1}});
         },
         "The requested member of the collection does not exist"},
        {"column past the table",
         [&] {
             table.call("Cell", {std::int32_t{1}, std::int32_t{4}});
         },
         "The requested member of the collection does not exist"},
        {"orientation 2", [&] { document().get("PageSetup").put("Orientation", std::int32_t{2}); },
         "Value out of range"},
        {"table format 24",
         [&] {
             // Format 24 is refused, while 18 is accepted in the export test.
             table.call("AutoFormat", {}, {{"Format", std::int32_t{24}}});
         },
         nullptr},
        {"range of a number",
         [&] {
             // A number where the range belongs is a type mismatch rather than a missing argument.
             document().get("Tables").call("Add",
                                           {std::int32_t{1}, std::int32_t{1}, std::int32_t{1}});
         },
         "Type mismatch"},
        {"no rows", [&] { addTable(0, 1); }, nullptr},
        {"read-only member", [&] { app.put("Documents", std::int32_t{1}); }, "Member not found"},
        {"missing argument", [&] { table.call("Cell", {std::int32_t{1}}); },
         "Parameter not optional"},
        {"close with bad option", [&] { document().call("Close", {std::int32_t{5}}); },
         "Value out of range"},
    };
    for (const auto& c : cases) {
        const std::string message = messageOf(c.action);
        // A null message demands only that some error occurs; otherwise the exact text must match.
        if (c.message)
            EXPECT_EQ(message, c.message) << c.name;
        else
            EXPECT_NE(message, "(no error)") << c.name;
    }
}

TEST_F(WordFixture, RangeOfAnotherDocumentIsRefused) {
    const OleVariant firstRange = document().get("Range");
    // The second Add makes a new active document, so the held firstRange belongs to a different
    // document than the Tables collection it is passed to.
    app.get("Documents").call("Add");
    EXPECT_EQ(
        messageOf([&] {
            document().get("Tables").call("Add", {firstRange, std::int32_t{1}, std::int32_t{1}});
        }),
        "The specified range is not from the correct document or story");
}

TEST(WordServerRegistry, StartsIndependentServersAndNeverAttaches) {
    AutomationRegistry registry;
    registerBuiltInServers(registry);
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Word.Application"); }),
              "Operation unavailable");
    const OleVariant first = registry.createOleObject("Word.Application");
    // Program ids match regardless of case, and each create starts its own server, so quitting
    // first leaves second usable.
    const OleVariant second = registry.createOleObject("word.application");
    first.get("Documents").call("Add");
    first.call("Quit");
    second.get("Documents").call("Add");
    EXPECT_NO_THROW(second.get("ActiveDocument"));
    // Creating servers never makes one attachable, so getActiveOleObject still fails.
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Word.Application"); }),
              "Operation unavailable");
}

TEST(WordServerRegistry, BuiltInServerRegistryKnowsBothServers) {
    // Both built-in program ids are expected to be registered, and an unrelated one is not.
    const AutomationRegistry registry = builtInServerRegistry();
    EXPECT_TRUE(registry.isRegistered("Word.Application"));
    EXPECT_TRUE(registry.isRegistered("Excel.Application"));
    EXPECT_FALSE(registry.isRegistered("Outlook.Application"));
}

} // namespace
