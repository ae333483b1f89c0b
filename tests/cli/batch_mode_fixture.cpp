/*
 * Support for the batch-mode tests, which run the built program as a child process in a temporary
 * folder. Exported files are read back by small Python scripts using openpyxl, xlrd, the docx
 * module, csv, html.parser and ElementTree. Each script prints one tab-separated line per row,
 * which runReader splits into Rows. BatchMode runs the program with a fixed environment whose HOME
 * lies inside the folder, and lists what the folder holds afterwards. The canned articles, their
 * expected rows and expectOneErrorLine give the tests common data and a common check for failures.
 */
#include "batch_mode_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace clitest {

namespace {

// Prints the rows of the file sys.argv[1] as tab-separated cells, after the
// reader-specific `body` has filled `rows` (a list of lists of values).
std::string readerScript(const std::string& imports, const std::string& body) {
    // text() prints None as empty, an integral float without its fraction (12.0 as "12"), and
    // other floats by repr. The output is written as UTF-8 bytes so that non-ASCII cells survive
    // whatever encoding stdout has.
    return "import sys\n" + imports +
           "\n"
           "def text(v):\n"
           "    if v is None: return ''\n"
           "    if isinstance(v, float):\n"
           "        return str(int(v)) if v.is_integer() else repr(v)\n"
           "    return str(v)\n"
           "rows = []\n" +
           body +
           "\n"
           "out = '\\n'.join('\\t'.join(text(v) for v in row) for row in rows)\n"
           "sys.stdout.buffer.write((out + '\\n').encode('utf-8'))\n";
}

// Any non-zero exit from the script throws, carrying the script's standard error.
Rows runReader(const std::string& script, const std::string& path) {
    const ProgramResult result = runPython(script, {path});
    if (result.exitCode != 0)
        throw std::runtime_error("the reader failed on " + path + ": " + result.err);
    Rows rows;
    for (const std::string& line : linesOf(result.out)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        // Splits the line at each tab; when no tab is left, substr takes the rest. An empty line
        // therefore yields one empty cell.
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

Rows readXlsx(const std::string& path) {
    // Reads the active sheet of the workbook.
    return runReader(readerScript("import openpyxl",
                                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                  "rows = [list(r) for r in ws.iter_rows(values_only=True)]"),
                     path);
}

Rows readXls(const std::string& path) {
    // Reads the first sheet; xlrd returns numbers as floats, which text() turns back into integers
    // where they have no fraction.
    return runReader(readerScript("import xlrd",
                                  "sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                  "rows = [sh.row_values(i) for i in range(sh.nrows)]"),
                     path);
}

Rows readDocx(const std::string& path) {
    // Reads only the first table in the document.
    return runReader(readerScript("import docx",
                                  "t = docx.Document(sys.argv[1]).tables[0]\n"
                                  "rows = [[c.text for c in r.cells] for r in t.rows]"),
                     path);
}

Rows readCsv(const std::string& path) {
    // The file is decoded as cp1252. Every record must end with an empty field, from the trailing
    // comma, which is asserted and then dropped.
    return runReader(readerScript("import csv",
                                  "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                  "    for r in csv.reader(f):\n"
                                  "        assert r[-1] == '', r\n"
                                  "        rows.append(r[:-1])"),
                     path);
}

Rows readHtml(const std::string& path) {
    // Each <tr> opens a row, and the text inside a td or th becomes one cell. No-break spaces are
    // removed and the text is trimmed, so a cell holding only those reads as empty.
    return runReader(
        readerScript("from html.parser import HTMLParser",
                     "class P(HTMLParser):\n"
                     "    cell = None\n"
                     "    def handle_starttag(self, tag, attrs):\n"
                     "        if tag == 'tr': rows.append([])\n"
                     "        if tag in ('td', 'th'): self.cell = ''\n"
                     "    def handle_endtag(self, tag):\n"
                     "        if tag in ('td', 'th'):\n"
                     "            rows[-1].append(self.cell.replace('\\xa0', '').strip())\n"
                     "            self.cell = None\n"
                     "    def handle_data(self, data):\n"
                     "        if self.cell is not None: self.cell += data\n"
                     "p = P(convert_charrefs=True)\n"
                     "p.feed(open(sys.argv[1], encoding='cp1252').read())\n"
                     "p.close()"),
        path);
}

Rows readXml(const std::string& path) {
    // The first row is the ATTRNAME of each FIELD in document order. Each ROW then yields its
    // attributes in that order, with an absent attribute read as an empty cell.
    return runReader(readerScript("import xml.etree.ElementTree as ET",
                                  "root = ET.parse(sys.argv[1]).getroot()\n"
                                  "names = [f.get('ATTRNAME') for f in root.iter('FIELD')]\n"
                                  "rows.append(names)\n"
                                  "for r in root.iter('ROW'):\n"
                                  "    rows.append([r.get(n, '') for n in names])"),
                     path);
}

// Reads each byte as the code point of the same value and encodes it as UTF-8. For example, 0xFC
// becomes 0xC0|3 = 0xC3 and 0x80|0x3C = 0xBC. Bytes 0x80–0x9F therefore become C1 code points, not
// the characters Windows-1252 assigns to them.
std::string utf8FromCodePage(const std::string& bytes) {
    std::string text;
    for (const char ch : bytes) {
        const auto code = static_cast<unsigned char>(ch);
        if (code < 0x80) {
            text += ch;
        } else {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

BatchMode::BatchMode() {
    // Creates the folder that run() passes as HOME.
    fs::create_directories(m_dir.path() / "home");
}

ProgramResult BatchMode::run(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) const {
    // The program path goes first as argv[0], followed by the test's arguments.
    std::vector<std::string> argv = {TRELM_VIEWER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Offscreen Qt, a known UTF-8 locale, and HOME and XDG_DATA_HOME inside the temporary folder.
    // The caller's entries are appended after these defaults, and the working directory is the
    // folder, so relative names resolve there.
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8",
                                    "HOME=" + file("home"),
                                    "XDG_DATA_HOME=" + file("home/.local/share")};
    env.insert(env.end(), environment.begin(), environment.end());
    return runProgram(argv, env, m_dir.path().string());
}

// Lists every entry under the folder recursively, directories included (such as "home"), as
// relative paths in sorted order.
std::vector<std::string> BatchMode::allFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        names.push_back(fs::relative(entry.path(), m_dir.path()).string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<Article>& threeArticles() {
    // Built once and returned by reference, in the same unsorted order the batch export tests use.
    static const std::vector<Article> articles = {
        {"300", "Winkel verzinkt", 1250, 1999},
        {"100", "Schraube M6x40", 5, 10},
        {"200", "Rohr DN 50", 99999, 123456},
    };
    return articles;
}

// The header plus the three rows in file order, with the hundredths written using a decimal point
// (5 as 0.05, 99999 as 999.99).
Rows threeArticleRows() {
    return {
        {"BBN", "NUMMER", "BEZEICHNUNG", "GRUNDPREIS", "UVP", "INFO", "EAN", "WARENGRUPPE",
         "VERPACKUNGSEINHEIT", "RABATTGRUPPE", "MWST", "LEER", "ZUSATZ"},
        {"BBN01", "300", "Winkel verzinkt", "12.5", "19.99", "A", "4006381333931", "12", "10", "3",
         "1", "", "Stk"},
        {"BBN01", "100", "Schraube M6x40", "0.05", "0.1", "A", "4006381333931", "12", "10", "3",
         "1", "", "Stk"},
        {"BBN01", "200", "Rohr DN 50", "999.99", "1234.56", "A", "4006381333931", "12", "10", "3",
         "1", "", "Stk"},
    };
}

void expectOneErrorLine(const ProgramResult& result, int exitCode, const std::string& message) {
    EXPECT_EQ(result.exitCode, exitCode) << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    // ASSERT stops the check here, so the line checks below run only when standard error holds
    // exactly one line.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with("trelm-viewer: ")) << lines[0];
    // The message only has to appear within the line, so callers may pass a prefix of a longer
    // reason.
    EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0];
    EXPECT_TRUE(result.err.ends_with("\n"));
}

} // namespace clitest
