// Benchmark of the built-in word processor's document: builds a price-list
// table (100,000 rows x 13 columns by default) cell by cell as the Word
// export does, lays its columns out, generates word/document.xml alone (the
// document model's part of a .docx, without the archive), writes it as .docx
// and as .doc (RTF) and prints the time of each step, the file sizes, the
// bytes a row and the memory held.
//
// Usage: bench_worddoc [rows] [directory]   (default: 100000, a new
// directory under $TMPDIR that is removed afterwards)

#include "export/office/word_processing/docx_document_xml.h"
#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_table_layout.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory of the process in KiB (VmHWM), or -1.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

const char* const kTitles[13] = {
    "BBN",          "NUMMER", "BEZEICHNUNG", "EAN", "INFO", "WARENGRUPPE", "VERPACKUNGSEINHEIT",
    "RABATTGRUPPE", "MWST",   "GRUNDPREIS",  "UVP", "LEER", "ZUSATZ"};

// The text of one cell of a price-list row, in Windows-1252 like the table's.
std::string cellText(int row, int column) {
    switch (column) {
    case 1:
        return "A";
    case 2:
        return std::to_string(1000000 + row);
    case 3:
        return "Schraube M" + std::to_string(row % 40) + " verzinkt, f\xfcr Holz & Stein";
    case 4:
        return std::to_string(4006381000000LL + row);
    case 5:
        return row % 3 ? "" : "N";
    case 6:
        return std::to_string(row % 500);
    case 7:
        return std::to_string(1 + row % 100);
    case 8:
        return "R" + std::to_string(row % 9);
    case 9:
        return std::to_string(row % 2 ? 19 : 7);
    case 10:
        return std::to_string(row % 1000) + "," + std::to_string(10 + row % 90);
    case 11:
        return std::to_string(row % 2000) + ",99";
    case 12:
        return "";
    default:
        return row % 5 ? ""
                       : "Gr\xf6\xdf"
                         "e " +
                             std::to_string(row % 7);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    namespace fs = std::filesystem;
    const bool ownDirectory = argc <= 2;
    fs::path directory =
        ownDirectory ? fs::temp_directory_path() / ("bench_worddoc_" + std::to_string(::getpid()))
                     : fs::path(argv[2]);
    fs::create_directories(directory);

    auto start = Clock::now();
    WordDocument document;
    document.setFontName("Tahoma");
    document.setFontSize(8);
    document.setOrientation(WordOrientation::Landscape);
    WordTable& table = document.addTable(rows + 1, 13);
    document.appendText("Date 2024-05-17 14:03:59");
    table.setFormat(18);
    for (int c = 1; c <= 13; ++c)
        table.insertAfter(1, c, kTitles[c - 1]);
    for (int r = 2; r <= rows + 1; ++r) {
        for (int c = 1; c <= 13; ++c) {
            const std::string text = cellText(r - 1, c);
            if (!text.empty())
                table.insertAfter(r, c, text);
        }
    }
    const double buildSeconds = secondsSince(start);
    const long buildPeak = peakResidentKiB();

    std::printf("word document: %d rows x 13 columns, cell text %.1f MiB\n", rows,
                double(table.arenaBytes()) / (1 << 20));
    std::printf("  build model      %7.3f s   peak RSS %7.1f MiB\n", buildSeconds,
                double(buildPeak) / 1024);

    // The column widths: one pass over every cell, made by each writer.
    start = Clock::now();
    const WordDocumentLayout layout = wordDocumentLayout(document);
    std::printf("  column widths    %7.3f s   (%s page)\n", secondsSince(start),
                layout.page.landscape ? "landscape" : "portrait");

    // word/document.xml alone, without the archive: its size declared up
    // front, then the part generated piece by piece as the writer takes it.
    // The rest of "write bench.docx" is the archive's work (checksum and
    // deflate).
    start = Clock::now();
    const std::uint64_t xmlBytes = DocxDocumentXml::size(document);
    const double sizeSeconds = secondsSince(start);
    start = Clock::now();
    {
        DocxDocumentXml xml(document);
        std::string piece;
        while (xml.next(piece, std::size_t(256) * 1024))
            piece.clear();
    }
    std::printf("  document.xml     %7.3f s   %7.1f MiB (size %.3f s, generation %.3f s)\n",
                sizeSeconds + secondsSince(start), double(xmlBytes) / (1 << 20), sizeSeconds,
                secondsSince(start));

    int status = 0;
    for (const char* name : {"bench.docx", "bench.doc"}) {
        const fs::path path = directory / name;
        start = Clock::now();
        try {
            document.saveAs(path.string());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name, e.what());
            status = 1;
            continue;
        }
        const double seconds = secondsSince(start);
        const double bytes = double(fs::file_size(path));
        std::printf("  write %-10s %7.3f s   %7.1f MiB %6.0f bytes/row   peak RSS %7.1f MiB%s\n",
                    name, seconds, bytes / (1 << 20), rows > 0 ? bytes / rows : 0.0,
                    double(peakResidentKiB()) / 1024,
                    seconds < 3.0 ? "" : "   (over the 3 s target)");
    }
    if (ownDirectory)
        fs::remove_all(directory);
    return status;
}
