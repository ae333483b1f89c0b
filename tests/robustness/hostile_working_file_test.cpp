// Working files left behind that the table cannot take as they are: too many
// cells, a line too long, an unterminated quote, a header naming columns the
// table does not have, a gigabyte without a line break. Each gives the
// table's own error (the table stays closed and the file stays as it was) or
// its defined result, in bounded memory.

#include "robustness_support.h"
#include "table/csv_error.h"
#include "table/working_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace robustness {
namespace {

using Strings = std::vector<std::string>;

// The program's price-list table on a working file written beforehand.
class HostileWorkingFile : public testing::Test {
protected:
    std::string writeWorkingFile(const std::string& bytes) { return m_dir.write("TD.csv", bytes); }
    std::string workingFile() const { return m_dir.file("TD.csv"); }

    std::unique_ptr<TCsvDataSet> priceListTable() {
        auto table = std::make_unique<TCsvDataSet>();
        setupPriceListTable(*table);
        table->setFileName(workingFile());
        return table;
    }

    // Opening must fail with `message`; the table stays closed and the file
    // keeps its bytes, also after the table object is gone.
    template <class Error>
    void expectOpenFails(const std::string& bytes, const std::string& message) {
        writeWorkingFile(bytes);
        {
            auto table = priceListTable();
            try {
                table->open();
                ADD_FAILURE() << "the open succeeded";
            } catch (const Error& error) {
                EXPECT_EQ(error.what(), message);
            }
            EXPECT_FALSE(table->active());
            EXPECT_EQ(table->rowCount(), 0);
        }
        EXPECT_EQ(readFile(workingFile()), bytes);
    }

    TempDir m_dir;
};

TEST_F(HostileWorkingFile, lineOf81CellsFailsWithTheColumnLimit) {
    expectOpenFails<ERangeError>("a,b\r\n" + std::string(80, ',') + "\r\n", maxColumnsErrorText());
}

TEST_F(HostileWorkingFile, lineOf3000CharactersFailsAsTooLong) {
    const std::string line = "4711," + std::string(2995, 'x');
    expectOpenFails<ECsvDataSetError>("B1,4710\r\n" + line + "\r\n",
                                      "CSV string is too long: " + line.substr(0, 40) + "...");
}

TEST_F(HostileWorkingFile, longTextWithoutLineBreakFailsAsTooLongInBoundedMemory) {
    // 64 MB of text and no line break (a NUL byte would end the text, so no
    // sparse hole here).
    {
        const int fd = ::open(workingFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string chunk(1 << 20, 'w');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        ::close(fd);
    }
    auto table = priceListTable();
    MemoryPeak peak;
    ASSERT_TRUE(peak.start());
    try {
        table->open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const ECsvDataSetError& error) {
        EXPECT_EQ(error.what(), "CSV string is too long: " + std::string(40, 'w') + "...");
    }
    const long growthKb = peak.growthKb();
    EXPECT_FALSE(table->active());
    // One read buffer and the kept head of the line, not the line.
    EXPECT_LT(growthKb, 16 * 1024) << "peak memory grew by " << growthKb << " KB";
}

TEST_F(HostileWorkingFile, unterminatedQuoteRunsToTheEndOfItsLine) {
    const std::string broken = "B1,\"Schraube M4,verzinkt";
    writeWorkingFile(broken + "\r\nB2,4712,Mutter\r\n");
    {
        auto table = priceListTable();
        table->open();
        ASSERT_EQ(table->rowCount(), 2);
        // The quote opens at the second cell and never closes: the rest of
        // the line is that cell, read as it stands (it does not end with a
        // quote) and cut to the column's 11 characters.
        EXPECT_EQ(table->rowAt(0).cellCount(), 2);
        EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(0, table->fieldByName("NUMMER"))),
                  "\"Schraube M");
        EXPECT_FALSE(table->fieldValueAt(0, table->fieldByName("BEZEICHNUNG")).has_value());
        EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(1, table->fieldByName("NUMMER"))),
                  "4712");
        table->sort("BBN", true); // a change, so that closing writes the file
        table->close();
    }
    // The line goes back to the file as it came.
    EXPECT_EQ(readFile(workingFile()), broken + "\r\nB2,4712,Mutter\r\n");
}

TEST_F(HostileWorkingFile, headerNamingUnknownColumnsFailsForATableWithHeaderRow) {
    writeWorkingFile("BBN,NUMMER,PREIS\r\nB1,4711,1.5\r\n");
    TCsvDataSet table;
    table.setCsvFieldDef("BBN:$7,NUMMER:$11");
    table.setFileName(workingFile());
    table.setHasHeaderRow(true);
    try {
        table.open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const ECsvDataSetError& error) {
        EXPECT_EQ(error.what(), workingFile() +
                                    ": ProcessCsvHeaderRow: Field PREIS found in file, but not in "
                                    "field definitions");
    }
    EXPECT_FALSE(table.active());
}

TEST_F(HostileWorkingFile, headerLineIsAnOrdinaryRowOfTheProgramsTable) {
    // The program's table has no header row: a header is just a first row.
    writeWorkingFile("BBN,NUMMER,PREIS,WAS\r\nB1,4711\r\n");
    auto table = priceListTable();
    table->open();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(0, table->fieldByName("NUMMER"))),
              "NUMMER");
    EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(0, table->fieldByName("EAN"))), "WAS");
}

TEST_F(HostileWorkingFile, rowBeginningWithTwoGreaterThanSignsSurvivesTheWorkingFile) {
    // Regression: an imported BBN of ">>1" began its row's line with ">>",
    // which the next load took for a special line and dropped.
    {
        auto table = priceListTable();
        table->open();
        table->append();
        table->fieldByName("BBN").setAsString(">>1");
        table->fieldByName("NUMMER").setAsString("4711");
        table->post();
        table->close();
    }
    auto table = priceListTable();
    table->open();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(0, table->fieldByName("BBN"))), ">>1");
}

// A zero byte ends the text, but the line it cuts is measured as a whole.
struct ZeroCutCase {
    const char* name;
    std::string bytes;
    std::string shownStart; // the text the error shows, before the zero byte
};

class HostileWorkingFileZeroCut : public HostileWorkingFile,
                                  public testing::WithParamInterface<ZeroCutCase> {};

// Regression: a long line that began with a NUL byte passed the length check
// (it read as nothing), the text ended there, and the next save dropped it
// and every line after it.
TEST_P(HostileWorkingFileZeroCut, longLineCutByAZeroByteFailsAsTooLongAndTheFileStays) {
    const ZeroCutCase& c = GetParam();
    expectOpenFails<ECsvDataSetError>(c.bytes, "CSV string is too long: " + c.shownStart + "...");
}

std::string withZero(const std::string& before, std::size_t zeros, const std::string& after) {
    return before + std::string(zeros, '\0') + after;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileWorkingFileZeroCut,
    testing::Values(
        ZeroCutCase{"lineStartingWithAZeroByte",
                    withZero("B1,4711\r\n", 1, std::string(3000, 'w') + "\r\nB2,4712\r\n"), ""},
        ZeroCutCase{"fileStartingWithZeroBytes", withZero("", 3000, "\r\nB2,4712\r\n"), ""},
        ZeroCutCase{"zeroByteInsideALongLine",
                    withZero("B1,4711\r\nB2,", 1, std::string(3000, 'w') + "\r\nB3\r\n"), "B2,"},
        ZeroCutCase{"zeroBytesToTheEndOfAHugeFile", withZero("B1,4711\r\n", 1 << 20, ""), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileWorkingFile, shortLineWithAZeroByteStillEndsTheText) {
    // Within the length limit the zero byte keeps its meaning: the text ends.
    writeWorkingFile(withZero("B1,4711\r\nB2,", 1, "junk\r\nB3,4713\r\n"));
    auto table = priceListTable();
    table->open();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(std::get<std::string>(*table->fieldValueAt(1, table->fieldByName("BBN"))), "B2");
}

} // namespace
} // namespace robustness
