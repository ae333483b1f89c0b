// The cursor: fetching at both ends, record numbers, bookmarks, deleting,
// locating, and sorting (lists, directions, exact number order, quoted cells).
#include "table/csv_table_fixture.h"

#include <gtest/gtest.h>

using namespace table_test;

namespace {

// Each test gets its own temporary folder. open puts the given contents in TD.csv there and opens
// a table over it with the given field definition.
class CursorTest : public ::testing::Test {
protected:
    std::unique_ptr<TCsvDataSet> open(const std::string& definition, const std::string& contents) {
        return openOver(m_dir.file("TD.csv"), definition, contents);
    }
    TempDir m_dir;
};

// Lets the tests call the fetch hook directly.
class FetchingTable : public TCsvDataSet {
public:
    using TCustomCsvDataSet::getRecord;
    // A buffer of the table's own kind, so getRecord can be called without the framework's
    // buffers.
    std::unique_ptr<TRecordBuffer> buffer() { return allocRecordBuffer(); }
};

// One field A and no header row, so every line of the contents is one record.
std::unique_ptr<FetchingTable> openFetching(const std::string& file, const std::string& contents) {
    writeFile(file, contents);
    auto table = std::make_unique<FetchingTable>();
    table->setCsvFieldDef("A");
    table->setHasHeaderRow(false);
    table->setFileName(file);
    table->open();
    return table;
}

// ---- Fetching ----------------------------------------------------------------------------

TEST_F(CursorTest, EmptyTableAnswersAfterLastInEveryMode) {
    auto table = openFetching(m_dir.file("TD.csv"), "");
    table->first();
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_EQ(table->recNo(), 0);
    auto buffer = table->buffer();
    // On an empty table every fetch mode, gmPrior included, answers grEOF and never grBOF.
    for (TGetMode mode : {TGetMode::gmCurrent, TGetMode::gmNext, TGetMode::gmPrior})
        EXPECT_EQ(table->getRecord(*buffer, mode, true), TGetResult::grEOF);
}

TEST_F(CursorTest, FetchAtBothEnds) {
    auto table = openFetching(m_dir.file("TD.csv"), "a\r\nb\r\nc\r\n");
    auto buffer = table->buffer();
    // The line text in the buffer shows which row was fetched.
    const auto rowOf = [&](const TRecordBuffer& b) {
        return std::string(static_cast<const TCsvRecordBuffer&>(b).row.lineText());
    };

    table->first();
    // gmPrior on the first row answers grBOF and leaves row 0 current.
    EXPECT_EQ(table->getRecord(*buffer, TGetMode::gmPrior, false), TGetResult::grBOF);
    EXPECT_EQ(table->currentRow(), 0);

    table->last();
    EXPECT_EQ(table->currentRow(), 2);
    // gmNext on the last row moves to kAfterLast and answers grEOF, and a second gmNext stays
    // there. gmPrior from there comes back to row 2 and stamps its bookmark as position 2 with
    // bfCurrent.
    EXPECT_EQ(table->getRecord(*buffer, TGetMode::gmNext, false), TGetResult::grEOF);
    EXPECT_EQ(table->currentRow(), TCustomCsvDataSet::kAfterLast);
    EXPECT_EQ(table->getRecord(*buffer, TGetMode::gmNext, false), TGetResult::grEOF);
    EXPECT_EQ(table->getRecord(*buffer, TGetMode::gmPrior, false), TGetResult::grOK);
    EXPECT_EQ(rowOf(*buffer), "c");
    EXPECT_EQ(static_cast<TCsvRecordBuffer&>(*buffer).bookmarkPosition, 2);
    EXPECT_EQ(static_cast<TCsvRecordBuffer&>(*buffer).bookmarkFlag, TBookmarkFlag::bfCurrent);

    // Through the framework: next on the last row sets the end flag, prior
    // comes back to the last row.
    table->last();
    table->next();
    EXPECT_TRUE(table->eof());
    table->prior();
    EXPECT_EQ(table->fieldByName("A").asString(), "b");
    // prior on the first row sets bof and keeps "a" current.
    table->first();
    table->prior();
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->fieldByName("A").asString(), "a");
}

TEST_F(CursorTest, RecordNumberAndCountForTheStatusBar) {
    auto table = open("A", "a\r\nb\r\nc\r\n");
    // recNo counts from zero, so the status bar shows recNo() + 1.
    EXPECT_EQ(table->recNo() + 1, 1);
    EXPECT_EQ(table->recordCount(), 3);
    table->setRecNo(2);
    EXPECT_EQ(table->fieldByName("A").asString(), "c");
    // Numbers outside 0 to 2 are ignored, so the cursor stays on row 2 from the call before.
    table->setRecNo(-1);
    table->setRecNo(3);
    EXPECT_EQ(table->recNo(), 2);
    table->close();
    // A closed table has no record number and throws.
    EXPECT_THROW(table->recNo(), EDatabaseError);
}

// ---- Bookmarks ---------------------------------------------------------------------------

TEST_F(CursorTest, BookmarkNamesAPositionNotARow) {
    // Six rows, 5 down to 0, so the value at position p is 5 - p before any sort.
    auto table = open("A:%", "5\r\n4\r\n3\r\n2\r\n1\r\n0\r\n");
    table->setRecNo(5);
    const TBookmark mark = table->getBookmark();
    EXPECT_EQ(mark, TBookmark(5));
    EXPECT_EQ(table->fieldByName("A").asInteger(), 0);
    // A descending sort leaves 0 at position 5, and the bookmark lands on 0 again. The ascending
    // sort puts 5 there, and the same bookmark now shows 5.
    table->sort("A", false);
    table->gotoBookmark(mark);
    EXPECT_EQ(table->fieldByName("A").asInteger(), 0);
    table->sort("A", true);
    table->gotoBookmark(mark);
    EXPECT_EQ(table->fieldByName("A").asInteger(), 5);

    // Valid bookmarks run from 0 to rowCount - 1 = 5, and a missing bookmark is never valid.
    EXPECT_TRUE(table->bookmarkValid(TBookmark(0)));
    EXPECT_FALSE(table->bookmarkValid(TBookmark(6)));
    EXPECT_FALSE(table->bookmarkValid(TBookmark(-1)));
    EXPECT_FALSE(table->bookmarkValid(std::nullopt));
    EXPECT_EQ(table->compareBookmarks(TBookmark(1), TBookmark(2)), -1);
    EXPECT_EQ(table->compareBookmarks(TBookmark(2), TBookmark(2)), 0);
    // A missing bookmark compares below any bookmark, even a negative one, and two missing ones
    // compare equal.
    EXPECT_EQ(table->compareBookmarks(std::nullopt, TBookmark(-5)), -1);
    EXPECT_EQ(table->compareBookmarks(std::nullopt, std::nullopt), 0);
}

// ---- Deleting ----------------------------------------------------------------------------

TEST_F(CursorTest, DeletingTheLastRowMakesTheNewLastRowCurrent) {
    // With no row after it, the cursor falls back to the new last row.
    auto table = open("A", "a\r\nb\r\nc\r\n");
    table->last();
    table->deleteRecord();
    EXPECT_EQ(linesOf(*table), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table->fieldByName("A").asString(), "b");
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_TRUE(table->changed());
}

// The following row moves up into the deleted row's place, so recNo stays 1.
TEST_F(CursorTest, DeletingAMiddleRowMakesTheFollowingRowCurrent) {
    auto table = open("A", "a\r\nb\r\nc\r\n");
    table->next();
    table->deleteRecord();
    EXPECT_EQ(table->fieldByName("A").asString(), "c");
    EXPECT_EQ(table->recNo(), 1);
}

// After the only row goes, the current row is kBeforeFirst and a further delete throws.
TEST_F(CursorTest, DeletingTheOnlyRowLeavesAnEmptyTable) {
    auto table = open("A", "a\r\n");
    table->deleteRecord();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->currentRow(), TCustomCsvDataSet::kBeforeFirst);
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->isEmpty());
    EXPECT_THROW(table->deleteRecord(), EDatabaseError);
}

// ---- Locate ------------------------------------------------------------------------------

struct LocateCase {
    // Field names are separated by a comma or a semicolon, and their case is ignored ("name" finds
    // NAME).
    const char* name;
    std::string fields;
    std::vector<std::optional<FieldValue>> values;
    // Going by the cases below, the first flag ignores case and the second accepts a prefix of the
    // cell.
    TLocateOptions options;
    int row; // -1: not found
};

class Locate : public CursorTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(Locate, FindsTheFirstMatchingRow) {
    const LocateCase& c = GetParam();
    // Rows 1 and 2 differ only in the case of NAME, so an exact search for Banana has to pass over
    // row 1.
    auto table = open("NAME,QTY:%,PRICE:&", "Apple,3,1.5\r\nbanana,7,0.25\r\nBanana,7,2\r\n");
    // The search starts from row 1. A hit on row 0 shows the search begins at the first row, and a
    // miss shows the cursor stays where it was.
    table->setRecNo(1);
    EXPECT_EQ(table->locate(c.fields, c.values, c.options), c.row >= 0);
    EXPECT_EQ(table->recNo(), c.row >= 0 ? c.row : 1);
}

// With fewer values than fields, "CountMismatch" finds nothing instead of throwing.
INSTANTIATE_TEST_SUITE_P(
    Keys, Locate,
    ::testing::Values(
        LocateCase{"ExactText", "NAME", {FieldValue(std::string("Banana"))}, {}, 2},
        LocateCase{
            "CaseInsensitive", "name", {FieldValue(std::string("BANANA"))}, {true, false}, 1},
        LocateCase{"PartialKey", "NAME", {FieldValue(std::string("App"))}, {false, true}, 0},
        LocateCase{"PartialNeedsOption", "NAME", {FieldValue(std::string("App"))}, {}, -1},
        LocateCase{
            "TwoKeysWithComma", "QTY,PRICE", {FieldValue(std::int32_t(7)), FieldValue(2.0)}, {}, 2},
        LocateCase{"TwoKeysWithSemicolon",
                   "QTY;NAME",
                   {FieldValue(std::int32_t(7)), FieldValue(std::string("banana"))},
                   {},
                   1},
        LocateCase{"CountMismatch", "QTY,PRICE", {FieldValue(std::int32_t(7))}, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sorting -----------------------------------------------------------------------------

// The program's table with rows given as (NUMMER, BEZEICHNUNG, GRUNDPREIS, UVP) cells.
std::unique_ptr<TCsvDataSet> programTableWith(const std::string& file,
                                              const std::vector<std::string>& lines) {
    std::string contents;
    for (const std::string& line : lines)
        contents += line + "\r\n";
    writeFile(file, contents);
    auto table = makeProgramTable(file);
    // Case is ignored, so "a1" and "A1" tie and the next listed column decides between them.
    table->setCaseInsensitive(true);
    table->open();
    return table;
}

std::vector<std::string> nummerColumn(const TCsvDataSet& table) {
    const TField& field = table.fieldByName("NUMMER");
    std::vector<std::string> values;
    for (int i = 0; i < table.rowCount(); ++i)
        values.push_back(std::get<std::string>(table.fieldValueAt(i, field).value()));
    return values;
}

std::string programLine(const std::string& nummer, const std::string& bezeichnung,
                        const std::string& grundpreis, const std::string& uvp) {
    // The result has 13 cells: BBN empty, NUMMER second, BEZEICHNUNG third, GRUNDPREIS tenth and
    // UVP eleventh.
    return "," + nummer + "," + bezeichnung + ",,,,,,," + grundpreis + "," + uvp + ",,";
}

struct SortCase {
    const char* name;
    std::string list;
    bool ascending;
    std::vector<std::string> nummerOrder;
};

class SortOrders : public CursorTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortOrders, OrderRowsByTheListedColumns) {
    const SortCase& c = GetParam();
    auto table =
        programTableWith(m_dir.file("TD.csv"), {
                                                   programLine("b2", "Zange", "10.00", "5"),
                                                   programLine("A1", "Hammer", "", "7"),
                                                   programLine("a1", "Feile", "10.01", "7"),
                                                   programLine("c3", "\"Bohrer, 6mm\"", "3.5", "1"),
                                                   programLine("B2", "\xC4xte", "9.99", "5"),
                                               });
    // Moving off row 0 first shows that sorting brings the cursor back to row 0.
    table->next();
    table->sort(c.list, c.ascending);
    EXPECT_EQ(nummerColumn(*table), c.nummerOrder);
    EXPECT_TRUE(table->changed());
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(table->recNo(), 0);
}

// A ! before a column reverses that column alone. For "!UVP,Bezeichnung" the rows with UVP 7 come
// first, with Feile (a1) before Hammer (A1), then the rows with UVP 5, and last the row with UVP
// 1.
INSTANTIATE_TEST_SUITE_P(
    Lists, SortOrders,
    ::testing::Values(
        // Case-insensitive NUMMER ties are ordered by BEZEICHNUNG; the letter
        // with an accent (0xC4) sorts after Z.
        SortCase{"StartUpList", "Nummer,Bezeichnung", true, {"a1", "A1", "b2", "B2", "c3"}},
        SortCase{"Descending", "NUMMER,BEZEICHNUNG", false, {"c3", "B2", "b2", "A1", "a1"}},
        // The quoted description compares with its leading quote, before letters.
        SortCase{"QuotedCellFirst", "Bezeichnung", true, {"c3", "a1", "A1", "b2", "B2"}},
        // Empty price counts -99999.9; 9.99, 10.00 and 10.01 are a cent apart
        // and sort by price, not by the second key (Feile before Zange).
        SortCase{"ExactPriceAndEmptyPrice",
                 "GRUNDPREIS,Bezeichnung",
                 true,
                 {"A1", "c3", "B2", "b2", "a1"}},
        SortCase{"ExactPriceDescending",
                 "!GRUNDPREIS,Bezeichnung",
                 true,
                 {"a1", "b2", "B2", "c3", "A1"}},
        SortCase{"BangReversesOneColumn", "!UVP,Bezeichnung", true, {"a1", "A1", "b2", "B2", "c3"}},
        SortCase{"MixedDirections", "UVP,!Bezeichnung", true, {"c3", "B2", "b2", "A1", "a1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sorting marks the table changed even when no row moves, and a single row stays as it was.
TEST_F(CursorTest, SortOfEmptyOrOneRowOnlyMarksTheTableChanged) {
    auto empty = open("A", "");
    empty->sort("a", true);
    EXPECT_TRUE(empty->changed());
    empty->close();

    auto one = open("A", "x\r\n");
    one->sort("A", false);
    EXPECT_TRUE(one->changed());
    EXPECT_EQ(linesOf(*one), std::vector<std::string>{"x"});
}

// The sort reorders the stored rows themselves, and a later append is not placed in order; it
// simply goes after them.
TEST_F(CursorTest, RowAppendedAfterASortGoesLast) {
    auto table = open("A:%", "3\r\n1\r\n2\r\n");
    table->sort("A", true);
    EXPECT_EQ(table->fieldByName("A").asInteger(), 1);
    table->append();
    table->fieldByName("A").setAsInteger(0);
    table->post();
    EXPECT_EQ(linesOf(*table), (std::vector<std::string>{"1", "2", "3", "0"}));
}

TEST_F(CursorTest, AdversarialInputsSortLikeAnyOther) {
    // Many equal keys, sorted and reversed runs: the sort leaves them
    // ordered.
    std::string contents;
    // K cycles through 0, 1 and 2 while V counts down from 2000, so each key holds a long reversed
    // run. No (K, V) pair repeats, so strict order must hold.
    for (int i = 0; i < 2000; ++i)
        contents += std::to_string(i % 3) + "," + std::to_string(2000 - i) + "\r\n";
    auto table = open("K:%,V:%", contents);
    table->sort("K,V", true);
    const TField& k = table->fieldByName("K");
    const TField& v = table->fieldByName("V");
    for (int i = 1; i < table->rowCount(); ++i) {
        const auto previous =
            std::make_pair(std::get<std::int32_t>(*table->fieldValueAt(i - 1, k)),
                           std::get<std::int32_t>(*table->fieldValueAt(i - 1, v)));
        const auto current = std::make_pair(std::get<std::int32_t>(*table->fieldValueAt(i, k)),
                                            std::get<std::int32_t>(*table->fieldValueAt(i, v)));
        // The assertion stops at the first row out of order and reports its index.
        ASSERT_LT(previous, current) << i;
    }
}

} // namespace
