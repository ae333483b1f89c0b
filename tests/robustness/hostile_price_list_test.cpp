// Price lists that no supplier should send: one line of a gigabyte, nothing
// but NUL bytes, a line of 100,000 characters, UTF-8 and UTF-16 text. Each
// gives the import's defined result (text converted from its recognised code
// page, one row a line, fields by character position) in bounded memory, and
// the rows survive a save and reload of the working file.

#include "import/table_import_sink.h"
#include "robustness_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace robustness {
namespace {

using Strings = std::vector<std::string>;

std::string utf16le(std::string_view ascii) {
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Closes the table (which writes the working file) and loads the file into a
// new table; the rows must come back with the same values.
void expectRowsSurviveReload(PriceListTable& prices) {
    std::vector<Strings> before;
    for (int f = 0; f < prices.table().fieldCount(); ++f)
        before.push_back(prices.column(prices.table().field(f).fieldName()));
    prices.table().close();
    prices.reopen();
    for (int f = 0; f < prices.table().fieldCount(); ++f)
        EXPECT_EQ(prices.column(prices.table().field(f).fieldName()),
                  before[static_cast<std::size_t>(f)])
            << "column " << prices.table().field(f).fieldName();
}

TEST(HostilePriceList, gigabyteWithoutLineBreakGivesOneRowInBoundedMemory) {
    PriceListTable prices;
    const std::string path = prices.dir().file("one_line.txt");
    {
        // The first 128 characters are an article; a megabyte of text and a
        // hole (read as NUL bytes) follow, and some text at the very end.
        const std::string head = trelmLine("4711", "Schraube") + std::string(1 << 20, 'x');
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        const off_t size = off_t{1} << 30;
        ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
        ::close(fd);
    }

    MemoryPeak peak;
    ASSERT_TRUE(peak.start());
    importFile(prices.table(), path, nullptr, '.');
    const long growthKb = peak.growthKb();

    EXPECT_EQ(prices.table().rowCount(), 1);
    EXPECT_EQ(prices.column("NUMMER"), Strings{"4711"});
    EXPECT_EQ(prices.column("GRUNDPREIS"), Strings{"19.99"});
    EXPECT_EQ(prices.column("ZUSATZ"), Strings{"ZUSATZ"});
    // The line streams past: a few read blocks, never the line as one string.
    EXPECT_LT(growthKb, 64 * 1024) << "peak memory grew by " << growthKb << " KB";
}

TEST(HostilePriceList, fileOfNulBytesGivesOneEmptyRow) {
    PriceListTable prices;
    const std::string path = prices.dir().write("nul.txt", std::string(1 << 20, '\0'));

    importFile(prices.table(), path, nullptr, '.');

    ASSERT_EQ(prices.table().rowCount(), 1);
    for (int f = 0; f < prices.table().fieldCount(); ++f)
        EXPECT_EQ(prices.column(prices.table().field(f).fieldName()), Strings{"(null)"})
            << prices.table().field(f).fieldName();
    expectRowsSurviveReload(prices);
    EXPECT_EQ(prices.table().rowCount(), 1);
}

TEST(HostilePriceList, lineOf100000CharactersKeepsItsFirst128) {
    PriceListTable prices;
    const std::string longLine = trelmLine("4711", "lang") + std::string(100000 - 128, 'y');
    const std::string path =
        prices.dir().write("long_line.txt", longLine + "\r\n" + trelmLine("4712", "kurz") + "\r\n");

    importFile(prices.table(), path, nullptr, '.');

    EXPECT_EQ(prices.column("NUMMER"), (Strings{"4711", "4712"}));
    EXPECT_EQ(prices.column("BEZEICHNUNG"), (Strings{"lang", "kurz"}));
    EXPECT_EQ(prices.column("ZUSATZ"), (Strings{"ZUSATZ", "ZUSATZ"}));
    expectRowsSurviveReload(prices);
}

TEST(HostilePriceList, utf8LineIsCutIntoFieldsByCharacters) {
    PriceListTable prices;
    // An editor that pads by characters: the two bytes of the u-umlaut make
    // the line 129 bytes long, but it is 128 characters.
    std::string line = trelmLine("4711", "");
    line.replace(18, 29,
                 std::string("D\xC3\xBC"
                             "bel 6mm") +
                     std::string(20, ' '));
    ASSERT_EQ(line.size(), 129u);
    const std::string path = prices.dir().write(
        "utf8.txt", "\xEF\xBB\xBF" + trelmLine("4710", "Bom") + "\r\n" + line + "\r\n");

    const ImportResult statistics = importFile(prices.table(), path, nullptr, '.');

    EXPECT_EQ(statistics.codePage, CodePage::Utf8);
    // The byte-order mark is dropped; the umlaut is one Windows-1252 byte.
    EXPECT_EQ(prices.column("BBN"), (Strings{"B1", "B1"}));
    EXPECT_EQ(prices.column("NUMMER"), (Strings{"4710", "4711"}));
    EXPECT_EQ(prices.column("BEZEICHNUNG")[1], "D\xFC"
                                               "bel 6mm");
    // Behind the umlaut every field stands at its own character position.
    EXPECT_EQ(prices.column("EAN")[1], "4006381333931");
    EXPECT_EQ(prices.column("INFO")[1], "A");
    EXPECT_EQ(prices.column("ZUSATZ")[1], "ZUSATZ");
    expectRowsSurviveReload(prices);
}

TEST(HostilePriceList, utf16FileSplitsAtItsCarriageReturnBytes) {
    PriceListTable prices;
    const std::string text = "\xFF\xFE" + utf16le(trelmLine("4711", "eins") + "\r\n" +
                                                  trelmLine("4712", "zwei") + "\r\n");
    const std::string path = prices.dir().write("utf16.txt", text);

    importFile(prices.table(), path, nullptr, '.');

    // Each CR byte ends a line; the NUL and LF bytes behind it start the next
    // one, so the file gives its two lines and a short third one. A string
    // value ends at its first NUL byte.
    ASSERT_EQ(prices.table().rowCount(), 3);
    EXPECT_EQ(prices.column("BBN"), (Strings{"\xFF\xFE"
                                             "B",
                                             "B", "(null)"}));
    EXPECT_EQ(prices.column("GRUNDPREIS"), (Strings{"(null)", "(null)", "(null)"}));
    expectRowsSurviveReload(prices);
    EXPECT_EQ(prices.table().rowCount(), 3);
}

TEST(HostilePriceList, lineFeedInALaterLineKeepsEarlierBackslashesAsTheyWere) {
    // Regression: the line feed inside the second description switched the
    // table to backslash escapes, and the first description, stored in quoted
    // form with a single backslash, then read as "ab,c".
    PriceListTable prices;
    const std::string path = prices.dir().write(
        "backslash.txt", trelmLine("4711", "a\\b,c") + "\r\n" + trelmLine("4712", "x\ny") + "\r\n");

    importFile(prices.table(), path, nullptr, '.');

    EXPECT_EQ(prices.column("BEZEICHNUNG"), (Strings{"a\\b,c", "x\ny"}));
    EXPECT_TRUE(prices.table().enquoteBackslash());
    expectRowsSurviveReload(prices);
}

TEST(HostilePriceList, backslashModeSurvivesTheWorkingFileRoundTrip) {
    // Regression: the table switched to backslash escapes (a CR LF list
    // with a\b,c, then a CR LF list whose stray LF stands in a field), but
    // the working file did not say so; a new table read it in the normal
    // mode and showed a\\b,c.
    PriceListTable prices;
    const std::string crlf = prices.dir().write("crlf.txt", trelmLine("4711", "a\\b,c") + "\r\n");
    // The first line break is CR LF, so the LF of the second line stands
    // inside its article number.
    const std::string lf = prices.dir().write("lf.txt", "000000111\r\n000000112\n34\r\n");
    importFile(prices.table(), crlf, nullptr, '.');
    importFile(prices.table(), lf, nullptr, '.');
    ASSERT_TRUE(prices.table().enquoteBackslash()) << "the second list did not need escapes";
    ASSERT_EQ(prices.column("BEZEICHNUNG").front(), "a\\b,c");
    ASSERT_EQ(prices.column("NUMMER").back(), "12\n34");
    expectRowsSurviveReload(prices);
    EXPECT_TRUE(prices.table().enquoteBackslash());
    // And once more: a table opened in backslash mode writes it again.
    prices.table().setChanged(true);
    expectRowsSurviveReload(prices);
}

} // namespace
} // namespace robustness
