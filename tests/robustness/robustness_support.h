#pragma once

#include "support/files.h"
#include "support/temp_dir.h"

// Shared pieces of the hostile-input and failed-write tests: a temporary
// directory, the program's price-list table on a working file in it, the peak
// memory of a step, a child process with a deadline, and a file-size limit
// that makes writes fail the way a full disk does, also for root.

#include "import/price_list_table.h"
#include "table/csv_data_set.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace robustness {

namespace fs = std::filesystem;

using testsupport::namesIn;
using testsupport::readFile;
using testsupport::TempDir;

// A Trelm line of exactly 128 characters (fields padded to their widths).
std::string trelmLine(const std::string& nummer, const std::string& bezeichnung,
                      const std::string& grundpreis = "0001999");

// The program's price-list table, open on the working file TD.csv of its own
// temporary directory.
class PriceListTable {
public:
    PriceListTable() { open(); }

    TCsvDataSet& table() { return *m_table; }
    const TempDir& dir() const { return m_dir; }
    std::string workingFile() const { return m_dir.file("TD.csv"); }

    // A new table object on the same working file, opened (loads the file).
    void reopen() {
        m_table.reset();
        open();
    }
    // The row values of `field` (by name) as strings; null gives "(null)".
    std::vector<std::string> column(const std::string& field) const;

private:
    void open() {
        m_table = std::make_unique<TCsvDataSet>();
        setupPriceListTable(*m_table);
        m_table->setFileName(workingFile());
        m_table->open();
    }

    TempDir m_dir;
    std::unique_ptr<TCsvDataSet> m_table;
};

// The growth of this process's peak resident memory over a stretch of work:
// start() resets the kernel's high-water mark to the current size.
class MemoryPeak {
public:
    // False when the kernel does not let the mark be reset.
    bool start();
    // Kilobytes by which the peak exceeded the size at start().
    long growthKb() const;

private:
    long m_startKb = 0;
};

// Runs `body` in a child process that is killed with SIGALRM after
// `seconds`. Returns the child's exit code, or -signal when a signal ended it.
int runInChild(const std::function<int()>& body, unsigned seconds);

// Lowers the soft limit on the size of files this process writes, so that a
// write beyond it fails with EFBIG as on a full disk (root included); SIGXFSZ
// is ignored meanwhile. Restores both on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    struct sigaction m_savedAction {};
};

} // namespace robustness
