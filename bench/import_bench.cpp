// bench_import: reads and decodes a generated 1,000,000-line price list and
// prints how fast: first into a sink that only counts (the reader and the
// decoder alone), then the whole import into the price-list table.
//
//   bench_import [LINES]

#include "import/price_list_import.h"
#include "import/price_list_table.h"
#include "import/table_import_sink.h"
#include "price_list_generator.h"
#include "table/csv_data_set.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps no rows; it only tallies what the decoder hands over, so the timed import measures reading
// and decoding without storing anything. The raw line and the prepared line are ignored.
class CountingSink : public ImportSink {
public:
    // Called once per decoded line, both by importPriceList and directly by the decode-only loop
    // below. Each call adds one line, the text size of every field, and one for each field whose
    // price is set.
    void addLine(std::string_view, const DecodedLine& fields, const PreparedLine*) override {
        ++m_lines;
        for (const DecodedField& field : fields.fields) {
            m_textBytes += field.text.size();
            if (field.price)
                ++m_prices;
        }
    }

    // Public counters that main reads after the run; they start at zero and only grow.
    std::uint64_t m_lines = 0;
    std::uint64_t m_textBytes = 0;
    std::uint64_t m_prices = 0;
};

// ru_maxrss is the peak of the whole process since it started and is never reset here, so each
// later reading also includes every earlier peak (on Linux it is in KiB).
long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this process: less disturbed than wall time on a busy machine.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("trelm-bench-import-" + std::to_string(::getpid()) + ".txt"))
                                 .string();

    // This start also covers the fsync below, so generateSeconds includes writing the file out to
    // disk.
    auto start = std::chrono::steady_clock::now();
    writePriceListFile(path, lines, 42, true);
    // A price list arrives on disk: write the file out before measuring, so
    // that the kernel's write-back of 131 MB does not run beside the import.
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // If the file cannot be opened, the sync is skipped and the benchmark goes on without it.
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    const double generateSeconds = secondsSince(start);
    const auto fileBytes = std::filesystem::file_size(path);
    std::printf("generated        %llu lines, %.1f MB in %.3f s\n",
                static_cast<unsigned long long>(lines), fileBytes / 1e6, generateSeconds);
    // The peak so far, which comes from generating the file, serves as the baseline for the
    // import's peak below.
    const long rssBefore = peakRssKiB();

    // Warm the page cache so that every run measures the same thing.
    {
        TrelmLineReader reader(path);
        while (!reader.atEnd())
            reader.readLine();
    }

    start = std::chrono::steady_clock::now();
    // Sums the line sizes so that the read loop produces a result, which is printed as the bytes
    // kept.
    std::uint64_t readOnly = 0;
    {
        TrelmLineReader reader(path);
        while (!reader.atEnd())
            readOnly += reader.readLine().size();
    }
    const double readSeconds = secondsSince(start);

    CountingSink sink;
    start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    const ImportResult statistics = importPriceList(path, sink, nullptr);
    const double importSeconds = secondsSince(start);
    const double importCpuSeconds = cpuSeconds() - cpuStart;
    const long rssAfterImport = peakRssKiB();

    // The lines-per-second figure borrows linesRead from the later import, because this loop
    // counts only bytes.
    std::printf("read only        %.3f s  %.0f lines/s  %.0f MB/s  (%llu bytes kept)\n",
                readSeconds, statistics.linesRead / readSeconds, fileBytes / 1e6 / readSeconds,
                static_cast<unsigned long long>(readOnly));
    // For example, 0.5 s over 1,000,000 lines gives 500 ns a line; the per-field figure then
    // divides that by kTrelmFieldCount.
    std::printf("read + decode    %.3f s  %.0f rows/s  %.1f ns/line  %.1f ns/field"
                "  (cpu %.3f s)\n",
                importSeconds, sink.m_lines / importSeconds, importSeconds * 1e9 / sink.m_lines,
                importSeconds * 1e9 / sink.m_lines / kTrelmFieldCount, importCpuSeconds);
    std::printf("rows %llu, skipped %llu, prices %llu, text bytes %llu\n",
                static_cast<unsigned long long>(sink.m_lines),
                static_cast<unsigned long long>(statistics.linesSkipped),
                static_cast<unsigned long long>(sink.m_prices),
                static_cast<unsigned long long>(sink.m_textBytes));
    std::printf("peak RSS         %ld KiB (%ld KiB before reading)\n", rssAfterImport, rssBefore);

    // The whole import into the price-list table, as the window runs it.
    {
        // Scoped so that the table is destroyed before the decode-only part. The RSS printed
        // afterwards is the process high-water mark with the table loaded, compared against twice
        // the file size.
        TCsvDataSet table;
        setupPriceListTable(table);
        table.setFileName(path + ".TD.csv");
        table.setSavesChanges(false);
        table.open();
        start = std::chrono::steady_clock::now();
        const double tableCpuStart = cpuSeconds();
        importFile(table, path, nullptr, '.');
        const double tableSeconds = secondsSince(start);
        const double tableCpu = cpuSeconds() - tableCpuStart;
        std::printf("import to table  %.3f s  %.0f rows/s  (cpu %.3f s), %d rows\n", tableSeconds,
                    table.rowCount() / tableSeconds, tableCpu, table.rowCount());
        std::printf("peak RSS         %ld KiB with the table (file %.1f MB, target < 2x)\n",
                    peakRssKiB(), fileBytes / 1e6);
    }

    // The decoder alone, over lines held in memory.
    PriceListGenerator generator(42, true);
    // Uses the same seed and traps flag as the file. Each line is cut to kTrelmLineWidth
    // characters, so anything past that width is not decoded.
    std::vector<std::string> sample;
    for (int i = 0; i < 100000; ++i)
        sample.push_back(generator.next().line.substr(0, kTrelmLineWidth));
    CountingSink decodeSink;
    // With 10 rounds of 100,000 lines, that makes 1,000,000 decodes. For example, 0.2 s of CPU
    // time gives 0.2e9 / 1,000,000 = 200 ns a line.
    constexpr int kRounds = 10;
    const double decodeStart = cpuSeconds();
    for (int round = 0; round < kRounds; ++round) {
        // Passes the same '.' argument as the table import above, and goes through the sink so the
        // decoded fields are counted the same way.
        for (const std::string& line : sample)
            decodeSink.addLine(line, decodeLine(line, '.'), nullptr);
    }
    const double decodeNs = (cpuSeconds() - decodeStart) * 1e9 / (kRounds * sample.size());
    std::printf("decode only      %.1f ns/line  %.1f ns/field (cpu time, %llu text bytes)\n",
                decodeNs, decodeNs / kTrelmFieldCount,
                static_cast<unsigned long long>(decodeSink.m_textBytes));

    std::filesystem::remove(path);
    return 0;
}
