// The import into the real price-list table: the direct append path must
// store exactly the rows that appending and setting every field through its
// field object would store.
#include "db/data_source.h"
#include "import/in_out_error.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "import/trelm_line_decoder.h"
#include "import_test_support.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::unique_ptr<TCsvDataSet> openPriceListTable(const TempDir& dir) {
    auto table = std::make_unique<TCsvDataSet>();
    setupPriceListTable(*table);
    table->setFileName((dir.path() / "TD.csv").string());
    table->setSavesChanges(false);
    table->setCaseInsensitive(true);
    table->open();
    return table;
}

// Appends `line` the slow way: append, set each of the 13 fields through its
// field object (errors discarded per field), post.
void appendThroughFields(TCsvDataSet& table, const std::string& line) {
    const DecodedLine decoded = decodeLine(line, '.');
    table.append();
    for (int i = 0; i < kTrelmFieldCount; ++i) {
        TField& field = table.fieldByName(std::string(kTrelmColumns[i].name));
        try {
            if (kTrelmColumns[i].type == TrelmColumnType::Price) {
                if (decoded.fields[i].price)
                    field.setAsFloat(*decoded.fields[i].price);
            } else {
                field.setAsString(std::string(decoded.fields[i].text));
            }
        } catch (const std::exception&) {
        }
    }
    table.post();
}

std::string line128(std::string text) {
    text.resize(128, ' ');
    return text;
}

} // namespace

TEST(TableImport, DirectPathStoresTheRowsOfTheFieldByFieldPath) {
    TempDir dir;
    PriceListGenerator generator(7, true);
    std::string file;
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(generator.next().line);
        file += lines.back() + "\r\n";
    }
    // Lines that the layout ahead of the table hands back to the full path:
    // a first cell beginning with ">>", a signed integer, a zero byte in a
    // description.
    lines.push_back(line128(">>1    N1         plain"));
    lines.push_back(line128("2      N2         " + std::string("signed group").append(17, ' ') +
                            "0000000000000X-5"));
    lines.push_back(line128("3      N3         zero" + std::string(1, '\0') + "byte"));
    // A number that needs quotes and holds a backslash, then a description
    // with a lone line feed: the feed switches the table to backslash
    // escapes after the number was quoted the plain way.
    lines.push_back(line128("1      a\"b\\c      first\nsecond"));
    // Lines laid out ahead under the old escapes must not be stored that
    // way: a backslash with a comma is quoted differently in the new mode.
    for (int i = 0; i < 1500; ++i) {
        lines.push_back(i % 100 == 0 ? line128("4      N4         back\\slash, comma")
                                     : generator.next().line);
    }
    for (std::size_t i = 3000; i < lines.size(); ++i)
        file += lines[i] + "\r\n";
    const std::string path = dir.write("list.txt", file);

    auto direct = openPriceListTable(dir);
    importFile(*direct, path, nullptr, '.');

    auto slow = openPriceListTable(dir);
    for (const std::string& line : lines)
        appendThroughFields(*slow, line);

    ASSERT_EQ(direct->rowCount(), static_cast<int>(lines.size()));
    ASSERT_EQ(slow->rowCount(), direct->rowCount());
    for (int r = 0; r < direct->rowCount(); ++r)
        ASSERT_EQ(direct->rowAt(r).lineText(), slow->rowAt(r).lineText()) << "row " << r;
    EXPECT_TRUE(direct->enquoteBackslash());
    EXPECT_TRUE(direct->changed());
    EXPECT_EQ(direct->recNo(), slow->recNo());
    EXPECT_EQ(direct->recNo(), direct->rowCount() - 1);
}

TEST(TableImport, OneLineGivesTheTableItsCellTexts) {
    TempDir dir;
    // BBN, NUMMER, BEZEICHNUNG (with a comma), EAN of zeros, INFO,
    // WARENGRUPPE " 7", VERPACKUNGSEINHEIT "0100", RABATTGRUPPE "A" (no
    // integer), MWST "1", GRUNDPREIS 0001999, UVP "  -0500", LEER, ZUSATZ.
    const std::string line =
        line128(std::string("A12    ") + "4711       " + "Schraube M4x20, verzinkt     " +
                "0000000000000" + "X" + " 7" + "0100" + "A" + "1" + "0001999" + "  -0500" +
                std::string(33, ' ') + "extra       ");
    const std::string path = dir.write("one.txt", line + "\r\n");
    auto table = openPriceListTable(dir);
    importFile(*table, path, nullptr, '.');
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->rowAt(0).lineText(),
              "A12,4711,\"Schraube M4x20, verzinkt\",,X,7,100,,1,19.99,-5,,extra");
}

TEST(TableImport, ControlsRefreshOnceAndTheLastRowIsCurrent) {
    TempDir dir;
    const std::string path =
        dir.write("three.txt", line128("A") + "\r\n" + line128("B") + "\r\n" + line128("C"));
    auto table = openPriceListTable(dir);
    TDataSource source;
    int changes = 0;
    source.setOnDataChange([&](TDataSource&, TField*) { ++changes; });
    source.setDataSet(table.get());
    changes = 0;

    importFile(*table, path, nullptr, '.');
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(table->controlsDisabled());
    EXPECT_EQ(table->recordCount(), 3);
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(table->fieldByName("BBN").asString(), "C");
}

TEST(TableImport, AFileThatCannotBeOpenedAddsNothing) {
    TempDir dir;
    auto table = openPriceListTable(dir);
    try {
        importFile(*table, (dir.path() / "missing.txt").string(), nullptr, '.');
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(table->controlsDisabled());
    EXPECT_FALSE(table->changed());
}

// A line whose content the table refuses (its key duplicates an earlier
// row's) is skipped and counted; the lines behind it are still added.
TEST(TableImport, LineTheTableRefusesIsSkippedAndCounted) {
    TempDir dir;
    auto table = std::make_unique<TCsvDataSet>();
    setupPriceListTable(*table);
    table->setFileName((dir.path() / "TD.csv").string());
    table->setSavesChanges(false);
    table->setCsvKeyDef("NUMMER");
    table->setCsvUniqueKeys(true);
    table->open();
    const std::string path =
        dir.write("keys.txt", line128("A      4711") + "\r\n" + line128("B      4711") + "\r\n" +
                                  line128("C      0815") + "\r\n");
    const ImportResult result = importFile(*table, path, nullptr, '.');
    EXPECT_EQ(result.linesRead, 3u);
    EXPECT_EQ(result.rowsAdded, 2u);
    EXPECT_EQ(result.linesSkipped, 1u);
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->fieldValueAt(1, table->fieldByName("BBN")), FieldValue(std::string("C")));
}

// Regression: the per-line catch of the import swallowed std::bad_alloc, so
// an import that ran out of memory dropped most rows silently and reported
// success. Now it ends with "out of memory after N rows", N the rows stored.
// Run in a child process whose address space is limited (setrlimit).
TEST(TableImport, OutOfMemoryEndsTheImportInsteadOfDroppingRows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#endif
    TempDir dir;
    // About 130 MB of price list: its rows (about 100 bytes each, with the
    // row list) need far more than the 40 MB the child may still map, even
    // where earlier tests left freed memory mapped that it may reuse.
    const std::string path = (dir.path() / "big.txt").string();
    writePriceListFile(path, 1000000, 3, false);

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        int status = 3;
        try {
            TCsvDataSet table;
            setupPriceListTable(table);
            table.setFileName((dir.path() / "TD.csv").string());
            table.setSavesChanges(false);
            table.open();
            // The address space in use now, and 40 MB more.
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t limit =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                40u * 1024 * 1024;
            const rlimit space{limit, limit};
            ::setrlimit(RLIMIT_AS, &space);
            try {
                importFile(table, path, nullptr, '.');
                report = "no error, " + std::to_string(table.rowCount()) + " rows";
                status = 2;
            } catch (const EImportError& error) {
                report = std::string(error.what()) + "|" +
                         outOfMemoryMessage(static_cast<std::uint64_t>(table.rowCount()));
                status = 0;
            }
        } catch (const std::exception& error) {
            report = std::string("other error: ") + error.what();
        }
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? status : 4);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    ASSERT_EQ(WEXITSTATUS(status), 0) << report;
    // The message names the rows the table holds, and there are some.
    const std::size_t bar = report.find('|');
    ASSERT_NE(bar, std::string::npos) << report;
    EXPECT_EQ(report.substr(0, bar), report.substr(bar + 1));
    EXPECT_EQ(report.rfind("out of memory after ", 0), 0u) << report;
    EXPECT_NE(report.substr(0, bar), "out of memory after 0 rows");
}
