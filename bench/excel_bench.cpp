// Prints the figures of the spreadsheet writers:
//   - .xlsx with N rows (default 1,000,000) x 13 columns of price-list values
//     (7 texts, 4 integers, 2 prices) through SpreadsheetWorkbook, and the
//     same cells written by libxlsxwriter directly in constant-memory mode;
//   - .xls with 65,000 rows of the same values.
// Each run happens in a child process, which reports its wall time and its
// peak resident memory above what it held when the run began.
//
// Usage: bench_spreadsheet [ROWS [DIRECTORY]]

#include "base/windows1252.h"
#include "export/office/spreadsheet/spreadsheet_workbook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

constexpr int kColumns = 13;

// Column kinds of the price list: s text, i integer, d price.
constexpr char kKinds[kColumns + 1] = "sssssiisiddsi";

// Column c has the title kTitles[c] and the kind kKinds[c], so Warengruppe (5) is an integer,
// Rabattgruppe (7) a text, Grundpreis and UVP (9, 10) prices, and Zusatz (12) an integer.
const char* const kTitles[kColumns] = {
    "BBN",          "Nummer", "Bezeichnung", "EAN", "Info", "Warengruppe", "Verpackungseinheit",
    "Rabattgruppe", "MwSt",   "Grundpreis",  "UVP", "Leer", "Zusatz"};

// The value of a data row's cell, in Windows-1252.
struct Generated {
    // Picks which of text, integer or number holds the cell; the other two keep whatever an
    // earlier call left, since one Generated is reused for every cell.
    char kind;
    std::string text;
    std::int32_t integer = 0;
    double number = 0;
};

// Derives each cell from its row and column alone, so both writers and every run produce the same
// values.
void generate(int row, int column, Generated& out) {
    out.kind = kKinds[column];
    char buffer[96];
    // Only text columns fill the buffer; for integer and price columns it stays empty and is
    // ignored.
    switch (column) {
    case 0:
        std::snprintf(buffer, sizeof buffer, "%c", 'A' + row % 3);
        break;
    case 1:
        // Row 5 gives 35, printed as "00000035".
        std::snprintf(buffer, sizeof buffer, "%08d", row * 7 % 99999989);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer,
                      "Schraube M%d verzinkt Gr\xF6\xDF"
                      "e %d mm",
                      row % 12 + 2, row % 97);
        break;
    case 3:
        // A fixed prefix plus the row modulo 1,000,000 in six digits: row 1,234,567 gives
        // "4006381234567".
        std::snprintf(buffer, sizeof buffer, "4006381%06d", row % 1000000);
        break;
    case 4:
        std::snprintf(buffer, sizeof buffer, "Info %d", row % 1000);
        break;
    case 7:
        std::snprintf(buffer, sizeof buffer, "R%d", row % 40);
        break;
    case 11:
        buffer[0] = '\0';
        // Gives "-" when the row is a multiple of 5 and an empty text otherwise; the empty text
        // becomes "x" below, so row 0 holds "-" and rows 1 to 4 hold "x".
        std::snprintf(buffer, sizeof buffer, "%s", row % 5 ? "" : "-");
        break;
    default:
        buffer[0] = '\0';
        break;
    }
    if (out.kind == 's') {
        out.text = buffer;
        if (column == 11 && out.text.empty())
            out.text = "x";
    } else if (out.kind == 'i') {
        // Row 10, column 5 gives 310 + 5 = 315.
        out.integer = row * 31 % 100000 + column;
    } else {
        // Row 1234, column 9 gives 12.34 + 9 = 21.34.
        out.number = (row % 100000) / 100.0 + column;
    }
}

// VmHWM is the process's peak resident size in kB; subtracting the size at the start and dividing
// by 1024 gives MB. If the key is not found, value stays 0.
double peakMegabytesAbove(long startKb) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            break;
        }
    }
    return (value - startKb) / 1024.0;
}

// Current resident size in kB from VmRSS, or 0 when the key is absent.
long currentRssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
    return 0;
}

// Runs job in a child process; prints its wall time, its processor time
// (all threads: under load from other processes the wall time varies, the
// processor time much less), its peak memory and the file's size.
void measure(const char* label, const std::string& path, const std::function<void()>& job) {
    // Flushing before fork keeps buffered output from being printed by both processes.
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        // Writing 5 to clear_refs resets the kernel's peak resident count, so VmHWM afterwards
        // reflects only this job and not the memory inherited at fork.
        std::ofstream("/proc/self/clear_refs") << "5"; // restart the peak count
        long startKb = currentRssKb();
        auto start = std::chrono::steady_clock::now();
        try {
            job();
        } catch (const std::exception& error) {
            std::printf("%-44s failed: %s\n", label, error.what());
            std::_Exit(1);
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        struct stat info {};
        ::stat(path.c_str(), &info);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // User plus system time of the whole child process, every thread included.
        double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
        std::printf("%-44s %7.2f s wall %7.2f s cpu   peak +%6.1f MB   file %6.1f MB\n", label,
                    seconds, cpu, peakMegabytesAbove(startKb), info.st_size / 1048576.0);
        std::fflush(stdout);
        // _Exit ends the child without running destructors or exit handlers, which is why stdout
        // is flushed just before.
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Titles go in row 1 and data from row 2; setCell takes the 1-based column first, then the row.
void fillWorkbook(SpreadsheetWorkbook& workbook, int rows) {
    for (int c = 0; c < kColumns; ++c)
        workbook.setCell(c + 1, 1, std::string(kTitles[c]));
    Generated value;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            generate(r, c, value);
            if (value.kind == 's')
                workbook.setCell(c + 1, r + 2, value.text);
            else if (value.kind == 'i')
                workbook.setCell(c + 1, r + 2, value.integer);
            else
                workbook.setCell(c + 1, r + 2, value.number);
        }
    }
}

// Every cell is handed to the workbook before autoFit and saveAs write anything.
void ours(const std::string& path, int rows) {
    SpreadsheetWorkbook workbook;
    fillWorkbook(workbook, rows);
    workbook.autoFit();
    workbook.saveAs(path);
}

void direct(const std::string& path, int rows) {
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out as the next begins, so rows must
    // come in increasing order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kTitles[c], nullptr);
    Generated value;
    std::string utf8;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            generate(r, c, value);
            auto row = static_cast<lxw_row_t>(r + 1);
            auto column = static_cast<lxw_col_t>(c);
            if (value.kind == 's') {
                // The generated texts are Windows-1252, while libxlsxwriter takes UTF-8 strings.
                utf8 = windows1252::toUtf8(value.text);
                worksheet_write_string(sheet, row, column, utf8.c_str(), nullptr);
            } else if (value.kind == 'i') {
                worksheet_write_number(sheet, row, column, value.integer, nullptr);
            } else {
                worksheet_write_number(sheet, row, column, value.number, nullptr);
            }
        }
    }
    // Closing writes the file; the exception is caught in measure and reported as a failure.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
}

} // namespace

int main(int argc, char** argv) {
    int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string dir = argc > 2 ? argv[2] : "";
    if (dir.empty()) {
        // A fresh folder is made only when no directory is given; the rmdir at the end runs only
        // in that case.
        char pattern[] = "/tmp/bench-spreadsheet-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    std::printf("spreadsheet writers: %d rows x %d columns (7 texts, 4 integers, 2 prices)\n", rows,
                kColumns);
    std::string direct1 = dir + "/direct.xlsx";
    std::string ours1 = dir + "/ours.xlsx";
    measure("xlsx, libxlsxwriter direct (constant memory)", direct1,
            [&] { direct(direct1, rows); });
    measure("xlsx, SpreadsheetWorkbook", ours1, [&] { ours(ours1, rows); });
    // The .xls run stops at 65,000 rows even when more are asked for.
    int xlsRows = std::min(rows, 65000);
    std::string xls = dir + "/ours.xls";
    std::string label = "xls, SpreadsheetWorkbook, " + std::to_string(xlsRows) + " rows";
    measure(label.c_str(), xls, [&] { ours(xls, xlsRows); });
    for (const std::string& path : {direct1, ours1, xls})
        ::unlink(path.c_str());
    if (argc <= 2)
        ::rmdir(dir.c_str());
    return 0;
}
