// Prints the time to sort 1,000,000 generated price-list rows with sortRows,
// by a text column, a number column and two columns, and for the adversarial
// inputs (all keys equal, already sorted, reversed, many prices a few cents
// apart). Each figure is the best of three runs, in wall-clock and
// processor seconds. Also prints the memory the rows take. Figures only; no
// pass or fail.
//
//   bench_sort               the generated rows above
//   bench_sort LIST [COLUMN...]
//                            a price list (trelm-generate-pricelist) imported
//                            into the program's table, sorted by each column
//                            (or the columns named) as a first title click
//                            does (target: under 3 s each)
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "table/cell_text.h"
#include "table/csv_data_set.h"
#include "table/csv_row.h"
#include "table/sort_order.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1'000'000;
// Cell positions of the program's table.
constexpr int kNummer = 1;
constexpr int kBezeichnung = 2;
constexpr int kGrundpreis = 9;

std::string randomText(std::mt19937& random, int length, const char* alphabet) {
    const std::size_t size = std::char_traits<char>::length(alphabet);
    std::string text;
    for (int i = 0; i < length; ++i)
        text.push_back(alphabet[random() % size]);
    return text;
}

// A row of the program's 13 columns, about 120 characters.
std::string makeLine(std::mt19937& random, const std::string& nummer, double price) {
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ";
    std::string line;
    line += randomText(random, 3, "ABC") + ",";
    line += nummer + ",";
    line += randomText(random, 29, letters) + ",";
    line += randomText(random, 13, "0123456789") + ",";
    line += "A," + std::to_string(random() % 100) + "," + std::to_string(random() % 1000) + ",";
    line += std::to_string(random() % 10) + ",1,";
    line += floatToCellText(price) + "," + floatToCellText(price * 1.19) + ",";
    line += randomText(random, 20, letters) + ",";
    line += randomText(random, 6, letters);
    return line;
}

std::string nummerOf(std::mt19937& random) {
    return randomText(random, 11, "0123456789abcdefghijABCDEFGHIJ");
}

long residentKilobytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall-clock and processor seconds of one sort; on a shared machine the
// processor time is the steadier figure.
struct Timing {
    double wall;
    double cpu;
};

// Sorts a fresh copy of `input` three times and keeps the fastest run: on a
// machine shared with other work the best run is the steadiest figure.
// `sorted` receives the result of the last run.
Timing secondsToSort(const std::vector<CsvRow>& input, std::vector<SortColumn> columns,
                     bool caseInsensitive, std::vector<CsvRow>* sorted = nullptr) {
    Timing best{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        std::vector<CsvRow> rows = input;
        const double cpuStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        sortRows(rows, columns, caseInsensitive);
        const auto stop = std::chrono::steady_clock::now();
        const double cpu = processSeconds() - cpuStart;
        best.wall = std::min(best.wall, std::chrono::duration<double>(stop - start).count());
        best.cpu = std::min(best.cpu, cpu);
        if (sorted && run == 2)
            *sorted = std::move(rows);
    }
    return best;
}

void report(const char* name, Timing t) {
    std::printf("%-46s %7.3f s wall %7.3f s cpu\n", name, t.wall, t.cpu);
}

// Imports `list` into the program's table and sorts it by each column,
// descending as a first title click does.
int sortEveryColumn(const char* list, std::vector<std::string> names) {
    TCsvDataSet table;
    setupPriceListTable(table);
    table.setFileName(std::string(list) + ".TD.csv");
    table.setSavesChanges(false);
    table.setCaseInsensitive(true);
    table.open();
    importFile(table, list, nullptr, '.');
    std::printf("table: %d rows\n", table.rowCount());
    if (names.empty()) {
        for (int i = 0; i < table.fieldCount(); ++i)
            names.push_back(table.field(i).fieldName());
    }
    double worst = 0;
    for (const std::string& name : names) {
        const double cpuStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        table.sort(name, false);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, wall);
        std::printf("sort by %-20s %7.3f s wall %7.3f s cpu (target: under 3 s)\n", name.c_str(),
                    wall, processSeconds() - cpuStart);
    }
    std::printf("slowest column %.3f s (target: under 3 s)\n", worst);
    table.setSavesChanges(false);
    table.close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return sortEveryColumn(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    std::mt19937 random(2024);
    const long before = residentKilobytes();
    std::vector<CsvRow> rows;
    rows.reserve(kRows);
    std::size_t lineBytes = 0;
    std::size_t heapBytes = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::string line =
            makeLine(random, nummerOf(random), static_cast<double>(random() % 100000) / 100.0);
        lineBytes += line.size();
        rows.push_back(CsvRow::fromLine(line, ',', false, true));
        heapBytes += rows.back().heapBytes();
    }
    const long after = residentKilobytes();
    std::printf("rows: %d, average line %.1f characters\n", kRows,
                static_cast<double>(lineBytes) / kRows);
    std::printf("row blocks %.1f MB + row list %.1f MB; resident growth %.1f MB\n", heapBytes / 1e6,
                sizeof(CsvRow) * rows.capacity() / 1e6, (after - before) / 1024.0);

    const SortColumn byNummer{kNummer, false, false};
    const SortColumn byBezeichnung{kBezeichnung, false, false};
    const SortColumn byPrice{kGrundpreis, true, false};

    std::vector<CsvRow> sorted;
    const Timing textRandom = secondsToSort(rows, {byNummer}, true, &sorted);
    report("random, by NUMMER (text, case-insensitive)", textRandom);
    report("sorted, by NUMMER", secondsToSort(sorted, {byNummer}, true));
    report("reversed, by NUMMER", secondsToSort(sorted, {{kNummer, false, true}}, true));

    const Timing numberRandom = secondsToSort(rows, {byPrice}, true, &sorted);
    report("random, by GRUNDPREIS (number)", numberRandom);
    report("sorted, by GRUNDPREIS", secondsToSort(sorted, {byPrice}, true));
    report("reversed, by GRUNDPREIS", secondsToSort(sorted, {{kGrundpreis, true, true}}, true));

    report("random, by NUMMER,BEZEICHNUNG", secondsToSort(rows, {byNummer, byBezeichnung}, true));
    rows.clear();

    // All keys equal: every row has the same NUMMER and the same price.
    std::vector<CsvRow> equal;
    equal.reserve(kRows);
    std::mt19937 random2(5);
    for (int i = 0; i < kRows; ++i)
        equal.push_back(CsvRow::fromLine(makeLine(random2, "00000004711", 10.0), ',', false, true));
    report("all equal, by NUMMER", secondsToSort(equal, {byNummer}, true));
    report("all equal, by GRUNDPREIS", secondsToSort(equal, {byPrice}, true));
    report("all equal, by NUMMER,BEZEICHNUNG",
           secondsToSort(equal, {byNummer, byBezeichnung}, true));
    equal.clear();

    // Prices in steps of 0.005 over 0..20: many rows share a price, and the
    // rest are a few cents apart.
    std::vector<CsvRow> close;
    close.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        close.push_back(CsvRow::fromLine(
            makeLine(random2, nummerOf(random2), static_cast<double>(random2() % 4000) * 0.005),
            ',', false, true));
    report("prices a few cents apart, by GRUNDPREIS", secondsToSort(close, {byPrice}, true));

    std::printf("(targets: random sorts well under 0.4 s; adversarial inputs within 3x random: "
                "text %.3f s cpu, number %.3f s cpu)\n",
                3 * textRandom.cpu, 3 * numberRandom.cpu);
    return 0;
}
