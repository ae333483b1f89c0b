// The built trelm-viewer in batch mode: what it writes, read back by each
// format's real reader.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace clitest;

// A generator built with the same two arguments as writePriceListFile yields the same articles in
// file order, so the loop can compare each exported row with the article that produced it. Row 0
// must equal the title row that the three-article export gives.
TEST_F(BatchMode, ExcelWorkbookOfAGeneratedListOpensInOpenpyxl) {
    constexpr int kLines = 400;
    writePriceListFile(file("list.txt"), kLines, 7, false);
    const ProgramResult result = run({"--export", "out.xlsx", "list.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    const Rows rows = readXlsx(file("out.xlsx"));
    // One title row plus one row per generated line: 400 lines give 401 rows.
    ASSERT_EQ(rows.size(), std::size_t(kLines + 1));
    EXPECT_EQ(rows[0], threeArticleRows()[0]);
    PriceListGenerator generator(7, false);
    for (int i = 1; i <= kLines; ++i) {
        const GeneratedArticle article = generator.next();
        // ASSERT rather than EXPECT ends the test at the first short row, before rows[i][1] and
        // rows[i][2] are read. Each article row has 13 cells.
        ASSERT_EQ(rows[i].size(), 13u) << "row " << i;
        // The generator's texts are Windows-1252 bytes, and openpyxl gives UTF-8, so columns 1 and
        // 2 are compared after utf8FromCodePage.
        EXPECT_EQ(rows[i][1], utf8FromCodePage(article.texts[1])) << "row " << i;
        EXPECT_EQ(rows[i][2], utf8FromCodePage(article.texts[2])) << "row " << i;
    }
}

// The same comparison as the workbook test, but with the generator's last argument true. The point
// is the row count: 600 lines must come back as exactly 601 CSV rows, one per line, with no line
// split or merged.
TEST_F(BatchMode, CsvOfAListWithTrapsHasOneRowPerLine) {
    constexpr int kLines = 600;
    writePriceListFile(file("list.txt"), kLines, 3, true);
    const ProgramResult result = run({"--export", "out.csv", "list.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Rows rows = readCsv(file("out.csv"));
    ASSERT_EQ(rows.size(), std::size_t(kLines + 1));
    PriceListGenerator generator(3, true);
    for (int i = 1; i <= kLines; ++i) {
        const GeneratedArticle article = generator.next();
        EXPECT_EQ(rows[i][1], utf8FromCodePage(article.texts[1])) << "row " << i;
        EXPECT_EQ(rows[i][2], utf8FromCodePage(article.texts[2])) << "row " << i;
    }
}

// typeArguments are placed between the target and the price list, so a case can override the
// format that the target's extension would pick.
struct FormatCase {
    const char* name;
    std::string target;
    std::vector<std::string> typeArguments;
    std::function<Rows(const std::string&)> reader;
};

class BatchModeFormat : public BatchMode, public testing::WithParamInterface<FormatCase> {};

// Each case exports the three articles and compares the whole grid its reader returns, titles
// included, with threeArticleRows().
TEST_P(BatchModeFormat, WritesTheGridThatItsReaderReadsBack) {
    const FormatCase& c = GetParam();
    writeFile(file("list.txt"), priceList(threeArticles()));
    std::vector<std::string> arguments = {"--export", c.target};
    arguments.insert(arguments.end(), c.typeArguments.begin(), c.typeArguments.end());
    arguments.push_back("list.txt");
    const ProgramResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(c.reader(file(c.target)), threeArticleRows());
}

// The extension selects the format unless --type is given: out.csv with "--type HTML" must be read
// by readHtml, and out.dat with "--type csv" by readCsv. Both .txt and .csv are read as CSV, and
// both .htm and .html as HTML. Both "--type X" and "--type=X" are accepted, and the type name is
// matched regardless of case. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    BatchMode, BatchModeFormat,
    testing::Values(
        FormatCase{"Xlsx", "out.xlsx", {}, readXlsx}, FormatCase{"Xls", "out.xls", {}, readXls},
        FormatCase{"Docx", "out.docx", {}, readDocx}, FormatCase{"Csv", "out.csv", {}, readCsv},
        FormatCase{"Txt", "out.txt", {}, readCsv}, FormatCase{"Htm", "out.htm", {}, readHtml},
        FormatCase{"Html", "out.html", {}, readHtml}, FormatCase{"Xml", "out.xml", {}, readXml},
        FormatCase{"TypeCsvOverDat", "out.dat", {"--type", "csv"}, readCsv},
        FormatCase{"TypeExcelOverXlsxName", "out.xlsx", {"--type=excel"}, readXlsx},
        FormatCase{"TypeHtmlOverCsvName", "out.csv", {"--type", "HTML"}, readHtml}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// .doc and .rtf both produce RTF, so the check is the "{\rtf1" prefix plus each article's
// bezeichnung appearing in the raw text. No Word reader is used here.
TEST_F(BatchMode, WordUnderDocAndRtfNamesIsRtf) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    for (const std::string target : {"out.doc", "out.rtf"}) {
        const ProgramResult result = run({"--export", target, "list.txt"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string text = readFile(file(target));
        EXPECT_TRUE(text.starts_with("{\\rtf1")) << target;
        for (const Article& article : threeArticles())
            EXPECT_NE(text.find(article.bezeichnung), std::string::npos) << target;
    }
}

// b.txt is named twice and is imported twice: rows are appended per argument with no removal of
// duplicates, giving B1 B2 A1 B1 B2. Column 1 holds the article number.
TEST_F(BatchMode, PriceListsAreImportedInArgumentOrder) {
    writeFile(file("a.txt"), priceList({{"A1", "Erste", 100, 200}}));
    writeFile(file("b.txt"), priceList({{"B1", "Zweite", 100, 200}, {"B2", "Dritte", 1, 2}}));
    const ProgramResult result = run({"--export", "out.csv", "b.txt", "a.txt", "b.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Rows rows = readCsv(file("out.csv"));
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i < rows.size(); ++i)
        numbers.push_back(rows[i][1]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"B1", "B2", "A1", "B1", "B2"}));
}

// With no price list the export still succeeds and writes only the title row.
TEST_F(BatchMode, NoPriceListExportsTheTitlesOnly) {
    const ProgramResult result = run({"--export", "out.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readCsv(file("out.csv")), Rows{threeArticleRows()[0]});
}

// A sort list is comma-separated, and a leading "!" reverses a field. Field names match regardless
// of case ("!bezeichnung", "Nummer"). Each expected order lists the numbers of the three articles.
TEST_F(BatchMode, SortListOrdersTheRows) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Nummer,Bezeichnung", {"100", "200", "300"}},
        {"!UVP", {"200", "300", "100"}},
        {"!bezeichnung", {"300", "100", "200"}},
    };
    for (const auto& [sortList, order] : cases) {
        const ProgramResult result = run({"--sort", sortList, "--export", "out.csv", "list.txt"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Rows rows = readCsv(file("out.csv"));
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ((std::vector<std::string>{rows[1][1], rows[2][1], rows[3][1]}), order)
            << sortList;
    }
}

// The comma locale, compiled once into the build directory: glibc reads
// locales from LOCPATH, so no system locale has to be installed.
std::string commaLocaleDir() {
    // TRELM_CLI_LOCALE_DIR is fixed at build time. An existing LC_NUMERIC there means the locale
    // was already compiled, so it is reused.
    const std::string dir = TRELM_CLI_LOCALE_DIR;
    if (fs::exists(fs::path(dir) / "de_DE.UTF-8" / "LC_NUMERIC"))
        return dir;
    fs::create_directories(dir);
    // localedef writes into a fresh mkdtemp directory and is renamed into place afterwards. A
    // half-built de_DE.UTF-8 therefore never sits where the existence check would accept it.
    std::string staging = dir + "/building-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return {};
    // -c makes localedef write its output despite warnings. The exit code is not checked; success
    // is judged only by whether LC_NUMERIC exists.
    const ProgramResult made = runProgram(
        {"/usr/bin/localedef", "-c", "-i", "de_DE", "-f", "UTF-8", staging + "/de_DE.UTF-8"});
    // The error_code overloads never throw. If the rename fails because another build already put
    // de_DE.UTF-8 in place, the final check still finds a usable locale.
    std::error_code error;
    if (fs::exists(fs::path(staging) / "de_DE.UTF-8" / "LC_NUMERIC"))
        fs::rename(fs::path(staging) / "de_DE.UTF-8", fs::path(dir) / "de_DE.UTF-8", error);
    fs::remove_all(staging, error);
    // Returns "" when no compiled locale exists, and callers assert on that.
    return fs::exists(fs::path(dir) / "de_DE.UTF-8" / "LC_NUMERIC") ? dir : std::string();
}

// The fault this pins: prices within 0.02 compared equal, so a list sorted
// by '!GRUNDPREIS' came out with 9.999,96 / 9.999,95 / 9.999,97 and
// thousands of other neighbours out of order. A generated list (prices a
// cent apart are common in 20,000 lines) with a run of near-equal prices
// is sorted both ways in the point and the comma locale; the exported CSV,
// read by Python's csv module, must be in exact price order.
TEST_F(BatchMode, SortedPricesAreInExactPriceOrder) {
    // The third field 999996 is expected as the price 9999.96. N1 and N5 share that price, and N2
    // and N3 sit one cent either side of it.
    constexpr int kLines = 20000;
    writePriceListFile(file("list.txt"), kLines, 17, false);
    const std::vector<Article> nearEqual = {
        {"N1", "Kessel", 999996, 1}, {"N2", "Kessel", 999995, 1}, {"N3", "Kessel", 999997, 1},
        {"N4", "Kessel", 999991, 1}, {"N5", "Kessel", 999996, 1}, {"N6", "Kessel", 999998, 1},
    };
    // The six articles are appended after the 20,000 generated lines, so they come last in file
    // order before sorting.
    writeFile(file("list.txt"), readFile(file("list.txt")) + priceList(nearEqual));

    struct LocaleCase {
        const char* name;
        std::vector<std::string> environment;
        char decimalSeparator;
    };
    // The point locale always runs. The comma locale is added only where the de_DE locale sources
    // exist to compile it.
    std::vector<LocaleCase> locales = {{"point", {"LC_ALL=C.UTF-8"}, '.'}};
    if (fs::exists("/usr/share/i18n/locales/de_DE")) {
        const std::string dir = commaLocaleDir();
        ASSERT_FALSE(dir.empty()) << "localedef could not build de_DE.UTF-8";
        locales.push_back({"comma", {"LOCPATH=" + dir, "LC_ALL=de_DE.UTF-8"}, ','});
    }
    for (const LocaleCase& locale : locales) {
        for (const bool descending : {true, false}) {
            const std::string sortList = descending ? "!GRUNDPREIS" : "grundpreis";
            const ProgramResult result =
                run({"--sort", sortList, "--export", "sorted.csv", "list.txt"}, locale.environment);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const Rows rows = readCsv(file("sorted.csv"));
            // 20,000 lines plus the 6 added articles plus the title row: 20,007 rows.
            ASSERT_EQ(rows.size(), std::size_t(kLines + nearEqual.size() + 1));
            // The grid's column order.
            const auto columnOf = [&](const std::string& title) {
                // When the title is absent, find returns end(), so the index equals
                // rows[0].size(), which the ASSERT_LT checks below reject.
                return std::size_t(std::find(rows[0].begin(), rows[0].end(), title) -
                                   rows[0].begin());
            };
            const std::size_t price = columnOf("GRUNDPREIS");
            const std::size_t nummer = columnOf("NUMMER");
            ASSERT_LT(price, rows[0].size());
            ASSERT_LT(nummer, rows[0].size());
            std::vector<double> prices;
            for (std::size_t i = 1; i < rows.size(); ++i) {
                // The decimal separator becomes a point before strtod. The assert requires the
                // whole text to parse, so a thousands separator fails it: "9.999,96" turns into
                // "9.999.96", and strtod stops at the second point.
                std::string text = rows[i][price];
                for (char& ch : text)
                    if (ch == locale.decimalSeparator)
                        ch = '.';
                char* end = nullptr;
                prices.push_back(std::strtod(text.c_str(), &end));
                ASSERT_TRUE(!text.empty() && *end == '\0')
                    << locale.name << ": row " << i << " price \"" << rows[i][price] << "\"";
            }
            // Counts adjacent pairs in the wrong direction. Equal neighbours, such as the two
            // 9999.96 prices, do not count.
            int outOfOrder = 0;
            for (std::size_t i = 1; i < prices.size(); ++i)
                if (descending ? prices[i - 1] < prices[i] : prices[i - 1] > prices[i])
                    ++outOfOrder;
            EXPECT_EQ(outOfOrder, 0) << locale.name << " " << sortList;
            // The near-equal run, in the order the sort must give it.
            std::vector<std::string> nearRun;
            // Relies on only the six added articles having numbers that begin with "N".
            for (std::size_t i = 1; i < rows.size(); ++i)
                if (rows[i][nummer].starts_with("N"))
                    nearRun.push_back(rows[i][price]);
            // The ascending order of the six prices, reversed for the "!GRUNDPREIS" run. The
            // duplicate 9999.96 appears twice.
            std::vector<std::string> expected = {"9999.91", "9999.95", "9999.96",
                                                 "9999.96", "9999.97", "9999.98"};
            if (descending)
                std::reverse(expected.begin(), expected.end());
            // The CSV writes prices with the locale's separator, so the comma run expects texts
            // such as "9999,96".
            for (std::string& price : expected)
                for (char& ch : price)
                    if (ch == '.')
                        ch = locale.decimalSeparator;
            EXPECT_EQ(nearRun, expected) << locale.name << " " << sortList;
        }
    }
}

// In row 1, columns 3 and 4 hold the two prices. Trailing zeros are dropped in both locales
// ("12,5", not "12,50"), and only the separator differs.
TEST_F(BatchMode, PricesFollowTheDecimalSeparatorOfTheLocale) {
    if (!fs::exists("/usr/share/i18n/locales/de_DE"))
        GTEST_SKIP() << "the locale sources (Debian package locales) are not installed";
    const std::string locales = commaLocaleDir();
    ASSERT_FALSE(locales.empty()) << "localedef could not build de_DE.UTF-8";
    writeFile(file("list.txt"), priceList(threeArticles()));

    const ProgramResult comma =
        run({"--export", "comma.csv", "list.txt"}, {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"});
    ASSERT_EQ(comma.exitCode, 0) << comma.err;
    const ProgramResult point = run({"--export", "point.csv", "list.txt"}, {"LC_ALL=C.UTF-8"});
    ASSERT_EQ(point.exitCode, 0) << point.err;

    const Rows commaRows = readCsv(file("comma.csv"));
    const Rows pointRows = readCsv(file("point.csv"));
    ASSERT_EQ(commaRows.size(), 4u);
    ASSERT_EQ(pointRows.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{commaRows[1][3], commaRows[1][4]}),
              (std::vector<std::string>{"12,5", "19,99"}));
    EXPECT_EQ((std::vector<std::string>{pointRows[1][3], pointRows[1][4]}),
              (std::vector<std::string>{"12.5", "19.99"}));
}

// The date line of a Word export was always ISO: the batch mode did not take
// the date and time patterns from the locale (a German user expects
// 14.12.2026 15:49:10). Both Word formats are read for the line.
TEST_F(BatchMode, WordDateLineFollowsTheLocale) {
    if (!fs::exists("/usr/share/i18n/locales/de_DE"))
        GTEST_SKIP() << "the locale sources (Debian package locales) are not installed";
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const std::string locales = commaLocaleDir();
    ASSERT_FALSE(locales.empty()) << "localedef could not build de_DE.UTF-8";
    writeFile(file("list.txt"), priceList(threeArticles()));
    // The "Date ..." texts of a .docx (in word/document.xml) or an RTF file.
    const std::string script =
        "import re, sys, zipfile\n"
        "path = sys.argv[1]\n"
        "if path.endswith('.docx'):\n"
        "    text = zipfile.ZipFile(path).read('word/document.xml').decode('utf-8')\n"
        "else:\n"
        "    text = open(path, 'rb').read().decode('latin-1')\n"
        "for m in re.findall(r'Date [^<\\\\}]*', text):\n"
        "    print(m.strip())\n";
    for (const char* name : {"out.docx", "out.doc"}) {
        SCOPED_TRACE(name);
        const ProgramResult german =
            run({"--export", name, "list.txt"}, {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"});
        ASSERT_EQ(german.exitCode, 0) << german.err;
        // The script prints every "Date " text up to a '<', '}' or backslash. It decodes the .docx
        // XML as UTF-8 and the RTF file as Latin-1.
        const ProgramResult line = runProgram({"/usr/bin/python3", "-c", script, file(name)});
        ASSERT_EQ(line.exitCode, 0) << line.err;
        // One line: "Date dd.mm.yyyy hh:mm:ss".
        const std::string& out = line.out;
        // 5 for "Date ", 19 for "dd.mm.yyyy hh:mm:ss" and 1 for the newline give 25. A second
        // match would make the output longer, so this also pins exactly one line.
        ASSERT_EQ(out.size(), 25u) << out;
        EXPECT_EQ(out.substr(0, 5), "Date ");
        for (std::size_t i = 5; i < 24; ++i) {
            // Positions 5 to 23: day 5-6, '.' 7, month 8-9, '.' 10, year 11-14, space 15, hour
            // 16-17, ':' 18, minutes 19-20, ':' 21, seconds 22-23. Every other position must be a
            // digit.
            const char want = (i == 7 || i == 10)    ? '.'
                              : i == 15              ? ' '
                              : (i == 18 || i == 21) ? ':'
                                                     : 'd';
            if (want == 'd')
                EXPECT_TRUE(out[i] >= '0' && out[i] <= '9') << out;
            else
                EXPECT_EQ(out[i], want) << out;
        }
    }
}

TEST_F(BatchMode, TouchesNoWorkingFile) {
    writeFile(file("list.txt"), priceList(threeArticles()));
    const fs::path besideProgram = fs::path(TRELM_VIEWER_PATH).parent_path() / "TD.csv";
    const bool besideBefore = fs::exists(besideProgram);
    const ProgramResult result = run({"--export", "out.csv", "list.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(allFiles(), (std::vector<std::string>{"home", "list.txt", "out.csv"}));
    if (!besideBefore) {
        EXPECT_FALSE(fs::exists(besideProgram));
    }
}

// Help and version go to standard output with exit code 0 and an empty standard error. "-h" must
// print the same text as "--help".
TEST_F(BatchMode, HelpAndVersionGoToStandardOutput) {
    const ProgramResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: trelm-viewer [PRICELIST ...]\n")) << help.out;
    for (const char* option : {"--export FILE", "--type TYPE", "--sort FIELDLIST", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run({"-h"}).out, help.out);

    const ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string("trelm-viewer ") + TRELM_VERSION + "\n");
}

// Runs the program with its standard error on a pseudo-terminal and gives
// what it wrote there.
constexpr const char* kOnTerminal = R"(import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.chdir(sys.argv[1])
    os.execv(sys.argv[2], sys.argv[2:])
out = b''
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    out += data
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)";

// kOnTerminal gives the program a pseudo-terminal for its standard streams and copies everything
// written there to its own standard output. That is why the progress lines are searched in
// terminal.out. The export still has to be complete: 50 lines plus the title give 51 rows.
TEST_F(BatchMode, ProgressGoesToATerminalOnly) {
    writePriceListFile(file("list.txt"), 50, 1, false);
    const ProgramResult terminal = runPython(
        kOnTerminal, {dir().path().string(), TRELM_VIEWER_PATH, "--export", "out.csv", "list.txt"});
    ASSERT_EQ(terminal.exitCode, 0) << terminal.out << terminal.err;
    EXPECT_NE(terminal.out.find("Exporting to CSV/Text... 0%"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("Exporting to CSV/Text... 100%"), std::string::npos)
        << terminal.out;
    EXPECT_EQ(readCsv(file("out.csv")).size(), 51u);

    // With standard error on a pipe the same export writes no progress, so err stays empty.
    const ProgramResult redirected = run({"--export", "out.csv", "list.txt"});
    ASSERT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.err, "");
}

} // namespace

// A list from a DOS system: recognised by itself, or read in the code page
// that --codepage names.
TEST_F(BatchMode, CodePageIsRecognisedOrTakenFromTheOption) {
    // The string literal is split after \xE1 because "\xE1e" would be read as the single hex
    // escape \xE1E.
    writeFile(file("dos.txt"), priceList({{"D1",
                                           "Gr\x94\xE1"
                                           "e Schl\x81ssel",
                                           100, 200}}));
    struct Case {
        std::vector<std::string> option;
        std::string description;
    };
    for (const Case& c :
         {Case{{}, "Größe Schlüssel"}, Case{{"--codepage", "850"}, "Größe Schlüssel"},
          Case{{"--codepage=UTF-8"}, "Gr??e Schl?ssel"}}) {
        std::vector<std::string> arguments = {"--export", "out.csv"};
        arguments.insert(arguments.end(), c.option.begin(), c.option.end());
        arguments.push_back("dos.txt");
        const ProgramResult result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Rows rows = readCsv(file("out.csv"));
        ASSERT_EQ(rows.size(), 2u);
        // The failure message names the case by its last option, or "auto" when there is none.
        EXPECT_EQ(rows[1][2], c.description) << (c.option.empty() ? "auto" : c.option.back());
    }
}
