// Prints the figures of the CSV table engine on 1,000,000 rows of the
// program's 13 columns (lines of about 120 characters):
//   - append / set 13 fields through the field objects / post, controls
//     disabled as the import does: rows per second and resident memory;
//   - the import's bulk append (CsvBulkAppend): microseconds per row;
//   - sorts by NUMMER (case-insensitive), by GRUNDPREIS and by
//     "Nummer,Bezeichnung", and the adversarial inputs (many equal keys,
//     already sorted, reversed) against the random order;
//   - saving and loading the working file, and ClearTable.
// Figures only, with the targets beside them; no pass or fail.
#include "db/field.h"
#include "table/csv_bulk_append.h"
#include "table/csv_data_set.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1'000'000;
constexpr int kPool = 4096;

const char* const kDefinition =
    "BBN:$7,NUMMER:$11,BEZEICHNUNG:$29,EAN:$13,INFO:$1,WARENGRUPPE:%,"
    "VERPACKUNGSEINHEIT:%,RABATTGRUPPE:%,MWST:%,GRUNDPREIS:&,UVP:&,LEER:$33,ZUSATZ:$12";

// Elapsed time of one measured step: wall-clock seconds and the seconds of
// CPU this thread used. On a shared, loaded machine the CPU time is the
// figure to compare with the targets; on an idle one both agree.
struct Elapsed {
    double wall = 0;
    double cpu = 0;
};

double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class Stopwatch {
public:
    Stopwatch()
        : m_wall(std::chrono::steady_clock::now())
        , m_cpu(threadCpuSeconds()) {}
    Elapsed elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count(),
                threadCpuSeconds() - m_cpu};
    }

private:
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

std::string randomText(std::mt19937& random, int length, const char* alphabet) {
    const std::size_t size = std::char_traits<char>::length(alphabet);
    std::string text;
    for (int i = 0; i < length; ++i)
        text.push_back(alphabet[random() % size]);
    return text;
}

// The parts of an article that repeat across rows; NUMMER and the prices
// differ for every row.
struct ArticleTexts {
    std::string bbn, bezeichnung, ean, info, warengruppe, verpackung, rabatt, mwst, leer, zusatz;
};

struct Data {
    std::vector<ArticleTexts> pool;
    std::vector<std::string> nummer;
    std::vector<double> grundpreis, uvp;
};

Data makeData() {
    std::mt19937 random(4711);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ";
    Data data;
    data.pool.resize(kPool);
    for (ArticleTexts& a : data.pool) {
        a.bbn = randomText(random, 7, "ABCDEFGH0123456789");
        a.bezeichnung = randomText(random, 29, letters);
        if (random() % 10 == 0)
            a.bezeichnung[5] = ','; // some descriptions need quoting
        a.ean = randomText(random, 13, "0123456789");
        a.info = randomText(random, 1, "ABC ");
        a.warengruppe = std::to_string(random() % 100);
        a.verpackung = std::to_string(1 + random() % 1000);
        a.rabatt = std::to_string(random() % 10);
        a.mwst = std::to_string(random() % 3);
        a.leer = randomText(random, 10 + random() % 10, letters);
        a.zusatz = randomText(random, 12, letters);
    }
    data.nummer.reserve(kRows);
    data.grundpreis.reserve(kRows);
    data.uvp.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        data.nummer.push_back(randomText(random, 3, "abcdefABCDEF") +
                              std::to_string(random() % 10'000'000));
        data.grundpreis.push_back(static_cast<double>(random() % 1'000'000) / 100.0);
        data.uvp.push_back(static_cast<double>(random() % 2'000'000) / 100.0);
    }
    return data;
}

void addFields(TCsvDataSet& table) {
    const auto add = [&](std::unique_ptr<TField> field, const char* name) {
        field->setFieldName(name);
        table.addField(std::move(field));
    };
    add(std::make_unique<TStringField>(7), "BBN");
    add(std::make_unique<TStringField>(11), "NUMMER");
    add(std::make_unique<TStringField>(29), "BEZEICHNUNG");
    add(std::make_unique<TStringField>(13), "EAN");
    add(std::make_unique<TStringField>(1), "INFO");
    add(std::make_unique<TIntegerField>(), "WARENGRUPPE");
    add(std::make_unique<TIntegerField>(), "VERPACKUNGSEINHEIT");
    add(std::make_unique<TIntegerField>(), "RABATTGRUPPE");
    add(std::make_unique<TIntegerField>(), "MWST");
    add(std::make_unique<TFloatField>(), "GRUNDPREIS");
    add(std::make_unique<TFloatField>(), "UVP");
    add(std::make_unique<TStringField>(33), "LEER");
    add(std::make_unique<TStringField>(12), "ZUSATZ");
}

void fillThroughFields(TCsvDataSet& table, const Data& data) {
    // Room for the rows up front, as the import reserves it from the file's size.
    table.reserveRows(kRows);
    TField* f[13];
    for (int k = 0; k < 13; ++k)
        f[k] = &table.field(k);
    for (int i = 0; i < kRows; ++i) {
        const ArticleTexts& a = data.pool[static_cast<std::size_t>(i % kPool)];
        table.append();
        f[0]->setAsString(a.bbn);
        f[1]->setAsString(data.nummer[static_cast<std::size_t>(i)]);
        f[2]->setAsString(a.bezeichnung);
        f[3]->setAsString(a.ean);
        f[4]->setAsString(a.info);
        f[5]->setAsString(a.warengruppe);
        f[6]->setAsString(a.verpackung);
        f[7]->setAsString(a.rabatt);
        f[8]->setAsString(a.mwst);
        f[9]->setAsFloat(data.grundpreis[static_cast<std::size_t>(i)]);
        f[10]->setAsFloat(data.uvp[static_cast<std::size_t>(i)]);
        f[11]->setAsString(a.leer);
        f[12]->setAsString(a.zusatz);
        table.post();
    }
}

// The import's road: one CsvBulkAppend, the values as the import decodes
// them (texts for the strings and integers, numbers for the prices), so the
// figure is the engine's own cost per row.
void fillDirect(TCsvDataSet& table, const Data& data) {
    std::vector<TField*> fields;
    for (int k = 0; k < 13; ++k)
        fields.push_back(&table.field(k));
    CsvBulkAppend rows(table, fields);
    // Room for the rows up front, as the import reserves it from the file's size.
    rows.reserve(kRows);
    CsvAppendValue values[13];
    for (int i = 0; i < kRows; ++i) {
        const std::size_t p = static_cast<std::size_t>(i % kPool);
        const ArticleTexts& a = data.pool[p];
        values[0] = CsvAppendValue::ofText(a.bbn);
        values[1] = CsvAppendValue::ofText(data.nummer[static_cast<std::size_t>(i)]);
        values[2] = CsvAppendValue::ofText(a.bezeichnung);
        values[3] = CsvAppendValue::ofText(a.ean);
        values[4] = CsvAppendValue::ofText(a.info);
        values[5] = CsvAppendValue::ofText(a.warengruppe);
        values[6] = CsvAppendValue::ofText(a.verpackung);
        values[7] = CsvAppendValue::ofText(a.rabatt);
        values[8] = CsvAppendValue::ofText(a.mwst);
        values[9] = CsvAppendValue::ofNumber(data.grundpreis[static_cast<std::size_t>(i)]);
        values[10] = CsvAppendValue::ofNumber(data.uvp[static_cast<std::size_t>(i)]);
        values[11] = CsvAppendValue::ofText(a.leer);
        values[12] = CsvAppendValue::ofText(a.zusatz);
        rows.append(values);
    }
}

Elapsed timeSort(TCsvDataSet& table, const char* list, bool ascending) {
    const Stopwatch watch;
    table.sort(list, ascending);
    return watch.elapsed();
}

} // namespace

int main() {
    const fs::path directory =
        fs::temp_directory_path() / ("trelm-table-bench-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const std::string file = (directory / "TD.csv").string();

    // Freed memory stays with the process, so that the second round of
    // appends below runs on pages that are already mapped.
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    std::printf("table_bench: %d rows of the program's 13 columns "
                "(times: wall-clock / CPU of this thread)\n",
                kRows);
    const Data data = makeData();
    const long baseKiB = residentKiB();

    TCsvDataSet table;
    table.setCsvFieldDef(kDefinition);
    table.setHasHeaderRow(false);
    table.setCaseInsensitive(true);
    table.setFileName(file);
    addFields(table);
    table.open();

    table.disableControls();
    Stopwatch watch;
    fillThroughFields(table, data);
    Elapsed step = watch.elapsed();
    table.enableControls();
    std::size_t characters = 0;
    for (int i = 0; i < table.rowCount(); ++i)
        characters += table.rowAt(i).lineText().size();
    const long filledKiB = residentKiB();
    std::printf("append/set 13 fields/post: %.3f / %.3f s, %.0f / %.0f rows/s "
                "(target >= 1,000,000)\n",
                step.wall, step.cpu, kRows / step.wall, kRows / step.cpu);
    std::printf("  average line %.1f characters; resident %.1f MB, rows take %.1f MB "
                "(target < 300 MB)\n",
                static_cast<double>(characters) / kRows, filledKiB / 1024.0,
                (filledKiB - baseKiB) / 1024.0);

    // Sorts: random order first, then the adversarial inputs.
    const Elapsed byNummer = timeSort(table, "NUMMER", true);
    const Elapsed sortedAgain = timeSort(table, "NUMMER", true);
    const Elapsed reversed = timeSort(table, "NUMMER", false);
    const Elapsed byPrice = timeSort(table, "GRUNDPREIS", true);
    const Elapsed byTwo = timeSort(table, "Nummer,Bezeichnung", true);
    const Elapsed manyEqual = timeSort(table, "MWST", true);
    const Elapsed fewEqualText = timeSort(table, "INFO", true);
    const auto show = [&](const char* what, Elapsed e) {
        std::printf("sort %s: %.3f / %.3f s", what, e.wall, e.cpu);
    };
    show("by NUMMER (case-insensitive), random order", byNummer);
    std::printf(" (target < 0.4 s)\n");
    show("by GRUNDPREIS", byPrice);
    std::printf(" (target < 0.4 s)\n");
    show("by \"Nummer,Bezeichnung\"", byTwo);
    std::printf(" (target < 0.4 s)\n");
    const auto adversarial = [&](const char* what, Elapsed e) {
        show(what, e);
        std::printf(", %.2fx random by CPU (target <= 3x)\n", e.cpu / byNummer.cpu);
    };
    adversarial("by NUMMER, already sorted", sortedAgain);
    adversarial("by NUMMER descending, from ascending", reversed);
    adversarial("by MWST, 3 values", manyEqual);
    adversarial("by INFO, 4 values", fewEqualText);

    // The working file.
    table.setChanged(true);
    watch = Stopwatch();
    table.saveIfChanged();
    const Elapsed save = watch.elapsed();
    const double megabytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    table.close();
    watch = Stopwatch();
    table.open();
    const Elapsed load = watch.elapsed();
    std::printf("save working file: %.3f / %.3f s for %.1f MB (target < 0.5 s)\n", save.wall,
                save.cpu, megabytes);
    std::printf("load working file: %.3f / %.3f s, %d rows (target < 0.5 s)\n", load.wall, load.cpu,
                table.rowCount());

    table.setSavesChanges(false);
    watch = Stopwatch();
    table.clearTable();
    step = watch.elapsed();
    std::printf("ClearTable: %.3f / %.3f s\n", step.wall, step.cpu);

    // The direct append of the import, into the emptied table.
    table.disableControls();
    watch = Stopwatch();
    fillDirect(table, data);
    step = watch.elapsed();
    table.enableControls();
    std::printf("bulk append (CsvBulkAppend): %.3f / %.3f s, %.3f / %.3f us per row\n", step.wall,
                step.cpu, step.wall * 1e6 / kRows, step.cpu * 1e6 / kRows);

    // Both appends again into memory the process already holds: the same work
    // without the first touch of fresh pages, which costs much on some
    // virtual machines.
    table.clearTable();
    table.disableControls();
    watch = Stopwatch();
    fillThroughFields(table, data);
    step = watch.elapsed();
    table.enableControls();
    std::printf("append/set 13 fields/post, heap already mapped: %.3f / %.3f s, "
                "%.0f / %.0f rows/s\n",
                step.wall, step.cpu, kRows / step.wall, kRows / step.cpu);
    table.clearTable();
    table.disableControls();
    watch = Stopwatch();
    fillDirect(table, data);
    step = watch.elapsed();
    table.enableControls();
    std::printf("bulk append (CsvBulkAppend), heap already mapped: %.3f / %.3f s, "
                "%.3f / %.3f us per row\n",
                step.wall, step.cpu, step.wall * 1e6 / kRows, step.cpu * 1e6 / kRows);

    table.close();
    std::error_code error;
    fs::remove_all(directory, error);
    return 0;
}
