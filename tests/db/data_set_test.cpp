/*
 * Tests the dataset framework against FakeDataSet, an engine whose rows, cursor, call log and
 * failure switches the tests set directly. The tests go through state changes, navigation with bof
 * and eof, bookmarks, append, insert, post and cancel, delete with its error handler, failing open
 * and close, field binding, calculated fields and the order of events. Most tests use DataSetTest,
 * with one integer column "ID" whose rows hold 0..n-1, so a row's value shows its position.
 * expectError checks both the exception type and its exact message.
 */
#include "db/data_source.h"
#include "fake_data_set.h"

#include <gtest/gtest.h>

namespace {

// Expects `action` to raise an exception of type E with exactly `message`.
template <class E, class F> void expectError(F&& action, const std::string& message) {
    // An exception of another type escapes and fails the test; no exception at all records a
    // failure but lets the test go on.
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// One integer column "ID"; rows hold 0..n-1.
class DataSetTest : public ::testing::Test {
protected:
    // Only the field definitions are given here; the fields themselves are created at open.
    FakeDataSet ds{{{"ID", TFieldType::ftInteger}}};

    void openWith(int rows) {
        // The rows must be set before open, because open reads the first record.
        ds.rows = idRows(rows);
        ds.open();
    }
    // Reads through the field, that is, the current record buffer rather than ds.rows.
    int id() const { return ds.fieldByName("ID").asInteger(); }
    // Appends a row with the given ID and posts it.
    void appendId(int value) {
        ds.append();
        ds.fieldByName("ID").setAsInteger(value);
        ds.post();
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& row : ds.rows)
            out.push_back(row[0] ? std::get<int32_t>(*row[0]) : -1);
        return out;
    }
};

// --- States --------------------------------------------------------------------

TEST_F(DataSetTest, StateFollowsOpenEditInsertPostCancelClose) {
    EXPECT_EQ(ds.state(), TDataSetState::dsInactive);
    EXPECT_FALSE(ds.active());
    openWith(2);
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    ds.edit();
    EXPECT_EQ(ds.state(), TDataSetState::dsEdit);
    ds.cancel();
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    ds.append();
    EXPECT_EQ(ds.state(), TDataSetState::dsInsert);
    ds.fieldByName("ID").setAsInteger(9);
    ds.post();
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    ds.insert();
    EXPECT_EQ(ds.state(), TDataSetState::dsInsert);
    ds.close();
    EXPECT_EQ(ds.state(), TDataSetState::dsInactive);
    // The 9 was posted earlier; close dropped the pending insert without posting it, so no fourth
    // row exists.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 9})); // the pending insert was dropped
}

TEST_F(DataSetTest, OperationsOnAClosedDataSet) {
    // Reads such as recNo raise the same message as changes do while the dataset is inactive.
    const std::string closed = "Cannot perform this operation on a closed dataset";
    expectError<EDatabaseError>([&] { ds.first(); }, closed);
    expectError<EDatabaseError>([&] { ds.next(); }, closed);
    expectError<EDatabaseError>([&] { ds.append(); }, closed);
    expectError<EDatabaseError>([&] { ds.post(); }, closed);
    expectError<EDatabaseError>([&] { ds.deleteRecord(); }, closed);
    expectError<EDatabaseError>([&] { (void)ds.recNo(); }, closed);
    expectError<EDatabaseError>([&] { ds.setRecNo(0); }, closed);
}

TEST_F(DataSetTest, OperationsThatNeedAClosedDataSet) {
    openWith(1);
    expectError<EDatabaseError>([&] { ds.addField(std::make_unique<TIntegerField>()); },
                                "Cannot perform this operation on an open dataset");
}

TEST_F(DataSetTest, PostInBrowseState) {
    openWith(1);
    expectError<EDatabaseError>([&] { ds.post(); }, "Dataset not in edit or insert mode");
}

TEST_F(DataSetTest, ReadOnlyEngineRefusesChanges) {
    // readOnly is set before open; each refused call leaves the state at browse and the rows
    // unchanged.
    ds.readOnly = true;
    openWith(1);
    const std::string readOnly = "Cannot modify a read-only dataset";
    expectError<EDatabaseError>([&] { ds.append(); }, readOnly);
    expectError<EDatabaseError>([&] { ds.edit(); }, readOnly);
    expectError<EDatabaseError>([&] { ds.deleteRecord(); }, readOnly);
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.rows.size(), 1u);
}

TEST_F(DataSetTest, OpenPutsTheFirstRecordCurrent) {
    openWith(3);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(id(), 0);
    // recNo counts from 0.
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(ds.recordCount(), 3);
}

// --- Navigation ------------------------------------------------------------------

TEST_F(DataSetTest, WalkForwardSetsEofAfterTheLastRecordAndKeepsIt) {
    openWith(3);
    std::vector<int> seen;
    // The loop ends when next from the last record sets eof, so the body never runs at eof.
    for (ds.first(); !ds.eof(); ds.next())
        seen.push_back(id());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(id(), 2); // the last record stays current at the end
    // next at eof does not move and keeps the last record.
    ds.next();
    EXPECT_EQ(id(), 2);
    // Prior from the end goes to the record before the current one, although
    // the engine's cursor had moved past the end.
    ds.prior();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(id(), 1);
}

TEST_F(DataSetTest, WalkBackwardSetsBof) {
    openWith(3);
    std::vector<int> seen;
    for (ds.last(); !ds.bof(); ds.prior())
        seen.push_back(id());
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(id(), 0);
    ds.next();
    EXPECT_EQ(id(), 1);
}

TEST_F(DataSetTest, FirstAndLastFlags) {
    openWith(3);
    ds.last();
    // last sets eof and first sets bof while their record stays valid and current.
    EXPECT_TRUE(ds.eof());
    EXPECT_FALSE(ds.bof());
    EXPECT_EQ(id(), 2);
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(id(), 0);
}

TEST_F(DataSetTest, EmptyDataSetIsAtBothEnds) {
    openWith(0);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    ds.first();
    EXPECT_TRUE(ds.eof());
    ds.last();
    EXPECT_TRUE(ds.bof());
    // moveBy returns 0 when nothing could move.
    EXPECT_EQ(ds.moveBy(1), 0);
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(ds.fieldByName("ID").isNull());
    // An empty dataset has no active buffer, so field reads give null.
    EXPECT_EQ(ds.activeBuffer(), nullptr);
    expectError<EDatabaseError>([&] { ds.deleteRecord(); },
                                "Cannot perform this operation on an empty dataset");
    EXPECT_FALSE(ds.getBookmark().has_value());
}

TEST_F(DataSetTest, MoveByCountsTheRecordsMoved) {
    openWith(5);
    // moveBy returns the steps actually taken: from 3 only one more record exists out of the 10
    // asked, so it gives 1 and sets eof. Then -2 reaches 2, and -5 from 2 moves only 2 and sets
    // bof.
    EXPECT_EQ(ds.moveBy(3), 3);
    EXPECT_EQ(id(), 3);
    EXPECT_EQ(ds.moveBy(10), 1);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.moveBy(-2), -2);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(ds.moveBy(-5), -2);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(id(), 0);
}

TEST_F(DataSetTest, SetRecNoMovesAndIgnoresOutOfRange) {
    openWith(4);
    ds.setRecNo(2);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(ds.recNo(), 2);
    // Out-of-range numbers (-1 and recordCount, here 4) are ignored, not clamped.
    ds.setRecNo(-1);
    EXPECT_EQ(ds.recNo(), 2);
    ds.setRecNo(4);
    EXPECT_EQ(ds.recNo(), 2);
    ds.next();
    EXPECT_EQ(id(), 3);
}

// --- Bookmarks -----------------------------------------------------------------------

TEST_F(DataSetTest, BookmarkReturnsToItsPosition) {
    openWith(6);
    ds.setRecNo(4);
    // The bookmark is an optional; freeBookmark empties it.
    TBookmark mark = ds.getBookmark();
    ASSERT_TRUE(mark.has_value());
    EXPECT_TRUE(ds.bookmarkValid(mark));
    ds.first();
    ds.gotoBookmark(mark);
    EXPECT_EQ(id(), 4);
    EXPECT_FALSE(ds.eof());
    ds.freeBookmark(mark);
    EXPECT_FALSE(mark.has_value());
}

TEST_F(DataSetTest, BookmarkToAVanishedPositionRaises) {
    openWith(3);
    ds.last();
    const TBookmark mark = ds.getBookmark();
    ds.first();
    // Shrinking the rows leaves the bookmark pointing past the end; bookmarkValid asks the engine,
    // and gotoBookmark raises.
    ds.rows.resize(1); // the engine lost rows behind the framework's back
    EXPECT_FALSE(ds.bookmarkValid(mark));
    EXPECT_THROW(ds.gotoBookmark(mark), EDatabaseError);
}

TEST_F(DataSetTest, NoBookmarkWhileInserting) {
    openWith(2);
    ds.append();
    EXPECT_FALSE(ds.getBookmark().has_value());
    ds.gotoBookmark(std::nullopt); // no bookmark: nothing happens
    EXPECT_EQ(ds.state(), TDataSetState::dsInsert);
}

// --- Append, insert, post, cancel ---------------------------------------------------

TEST_F(DataSetTest, AppendPostsAfterTheLastRowAndMakesItCurrent) {
    openWith(3);
    ds.setRecNo(1);
    ds.log.clear();
    ds.append();
    // The pending appended record has no number yet (-1) and carries the bfEOF flag.
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_EQ(ds.bufferFlag(), TBookmarkFlag::bfEOF);
    ds.fieldByName("ID").setAsInteger(7);
    ds.post();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 7}));
    EXPECT_EQ(id(), 7);
    EXPECT_EQ(ds.recNo(), 3);
    // The cursor was put after the last row before the engine posted.
    const auto post = std::find(ds.log.begin(), ds.log.end(), "post");
    ASSERT_NE(post, ds.log.end());
    // The log entry right before "post" must be "last".
    EXPECT_EQ(*(post - 1), "last");
}

TEST_F(DataSetTest, InsertPostsBeforeTheCurrentRow) {
    openWith(3);
    ds.setRecNo(1);
    ds.insert();
    EXPECT_EQ(ds.bufferFlag(), TBookmarkFlag::bfInserted);
    // While inserting, recNo shows the row the new record goes before.
    EXPECT_EQ(ds.recNo(), 1); // the row it will be inserted before
    ds.fieldByName("ID").setAsInteger(8);
    ds.log.clear();
    ds.post();
    // The engine is first set to row 1 and then posts, so the new row lands before the old row 1.
    EXPECT_EQ(ds.log.front(), "setTo:1");
    EXPECT_EQ(ids(), (std::vector<int>{0, 8, 1, 2}));
    EXPECT_EQ(id(), 8);
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(DataSetTest, InsertIntoAnEmptyDataSetGoesFirst) {
    openWith(0);
    ds.insert();
    // In an empty dataset the insert gets the bfBOF flag; isEmpty is false while the record is
    // pending.
    EXPECT_EQ(ds.bufferFlag(), TBookmarkFlag::bfBOF);
    EXPECT_FALSE(ds.isEmpty());
    ds.fieldByName("ID").setAsInteger(5);
    ds.post();
    EXPECT_EQ(ids(), (std::vector<int>{5}));
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_FALSE(ds.eof());
}

TEST_F(DataSetTest, CancelAppendReturnsToTheLastRow) {
    openWith(3);
    ds.first();
    ds.append();
    ds.fieldByName("ID").setAsInteger(9);
    ds.cancel();
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    // The last row is current after the cancel, even though the first was current before the
    // append.
    EXPECT_EQ(id(), 2);
}

TEST_F(DataSetTest, CancelInsertReturnsToTheRowItStoodBefore) {
    openWith(3);
    ds.setRecNo(1);
    ds.insert();
    ds.cancel();
    // The current record goes back to the row the insert stood before.
    EXPECT_EQ(id(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataSetTest, CancelOnAnEmptyDataSetLeavesItEmpty) {
    openWith(0);
    ds.append();
    ds.cancel();
    EXPECT_TRUE(ds.isEmpty());
    // The cancel leaves no row and eof stays set.
    EXPECT_TRUE(ds.eof());
}

TEST_F(DataSetTest, CancelEditRestoresTheStoredValues) {
    openWith(3);
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName("ID").setAsInteger(99);
    EXPECT_EQ(id(), 99);
    ds.cancel();
    // cancel puts back the value stored in the row, not the edited one.
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataSetTest, EditPostOverwritesTheEditedRow) {
    openWith(3);
    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName("ID").setAsInteger(11);
    ds.last(); // navigation posts a modified record
    EXPECT_EQ(ids(), (std::vector<int>{0, 11, 2}));
    EXPECT_EQ(id(), 2);
}

TEST_F(DataSetTest, NavigationCancelsAnUnmodifiedAppend) {
    openWith(2);
    ds.append();
    ds.first();
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.rows.size(), 2u);
    // An unmodified append is dropped without any engine post, so postCount stays 0.
    EXPECT_EQ(ds.postCount, 0);
}

TEST_F(DataSetTest, AppendOnAppendPostsTheFirstRecord) {
    openWith(0);
    ds.append();
    ds.fieldByName("ID").setAsInteger(1);
    ds.append(); // posts the modified record, begins the next
    ds.fieldByName("ID").setAsInteger(2);
    ds.post();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
}

TEST_F(DataSetTest, FailedPostKeepsTheRecordInInsertState) {
    openWith(1);
    ds.append();
    ds.fieldByName("ID").setAsInteger(4);
    ds.failPost = true;
    // The failing post keeps the insert state and the typed value, so the record can be corrected
    // and posted again.
    EXPECT_THROW(ds.post(), EDatabaseError);
    EXPECT_EQ(ds.state(), TDataSetState::dsInsert);
    EXPECT_EQ(id(), 4); // the value is still there to correct
    ds.failPost = false;
    ds.post();
    EXPECT_EQ(ids(), (std::vector<int>{0, 4}));
}

TEST_F(DataSetTest, EditOnAnEmptyDataSetInserts) {
    openWith(0);
    ds.edit();
    // edit on an empty dataset starts an insert instead.
    EXPECT_EQ(ds.state(), TDataSetState::dsInsert);
}

// --- Delete ---------------------------------------------------------------------------------

TEST_F(DataSetTest, DeleteMakesTheFollowingRowCurrent) {
    openWith(4);
    ds.setRecNo(1);
    ds.deleteRecord();
    EXPECT_EQ(ids(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(id(), 2);
    // recNo stays 1, now pointing at the row that followed the deleted one.
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(DataSetTest, DeleteOfTheLastRowMakesTheNewLastCurrent) {
    openWith(3);
    ds.last();
    ds.deleteRecord();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(id(), 1);
}

TEST_F(DataSetTest, DeleteOfTheOnlyRowLeavesAnEmptyDataSet) {
    openWith(1);
    ds.deleteRecord();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    // The engine cursor ends before the first row.
    EXPECT_EQ(ds.cursor, FakeDataSet::kBeforeFirst);
}

TEST_F(DataSetTest, DeleteAfterWalkingPastTheEndDeletesTheCurrentRecord) {
    openWith(3);
    ds.last();
    ds.next(); // engine cursor after the last row; record 2 is still current
    // delete acts on the current record, not on the engine cursor, which stands past the end.
    ds.deleteRecord();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(DataSetTest, DeleteInInsertStateIsACancel) {
    openWith(2);
    ds.append();
    ds.fieldByName("ID").setAsInteger(5);
    ds.deleteRecord();
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    // The typed 5 is never posted and the existing rows stay.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

struct DeleteErrorCase {
    const char* name;
    TDataSet::TDataAction action;
    // failures is the number of delete attempts the engine fails; with daRetry the attempt after
    // them succeeds.
    int failures;
    bool raises;
    std::vector<int> rowsAfter;
    int handlerCalls;
};

// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const DeleteErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Fail calls the handler once and raises; Abort calls it once and keeps the rows silently; Retry
// with two failures calls it twice and then deletes row 0, leaving {1}.
const DeleteErrorCase kDeleteErrorCases[] = {
    {"FailRaises", TDataSet::TDataAction::daFail, 1, true, {0, 1}, 1},
    {"AbortGivesUpSilently", TDataSet::TDataAction::daAbort, 1, false, {0, 1}, 1},
    {"RetryDeletesOnTheNextTry", TDataSet::TDataAction::daRetry, 2, false, {1}, 2},
};

class DeleteError : public DataSetTest, public ::testing::WithParamInterface<DeleteErrorCase> {};

TEST_P(DeleteError, HandlerDecides) {
    const DeleteErrorCase& c = GetParam();
    openWith(2);
    int calls = 0;
    ds.setOnDeleteError([&](TDataSet&, const std::exception& e, TDataSet::TDataAction& action) {
        ++calls;
        EXPECT_STREQ(e.what(), "Record locked");
        // Every handler call starts with daFail as the proposed answer.
        EXPECT_EQ(action, TDataSet::TDataAction::daFail); // the default answer
        action = c.action;
    });
    ds.failDeletes = c.failures;
    if (c.raises)
        EXPECT_THROW(ds.deleteRecord(), EDatabaseError);
    else
        ds.deleteRecord();
    EXPECT_EQ(ids(), c.rowsAfter);
    EXPECT_EQ(calls, c.handlerCalls);
    // Each action ends in browse state, including the raising one.
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(Actions, DeleteError, ::testing::ValuesIn(kDeleteErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Close ---------------------------------------------------------------------------------

TEST_F(DataSetTest, FailingCloseLeavesTheDataSetOpen) {
    openWith(2);
    ds.append();
    ds.fieldByName("ID").setAsInteger(3);
    ds.failClose = true;
    EXPECT_THROW(ds.close(), EDatabaseError);
    EXPECT_TRUE(ds.active());
    // The close fails after the pending append was dropped, so the dataset stays open in browse
    // with its 2 rows and the last row current.
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(id(), 1); // back on the last row after the dropped append
    ds.failClose = false;
    ds.close();
    EXPECT_FALSE(ds.active());
}

TEST_F(DataSetTest, FailingOpenLeavesTheDataSetClosedAndUnbound) {
    ds.rows = idRows(2);
    ds.failOpen = true;
    int afterOpen = 0;
    ds.setAfterOpen([&](TDataSet&) { ++afterOpen; });
    // The exact message comes from the fake engine's open failure.
    expectError<EDatabaseError>([&] { ds.open(); }, "Cannot open file fake.csv");
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.fieldCount(), 0); // the default fields were freed again
    // afterOpen is not called for a failed open and is called once after the retry.
    EXPECT_EQ(afterOpen, 0);
    ds.failOpen = false;
    ds.open();
    EXPECT_EQ(id(), 0);
    EXPECT_EQ(afterOpen, 1);
}

TEST_F(DataSetTest, ReopenReadsTheFirstRecordAgain) {
    openWith(3);
    ds.last();
    ds.close();
    ds.open();
    EXPECT_EQ(id(), 0);
    EXPECT_TRUE(ds.bof());
}

// --- Fields and binding -------------------------------------------------------------------

TEST(DataSetFields, DefaultFieldsComeFromTheDefinitionsAndGoAtClose) {
    // The third value of a definition is the field size, here 12 for the string.
    FakeDataSet ds({{"NAME", TFieldType::ftString, 12},
                    {"QTY", TFieldType::ftInteger},
                    {"PRICE", TFieldType::ftFloat}});
    ds.open();
    ASSERT_EQ(ds.fieldCount(), 3);
    EXPECT_TRUE(ds.defaultFields());
    EXPECT_EQ(ds.field(0).dataType(), TFieldType::ftString);
    EXPECT_EQ(ds.field(0).size(), 12);
    // fieldNo counts from 1 while index counts from 0; fieldByName ignores case.
    EXPECT_EQ(ds.field(2).fieldNo(), 3);
    EXPECT_EQ(ds.fieldByName("qty").index(), 1);
    ds.close();
    // Default fields are freed at close and defaultFields turns false.
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_FALSE(ds.defaultFields());
}

TEST(DataSetFields, PersistentFieldsBindByNameInAnyOrder) {
    FakeDataSet ds({{"A", TFieldType::ftString, 5}, {"B", TFieldType::ftInteger}});
    auto b = std::make_unique<TIntegerField>();
    b->setFieldName("b");
    TField& bField = ds.addField(std::move(b));
    auto a = std::make_unique<TStringField>(5);
    a->setFieldName("A");
    ds.addField(std::move(a));
    ds.open();
    EXPECT_FALSE(ds.defaultFields());
    // Binding goes by name without regard to case: "b" binds to B as field 2, though it was added
    // first.
    EXPECT_EQ(bField.fieldNo(), 2);
    EXPECT_EQ(ds.fieldByName("A").fieldNo(), 1);
    ds.close();
    EXPECT_EQ(ds.fieldCount(), 2); // persistent fields stay
    // Persistent fields stay after close, but their fieldNo goes back to 0.
    EXPECT_EQ(bField.fieldNo(), 0);
}

struct BindCase {
    const char* name;
    // A factory, because the table is const and a unique_ptr cannot be copied out of it; each run
    // builds a new field.
    std::function<std::unique_ptr<TField>()> field;
    const char* message;
};

void PrintTo(const BindCase& c, std::ostream* os) {
    *os << c.name;
}

const BindCase kBindCases[] = {
    {"UnknownName",
     [] {
         auto f = std::make_unique<TIntegerField>();
         f->setFieldName("MISSING");
         return f;
     },
     "Field 'MISSING' not found"},
    {"WrongType",
     [] {
         auto f = std::make_unique<TFloatField>();
         f->setFieldName("QTY");
         return f;
     },
     "Type mismatch for field 'QTY', expecting: Float actual: Integer"},
    {"StringForInteger",
     [] {
         auto f = std::make_unique<TStringField>(4);
         f->setFieldName("qty");
         return f;
     },
     "Type mismatch for field 'qty', expecting: String actual: Integer"},
};

class BindError : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindError, OpenFailsAndTheDataSetStaysClosed) {
    FakeDataSet ds({{"QTY", TFieldType::ftInteger}});
    ds.addField(GetParam().field());
    expectError<EDatabaseError>([&] { ds.open(); }, GetParam().message);
    EXPECT_FALSE(ds.active());
    // After the failed bind the field stays unbound with fieldNo 0.
    EXPECT_EQ(ds.field(0).fieldNo(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindError, ::testing::ValuesIn(kBindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataSetFields, FieldLookupIgnoresCase) {
    FakeDataSet ds({{"Nummer", TFieldType::ftString, 11}});
    ds.open();
    EXPECT_NE(ds.findField("NUMMER"), nullptr);
    // Only the whole name matches, case aside; findField gives null where fieldByName raises.
    EXPECT_EQ(ds.findField("NUMMERX"), nullptr);
    expectError<EDatabaseError>([&] { (void)ds.fieldByName("Preis"); }, "Field 'Preis' not found");
}

TEST(DataSetFields, DuplicatePersistentFieldName) {
    FakeDataSet ds({{"A", TFieldType::ftInteger}});
    auto a = std::make_unique<TIntegerField>();
    a->setFieldName("A");
    ds.addField(std::move(a));
    auto again = std::make_unique<TIntegerField>();
    again->setFieldName("a");
    // The duplicate check ignores case, and the message uses the rejected field's spelling.
    expectError<EDatabaseError>([&] { ds.addField(std::move(again)); }, "Duplicate field name 'a'");
}

// --- Calculated fields ----------------------------------------------------------------------

class CalcFieldTest : public ::testing::Test {
protected:
    // QTY is a data field while TWICE and LABEL are calculated; the handler fills only TWICE, so
    // LABEL stays null.
    CalcFieldTest() {
        auto qty = std::make_unique<TIntegerField>();
        qty->setFieldName("QTY");
        ds.addField(std::move(qty));
        auto twice = std::make_unique<TIntegerField>();
        twice->setFieldName("TWICE");
        twice->setFieldKind(TFieldKind::fkCalculated);
        ds.addField(std::move(twice));
        auto label = std::make_unique<TStringField>(10);
        label->setFieldName("LABEL");
        label->setFieldKind(TFieldKind::fkCalculated);
        ds.addField(std::move(label));
        ds.setOnCalcFields([this](TDataSet& d) {
            ++calcCalls;
            statesSeen.push_back(d.state());
            TField& qty = d.fieldByName("QTY");
            if (!qty.isNull())
                d.fieldByName("TWICE").setAsInteger(qty.asInteger() * 2);
        });
        // The engine rows hold only QTY; calculated values are not stored there.
        ds.rows = {{FieldValue(int32_t(3))}, {FieldValue(int32_t(5))}};
    }
    FakeDataSet ds{{{"QTY", TFieldType::ftInteger}}};
    int calcCalls = 0;
    std::vector<TDataSetState> statesSeen;
};

TEST_F(CalcFieldTest, OffsetsFollowEachOtherWithAHasValueByte) {
    ds.open();
    EXPECT_EQ(ds.fieldByName("TWICE").offset(), 0);
    // Calculated fields share a buffer in which each field has a has-value byte and then its data:
    // TWICE at 0 takes 1 + 4 bytes, so LABEL starts at 5. The data field QTY has offset -1, and
    // calculated fields have fieldNo 0.
    EXPECT_EQ(ds.fieldByName("LABEL").offset(), 5); // 1 + 4 bytes of an integer
    EXPECT_EQ(ds.fieldByName("QTY").offset(), -1);
    EXPECT_EQ(ds.fieldByName("TWICE").fieldNo(), 0);
}

TEST_F(CalcFieldTest, ComputedInCalcStateForEveryFetchedRecord) {
    ds.open();
    EXPECT_EQ(ds.fieldByName("TWICE").asInteger(), 6);
    ds.next();
    EXPECT_EQ(ds.fieldByName("TWICE").asInteger(), 10);
    EXPECT_TRUE(ds.fieldByName("LABEL").isNull());
    ASSERT_FALSE(statesSeen.empty());
    // The handler always runs in dsCalcFields state, and the dataset is back in browse afterwards.
    for (TDataSetState s : statesSeen)
        EXPECT_EQ(s, TDataSetState::dsCalcFields);
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
}

TEST_F(CalcFieldTest, RecomputedWhenADataFieldChanges) {
    ds.open();
    ds.append();
    ds.fieldByName("QTY").setAsInteger(21);
    EXPECT_EQ(ds.fieldByName("TWICE").asInteger(), 42);
    ds.setAutoCalcFields(false);
    ds.fieldByName("QTY").setAsInteger(1);
    // With auto calculation off, changing QTY does not run the handler, so TWICE keeps 42.
    EXPECT_EQ(ds.fieldByName("TWICE").asInteger(), 42);
}

TEST_F(CalcFieldTest, DataFieldsCannotBeWrittenWhileCalculating) {
    ds.setOnCalcFields([](TDataSet& d) { d.fieldByName("QTY").setAsInteger(0); });
    // Writing a data field in calc state raises; here that happens during open, so the dataset
    // stays closed.
    expectError<EDatabaseError>([&] { ds.open(); }, "Field 'QTY' cannot be modified");
    EXPECT_FALSE(ds.active());
}

// --- Events -------------------------------------------------------------------------------

TEST_F(DataSetTest, BeforeAndAfterEventsInOrder) {
    std::vector<std::string> events;
    auto record = [&](const char* name) {
        // The name is captured by value because the returned handler outlives this call; events is
        // taken by reference.
        return [&, name](TDataSet&) { events.push_back(name); };
    };
    ds.setBeforeOpen(record("beforeOpen"));
    ds.setAfterOpen(record("afterOpen"));
    ds.setBeforeInsert(record("beforeInsert"));
    ds.setAfterInsert(record("afterInsert"));
    ds.setBeforePost(record("beforePost"));
    ds.setAfterPost(record("afterPost"));
    ds.setBeforeEdit(record("beforeEdit"));
    ds.setAfterEdit(record("afterEdit"));
    ds.setBeforeCancel(record("beforeCancel"));
    ds.setAfterCancel(record("afterCancel"));
    ds.setBeforeDelete(record("beforeDelete"));
    ds.setAfterDelete(record("afterDelete"));
    ds.setBeforeScroll(record("beforeScroll"));
    ds.setAfterScroll(record("afterScroll"));
    ds.setBeforeClose(record("beforeClose"));
    ds.setAfterClose(record("afterClose"));

    openWith(1);
    ds.append();
    ds.fieldByName("ID").setAsInteger(1);
    ds.post();
    ds.edit();
    ds.cancel();
    ds.deleteRecord();
    ds.next();
    ds.close();
    // Append fires a scroll pair around afterInsert; post, edit and cancel fire none; delete fires
    // beforeScroll after beforeDelete and afterScroll after afterDelete; next fires its own scroll
    // pair.
    const std::vector<std::string> expected = {
        "beforeOpen",   "afterOpen",    "beforeInsert", "beforeScroll", "afterInsert",
        "afterScroll",  "beforePost",   "afterPost",    "beforeEdit",   "afterEdit",
        "beforeCancel", "afterCancel",  "beforeDelete", "beforeScroll", "afterDelete",
        "afterScroll",  "beforeScroll", "afterScroll",  "beforeClose",  "afterClose"};
    EXPECT_EQ(events, expected);
}

} // namespace
