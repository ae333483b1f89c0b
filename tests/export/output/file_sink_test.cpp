#include "export/output/file_sink.h"
#include "export/output/output_error.h"
#include "support/error_message.h"
#include "support/unprivileged.h"
#include "xml/xml_test_support.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using xmltest::readFile;
using xmltest::TempDir;
using xmltest::writeFile;

const auto messageOf = &testsupport::messageOf<EOutputError>;

// Opens, writes and commits `bytes` to fileName; the message of the first error.
std::string saveMessage(const std::string& fileName, const std::string& bytes = "data") {
    return messageOf([&] {
        FileSink file(fileName);
        file.write(bytes.data(), bytes.size());
        file.commit();
    });
}

// Every failure names the file and ends in the system's reason (strerror's
// text), so that a full disk and a missing folder read differently.
struct ReasonCase {
    const char* name;
    // Prepares the directory; returns the target to save to.
    std::function<std::string(const TempDir&)> prepare;
    const char* stage; // "Cannot create file", "Cannot open file" or "Cannot write file"
    int errorNumber;
};

const ReasonCase kReasonCases[] = {
    {"MissingFolder", [](const TempDir& dir) { return dir.file("missing/out.csv"); },
     "Cannot create file", ENOENT},
    {"FolderIsAFile",
     [](const TempDir& dir) {
         writeFile(dir.file("plain"), "a file");
         return dir.file("plain") + "/out.csv";
     },
     "Cannot create file", ENOTDIR},
    {"TargetIsADirectory",
     [](const TempDir& dir) {
         fs::create_directory(dir.file("out.csv"));
         return dir.file("out.csv");
     },
     "Cannot open file", EISDIR},
    {"DeviceThatIsFull", [](const TempDir&) { return std::string("/dev/full"); },
     "Cannot write file", ENOSPC},
};

class FileSinkReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(FileSinkReasonTest, MessageEndsInTheSystemsReason) {
    if (GetParam().errorNumber == ENOSPC && ::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    TempDir dir;
    const std::string target = GetParam().prepare(dir);
    EXPECT_EQ(saveMessage(target), std::string(GetParam().stage) + " " + target + ": " +
                                       std::strerror(GetParam().errorNumber));
}

INSTANTIATE_TEST_SUITE_P(Failures, FileSinkReasonTest, testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSink, ReadOnlyTargetIsRefusedWithPermissionDenied) {
    TempDir dir;
    testsupport::openToEveryone(dir.path());
    writeFile(dir.file("out.csv"), "old");
    fs::permissions(dir.file("out.csv"), fs::perms::owner_read);
    const auto message =
        testsupport::runUnprivileged([&] { return saveMessage(dir.file("out.csv")); });
    if (!message)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*message, "Cannot open file " + dir.file("out.csv") + ": " + std::strerror(EACCES));
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
}

// A full disk: the file-size limit makes a write fail with EFBIG, also for
// root. Run in a child so the limit and the ignored SIGXFSZ stay there; the
// child's exit status says whether the message was the expected one.
TEST(FileSink, WriteBeyondTheFileSizeLimitNamesTheFileAndTheReason) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    const std::string expected =
        "Cannot write file " + dir.file("out.csv") + ": " + std::strerror(EFBIG);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = saveMessage(dir.file("out.csv"), std::string(5000, 'x'));
        if (message != expected)
            std::fprintf(stderr, "child's message: %s\n", message.c_str());
        ::_exit(message == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "expected: " << expected;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The file given is written in place (the session stages the export's
// target once): no file beside it, the same inode afterwards.
TEST(FileSink, WritesTheFileInPlaceAndASecondCommitIsRefused) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old and longer");
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &before), 0);
    FileSink file(dir.file("out.csv"));
    file.write("x", 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    file.commit();
    EXPECT_THROW(file.commit(), EOutputError);
    EXPECT_EQ(readFile(dir.file("out.csv")), "x");
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
}

// Placement::Staged (a document saved on its own, an exporter run without
// the session) keeps the old file until commit(), and a failed write leaves
// it and nothing beside it.
TEST(FileSink, StagedFileKeepsTheOldFileUntilCommit) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old and longer");
    {
        FileSink file(dir.file("out.csv"), FileSink::Placement::Staged);
        file.write("x", 1);
        EXPECT_EQ(readFile(dir.file("out.csv")), "old and longer") << "replaced before commit";
    }
    EXPECT_EQ(readFile(dir.file("out.csv")), "old and longer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    FileSink file(dir.file("out.csv"), FileSink::Placement::Staged);
    file.write("x", 1);
    file.commit();
    EXPECT_EQ(readFile(dir.file("out.csv")), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
