#include "import/in_out_error.h"
#include "import/price_list_import.h"
#include "import_test_support.h"
#include "price_list_generator.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Records the calls of an import in one log: sink and wait pointer alike.
// Every call must come from the thread that started the import (the table
// and the window are not thread-safe); a call from another thread is logged
// as such.
struct CallLog {
    std::vector<std::string> calls;
    std::thread::id importingThread = std::this_thread::get_id();

    void add(std::string call) {
        if (std::this_thread::get_id() != importingThread)
            call += " (from another thread)";
        calls.push_back(std::move(call));
    }
};

class RecordingSink : public ImportSink {
public:
    explicit RecordingSink(CallLog& log)
        : m_log(log) {}

    void beginFile() override { m_log.add("begin"); }
    void addLine(std::string_view line, const DecodedLine& fields, const PreparedLine*) override {
        if (line == m_failOn)
            throw ELineRejected("duplicate key");
        m_log.add("line " + std::string(fields.fields[1].text));
        m_lines.emplace_back(line);
        m_prices.push_back(fields.fields[9].price);
    }
    void endFile() override { m_log.add("end"); }

    std::string m_failOn = "\x01never";
    std::vector<std::string> m_lines;
    std::vector<std::optional<double>> m_prices;

private:
    CallLog& m_log;
};

class RecordingWaitCursor : public WaitCursor {
public:
    explicit RecordingWaitCursor(CallLog& log)
        : m_log(log) {}
    void show() override { m_log.add("show"); }
    void restore() override { m_log.add("restore"); }

private:
    CallLog& m_log;
};

// A Trelm line whose NUMMER is `number` and GRUNDPREIS is `price`.
std::string trelmLine(const std::string& number, const std::string& price = "0001999") {
    std::string line = "1234567" + number;
    line.resize(69, ' ');
    line += price;
    line.resize(128, ' ');
    return line;
}

class ImportPriceList : public ::testing::Test {
protected:
    CallLog m_log;
    RecordingSink m_sink{m_log};
    RecordingWaitCursor m_cursor{m_log};
    TempDir m_dir;

    // The message of the EInOutError the import raises, or "" when none.
    std::string importError(const std::string& path, ImportOptions options = {}) {
        try {
            importPriceList(path, m_sink, &m_cursor, options);
        } catch (const EInOutError& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(ImportPriceList, AddsEveryLineInFileOrderBehindTheWaitPointer) {
    const std::string path = m_dir.write("list.txt", trelmLine("A1") + "\r\n" + trelmLine("A2") +
                                                         "\r\n" + trelmLine("A3") + "\r\n");
    const ImportResult statistics = importPriceList(path, m_sink, &m_cursor);
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "show", "line A1", "line A2",
                                                     "line A3", "restore", "end"}));
    EXPECT_EQ(statistics.linesRead, 3u);
    EXPECT_EQ(statistics.linesSkipped, 0u);
}

TEST_F(ImportPriceList, MissingFileAddsNothingAndLeavesThePointer) {
    EXPECT_EQ(importError((m_dir.path() / "missing.txt").string()), "File not found");
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(ImportPriceList, DirectoryAddsNothingAndLeavesThePointer) {
    EXPECT_EQ(importError(m_dir.path().string()), "File access denied");
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(ImportPriceList, LineWhoseContentIsRejectedIsSkippedAndTheNextFollows) {
    m_sink.m_failOn = trelmLine("BAD");
    const std::string path = m_dir.write("list.txt", trelmLine("A1") + "\r\n" + trelmLine("BAD") +
                                                         "\r\n" + trelmLine("A3"));
    const ImportResult statistics = importPriceList(path, m_sink, &m_cursor);
    EXPECT_EQ(m_log.calls,
              (std::vector<std::string>{"begin", "show", "line A1", "line A3", "restore", "end"}));
    EXPECT_EQ(statistics.linesRead, 3u);
    EXPECT_EQ(statistics.linesSkipped, 1u);
}

// A read that fails in the end-of-file test stops the import with the error,
// and the pointer and the table's controls are still given back.
TEST_F(ImportPriceList, FailingEndTestStopsTheImportAndRestoresEverything) {
    try {
        TrelmLineReader probe("/proc/self/mem");
    } catch (const EInOutError& error) {
        GTEST_SKIP() << "/proc/self/mem cannot be opened here: " << error.what();
    }
    EXPECT_EQ(importError("/proc/self/mem"), "I/O error 5");
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "show", "restore", "end"}));
}

TEST_F(ImportPriceList, WorksWithoutAWaitPointer) {
    const std::string path = m_dir.write("list.txt", trelmLine("A1"));
    importPriceList(path, m_sink, nullptr);
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"begin", "line A1", "end"}));
}

// Any Unix tool writes LF alone; the whole list once came in as one row.
TEST_F(ImportPriceList, LfOnlyFileGivesOneRowALine) {
    const std::string path = m_dir.write("list.txt", trelmLine("A1") + "\n" + trelmLine("A2") +
                                                         "\n" + trelmLine("A3") + "\n");
    importPriceList(path, m_sink, &m_cursor);
    ASSERT_EQ(m_sink.m_lines.size(), 3u);
    EXPECT_EQ(m_sink.m_lines[2], trelmLine("A3"));
    EXPECT_EQ(m_sink.m_prices[2], 19.99);
}

struct CtrlZCase {
    const char* name;
    std::string file;
    std::uint64_t rows;
    std::uint64_t cutLine; // 0: not reported
    std::uint64_t bytesNotRead;
};

class CtrlZReport : public testing::TestWithParam<CtrlZCase> {};

// A Ctrl-Z still ends the import; one that cuts off more than padding says
// where and how much.
TEST_P(CtrlZReport, NamesTheLineAndTheBytesCutOff) {
    const CtrlZCase& c = GetParam();
    TempDir dir;
    for (const std::size_t blockSize : {std::size_t{3}, TrelmLineReader::kDefaultBlockSize}) {
        CallLog log;
        RecordingSink sink(log);
        ImportOptions options;
        options.blockSize = blockSize;
        const ImportResult result =
            importPriceList(dir.write("list.txt", c.file), sink, nullptr, options);
        EXPECT_EQ(result.rowsAdded, c.rows) << blockSize;
        EXPECT_EQ(result.ctrlZLine, c.cutLine) << blockSize;
        EXPECT_EQ(result.bytesAfterCtrlZ, c.cutLine ? c.bytesNotRead : 0) << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CtrlZReport,
    testing::Values(CtrlZCase{"AtTheEnd", "a\r\nb\r\n\x1A", 2, 0, 0},
                    CtrlZCase{"PaddingBehind", std::string("a\r\nb\r\n\x1A  \r\n\x1A\x1A\t\n"), 2,
                              0, 0},
                    CtrlZCase{"AtALineStart",
                              std::string("a\r\nb\r\n\x1A"
                                          "c\r\nd\r\n"),
                              2, 3, 6},
                    CtrlZCase{"InsideALine",
                              std::string("a\r\nb\x1A"
                                          "c\r\nd\r\n"),
                              2, 2, 6},
                    CtrlZCase{"InTheFirstLine",
                              std::string("\x1A"
                                          "abc"),
                              0, 1, 3},
                    CtrlZCase{"InAnLfFile", std::string("a\nb\nc\x1A\nd\n"), 3, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportPriceList, DecimalSeparatorOfTheLocaleIsUsed) {
    const std::string path = m_dir.write("list.txt", trelmLine("A1", "  12,50"));
    ImportOptions comma;
    comma.decimalSeparator = ',';
    importPriceList(path, m_sink, &m_cursor, comma);
    importPriceList(path, m_sink, &m_cursor);
    ASSERT_EQ(m_sink.m_prices.size(), 2u);
    EXPECT_EQ(m_sink.m_prices[0], 0.125);
    EXPECT_EQ(m_sink.m_prices[1], std::nullopt);
}

// A generated list with every trap and a Ctrl-Z tail, read through small
// blocks, gives exactly the generated lines.
TEST_F(ImportPriceList, GeneratedListWithTrapsArrivesWhole) {
    constexpr std::uint64_t kLines = 3000;
    const std::string path = (m_dir.path() / "generated.txt").string();
    writePriceListFile(path, kLines, 11, true);

    ImportOptions options;
    options.blockSize = 61;
    const ImportResult statistics = importPriceList(path, m_sink, &m_cursor, options);
    EXPECT_EQ(statistics.linesRead, kLines);
    ASSERT_EQ(m_sink.m_lines.size(), kLines);
    // Several batches of lines, all stored from this thread.
    for (const std::string& call : m_log.calls)
        ASSERT_EQ(call.find("another thread"), std::string::npos) << call;

    PriceListGenerator generator(11, true);
    for (std::uint64_t i = 0; i < kLines; ++i) {
        const std::string expected = generator.next().line.substr(0, kTrelmLineWidth);
        ASSERT_EQ(m_sink.m_lines[i], expected) << "line " << i;
    }
}

// Records every report that says more bytes than the one before (a report
// after a batch; those while the next batch is slow to come repeat the last
// figure and are only counted); asks to stop at recorded report number
// `stopAt` (1-based, 0: never).
class RecordingProgress : public ImportProgress {
public:
    bool report(std::uint64_t bytesRead, std::uint64_t fileSize) override {
        fromImportingThread = fromImportingThread && std::this_thread::get_id() == importingThread;
        if (!reports.empty() && bytesRead <= reports.back().first) {
            EXPECT_EQ(bytesRead, reports.back().first) << "the bytes read went back";
            ++repeated;
            return true;
        }
        reports.emplace_back(bytesRead, fileSize);
        return reports.size() != stopAt;
    }

    std::size_t stopAt = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    int repeated = 0;
    std::thread::id importingThread = std::this_thread::get_id();
    bool fromImportingThread = true;
};

TEST_F(ImportPriceList, ProgressGrowsToTheFileSize) {
    constexpr std::uint64_t kLines = 5000;
    const std::string path = (m_dir.path() / "generated.txt").string();
    writePriceListFile(path, kLines, 5, true);
    const std::uint64_t size = std::filesystem::file_size(path);

    RecordingProgress progress;
    const ImportResult result = importPriceList(path, m_sink, nullptr, {}, &progress);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.rowsAdded, kLines);
    // One report a batch of 1,024 lines, the last one included, each with
    // more bytes than the one before.
    ASSERT_EQ(progress.reports.size(), (kLines + 1023) / 1024);
    for (const auto& [bytes, fileSize] : progress.reports)
        EXPECT_EQ(fileSize, size);
    // The generated list ends in a Ctrl-Z tail, which is not read.
    EXPECT_LE(progress.reports.back().first, size);
    EXPECT_GT(progress.reports.back().first, size * 9 / 10);
    EXPECT_TRUE(progress.fromImportingThread);
}

TEST_F(ImportPriceList, StopKeepsTheLinesReadSoFar) {
    constexpr std::uint64_t kLines = 5000;
    const std::string path = (m_dir.path() / "generated.txt").string();
    writePriceListFile(path, kLines, 5, true);

    RecordingProgress progress;
    progress.stopAt = 2;
    const ImportResult result = importPriceList(path, m_sink, &m_cursor, {}, &progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(progress.reports.size(), 2u);
    EXPECT_EQ(result.rowsAdded, 2048u);
    EXPECT_EQ(m_sink.m_lines.size(), 2048u);
    EXPECT_EQ(result.linesSkipped, 0u);
    // The pointer and the table's controls are given back as after a whole file.
    ASSERT_GE(m_log.calls.size(), 2u);
    EXPECT_EQ(m_log.calls[m_log.calls.size() - 2], "restore");
    EXPECT_EQ(m_log.calls.back(), "end");
}

// An error that is not about a line's content (here: a sink that fails as
// the table does when memory runs out) ends the import: the lines before it
// stay, nothing after it is added.
TEST_F(ImportPriceList, SinkErrorOtherThanARejectedLineEndsTheImport) {
    struct FailingSink : RecordingSink {
        using RecordingSink::RecordingSink;
        void addLine(std::string_view line, const DecodedLine& fields,
                     const PreparedLine* prepared) override {
            if (m_lines.size() == 2)
                throw std::bad_alloc();
            RecordingSink::addLine(line, fields, prepared);
        }
    } sink(m_log);
    const std::string path = m_dir.write("list.txt", trelmLine("A1") + "\r\n" + trelmLine("A2") +
                                                         "\r\n" + trelmLine("A3") + "\r\n");
    try {
        importPriceList(path, sink, &m_cursor);
        FAIL() << "no error";
    } catch (const EImportError& error) {
        EXPECT_STREQ(error.what(), "out of memory after 2 rows");
    }
    EXPECT_EQ(sink.m_lines.size(), 2u);
    EXPECT_EQ(m_log.calls.back(), "end");
}

TEST(OutOfMemoryMessage, GroupsTheDigitsByThree) {
    EXPECT_EQ(outOfMemoryMessage(0), "out of memory after 0 rows");
    EXPECT_EQ(outOfMemoryMessage(999), "out of memory after 999 rows");
    EXPECT_EQ(outOfMemoryMessage(1000), "out of memory after 1,000 rows");
    EXPECT_EQ(outOfMemoryMessage(424187), "out of memory after 424,187 rows");
    EXPECT_EQ(outOfMemoryMessage(1234567890), "out of memory after 1,234,567,890 rows");
}

} // namespace

namespace {

// Answers the import's progress: counts the calls, and asks to stop at the
// call `stopAt` (0: never).
class CountingProgress : public ImportProgress {
public:
    explicit CountingProgress(int stopAt)
        : m_stopAt(stopAt) {}
    bool report(std::uint64_t, std::uint64_t) override { return ++calls != m_stopAt; }
    int calls = 0;

private:
    int m_stopAt;
};

// A FIFO nobody writes to yet: the import waits for its writer with the
// progress called meanwhile, and stopping there stops the wait (once such a
// FIFO read as empty at once).
TEST(ImportFifo, WaitWithoutWriterStopsWhenTheProgressSaysSo) {
    TempDir dir;
    const std::string fifo = (dir.path() / "list.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CallLog log;
    RecordingSink sink(log);
    CountingProgress progress(3);
    const ImportResult result = importPriceList(fifo, sink, nullptr, {}, &progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(progress.calls, 3);
    EXPECT_EQ(result.rowsAdded, 0u);
}

// A writer that comes while the import waits is read to its end.
TEST(ImportFifo, LateWriterIsReadToTheEnd) {
    TempDir dir;
    const std::string fifo = (dir.path() / "list.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CallLog log;
    RecordingSink sink(log);
    // The writer connects at the first report of the wait, that is once
    // the import holds the FIFO open and found no writer.
    class ConnectingProgress : public ImportProgress {
    public:
        explicit ConnectingProgress(const std::string& fifo)
            : m_fifo(fifo) {}
        ~ConnectingProgress() override {
            if (m_writer.joinable())
                m_writer.join();
        }
        bool report(std::uint64_t, std::uint64_t) override {
            if (!m_writer.joinable())
                m_writer = std::thread([this] {
                    std::ofstream(m_fifo, std::ios::binary)
                        << trelmLine("A1") + "\r\n" + trelmLine("A2") + "\r\n";
                });
            return true;
        }

    private:
        std::string m_fifo;
        std::thread m_writer;
    } progress(fifo);
    const ImportResult result = importPriceList(fifo, sink, nullptr, {}, &progress);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.rowsAdded, 2u);
}

// A source that pauses (a FIFO whose writer is slow) keeps the progress
// told while the import waits for the next batch, so the window stays
// painted and can be cancelled; the rows read so far are stored first.
TEST(ImportFifo, APausingWriterKeepsTheProgressToldAndStopStopsIt) {
    // A stopped import closes the FIFO while the writer may still write.
    std::signal(SIGPIPE, SIG_IGN);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped in the pause" : "read to the end");
        TempDir dir;
        const std::string fifo = (dir.path() / "list.fifo").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        constexpr int kFirst = 1500;
        constexpr int kRest = 700;
        std::string first;
        for (int i = 0; i < kFirst; ++i)
            first += trelmLine("F" + std::to_string(i)) + "\r\n";
        std::string rest;
        for (int i = 0; i < kRest; ++i)
            rest += trelmLine("R" + std::to_string(i)) + "\r\n";

        std::mutex mutex;
        std::condition_variable changed;
        bool goOn = false;
        // The writer writes the first lines, then waits until the import has
        // reported during the pause (a guard only bounds the wait).
        std::thread writer([&] {
            std::ofstream out(fifo, std::ios::binary);
            out << first << std::flush;
            {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return goOn; });
            }
            out << rest;
        });
        class PausedProgress : public ImportProgress {
        public:
            PausedProgress(std::mutex& mutex, std::condition_variable& changed, bool& goOn,
                           const RecordingSink& sink, bool stop)
                : m_mutex(mutex)
                , m_changed(changed)
                , m_goOn(goOn)
                , m_sink(sink)
                , m_stop(stop) {}
            bool report(std::uint64_t bytes, std::uint64_t) override {
                if (bytes == 0 || bytes != m_lastBytes) {
                    m_lastBytes = bytes;
                    return true;
                }
                // A report while the next batch is awaited.
                ++pauseReports;
                rowsAtPause = static_cast<long>(m_sink.m_lines.size());
                if (pauseReports < 3)
                    return true;
                {
                    std::lock_guard lock(m_mutex);
                    m_goOn = true;
                }
                m_changed.notify_all();
                return !m_stop;
            }
            int pauseReports = 0;
            long rowsAtPause = 0;

        private:
            std::mutex& m_mutex;
            std::condition_variable& m_changed;
            bool& m_goOn;
            const RecordingSink& m_sink;
            bool m_stop;
            std::uint64_t m_lastBytes = 0;
        };
        CallLog log;
        RecordingSink sink(log);
        PausedProgress progress(mutex, changed, goOn, sink, stop);
        const ImportResult result = importPriceList(fifo, sink, nullptr, {}, &progress);
        writer.join();
        EXPECT_GE(progress.pauseReports, 3);
        // The first full batch was stored before the pause.
        EXPECT_EQ(progress.rowsAtPause, 1024);
        EXPECT_EQ(result.stopped, stop);
        EXPECT_EQ(result.rowsAdded, stop ? 1024u : std::uint64_t(kFirst + kRest));
    }
}

} // namespace
