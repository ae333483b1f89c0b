#include "import/in_out_error.h"
#include "import/price_list_import.h"
#include "import_test_support.h"
#include "price_list_generator.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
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
    void addLine(std::string_view line, const DecodedLine& fields,
                 const PreparedLine*) override {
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

TEST_F(ImportPriceList, LfOnlyFileIsOneLineDecodedFromItsHead) {
    const std::string path = m_dir.write("list.txt", trelmLine("A1") + "\n" + trelmLine("A2") +
                                                         "\n" + trelmLine("A3") + "\n");
    importPriceList(path, m_sink, &m_cursor);
    ASSERT_EQ(m_sink.m_lines.size(), 1u);
    EXPECT_EQ(m_sink.m_lines[0], trelmLine("A1"));
    EXPECT_EQ(m_sink.m_prices[0], 19.99);
}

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

} // namespace
