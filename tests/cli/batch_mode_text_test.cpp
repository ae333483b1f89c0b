// The batch mode reads suppliers' text right and says what it had to guess
// or lose: one warning line on standard error, exit status 0.

#include "base/windows1252.h"
#include "batch_mode_fixture.h"
#include "supplier_lists.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace clitest;
using namespace supplierlists;

// BEZEICHNUNG and LEER in the CSV export's columns.
constexpr std::size_t kDescription = 2;
constexpr std::size_t kFiller = 11;

// Pairs the BatchMode fixture with one Recipe, so each instantiated recipe builds and exports its
// own supplier list.
class BatchText : public BatchMode, public testing::WithParamInterface<Recipe> {};

TEST_P(BatchText, ListReadsRightByDefault) {
    const SupplierList list = makeList(GetParam());
    writeFile(file("list.txt"), list.bytes);
    const ProgramResult result = run({"--export", "out.csv", "list.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "") << "the recognition is sure of these lists";
    const Rows rows = readCsv(file("out.csv"));
    // The export's first row is the header, so data row i + 1 belongs to list line i.
    ASSERT_EQ(rows.size(), list.lines.size() + 1);
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
        // The recipe holds each description and filler as Windows-1252 text whatever bytes the
        // file was written in. Comparing against their UTF-8 form therefore checks that every
        // source encoding decodes to the same text.
        EXPECT_EQ(rows[i + 1][kDescription], windows1252::toUtf8(list.lines[i].description))
            << "line " << i + 1;
        EXPECT_EQ(rows[i + 1][kFiller], windows1252::toUtf8(list.lines[i].filler))
            << "line " << i + 1;
    }
}

// Each test case is named after the recipe's first field, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lists, BatchText,
    testing::Values(Recipe{"Dos850Umlauts", Text::GermanUmlauts, Encoding::Dos850, 40},
                    Recipe{"Dos850Units", Text::DosUnits, Encoding::Dos850, 40},
                    Recipe{"Dos437", Text::GermanUmlauts, Encoding::Dos437, 40},
                    Recipe{"Windows1252Quotes", Text::QuotedNames, Encoding::Windows1252, 40, 35},
                    Recipe{"Windows1252Euro", Text::OnlyEuro, Encoding::Windows1252, 40},
                    Recipe{"Windows1252French", Text::French, Encoding::Windows1252, 40},
                    Recipe{"Utf8WithByteOrderMark", Text::GermanUmlauts,
                           Encoding::Utf8WithByteOrderMark, 40},
                    Recipe{"Utf8PaddedByBytes", Text::French, Encoding::Utf8PaddedByBytes, 40}),
    [](const auto& info) { return info.param.name; });

// A Trelm line with the given description, prices and filler.
std::string line(const std::string& description, const std::string& price = "0001999",
                 const std::string& group = "12") {
    // The 18-character head is followed by the description, padded or cut to 29 bytes, so EAN
    // starts at byte 47. A multibyte UTF-8 description counts in bytes. After the numeric tail the
    // text is padded to 116 and ends with 12 bytes of ZUSATZ, so every line is 128 bytes.
    std::string text = "BBN0001A0000000001" + description;
    text.resize(18 + 29, ' ');
    text += "4006381333931A" + group + "000411" + price + "0002499" + "filler";
    text.resize(128 - 12, ' ');
    return text + "ZUSATZ      ";
}

// One file's bytes, the single warning expected on standard error, and the number of data rows the
// CSV must hold without its header.
struct WarningCase {
    const char* name;
    std::string file;
    std::string warning; // "" for none
    std::size_t rows;
};

class BatchWarning : public BatchMode, public testing::WithParamInterface<WarningCase> {};

TEST_P(BatchWarning, SaysWhatWasGuessedOrLostInOneLine) {
    const WarningCase& c = GetParam();
    writeFile(file("list.txt"), c.file);
    const ProgramResult result = run({"--export", "out.csv", "list.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // An empty warning means standard error must stay fully silent, not just free of warnings.
    if (c.warning.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        const std::vector<std::string> lines = linesOf(result.err);
        // Exactly one line is allowed, even when several things were guessed or lost.
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_EQ(lines[0], "trelm-viewer: warning: list.txt: " + c.warning);
    }
    EXPECT_EQ(readCsv(file("out.csv")).size(), c.rows + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BatchWarning,
    testing::Values(
        WarningCase{"CleanList", line("Schraube") + "\r\n" + line("Mutter") + "\r\n", "", 2},
        WarningCase{"CtrlZCutsTheFile",
                    line("Schraube") + "\r\n\x1A" + line("Mutter") + "\r\n" + line("Bolzen"),
                    "cut by a Ctrl-Z in line 2, 258 bytes after it not read", 1},
        WarningCase{"CtrlZAtTheEndIsNoCut", line("Schraube") + "\r\n\x1A\r\n", "", 1},
        WarningCase{"FieldsThatAreNoNumbers",
                    line("Schraube", "12,99xx", "A1") + "\r\n" + line("Mutter") + "\r\n",
                    "2 number fields left empty: no number", 2},
        WarningCase{"CharactersTheTableLacks", line("Pfeil \xE2\x86\x92 rechts") + "\r\n",
                    "1 character replaced by ?", 1},
        WarningCase{"LoneAmbiguousByte",
                    line("Fu\xE1"
                         "boden") +
                        "\r\n",
                    "code page Windows-1252 guessed, not clear-cut", 1},
        WarningCase{"MixedCodePages",
                    line("Schl\xFCssel wei\xDF") + "\r\n" + line("Schl\xC3\xBCssel wei\xC3\x9F") +
                        "\r\n",
                    "1 line read as UTF-8", 2},
        WarningCase{"LfOnlyLines", line("Schraube") + "\n" + line("Mutter") + "\n" + line("Bolzen"),
                    "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO whose writer comes after the program opened it is read like a
// file (once a late writer gave no row at all).
TEST_F(BatchMode, WaitsForAFifosWriter) {
    const std::string fifo = file("list.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    ProgramResult result;
    // The program runs on its own thread because its open and read of the FIFO block until a
    // writer appears. result is written there and read only after join.
    std::thread program([&] { result = run({"--export", "out.csv", "list.fifo"}); });
    // Connect once the program holds the FIFO open for reading (opening
    // for writing without blocking fails until then); the count is only a
    // guard against a program that never opens it.
    int writer = -1;
    // 6000 tries of 10 ms give the program about a minute to open the FIFO.
    for (int tries = 0; writer < 0 && tries < 6000; ++tries) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0) << "the program never opened the FIFO";
    const std::string list = line("Schraube") + "\r\n" + line("Mutter") + "\r\n";
    ASSERT_EQ(::write(writer, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    ::close(writer);
    program.join();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Rows rows = readCsv(file("out.csv"));
    // A header plus the two written lines; rows[2] is the second one, Mutter.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][kDescription], "Mutter");
}

} // namespace
