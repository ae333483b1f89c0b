// The bulk append of the table: every row it stores, by its fast or its
// general way, is the row that append, setting each field and post store.
#include "db/data_source.h"
#include "table/csv_bulk_append.h"
#include "table/csv_table_fixture.h"

#include <gtest/gtest.h>
#include <optional>

using namespace table_test;

namespace {

// A value as a test case writes it: text, a number, or null.
struct TestValue {
    enum { Null, Text, Number } kind = Null;
    std::string text;
    double number = 0;
};
TestValue text(std::string value) {
    return {TestValue::Text, std::move(value), 0};
}
TestValue number(double value) {
    return {TestValue::Number, {}, value};
}
const TestValue null{};

using Row = std::vector<TestValue>; // one value per field of the program's table

std::vector<CsvAppendValue> appendValues(const Row& row) {
    std::vector<CsvAppendValue> values;
    for (const TestValue& v : row) {
        switch (v.kind) {
        case TestValue::Null:
            values.push_back(CsvAppendValue::null());
            break;
        case TestValue::Text:
            values.push_back(CsvAppendValue::ofText(v.text));
            break;
        case TestValue::Number:
            values.push_back(CsvAppendValue::ofNumber(v.number));
            break;
        }
    }
    return values;
}

// append, set each field (an error leaves that field null), post.
void appendThroughFields(TCsvDataSet& table, const std::vector<TField*>& fields, const Row& row) {
    table.append();
    for (std::size_t k = 0; k < fields.size() && k < row.size(); ++k) {
        try {
            if (row[k].kind == TestValue::Text)
                fields[k]->setAsString(row[k].text);
            else if (row[k].kind == TestValue::Number)
                fields[k]->setAsFloat(row[k].number);
        } catch (const std::exception&) {
        }
    }
    table.post();
}

Row article(std::string bbn, std::string nummer, std::string bezeichnung, std::string group,
            TestValue price) {
    return {text(std::move(bbn)),
            text(std::move(nummer)),
            text(std::move(bezeichnung)),
            text("4006381333931"),
            text("A"),
            text(std::move(group)),
            text("0100"),
            text("3"),
            text("1"),
            std::move(price),
            number(19.99),
            text(""),
            text("z")};
}

struct Case {
    const char* name;
    Row row;
};

// Rows for the fast way and rows that need the general way, in one run:
// the table's state (escape mode) carries from row to row.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"plain row", article("A12", "4711", "Schraube M4x20", "12", number(12.5))},
        {"string with a comma is quoted", article("B", "1", "a, b", "7", number(1))},
        {"string with a quote", article("C", "2", "Mutter \"M4\"", "7", number(0.0001))},
        {"strings cut to their sizes",
         article("LONGBBNXX", "123456789012345", std::string(40, 'x'), "1", number(-0.5))},
        {"first cell beginning with >>", article(">>x", "3", "d", "1", number(1e15))},
        {"zero byte ends a string", article("Z", std::string("ab\0cd", 5), "e", "1", number(2))},
        {"signed integer", article("S", "4", "f", "-5", number(3))},
        {"plus sign", article("S", "4", "f", "+5", number(3))},
        {"integer that is no number stays null", article("N", "5", "g", "1A", number(4))},
        {"integer beyond 32 bits stays null", article("N", "5", "g", "99999999999", number(4))},
        {"ten-digit integer in range", article("N", "5", "g", "2147483647", number(4))},
        {"empty integer text is null", article("N", "5", "g", "", number(4))},
        {"null price", article("P", "6", "h", "1", null)},
        {"price not a number", article("P", "6", "h", "1", number(0.1 + 0.2))},
        {"integer field set from a number",
         {text("I"), text("7"), text("i"), text("1"), text("A"), number(2.6), text("1"), text("1"),
          text("1"), number(1), number(2), text(""), text("")}},
        {"price field set from text",
         {text("F"), text("8"), text("j"), text("1"), text("A"), text("1"), text("1"), text("1"),
          text("1"), text("12.5"), text("x"), text(""), text("")}},
        {"missing values are null", {text("M"), text("9")}},
        {"backslash before the switch", article("\\,", "10", "k", "1", number(1))},
        {"line feed switches to backslash escapes",
         article("a\"b\\c", "11", "first\nsecond", "1", number(1))},
        {"backslash after the switch", article("\\,", "12", "l", "1", number(1))},
        {"plain row after the switch", article("A", "13", "m", "1", number(1))},
    };
    return all;
}

std::vector<TField*> fieldsOf(TCsvDataSet& table) {
    std::vector<TField*> fields;
    for (int k = 0; k < table.fieldCount(); ++k)
        fields.push_back(&table.field(k));
    return fields;
}

class CsvBulkAppendTest : public ::testing::Test {
protected:
    TempDir m_dir;
    std::unique_ptr<TCsvDataSet> m_reference = makeProgramTable(m_dir.file("reference.csv"));
    std::unique_ptr<TCsvDataSet> m_bulk = makeProgramTable(m_dir.file("bulk.csv"));

    void SetUp() override {
        m_reference->open();
        m_bulk->open();
    }

    // Appends every case to both tables, the bulk table through `append`,
    // and compares row by row.
    template <class Append> void expectSameRows(Append append) {
        const std::vector<TField*> referenceFields = fieldsOf(*m_reference);
        for (const Case& c : cases()) {
            appendThroughFields(*m_reference, referenceFields, c.row);
            append(c.row);
            ASSERT_EQ(m_bulk->rowCount(), m_reference->rowCount()) << c.name;
            EXPECT_EQ(m_bulk->rowAt(m_bulk->rowCount() - 1).lineText(),
                      m_reference->rowAt(m_reference->rowCount() - 1).lineText())
                << c.name;
            EXPECT_EQ(m_bulk->enquoteBackslash(), m_reference->enquoteBackslash()) << c.name;
        }
        EXPECT_EQ(m_bulk->changed(), m_reference->changed());
    }
};

TEST_F(CsvBulkAppendTest, EveryRowIsTheRowOfAppendSetFieldsPost) {
    {
        CsvBulkAppend rows(*m_bulk, fieldsOf(*m_bulk));
        ASSERT_NE(rows.layout(), nullptr);
        expectSameRows([&](const Row& row) { rows.append(appendValues(row)); });
    }
    EXPECT_EQ(m_bulk->recNo(), m_reference->recNo());
    EXPECT_EQ(m_bulk->fieldByName("NUMMER").asString(), "13");
}

// The rows laid out ahead on another layout, as the import's reading thread
// does, under the escapes of the time the layout was taken.
TEST_F(CsvBulkAppendTest, RowsLaidOutAheadAreTheRowsOfAppendSetFieldsPost) {
    CsvBulkAppend rows(*m_bulk, fieldsOf(*m_bulk));
    const std::unique_ptr<CsvRowLayout> ahead = rows.layout();
    ASSERT_NE(ahead, nullptr);
    CsvRowFormatter::Rows laidOut;
    int laidOutRows = 0;
    expectSameRows([&](const Row& row) {
        const std::vector<CsvAppendValue> values = appendValues(row);
        laidOut.clear();
        if (ahead->layOut(values, laidOut)) {
            ++laidOutRows;
            const CsvRowFormatter::Row first = laidOut[0];
            rows.append(values, &first);
        } else {
            rows.append(values);
        }
    });
    // Most rows take the fast way; the layout declines the rest.
    EXPECT_GT(laidOutRows, 10);
    EXPECT_LT(laidOutRows, static_cast<int>(cases().size()));
}

// A table whose fields are not one per column in column order has no fast
// way; each value still goes into its own field's column.
TEST_F(CsvBulkAppendTest, FieldsInAnotherOrderGoTheGeneralWay) {
    std::vector<TField*> swapped = {&m_bulk->fieldByName("WARENGRUPPE"),
                                    &m_bulk->fieldByName("BBN"), nullptr};
    CsvBulkAppend rows(*m_bulk, swapped);
    EXPECT_EQ(rows.layout(), nullptr);
    const CsvAppendValue values[] = {CsvAppendValue::ofText("42"), CsvAppendValue::ofText("b,c"),
                                     CsvAppendValue::ofText("ignored")};
    rows.append(values);
    ASSERT_EQ(m_bulk->rowCount(), 1);
    EXPECT_EQ(m_bulk->fieldValueAt(0, m_bulk->fieldByName("WARENGRUPPE")),
              FieldValue(std::int32_t(42)));
    EXPECT_EQ(m_bulk->fieldValueAt(0, m_bulk->fieldByName("BBN")), FieldValue(std::string("b,c")));
    EXPECT_FALSE(m_bulk->fieldValueAt(0, m_bulk->fieldByName("NUMMER")).has_value());
}

// A row laid out under the escapes of its time is what is stored while the
// table keeps them; once they change, the values are laid out again.
TEST_F(CsvBulkAppendTest, RowLaidOutAheadIsStoredOnlyWhileTheEscapesHold) {
    CsvBulkAppend rows(*m_bulk, fieldsOf(*m_bulk));
    const std::unique_ptr<CsvRowLayout> ahead = rows.layout();
    const Row article1 = article("q\\,", "1", "d", "1", null);
    const std::vector<CsvAppendValue> values = appendValues(article1);
    CsvRowFormatter::Rows laidOut;
    ASSERT_TRUE(ahead->layOut(values, laidOut));
    const CsvRowFormatter::Row row = laidOut[0];

    rows.append(values, &row);
    m_bulk->setEnquoteBackslash(true);
    rows.append(values, &row);
    ASSERT_EQ(m_bulk->rowCount(), 2);
    EXPECT_EQ(m_bulk->rowAt(0).lineText().substr(0, 6), "\"q\\,\",");
    EXPECT_EQ(m_bulk->rowAt(1).lineText().substr(0, 7), "\"q\\\\,\",");
    EXPECT_EQ(m_bulk->fieldValueAt(1, m_bulk->field(0)), FieldValue(std::string("q\\,")));
    EXPECT_EQ(m_bulk->currentRow(), 1);
}

// The controls are told nothing during the run and refresh once at its end.
TEST_F(CsvBulkAppendTest, ControlsRefreshOnceAtTheEnd) {
    TDataSource source;
    int changes = 0;
    source.setOnDataChange([&](TDataSource&, TField*) { ++changes; });
    source.setDataSet(m_bulk.get());
    changes = 0;
    {
        CsvBulkAppend rows(*m_bulk, fieldsOf(*m_bulk));
        EXPECT_TRUE(m_bulk->controlsDisabled());
        for (int i = 0; i < 3; ++i)
            rows.append(appendValues(article("A", std::to_string(i), "x", "1", number(i))));
        EXPECT_EQ(changes, 0);
        rows.end();
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(m_bulk->controlsDisabled());
    EXPECT_EQ(m_bulk->recNo(), 2);
}

TEST_F(CsvBulkAppendTest, ReadOnlyTableRefusesTheRow) {
    m_bulk->setReadOnly(true);
    CsvBulkAppend rows(*m_bulk, fieldsOf(*m_bulk));
    EXPECT_THROW(rows.append(appendValues(article("A", "1", "x", "1", number(1)))), EDatabaseError);
    EXPECT_EQ(m_bulk->rowCount(), 0);
}

} // namespace
