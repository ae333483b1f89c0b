// Every error message of the table engine, each checked once: the situation
// that raises it, the exception class and the exact text.
#include "table/csv_table_fixture.h"
#include "table/working_file.h"

#include <functional>
#include <gtest/gtest.h>

using namespace table_test;

namespace {

// Lets a case call the hooks that the framework guards.
class HookTable : public TCsvDataSet {
public:
    using TCustomCsvDataSet::getRecord;
    using TCustomCsvDataSet::internalGotoBookmark;
    using TCustomCsvDataSet::internalPost;
    // Hands a case a record buffer from the protected allocRecordBuffer, for direct getRecord
    // calls.
    std::unique_ptr<TRecordBuffer> buffer() { return allocRecordBuffer(); }
};

// Owns one temporary directory and the working-file path inside it. A case's tables and files live
// as long as the Files object of that one test run.
struct Files {
    TempDir dir;
    std::string file = dir.file("TD.csv");

    // A closed table over `file` holding `contents`.
    std::unique_ptr<HookTable> table(const std::string& definition, const std::string& contents,
                                     bool header = false) {
        // The file is written before the table exists, so a later open() reads exactly these
        // contents.
        writeFile(file, contents);
        auto t = std::make_unique<HookTable>();
        t->setCsvFieldDef(definition);
        t->setHasHeaderRow(header);
        t->setFileName(file);
        return t;
    }
    // Same as table(), but already opened, for cases whose error comes only after opening.
    std::unique_ptr<HookTable> opened(const std::string& definition, const std::string& contents) {
        auto t = table(definition, contents);
        t->open();
        return t;
    }
};

// One value per exception class the test can catch. Each case names the class it expects, so the
// right text under the wrong class still fails.
enum class Kind { CsvError, KeyError, RangeError, OpenError, CreateError, Assertion };

struct ErrorCase {
    const char* name;
    Kind kind;
    // The message; "<F>" stands for the working file's path.
    std::string message;
    // Builds the situation and must throw; returning normally fails the test with "nothing
    // raised".
    std::function<void(Files&)> raise;
};

// Replaces each "<F>" with the path, e.g. "<F>: No records" becomes "<dir>/TD.csv: No records".
// The search restarts from the beginning after each replacement.
std::string expand(std::string text, const std::string& file) {
    for (std::size_t at; (at = text.find("<F>")) != std::string::npos;)
        text.replace(at, 3, file);
    return text;
}

class ErrorMessages : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMessages, RaiseTheirClassAndText) {
    const ErrorCase& c = GetParam();
    Files files;
    const std::string expected = expand(c.message, files.file);
    // Handlers are tried in order, so ECsvKeyError gets its own handler before the
    // ECsvDataSetError one. An exception of any other class escapes all handlers and gtest reports
    // it as a failure.
    try {
        c.raise(files);
        // FAIL() returns from the test body, so a case that raises nothing never reaches a
        // handler.
        FAIL() << "nothing raised";
    } catch (const ECsvKeyError& error) {
        // The catch block fixes the class; this line checks that the case expected that class. The
        // next line then checks the text, with the path already expanded.
        EXPECT_EQ(c.kind, Kind::KeyError);
        EXPECT_EQ(error.what(), expected);
    } catch (const ECsvDataSetError& error) {
        EXPECT_EQ(c.kind, Kind::CsvError);
        EXPECT_EQ(error.what(), expected);
    } catch (const ERangeError& error) {
        EXPECT_EQ(c.kind, Kind::RangeError);
        EXPECT_EQ(error.what(), expected);
    } catch (const EFOpenError& error) {
        EXPECT_EQ(c.kind, Kind::OpenError);
        EXPECT_EQ(error.what(), expected);
    } catch (const EFCreateError& error) {
        EXPECT_EQ(c.kind, Kind::CreateError);
        EXPECT_EQ(error.what(), expected);
    } catch (const EAssertionFailed& error) {
        EXPECT_EQ(c.kind, Kind::Assertion);
        EXPECT_EQ(error.what(), expected);
    }
}

// A field of another table, bound to that table's column 1, stands for a
// field whose type the column does not hold.
struct ForeignField {
    // A separate temporary directory, so the other table's file does not collide with the case's
    // own TD.csv.
    Files files;
    std::unique_ptr<HookTable> other;
    // The other table opens over an empty file, with the one-column definition given by the case.
    explicit ForeignField(const std::string& definition) { other = files.opened(definition, ""); }
    // The first field of the other table, whose type is the one its definition sets; the table
    // under test never defined it.
    TField& field() { return other->field(0); }
};

// 40 distinguishable characters plus 2007 'z' make 2047 characters, one more than the
// 2046-character line the file suite shows loading. The expected message quotes only the first 40,
// followed by "...".
const std::string kLongLine = "0123456789012345678901234567890123456789" + std::string(2007, 'z');

INSTANTIATE_TEST_SUITE_P(
    Engine, ErrorMessages,
    ::testing::Values(
        ErrorCase{
            "EmptyDefinition", Kind::CsvError,
            "<F>: Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match",
            [](Files& f) { f.table("", "")->open(); }},
        ErrorCase{"DigitAsTypeCharacter", Kind::CsvError, "<F>: Invalid field type character: 7",
                  [](Files& f) { f.table("A:7", "")->open(); }},
        ErrorCase{"EmptyColumnName", Kind::CsvError,
                  "<F>: Unexpected error parsing CSV Field Definitions",
                  [](Files& f) { f.table("A,:$5", "")->open(); }},
        ErrorCase{"TooManyKeyNames", Kind::CsvError,
                  "<F>: Invalid CsvKeyDef property. InternalInitFieldDefs failed",
                  [](Files& f) {
                      auto t = f.table("A,B", "");
                      // Three key names for a two-column definition are too many, even though each
                      // one names a defined column.
                      t->setCsvKeyDef("A,B,A");
                      t->open();
                  }},
        ErrorCase{"EmptyKeyName", Kind::CsvError,
                  "<F>: Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed",
                  [](Files& f) {
                      auto t = f.table("A,B", "");
                      // The trailing comma leaves an empty key name after A.
                      t->setCsvKeyDef("A,");
                      t->open();
                  }},
        ErrorCase{"UnknownKeyName", Kind::CsvError,
                  "<F>: CsvKeyDef contains field 'X' which is not defined. "
                  "InternalInitFieldDefs failed",
                  [](Files& f) {
                      auto t = f.table("A,B", "");
                      // X is not among the defined columns A and B.
                      t->setCsvKeyDef("X");
                      t->open();
                  }},
        ErrorCase{"PostOutsideEditAndInsert", Kind::CsvError,
                  "<F>: Cannot post. Not in dsEdit or dsInsert mode",
                  [](Files& f) { f.opened("A", "a\r\n")->internalPost(); }},
        ErrorCase{"PostOfAnEditAtAMissingRow", Kind::CsvError, "No database record",
                  [](Files& f) {
                      auto t = f.opened("A", "a\r\n");
                      t->edit();
                      // The edit starts on the single row; then the record pointer moves to
                      // bookmark 5, which no row has, so the post finds nothing to write.
                      t->internalGotoBookmark(5);
                      t->internalPost();
                  }},
        ErrorCase{"DuplicateKey", Kind::KeyError, "<F> - Key is not unique ",
                  [](Files& f) {
                      // The file already holds a row with key A = 1. With unique keys on,
                      // appending a second row with A = 1 raises the key error at post.
                      auto t = f.table("A,B", "1,x\r\n");
                      t->setCsvKeyDef("A");
                      t->setCsvUniqueKeys(true);
                      t->open();
                      t->append();
                      t->fieldByName("A").setAsString("1");
                      t->post();
                  }},
        ErrorCase{"ReadOfAFieldWithoutColumn", Kind::CsvError,
                  "<F>: Unable to locate CSV file information for field LOOSE",
                  [](Files& f) {
                      auto t = f.opened("A", "a\r\n");
                      // A field never added to the table has no column information, so reading row
                      // 0 through it fails.
                      TStringField loose(5);
                      loose.setFieldName("LOOSE");
                      t->fieldValueAt(0, loose);
                  }},
        ErrorCase{"WriteOfADateIntoATextColumn", Kind::CsvError,
                  "<F>: SetFieldData Error - Field type not handled (1)",
                  [](Files& f) {
                      // The value goes through a field whose type the text column A does not take,
                      // so converting it to cell text fails.
                      ForeignField date("D:/");
                      auto t = f.opened("A", "a\r\n");
                      const FieldValue value = 45000.0;
                      t->cellTextFor(date.field(), &value);
                  }},
        ErrorCase{"WriteOfADateTimeIntoANumberColumn", Kind::CsvError,
                  "<F>: SetFieldData Error - TimeT-to-DateTime conversion error (2)",
                  [](Files& f) {
                      // Same as the case above, but with the foreign field's type aimed at a
                      // numeric column; the engine reports a conversion failure instead.
                      ForeignField moment("M:@");
                      auto t = f.opened("N:%", "1\r\n");
                      const FieldValue value = 45000.0;
                      t->cellTextFor(moment.field(), &value);
                  }},
        ErrorCase{"ReadOfADateFromATextColumn", Kind::CsvError,
                  "<F>: SetFieldData Error - TimeT-to-DateTime conversion error",
                  [](Files& f) {
                      ForeignField date("D:/");
                      auto t = f.opened("A", "2020-01-01\r\n");
                      // Reading a text cell through the foreign field fails in conversion, even
                      // though the cell holds a well-formed date string.
                      t->fieldValueAt(0, date.field());
                  }},
        ErrorCase{"RefusedSeparator", Kind::CsvError, "Invalid separator character (#13)",
                  [](Files& f) { f.table("A", "")->setSeparator('\r'); }},
        ErrorCase{"TooManyCellsInAFileLine", Kind::RangeError,
                  "CsvData - Internal Limit of MAXCOLUMNS (80) reached. CSV Data has too many "
                  "columns",
                  [](Files& f) { f.table("A", std::string(80, ',') + "\r\n")->open(); }},
        ErrorCase{"EmptyHeaderCell", Kind::CsvError, "<F>: Error processing first line of CSV file",
                  [](Files& f) { f.table("A,B", "A,,B\r\n", true)->open(); }},
        ErrorCase{"HeaderNamesAnUndefinedColumn", Kind::CsvError,
                  "<F>: ProcessCsvHeaderRow: Field C found in file, but not in field definitions",
                  [](Files& f) { f.table("A,B", "A,C\r\n", true)->open(); }},
        ErrorCase{"LineOf2047Characters", Kind::CsvError,
                  "CSV string is too long: 0123456789012345678901234567890123456789...",
                  [](Files& f) { f.table("A", "ok\r\n" + kLongLine + "\r\n")->open(); }},
        ErrorCase{"SaveWithoutFileName", Kind::CsvError, "TableName not specified",
                  [](Files&) { TCsvDataSet().saveIfChanged(); }},
        ErrorCase{"OpenWithoutFileName", Kind::Assertion,
                  "TCustomCsvDataSet.GetFileName - TableName property is not set",
                  [](Files&) {
                      TCsvDataSet t;
                      t.setCsvFieldDef("A");
                      t.open();
                  }},
        ErrorCase{"WorkingFileThatCannotBeRead", Kind::OpenError, "Cannot open file <F>",
                  [](Files& f) {
                      auto t = f.table("A", "");
                      // The working file is replaced by a directory of the same name, so opening
                      // finds a path it cannot read as a file.
                      fs::remove(f.file);
                      fs::create_directory(f.file);
                      t->open();
                  }},
        ErrorCase{"WorkingFileThatCannotBeCreated", Kind::CreateError,
                  "Cannot create file <F>/TD.csv",
                  [](Files& f) {
                      // The target lies under the working file, which is a regular file, so no
                      // file can be created at that path.
                      auto t = f.opened("A", "a\r\n");
                      t->setChanged(true);
                      t->saveRowsToFile(f.file + "/TD.csv");
                  }},
        ErrorCase{"EmptySortList", Kind::CsvError,
                  "<F>: Sort failed. You must give a comma separated list of field names",
                  [](Files& f) { f.opened("A,B", "")->sort("", true); }},
        ErrorCase{"EmptyNameInSortList", Kind::CsvError,
                  "<F>: Sort failed. Unable to parse field names. ",
                  [](Files& f) { f.opened("A,B", "")->sort("A,", true); }},
        ErrorCase{"BlankBeforeSortName", Kind::CsvError,
                  "<F>: Sort failed. Invalid field name in list:  B",
                  [](Files& f) { f.opened("A,B", "")->sort("A, B", true); }},
        ErrorCase{"MoreSortNamesThanColumns", Kind::RangeError, "Range check error",
                  [](Files& f) { f.opened("A,B", "")->sort("A,B,A", true); }},
        ErrorCase{"InvalidFetchMode", Kind::CsvError, "<F>: Invalid option to GetMode",
                  [](Files& f) {
                      auto t = f.opened("A", "a\r\n");
                      // An out-of-set value cast to TGetMode reaches the engine's mode switch,
                      // which handles none of it.
                      t->getRecord(*t->buffer(), static_cast<TGetMode>(9), false);
                  }},
        ErrorCase{"FetchCurrentBeforeTheFirstRow", Kind::CsvError, "<F>: No records",
                  [](Files& f) {
                      auto t = f.opened("A", "a\r\n");
                      // Bookmark -1 stands before the first row, so fetching the current record
                      // finds none.
                      t->internalGotoBookmark(-1);
                      t->getRecord(*t->buffer(), TGetMode::gmCurrent, true);
                  }},
        ErrorCase{"CalculationThatFails", Kind::CsvError,
                  "<F>: Problem reading row 0 no price for this row",
                  [](Files& f) {
                      // The calculated field C and the data field A are added before open. The
                      // calc handler throws while the first row is read during open, and the
                      // engine wraps its text as "Problem reading row 0 ...".
                      auto t = f.table("A", "a\r\n");
                      auto calc = std::make_unique<TIntegerField>();
                      calc->setFieldName("C");
                      calc->setFieldKind(TFieldKind::fkCalculated);
                      t->addField(std::move(calc));
                      auto data = std::make_unique<TStringField>(80);
                      data->setFieldName("A");
                      t->addField(std::move(data));
                      t->setOnCalcFields(
                          [](TDataSet&) { throw std::runtime_error("no price for this row"); });
                      t->open();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
