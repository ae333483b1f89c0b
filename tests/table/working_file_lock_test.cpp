// The working file's lock between processes: a second process gets its own
// numbered working file while the first holds the lock, and the name as
// given once the first has let go (released, or ended without releasing).
#include "table/csv_table_fixture.h"
#include "table/working_file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace table_test;

namespace {

// Runs `child` in a forked process and returns what it wrote to its pipe.
// The child ends with _exit, so it runs no destructors of the parent's
// objects (and releases its lock only by ending).
template <class Child> std::string inChildProcess(Child child) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string answer = child();
        [[maybe_unused]] const ssize_t written = ::write(fds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return answer;
}

// What the child took: "<number> <path>", or "unlocked <path>".
std::string takeInChild(const std::string& path) {
    return inChildProcess([&] {
        const WorkingFileLock lock = WorkingFileLock::acquire(path);
        return (lock.held() ? std::to_string(lock.number()) : std::string("unlocked")) + " " +
               lock.path();
    });
}

class WorkingFileLockTest : public ::testing::Test {
protected:
    TempDir m_dir;
    std::string m_file = m_dir.file("TD.csv");
};

// Regression: two windows loaded one working file without knowing it, and
// the first to close wrote and deleted it under the other.
TEST_F(WorkingFileLockTest, SecondProcessGetsANumberedFileWhileTheFirstHoldsTheLock) {
    const WorkingFileLock first = WorkingFileLock::acquire(m_file);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(first.path(), m_file);
    EXPECT_EQ(first.number(), 1);
    EXPECT_EQ(first.requestedPath(), m_file);
    EXPECT_EQ(takeInChild(m_file), "2 " + m_dir.file("TD-2.csv"));
}

TEST_F(WorkingFileLockTest, ThirdProcessCountsOnWhileTwoRun) {
    const WorkingFileLock first = WorkingFileLock::acquire(m_file);
    // The second process keeps its lock while it asks a third one.
    const std::string third = inChildProcess([&] {
        const WorkingFileLock second = WorkingFileLock::acquire(m_file);
        return std::to_string(second.number()) + "," + takeInChild(m_file);
    });
    EXPECT_EQ(third, "2,3 " + m_dir.file("TD-3.csv"));
}

TEST_F(WorkingFileLockTest, ReleasedLockIsFreeAgainAndLeavesNoLockFile) {
    WorkingFileLock first = WorkingFileLock::acquire(m_file);
    const std::string lockFile = first.lockPath();
    EXPECT_EQ(lockFile, m_dir.file(".TD.csv.lock"));
    EXPECT_TRUE(fs::exists(lockFile));
    first.release();
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_EQ(takeInChild(m_file), "1 " + m_file);
}

TEST_F(WorkingFileLockTest, LockOfAProcessThatEndedIsTakenOver) {
    // The child ends without releasing (as a crash would: the object is
    // never destroyed); its lock file stays, but the kernel drops the lock.
    const std::string child = inChildProcess([&] {
        const auto* kept = new WorkingFileLock(WorkingFileLock::acquire(m_file));
        return std::to_string(kept->number());
    });
    EXPECT_EQ(child, "1");
    EXPECT_TRUE(fs::exists(m_dir.file(".TD.csv.lock")));
    const WorkingFileLock lock = WorkingFileLock::acquire(m_file);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.number(), 1);
}

TEST_F(WorkingFileLockTest, SecondLockInTheSameProcessCountsAsTaken) {
    const WorkingFileLock first = WorkingFileLock::acquire(m_file);
    const WorkingFileLock second = WorkingFileLock::acquire(m_file);
    EXPECT_EQ(second.number(), 2);
    EXPECT_EQ(second.path(), m_dir.file("TD-2.csv"));
}

TEST_F(WorkingFileLockTest, MovedLockStaysHeldOnce) {
    WorkingFileLock first = WorkingFileLock::acquire(m_file);
    WorkingFileLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(takeInChild(m_file), "2 " + m_dir.file("TD-2.csv"));
}

TEST_F(WorkingFileLockTest, DirectoryWithoutRoomForALockFileGivesTheNameUnlocked) {
    const std::string missing = m_dir.file("gone/TD.csv");
    const WorkingFileLock lock = WorkingFileLock::acquire(missing);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.path(), missing);
    EXPECT_TRUE(lock.lockPath().empty());
}

struct NumberedCase {
    const char* name;
    std::string path;
    int number;
    std::string expected;
};

class NumberedWorkingFile : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedWorkingFile, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(numberedWorkingFile(GetParam().path, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedWorkingFile,
    ::testing::Values(NumberedCase{"FirstIsTheNameItself", "/d/TD.csv", 1, "/d/TD.csv"},
                      NumberedCase{"Second", "/d/TD.csv", 2, "/d/TD-2.csv"},
                      NumberedCase{"NoExtension", "/d/TD", 3, "/d/TD-3"},
                      NumberedCase{"DotInTheDirectoryOnly", "/d.x/TD", 2, "/d.x/TD-2"},
                      NumberedCase{"HiddenName", "/d/.TD", 2, "/d/.TD-2"},
                      NumberedCase{"NoDirectory", "TD.csv", 2, "TD-2.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
