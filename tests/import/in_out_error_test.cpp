/*
 * Tests that each errno an open can report becomes the expected EInOutError message, first through
 * the mapping functions directly, then by opening a TrelmLineReader on paths that make the system
 * fail in each way. openError turns the reader's constructor into a message string, so the file
 * tests compare text only. Two cases change process state: one lowers the descriptor limit and
 * restores it before any assertion can return, the other forks an unprivileged child when running
 * as root.
 */
#include "import/in_out_error.h"
#include "import/trelm_line_reader.h"
#include "import_test_support.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ErrnoCase {
    const char* name;
    int errorNumber;
    const char* message;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
    *os << c.name;
}

class FileOpenErrorMessage : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(FileOpenErrorMessage, MapsErrnoToMessage) {
    EXPECT_EQ(fileOpenErrorMessage(GetParam().errorNumber), GetParam().message);
    EXPECT_STREQ(fileOpenError(GetParam().errorNumber).what(), GetParam().message);
}

// Numbers outside the named groups come out as "I/O error" plus the number; the strings hold
// Linux's values for EIO, EBUSY and ELOOP.
INSTANTIATE_TEST_SUITE_P(Table, FileOpenErrorMessage,
                         ::testing::Values(ErrnoCase{"ENOENT", ENOENT, "File not found"},
                                           ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG,
                                                     "Invalid filename"},
                                           ErrnoCase{"ENOTDIR", ENOTDIR, "Invalid filename"},
                                           ErrnoCase{"EINVAL", EINVAL, "Invalid filename"},
                                           ErrnoCase{"EMFILE", EMFILE, "Too many open files"},
                                           ErrnoCase{"ENFILE", ENFILE, "Too many open files"},
                                           ErrnoCase{"EACCES", EACCES, "File access denied"},
                                           ErrnoCase{"EPERM", EPERM, "File access denied"},
                                           ErrnoCase{"EISDIR", EISDIR, "File access denied"},
                                           ErrnoCase{"EIO", EIO, "I/O error 5"},
                                           ErrnoCase{"EBUSY", EBUSY, "I/O error 16"},
                                           ErrnoCase{"ELOOP", ELOOP, "I/O error 40"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The message of the error that opening `path` raises, or "" when it opens.
std::string openError(const std::string& path) {
    try {
        // Constructing the reader is the open, and the reader is destroyed at once; any exception
        // other than EInOutError leaves the helper and fails the test.
        TrelmLineReader reader(path);
    } catch (const EInOutError& error) {
        return error.what();
    }
    return "";
}

TEST(FileOpen, MissingFileIsNotFound) {
    TempDir dir;
    EXPECT_EQ(openError((dir.path() / "missing.txt").string()), "File not found");
    EXPECT_EQ(openError(""), "File not found");
}

TEST(FileOpen, DirectoryIsAccessDenied) {
    TempDir dir;
    EXPECT_EQ(openError(dir.path().string()), "File access denied");
}

TEST(FileOpen, PathThroughAFileIsInvalidFilename) {
    TempDir dir;
    const std::string file = dir.write("list.txt", "x");
    // A regular file used as a directory in the path is expected to come out as Invalid filename,
    // the table's group for ENOTDIR.
    EXPECT_EQ(openError(file + "/inner.txt"), "Invalid filename");
}

TEST(FileOpen, OverlongNameIsInvalidFilename) {
    TempDir dir;
    EXPECT_EQ(openError((dir.path() / std::string(300, 'n')).string()), "Invalid filename");
}

TEST(FileOpen, NoDescriptorLeftIsTooManyOpenFiles) {
    TempDir dir;
    const std::string file = dir.write("list.txt", "x");

    // Allow exactly the descriptors in use now, so the next open fails.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(next);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // open returns the lowest free descriptor, so if 0 to 4 are in use it returns 5; a soft limit
    // of 5 then allows only descriptors 0 to 4, and the reader's open fails.
    lowered.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Only catch while the limit is lowered: looking at the error's type
    // needs descriptors of its own under the sanitizers (UBSan probes memory
    // through a pipe), so that waits until the limit is back.
    std::exception_ptr failure;
    try {
        TrelmLineReader reader(file);
    } catch (...) {
        failure = std::current_exception();
    }
    // Restored before any ASSERT can return from the test, so later tests run with the full limit.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    ASSERT_TRUE(failure) << "the open did not fail";
    try {
        std::rethrow_exception(failure);
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Too many open files");
    }
}

// A file without read permission. Root reads it anyway, so then the open is
// tried in a child process that has given up root for the "nobody" user.
TEST(FileOpen, UnreadableFileIsAccessDenied) {
    TempDir dir;
    const std::string file = dir.write("secret.txt", "x");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // The child runs as another user, so the directory must let it reach the file; only the file's
    // own missing permission may cause the failure.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    if (::geteuid() != 0) {
        EXPECT_EQ(openError(file), "File access denied");
        return;
    }

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        constexpr uid_t kNobody = 65534;
        // The group is set first because once setuid has dropped root, setgid would no longer be
        // permitted; exit code 3 tells the parent to skip.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const std::string message = openError(file);
        const bool written =
            ::write(pipeEnds[1], message.data(), message.size()) == ssize_t(message.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    // Exit code 1 means the message reached the pipe only in part.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(message, "File access denied");
}

} // namespace
