// The table core: the columns the definition string creates, appending,
// inserting and posting, unique keys, field events, calculated fields, the
// direct append and reading rows without moving the cursor.
#include "db/data_source.h"
#include "table/csv_table_fixture.h"

#include <gtest/gtest.h>

using namespace table_test;

namespace {

// Each test object gets its own TempDir, and m_file is a path inside it, so tests do not share a
// table file.
class CsvDataSetTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Initialised from m_dir. This works only because m_dir is declared first; swapping the two
    // members would call file() on a directory that has not been constructed yet.
    std::string m_file = m_dir.file("TD.csv");
};

// ---- Columns -----------------------------------------------------------------------

TEST_F(CsvDataSetTest, ProgramDefinitionGivesThirteenColumnsAtPositionsZeroToTwelve) {
    // makeProgramTable builds the program table over m_file. Opening it creates the columns and
    // field defs checked below.
    auto table = makeProgramTable(m_file);
    table->open();

    // One expectation per column: the column kind, the field type the definition gives it, and the
    // field size, which is zero for the numeric types.
    struct Expected {
        CsvColumnKind kind;
        TFieldType type;
        int size;
    };
    const Expected text7{CsvColumnKind::Text, TFieldType::ftString, 7};
    const Expected integer{CsvColumnKind::Number, TFieldType::ftInteger, 0};
    const Expected real{CsvColumnKind::Number, TFieldType::ftFloat, 0};
    // Indexes follow column positions: 0 to 4 are text of sizes 7, 11, 29, 13 and 1; 5 to 8 are
    // integers; 9 and 10 are floats; 11 and 12 are text of sizes 33 and 12.
    const std::vector<Expected> expected = {
        text7,
        {CsvColumnKind::Text, TFieldType::ftString, 11},
        {CsvColumnKind::Text, TFieldType::ftString, 29},
        {CsvColumnKind::Text, TFieldType::ftString, 13},
        {CsvColumnKind::Text, TFieldType::ftString, 1},
        integer,
        integer,
        integer,
        integer,
        real,
        real,
        {CsvColumnKind::Text, TFieldType::ftString, 33},
        {CsvColumnKind::Text, TFieldType::ftString, 12},
    };
    // Both counts are checked with ASSERT first, so the loop below cannot index past either list.
    ASSERT_EQ(table->columns().size(), 13u);
    ASSERT_EQ(table->fieldDefs().count(), 13);
    for (int k = 0; k < 13; ++k) {
        const CsvColumn& column = table->columns()[static_cast<std::size_t>(k)];
        EXPECT_EQ(column.name, kProgramColumns[static_cast<std::size_t>(k)]);
        // position is the zero-based cell index within a line, while fieldNo is one-based, so
        // column k has fieldNo k + 1.
        EXPECT_EQ(column.position, k);
        EXPECT_EQ(column.kind, expected[static_cast<std::size_t>(k)].kind) << column.name;
        EXPECT_FALSE(column.isKey);
        EXPECT_EQ(table->fieldDefs()[k].dataType(), expected[static_cast<std::size_t>(k)].type);
        EXPECT_EQ(table->fieldDefs()[k].size(), expected[static_cast<std::size_t>(k)].size);
        EXPECT_EQ(table->fieldDefs()[k].fieldNo(), k + 1);
    }
    // The header joins the column names in definition order with the separator, without quoting.
    EXPECT_EQ(table->headerRow(),
              "BBN,NUMMER,BEZEICHNUNG,EAN,INFO,WARENGRUPPE,VERPACKUNGSEINHEIT,RABATTGRUPPE,MWST,"
              "GRUNDPREIS,UVP,LEER,ZUSATZ");
    EXPECT_TRUE(table->storeDefs());
}

// One definition item with the field type and size it must give; name becomes the suffix of the
// test name.
struct DefinitionCase {
    const char* name;
    const char* definition;
    TFieldType type;
    int size;
};

class DefinitionForms : public CsvDataSetTest,
                        public ::testing::WithParamInterface<DefinitionCase> {};

// Each case opens a table with a one-item definition and no header row; the name part of every
// item is "A".
TEST_P(DefinitionForms, ItemDefinesOneColumn) {
    const DefinitionCase& c = GetParam();
    TCsvDataSet table;
    table.setCsvFieldDef(c.definition);
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    table.open();
    ASSERT_EQ(table.fieldDefs().count(), 1);
    EXPECT_EQ(table.fieldDefs()[0].name(), "A");
    EXPECT_EQ(table.fieldDefs()[0].dataType(), c.type);
    EXPECT_EQ(table.fieldDefs()[0].size(), c.size);
}

// A bare name, "$" without a size, or an unknown letter all fall back to a string of 80. "A;%"
// still gives an integer. Blanks and a tab around "A:$5" are trimmed before it gives a string of
// 5.
INSTANTIATE_TEST_SUITE_P(
    OddForms, DefinitionForms,
    ::testing::Values(DefinitionCase{"BareName", "A", TFieldType::ftString, 80},
                      DefinitionCase{"DollarWithoutSize", "A:$", TFieldType::ftString, 80},
                      DefinitionCase{"LetterAfterColon", "A:x", TFieldType::ftString, 80},
                      DefinitionCase{"SemicolonInsteadOfColon", "A;%", TFieldType::ftInteger, 0},
                      DefinitionCase{"BlanksAroundItem", "  A:$5\t", TFieldType::ftString, 5},
                      DefinitionCase{"UnixTime", "A:#", TFieldType::ftDateTime, 0},
                      DefinitionCase{"Boolean", "A:!", TFieldType::ftBoolean, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two names differ only in case, yet the open is refused, so names are compared without regard
// to case. The failed open must leave active() false.
TEST_F(CsvDataSetTest, DefinitionThatRepeatsANameIsRefusedAndTheTableStaysClosed) {
    TCsvDataSet table;
    table.setCsvFieldDef("Name,NAME:%");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    EXPECT_THROW(table.open(), EDatabaseError);
    EXPECT_FALSE(table.active());
}

// Closing keeps the columns and header. A new definition clears them at once, without waiting for
// the next open.
TEST_F(CsvDataSetTest, ChangingTheDefinitionEmptiesColumnsAndHeader) {
    auto table = makeProgramTable(m_file);
    table->open();
    table->close();
    EXPECT_FALSE(table->headerRow().empty());
    table->setCsvFieldDef("A,B");
    EXPECT_TRUE(table->headerRow().empty());
    EXPECT_TRUE(table->columns().empty());
    EXPECT_EQ(table->fieldDefs().count(), 0);
}

// ---- Appending and posting -------------------------------------------------------------

TEST_F(CsvDataSetTest, AppendedRecordHasNoNumberUntilPostedAndThenTheOldRowCount) {
    // openOver writes the text to the file and opens it with the definition. The rows load in file
    // order c, b, a.
    auto table = openOver(m_file, "A,B:%", "c,3\r\na,1\r\nb,2\r\n");
    // Sorting by A ascending reorders the rows to a, b, c before the append.
    table->sort("A", true);
    table->append();
    // While the record is being appended it has no row index, so recNo is -1 until post.
    EXPECT_EQ(table->recNo(), -1);
    table->fieldByName("A").setAsString("0");
    // B is never set, so its cell is empty in the posted line "0,".
    table->post();
    // After the last row, not in sorted place.
    EXPECT_EQ(linesOf(*table), (std::vector<std::string>{"a,1", "b,2", "c,3", "0,"}));
    // Three rows existed before the append, so the new row's recNo, current row and bookmark are
    // all 3.
    EXPECT_EQ(table->recNo(), 3);
    EXPECT_EQ(table->currentRow(), 3);
    EXPECT_EQ(table->getBookmark(), TBookmark(3));
}

// Cancel discards the pending row, but changed() has already been set by append itself.
TEST_F(CsvDataSetTest, CancelledAppendLeavesRowsButMarksTheTableChanged) {
    auto table = openOver(m_file, "A", "a\r\n");
    EXPECT_FALSE(table->changed());
    table->append();
    table->fieldByName("A").setAsString("new");
    table->cancel();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(table->changed());
}

TEST_F(CsvDataSetTest, InsertGoesBeforeTheCurrentRow) {
    auto table = openOver(m_file, "A", "a\r\nb\r\nc\r\n");
    // next() moves to row 1 ("b"); insert then opens the new record at that index.
    table->next();
    table->insert();
    EXPECT_EQ(table->recNo(), 1);
    table->fieldByName("A").setAsString("new");
    // Posting puts the row at index 1 and pushes "b" and "c" down by one; the cursor stays on the
    // inserted row.
    table->post();
    EXPECT_EQ(linesOf(*table), (std::vector<std::string>{"a", "new", "b", "c"}));
    EXPECT_EQ(table->recNo(), 1);
}

TEST_F(CsvDataSetTest, UniqueKeysRefuseADuplicateAppendAndLeaveTheRecordInInsert) {
    TCsvDataSet table;
    table.setCsvFieldDef("K:%,V");
    // The key definition "k" names column K in another case, so key names also match regardless of
    // case.
    table.setCsvKeyDef("k");
    table.setCsvUniqueKeys(true);
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    writeFile(m_file, "1,a\r\n2,b\r\n");
    table.open();
    // Key flags are set on open, and keyColumns lists the positions of the key columns.
    EXPECT_TRUE(table.columns()[0].isKey);
    EXPECT_EQ(table.keyColumns(), std::vector<int>{0});

    table.append();
    table.fieldByName("K").setAsInteger(2);
    // Key 2 already exists in row 1. The post throws ECsvKeyError and keeps the record in insert
    // state with its values, so it can be corrected and posted again.
    EXPECT_THROW(table.post(), ECsvKeyError);
    EXPECT_EQ(table.state(), TDataSetState::dsInsert);
    table.fieldByName("K").setAsInteger(3);
    table.post();
    EXPECT_EQ(table.rowCount(), 3);

    // Editing a row may keep its own key.
    table.first();
    // Row 0 keeps K = 1 while V changes; the uniqueness check must not count the row against
    // itself.
    table.edit();
    table.fieldByName("V").setAsString("A");
    table.post();
    EXPECT_EQ(table.rowAt(0).lineText(), "1,A");
}

TEST_F(CsvDataSetTest, ReadOnlyTableRefusesToModify) {
    auto table = openOver(m_file, "A", "a\r\n");
    table->setReadOnly(true);
    EXPECT_FALSE(table->canModify());
    EXPECT_THROW(table->append(), EDatabaseError);
    EXPECT_THROW(table->edit(), EDatabaseError);
    // appendRowCells is refused like append and edit, so the row count stays at 1.
    const std::string_view cells[] = {"b"};
    table->disableControls();
    EXPECT_THROW(table->appendRowCells(cells), EDatabaseError);
    table->enableControls();
    EXPECT_EQ(table->rowCount(), 1);
}

// Lets the test call the hook that adds a complete record in one step.
class AddingTable : public TCsvDataSet {
public:
    using TCustomCsvDataSet::internalAddRecord;
    using TCustomCsvDataSet::internalGotoBookmark;
};

TEST_F(CsvDataSetTest, AddedRecordsGoAfterTheLastRowOrAtTheCursor) {
    writeFile(m_file, "a,1\r\nb,2\r\n");
    AddingTable table;
    table.setCsvFieldDef("A,B:%");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    table.open();

    // A record buffer holding an already parsed row for "z,9" with ',' as the separator.
    TCsvRecordBuffer record;
    record.row = CsvRow::fromLine("z,9", ',', false, true);
    // With the append flag true, the row goes after the last row whatever the cursor. Its
    // loadPosition is its index 2, and the cursor is left at kAfterLast.
    table.internalAddRecord(&record, true);
    EXPECT_EQ(linesOf(table), (std::vector<std::string>{"a,1", "b,2", "z,9"}));
    EXPECT_EQ(table.rowAt(2).loadPosition(), 2);
    EXPECT_EQ(table.currentRow(), TCustomCsvDataSet::kAfterLast);
    EXPECT_TRUE(table.changed());

    // Without a buffer the row is empty; without the append flag it goes
    // where the cursor stands.
    table.internalGotoBookmark(1);
    // Bookmark 1 puts the cursor on "b,2". A null buffer gives a row of two empty cells, written
    // ",", placed at index 1 with loadPosition 1.
    table.internalAddRecord(nullptr, false);
    EXPECT_EQ(linesOf(table), (std::vector<std::string>{"a,1", ",", "b,2", "z,9"}));
    EXPECT_EQ(table.rowAt(1).loadPosition(), 1);
}

// ---- Field events ----------------------------------------------------------------------

TEST_F(CsvDataSetTest, FieldEventsFireOnlyForRowsReadFromTheFile) {
    writeFile(m_file, "a,b\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A,B");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    std::vector<std::string> gets, sets;
    // The get hook receives the cell text as value and may change it. Here the table passes tag 0
    // and a null data pointer.
    table.setOnGetFieldData([&](TCustomCsvDataSet& sender, int tag, void* data,
                                const std::string& name, std::string& value) {
        EXPECT_EQ(&sender, &table);
        EXPECT_EQ(tag, 0);
        EXPECT_EQ(data, nullptr);
        gets.push_back(name + "=" + value);
        // Reading another field of the same record does not recurse.
        if (name == "A") {
            // B reads as the plain "b", and gets gets no entry for B, so no get event runs for
            // other fields inside the hook.
            EXPECT_EQ(table.fieldByName("B").asString(), "b");
        }
        // The changed value, not the cell text, is what field reads return.
        value = value + "!";
    });
    table.setOnSetFieldData([&](TCustomCsvDataSet&, int, void*, const std::string& name,
                                const std::string& value) { sets.push_back(name + "=" + value); });
    table.open();

    EXPECT_EQ(table.fieldByName("A").asString(), "a!");
    EXPECT_EQ(gets, (std::vector<std::string>{"A=a"}));
    // The changed text went into the record buffer, not into the row.
    EXPECT_EQ(table.rowAt(0).lineText(), "a,b");
    // fieldValueAt runs the event but leaves the row alone.
    EXPECT_EQ(table.fieldValueAt(0, table.fieldByName("B")), FieldValue(std::string("b!")));
    EXPECT_EQ(table.rowAt(0).lineText(), "a,b");

    // Setting B in edit state fires the set hook once with the new text, before post.
    table.edit();
    table.fieldByName("B").setAsString("x");
    EXPECT_EQ(sets, (std::vector<std::string>{"B=x"}));
    table.post();

    gets.clear();
    sets.clear();
    // An appended row was not read from the file, so neither hook fires for it, whether its fields
    // are read or written.
    table.append();
    table.fieldByName("A").setAsString("n");
    EXPECT_EQ(table.fieldByName("A").asString(), "n");
    table.post();
    EXPECT_TRUE(gets.empty());
    EXPECT_TRUE(sets.empty());
}

// ---- Calculated fields -------------------------------------------------------------------

TEST_F(CsvDataSetTest, CalculatedFieldsFitIn256BytesOrReadAsNull) {
    writeFile(m_file, "a\r\nb\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("A");
    table.setHasHeaderRow(false);
    table.setFileName(m_file);
    // A is added as a data field by hand, so the calculated fields can be added beside it.
    auto data = std::make_unique<TStringField>(80);
    data->setFieldName("A");
    table.addField(std::move(data));
    // 200 + 1 bytes fit; the next string of 60 would end past 256.
    auto wide = std::make_unique<TStringField>(199);
    wide->setFieldName("WIDE");
    wide->setFieldKind(TFieldKind::fkCalculated);
    TField& wideField = table.addField(std::move(wide));
    auto past = std::make_unique<TIntegerField>();
    past->setFieldName("PAST");
    past->setFieldKind(TFieldKind::fkCalculated);
    TField& pastField = table.addField(std::move(past));
    auto late = std::make_unique<TStringField>(60);
    late->setFieldName("LATE");
    late->setFieldKind(TFieldKind::fkCalculated);
    TField& lateField = table.addField(std::move(late));
    // The handler runs on each record fetch. It sets all three calculated fields, but only the
    // ones inside the 256 bytes keep a value.
    table.setOnCalcFields([&](TDataSet& set) {
        const std::string a = set.fieldByName("A").asString();
        wideField.setAsString(a + a);
        pastField.setAsInteger(7);
        lateField.setAsString("never");
    });
    table.open();
    EXPECT_EQ(wideField.asString(), "aa");
    EXPECT_EQ(pastField.asInteger(), 7);
    EXPECT_TRUE(lateField.isNull());
    // After next() the handler runs again for row "b", so WIDE becomes "bb".
    table.next();
    EXPECT_EQ(wideField.asString(), "bb");
    // fieldValueAt gives no value for a calculated field, even for row 0, which has already been
    // calculated.
    EXPECT_FALSE(table.fieldValueAt(0, wideField).has_value());
}

// ---- Direct append -------------------------------------------------------------------------

struct RecordingLink {
    // A data source attached to the table that counts its data-change notifications.
    TDataSource source;
    int changes = 0;
    explicit RecordingLink(TDataSet& table) {
        source.setDataSet(&table);
        // The lambda captures this, so a link must not be copied or moved after construction; the
        // tests keep each link as a local.
        source.setOnDataChange([this](TDataSource&, TField*) { ++changes; });
    }
};

// Turns an Article into the cell texts the table would store, using cellTextFor on each field so
// the formatting matches field writes. The four group and tax strings are parsed with stoi into
// 32-bit integers first, so "0100" becomes 100.
std::vector<std::string_view> cellsOfArticle(TCsvDataSet& table, const Article& a) {
    // The texts live in a static vector so the returned string_views stay valid after return. Each
    // call clears it, so a caller must use the views before calling again.
    static std::vector<std::string> texts;
    texts.clear();
    const auto put = [&](int k, const FieldValue& value) {
        texts.push_back(table.cellTextFor(table.field(k), &value));
    };
    put(0, a.bbn);
    put(1, a.nummer);
    put(2, a.bezeichnung);
    put(3, a.ean);
    put(4, a.info);
    put(5, std::int32_t(std::stoi(a.warengruppe)));
    put(6, std::int32_t(std::stoi(a.verpackungseinheit)));
    put(7, std::int32_t(std::stoi(a.rabattgruppe)));
    put(8, std::int32_t(std::stoi(a.mwst)));
    put(9, a.grundpreis);
    put(10, a.uvp);
    put(11, a.leer);
    put(12, a.zusatz);
    return {texts.begin(), texts.end()};
}

// Runs once with controls enabled and once with them disabled.
class DirectAppend : public CsvDataSetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectAppend, GivesTheSameRowStateAndCursorAsAppendSetPost) {
    const bool controlsDisabled = GetParam();
    // The articles cover a comma and quotes in cells, leading blanks, an empty EAN, tiny and huge
    // floats, and texts longer than their columns.
    const std::vector<Article> articles = {
        {"A12", "4711", "Schraube M4x20, verzinkt", "4006381333931", "A", "12", "0100", "3", "1",
         12.5, 19.99, "", ""},
        {"B\"7", "   0815", "Mutter \"M4\"", "", "", "7", "1", "0", "2", 0.0001, 1e15, "x", "z"},
        {"LONGBBNXX", "1", "tooooooooooooooooooooooooooooooooooong", "1", "II", "1", "1", "1", "1",
         -0.5, 100, "", "zusatz-too-long"},
    };
    // A second directory gives the direct table its own file with the same name.
    TempDir otherDir;
    auto viaFields = makeProgramTable(m_file);
    auto direct = makeProgramTable(otherDir.file("TD.csv"));
    viaFields->open();
    direct->open();
    RecordingLink fieldsLink(*viaFields);
    RecordingLink directLink(*direct);
    if (controlsDisabled) {
        viaFields->disableControls();
        direct->disableControls();
    }
    for (const Article& a : articles) {
        // appendArticle sets the fields and posts, while appendRowCells adds the same cells in one
        // call. After each article both tables must agree on cursor, state and record text.
        appendArticle(*viaFields, a);
        direct->appendRowCells(cellsOfArticle(*direct, a));
        EXPECT_EQ(direct->currentRow(), viaFields->currentRow());
        EXPECT_EQ(direct->recNo(), viaFields->recNo());
        EXPECT_EQ(direct->state(), viaFields->state());
        EXPECT_EQ(direct->eof(), viaFields->eof());
        EXPECT_EQ(direct->bof(), viaFields->bof());
        EXPECT_EQ(direct->fieldByName("BEZEICHNUNG").asString(),
                  viaFields->fieldByName("BEZEICHNUNG").asString());
    }
    EXPECT_EQ(linesOf(*direct), linesOf(*viaFields));
    EXPECT_EQ(direct->changed(), viaFields->changed());
    if (controlsDisabled) {
        // With controls disabled, neither link is notified during the appends.
        EXPECT_EQ(directLink.changes, 0);
        EXPECT_EQ(fieldsLink.changes, 0);
        viaFields->enableControls();
        direct->enableControls();
    }
    // Once controls are enabled again, both tables must have sent the same number of notifications
    // in either mode.
    EXPECT_EQ(directLink.changes, fieldsLink.changes);
}

INSTANTIATE_TEST_SUITE_P(Controls, DirectAppend, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Disabled") : std::string("Enabled");
                         });

// Row 2 has an empty N cell and "x" in float column P, and both read as null. Rows 3 and -1 are
// out of range and also give nullopt, while the cursor stays on row 1.
TEST_F(CsvDataSetTest, FieldValueAtReadsAnyRowWithoutMovingTheCursor) {
    auto table = openOver(m_file, "A,N:%,P:&", "a,1,1.5\r\nb,2,2.5\r\nc,,x\r\n");
    table->next();
    const TField& n = table->fieldByName("N");
    EXPECT_EQ(table->fieldValueAt(0, n), FieldValue(std::int32_t(1)));
    EXPECT_EQ(table->fieldValueAt(2, table->fieldByName("P")), std::nullopt);
    EXPECT_EQ(table->fieldValueAt(2, n), std::nullopt);
    EXPECT_EQ(table->fieldValueAt(3, n), std::nullopt);
    EXPECT_EQ(table->fieldValueAt(-1, n), std::nullopt);
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->fieldByName("A").asString(), "b");
}

} // namespace
