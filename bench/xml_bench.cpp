// Builds and writes a data packet of 1,000,000 rows with 13 attributes each,
// the shape of the XML export of a large price list, and prints the time
// and memory each way of writing takes:
//   direct  each row written attribute by attribute through the writer;
//   stream  each row built in one reused element and written when complete;
//   tree    the whole tree built in memory, then saved in one pass.
// Usage: bench_xml_writer [rows] [output directory] [direct|stream|tree|all]
#include "export/output/file_sink.h"
#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_writer.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The column names, used both as each FIELD's ATTRNAME in METADATA and as the attribute names of
// every ROW; index i here matches kTypes[i] and entry i of each pool row.
const char* const kTitles[13] = {
    "BBN",  "NUMMER", "BEZEICHNUNG", "GRUNDPREIS",         "UVP",
    "INFO", "EAN",    "WARENGRUPPE", "VERPACKUNGSEINHEIT", "RABATTGRUPPE",
    "MWST", "LEER",   "ZUSATZ"};
// The FIELDTYPE written for each column, in the same order as kTitles.
const char* const kTypes[13] = {"String",  "String", "String",  "Float",   "Float",
                                "String",  "String", "Integer", "Integer", "Integer",
                                "Integer", "String", "String"};

// A pool of distinct price-list rows; row r uses pool entry r % size.
struct RowPool {
    // Each entry holds the 13 values of one row, in kTitles order.
    std::vector<std::array<std::string, 13>> rows;

    // Values vary with i through moduli, so entries differ but repeat in patterns. For example, i
    // = 3 gives row[5] "A" because 3 % 3 == 0, and row[12] empty because 3 % 5 != 0.
    explicit RowPool(int size) {
        for (int i = 0; i < size; ++i) {
            std::array<std::string, 13> row;
            row[0] = "BBN" + std::to_string(i % 1000);
            row[1] = "A" + std::to_string(1000000 + i * 7);
            row[2] = "Schraube M" + std::to_string(i % 20) + "x" + std::to_string(i % 90) +
                     " verzinkt \xE4 & Co";
            row[3] = std::to_string(i % 1000) + "," + std::to_string(i % 100);
            row[4] = std::to_string(i % 2000) + ",5";
            row[5] = (i % 3 == 0) ? "A" : "";
            // "40" followed by an 11-digit number gives 13 digits. For example, i = 0 yields
            // "4010000000000".
            row[6] = "40" + std::to_string(10000000000LL + i);
            row[7] = std::to_string(i % 99);
            row[8] = std::to_string(1 + i % 50);
            row[9] = std::to_string(i % 10);
            row[10] = std::to_string(1 + i % 2);
            row[11] = "";
            row[12] = (i % 5 == 0) ? "Zusatz <" + std::to_string(i) + ">" : "";
            rows.push_back(std::move(row));
        }
    }
};

// On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is the peak over the process's
// whole life, which is why the reports say "so far".
long peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The second field of statm is resident pages, multiplied by the page size. For example, 25600
// pages of 4096 bytes give 100 MiB. If the file does not open or does not parse, the result is 0.
long currentRssMiB() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Processor time of the process (user and system), in seconds: on a busy
// machine it shows the cost better than the wall clock.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The microsecond parts are summed before dividing, so a sum above 1e6 still adds correctly as
    // a fraction over one second.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// All three modes use the same options, so their outputs and times are comparable.
void setExportOptions(TSimpleXML& xml) {
    xml.setOptions(TSimpleXMLOptions{TSimpleXMLOption::sxoAutoCreate,
                                     TSimpleXMLOption::sxoAutoIndent,
                                     TSimpleXMLOption::sxoAutoEncodeEntity});
}

// Adds 13 FIELD children, one per column, each with width 64.
void addMetadata(TSimpleXMLElemClassic& fields) {
    for (int column = 0; column < 13; ++column) {
        TSimpleXMLElemClassic& field = fields.items().add("FIELD");
        field.properties().add("ATTRNAME", kTitles[column]);
        field.properties().add("FIELDTYPE", kTypes[column]);
        field.properties().add("WIDTH", std::int64_t{64});
    }
}

// Streams the packet. Only the small METADATA element is built in memory and written whole. Each
// row is then opened, given its 13 attributes and closed directly on the writer. ROWDATA and
// DATAPACKET are left open by the loop, so the code relies on finish() before the sink commits.
void runDirect(const RowPool& pool, int rows, const std::string& file) {
    long rssBefore = currentRssMiB();
    Clock::time_point start = Clock::now();
    double cpuStart = cpuSeconds();
    TSimpleXML xml;
    setExportOptions(xml);
    FileSink sink(file);
    SimpleXMLWriter writer(sink, &xml);
    xml.writeProlog(writer);
    writer.startElement("DATAPACKET");
    writer.attribute("Version", "1.0");
    TSimpleXMLElemClassic metadata;
    metadata.setName("METADATA");
    addMetadata(metadata.items().add("FIELDS"));
    writer.element(metadata);
    writer.startElement("ROWDATA");
    for (int r = 0; r < rows; ++r) {
        // r % size cycles through the pool. With 4096 entries, row 5000 uses entry 904.
        const auto& values = pool.rows[r % pool.rows.size()];
        writer.startElement("ROW");
        for (int column = 0; column < 13; ++column)
            writer.attribute(kTitles[column], values[column]);
        writer.endElement();
    }
    writer.finish();
    sink.commit();
    double seconds = secondsSince(start);
    std::printf("direct: %d rows x 13 attributes written in %.3f s (cpu %.3f s), %.1f MB file, "
                "RSS %ld MiB (+%ld MiB), peak RSS so far %ld MiB\n",
                rows, seconds, cpuSeconds() - cpuStart, std::filesystem::file_size(file) / 1e6,
                currentRssMiB(), currentRssMiB() - rssBefore, peakRssMiB());
}

void runStream(const RowPool& pool, int rows, const std::string& file) {
    long rssBefore = currentRssMiB();
    Clock::time_point start = Clock::now();
    double cpuStart = cpuSeconds();
    TSimpleXML xml;
    setExportOptions(xml);
    FileSink sink(file);
    SimpleXMLWriter writer(sink, &xml);
    xml.writeProlog(writer);
    writer.startElement("DATAPACKET");
    writer.attribute("Version", "1.0");
    TSimpleXMLElemClassic metadata;
    metadata.setName("METADATA");
    addMetadata(metadata.items().add("FIELDS"));
    writer.element(metadata);
    writer.startElement("ROWDATA");
    TSimpleXMLElemClassic row;
    row.setName("ROW");
    for (int r = 0; r < rows; ++r) {
        const auto& values = pool.rows[r % pool.rows.size()];
        // One ROW element is reused: clearing and reserving 13 properties per row keeps the memory
        // held to a single row's attributes.
        row.properties().clear();
        row.properties().reserve(13);
        for (int column = 0; column < 13; ++column)
            row.properties().add(kTitles[column], values[column]);
        writer.element(row);
    }
    writer.finish();
    sink.commit();
    double seconds = secondsSince(start);
    std::printf("stream: %d rows x 13 attributes written in %.3f s (cpu %.3f s), %.1f MB file, "
                "RSS %ld MiB (+%ld MiB), peak RSS so far %ld MiB\n",
                rows, seconds, cpuSeconds() - cpuStart, std::filesystem::file_size(file) / 1e6,
                currentRssMiB(), currentRssMiB() - rssBefore, peakRssMiB());
}

void runTree(const RowPool& pool, int rows, const std::string& file) {
    long rssBefore = currentRssMiB();
    Clock::time_point start = Clock::now();
    double cpuStart = cpuSeconds();
    TSimpleXML xml;
    setExportOptions(xml);
    // Every row is added to the tree before anything is written. The RSS difference taken after
    // the loop is therefore the memory the whole tree holds.
    TSimpleXMLElemClassic& root = xml.root();
    root.setName("DATAPACKET");
    root.properties().add("Version", "1.0");
    addMetadata(root.items().add("METADATA").items().add("FIELDS"));
    TSimpleXMLElemClassic& rowData = root.items().add("ROWDATA");
    for (int r = 0; r < rows; ++r) {
        const auto& values = pool.rows[r % pool.rows.size()];
        TSimpleXMLElemClassic& row = rowData.items().add("ROW");
        for (int column = 0; column < 13; ++column)
            row.properties().add(kTitles[column], values[column]);
    }
    // The build and the save are timed apart, so the report separates building the tree from
    // writing it.
    double buildSeconds = secondsSince(start);
    double buildCpu = cpuSeconds() - cpuStart;
    long rssBuilt = currentRssMiB();
    Clock::time_point saveStart = Clock::now();
    double saveCpuStart = cpuSeconds();
    xml.saveToFile(file);
    double saveSeconds = secondsSince(saveStart);
    std::printf("tree:   %d rows x 13 attributes built in %.3f s (cpu %.3f s, tree holds %ld MiB), "
                "saved in %.3f s (cpu %.3f s), total %.3f s, %.1f MB file, peak RSS %ld MiB\n",
                rows, buildSeconds, buildCpu, rssBuilt - rssBefore, saveSeconds,
                cpuSeconds() - saveCpuStart, secondsSince(start),
                std::filesystem::file_size(file) / 1e6, peakRssMiB());
    Clock::time_point freeStart = Clock::now();
    // Only the rows are cleared here, timed on their own because releasing a million elements has
    // its own cost. The rest of the tree goes when xml leaves scope.
    rowData.items().clear();
    std::printf("tree:   freeing the tree took %.3f s\n", secondsSince(freeStart));
}

} // namespace

int main(int argc, char** argv) {
    // atoi returns 0 for a non-numeric argument, and then no ROW is written. A negative count also
    // skips every row loop.
    int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::filesystem::path directory =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    // The process id in the name keeps concurrent runs apart. Each mode writes over the same file,
    // which is removed at the end.
    std::string file =
        (directory / ("bench_xml_writer_" + std::to_string(::getpid()) + ".xml")).string();
    std::string mode = argc > 3 ? argv[3] : "all";
    // The 4096 pool rows are built before any timing starts, so no mode's figures include making
    // the values.
    RowPool pool(4096);
    std::printf("baseline RSS %ld MiB\n", currentRssMiB());
    // The modes run in this order when "all" is given, so a later mode's peak RSS can reflect an
    // earlier mode.
    if (mode == "direct" || mode == "all")
        runDirect(pool, rows, file);
    if (mode == "stream" || mode == "all")
        runStream(pool, rows, file);
    if (mode == "tree" || mode == "all")
        runTree(pool, rows, file);
    std::filesystem::remove(file);
    return 0;
}
