/*
 * Tests StderrCapture, which diverts both the stdio stream and descriptor 2 from its construction
 * until finish, and librarySystemError, which pulls the reason out of captured library lines.
 * OuterStderr sends descriptor 2 to an in-memory file for each test, so any text that escapes a
 * capture can be compared exactly. One test saves a workbook under a small file-size limit and
 * checks that the failure prints nothing.
 */
#include "export/office/stderr_capture.h"

#include "export/office/spreadsheet_file.h"
#include "export/office/spreadsheet_workbook.h"
#include "spreadsheet_test_support.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends descriptor 2 of this test to a file in memory for its lifetime, so
// that what escapes a capture can be seen (and does not clutter the log).
class OuterStderr {
public:
    OuterStderr() {
        // Text already buffered in stdio is flushed before the swap, so it goes to the old
        // destination and not to the memory file.
        std::fflush(stderr);
        m_file = ::memfd_create("outer-stderr", MFD_CLOEXEC);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file, STDERR_FILENO);
    }
    ~OuterStderr() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        ::close(m_file);
    }
    std::string text() const {
        std::fflush(stderr);
        std::string bytes(4096, '\0');
        // pread reads from offset 0 without moving the file position, so later writes still
        // append; at most 4096 bytes are returned, and a failed read gives an empty string.
        const ssize_t size = ::pread(m_file, bytes.data(), bytes.size(), 0);
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return bytes;
    }

private:
    int m_file = -1;
    int m_saved = -1;
};

void writeToDescriptor2(const std::string& text) {
    ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(StderrCapture, CatchesTheStdioStreamAndTheDescriptorThenRestoresBoth) {
    OuterStderr outer;
    std::fprintf(stderr, "before\n");
    std::string caught;
    {
        StderrCapture capture;
        std::fprintf(stderr, "[ERROR][./src/packager.c:12]: library line\n");
        writeToDescriptor2("raw line\n");
        caught = capture.finish();
        // Output after finish, still inside the capture's scope, reaches the outer file, so finish
        // alone ends the redirection.
        std::fprintf(stderr, "after finish\n");
    }
    std::fprintf(stderr, "after\n");
    EXPECT_EQ(caught, "[ERROR][./src/packager.c:12]: library line\nraw line\n");
    EXPECT_EQ(outer.text(), "before\nafter finish\nafter\n");
}

TEST(StderrCapture, WithoutFinishTheTextIsDropped) {
    OuterStderr outer;
    {
        StderrCapture capture;
        std::fprintf(stderr, "dropped\n");
    }
    std::fprintf(stderr, "kept\n");
    EXPECT_EQ(outer.text(), "kept\n");
}

TEST(StderrCapture, KeepsAtMostItsLimit) {
    OuterStderr outer;
    StderrCapture capture;
    writeToDescriptor2(std::string(StderrCapture::kMaxText + 100, 'x'));
    // The first finish returns exactly kMaxText bytes of the longer output.
    EXPECT_EQ(capture.finish().size(), StderrCapture::kMaxText);
    EXPECT_EQ(capture.finish(), "") << "a second finish has nothing left";
}

// Two threads that capture at the same time each get their own text: the
// captures wait for each other instead of stealing descriptor 2.
TEST(StderrCapture, CapturesOnTwoThreadsDoNotMix) {
    OuterStderr outer;
    std::string caught[2];
    auto work = [&caught](int index) {
        for (int round = 0; round < 50; ++round) {
            StderrCapture capture;
            const std::string line = "thread " + std::to_string(index) + "\n";
            if (::write(STDERR_FILENO, line.data(), line.size()) < 0)
                return;
            const std::string text = capture.finish();
            if (text != line) {
                caught[index] = text;
                return;
            }
        }
        // Each of the 50 rounds must have caught exactly its own line; only then is "ok" stored.
        caught[index] = "ok";
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(caught[0], "ok");
    EXPECT_EQ(caught[1], "ok");
    EXPECT_EQ(outer.text(), "");
}

// The .xlsx writer's library printed "[ERROR] workbook_close(): Error
// creating '...'. System error = ..." to standard error before the program's
// own message: the batch mode then showed three lines for one failure. A
// failed .xlsx save prints nothing and its one message names the reason.
TEST(StderrCapture, FailedXlsxSavePrintsNothingAndNamesTheReason) {
    OuterStderr outer;
    SpreadsheetTempDir dir;
    SpreadsheetWorkbook workbook;
    for (int row = 1; row <= 3000; ++row)
        workbook.setCell(1, row, "Zeile " + std::to_string(row * 7919));
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored and only the soft limit is lowered, to 4096 bytes, so the save fails with
    // EFBIG and the limit can be restored after it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message = "(saved)";
    try {
        workbook.saveAs(dir.file("out.xlsx"));
    } catch (const SpreadsheetError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.starts_with("Cannot write " + dir.file("out.xlsx") + ": ")) << message;
    EXPECT_TRUE(message.ends_with(": File too large")) << message;
    EXPECT_EQ(outer.text(), "");
}

struct ReasonCase {
    const char* name;
    const char* caught;
    const char* reason;
};

// The reason is the text after the last "System error = " up to the end of its line. A line
// without that marker gives "", a missing final newline makes no difference, and "Success" counts
// as no reason.
const ReasonCase kReasonCases[] = {
    {"NothingCaught", "", ""},
    {"LineWithoutAReason", "[ERROR] workbook_close(): Zip error adding file to xlsx file 'x.xlsx'.\n",
     ""},
    {"ReasonOfTheLastLine",
     "[ERROR][./src/packager.c:1446]: Error writing\n"
     "[ERROR] workbook_close(): Error creating 'x.xlsx'. System error = Permission denied\n"
     "[ERROR] workbook_close(): Zip ZIP_ERRNO error while creating xlsx file 'x.xlsx'. System "
     "error = File too large\n",
     "File too large"},
    {"ReasonWithoutLineBreak", "System error = No space left on device", "No space left on device"},
    {"ErrnoZeroIsNoReason", "[ERROR] workbook_close(): ... System error = Success\n", ""},
};

class LibrarySystemErrorTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(LibrarySystemErrorTest, NamesTheReasonOfTheLibrarysLines) {
    EXPECT_EQ(librarySystemError(GetParam().caught), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Lines, LibrarySystemErrorTest, testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
