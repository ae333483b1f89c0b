/*
 * Exercises StagedTarget, which takes a target path and hands out a writeName for the output;
 * commit() then moves that file over the target. Dropping the object without commit removes the
 * written file and leaves the target untouched. The tests cover where the write name lies, kept
 * permissions, symbolic links, FIFOs written directly, refusals at construction, skipping a name
 * already in use, and how describe rewrites messages. namesIn lists a directory so a test can
 * prove that no extra file was left behind.
 */
#include "cli/staged_target.h"
#include "cli_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace clitest;

// The names in the directory, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, hence the sort before comparing.
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StagedTarget, StandInLiesBesideTheTargetAndKeepsItsExtension) {
    TempDir dir;
    StagedTarget target(dir.file("out.xlsx"));
    // The write name is a separate file in the target's directory, with the prefix
    // ".trelm-viewer-" and the target's extension kept, so out.xlsx gives
    // ".trelm-viewer-<something>.xlsx".
    const fs::path standIn = target.writeName();
    EXPECT_FALSE(target.isDirect());
    EXPECT_EQ(standIn.parent_path(), dir.path());
    EXPECT_TRUE(standIn.filename().string().starts_with(".trelm-viewer-"));
    EXPECT_EQ(standIn.extension(), ".xlsx");
}

TEST(StagedTarget, NameWithoutDirectoryGivesStandInWithoutDirectory) {
    StagedTarget target("out.csv");
    // A bare file name gives a bare write name, so both files lie in the current directory.
    EXPECT_EQ(target.writeName().find('/'), std::string::npos);
}

TEST(StagedTarget, CommitMovesTheStandInOverTheTarget) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    StagedTarget target(dir.file("out.csv"));
    writeFile(target.writeName(), "new");
    target.commit();
    EXPECT_EQ(readFile(dir.file("out.csv")), "new");
    // After commit only the target remains, so the written file did not stay behind beside it.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(StagedTarget, WithoutCommitTheTargetStaysAndTheStandInGoes) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    {
        StagedTarget target(dir.file("out.csv"));
        writeFile(target.writeName(), "half a file");
    }
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(StagedTarget, ExistingTargetKeepsItsPermissions) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    ::chmod(dir.file("out.csv").c_str(), 0640);
    StagedTarget target(dir.file("out.csv"));
    writeFile(target.writeName(), "new");
    ::chmod(target.writeName().c_str(), 0600);
    target.commit();
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(StagedTarget, SymbolicLinkStaysAndItsFileIsReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    writeFile(dir.file("real/data.csv"), "old");
    fs::create_symlink(dir.path() / "real" / "data.csv", dir.path() / "link.csv");
    StagedTarget target(dir.file("link.csv"));
    // The link is resolved at construction, so the write file lies beside the real file; commit
    // replaces that file and leaves the link in place.
    EXPECT_EQ(fs::path(target.writeName()).parent_path(), dir.path() / "real");
    writeFile(target.writeName(), "new");
    target.commit();
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
    EXPECT_EQ(readFile(dir.file("real/data.csv")), "new");
}

TEST(StagedTarget, FifoIsWrittenDirectly) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    StagedTarget target(dir.file("pipe"));
    // For a FIFO the write name is the target itself, and commit leaves it a FIFO.
    EXPECT_TRUE(target.isDirect());
    EXPECT_EQ(target.writeName(), dir.file("pipe"));
    target.commit();
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
}

TEST(StagedTarget, DirectoryIsRefused) {
    TempDir dir;
    fs::create_directory(dir.path() / "out.csv");
    try {
        StagedTarget target(dir.file("out.csv"));
        FAIL() << "accepted a directory";
    } catch (const StagedTargetError& error) {
        // The message names the target and ends with the system's error text.
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + dir.file("out.csv") + ": Is a directory");
    }
}

TEST(StagedTarget, WriteProtectedFileIsRefused) {
    // Root is not stopped by mode bits, so the refusal would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    ::chmod(dir.file("out.csv").c_str(), 0444);
    // The refusal comes at construction, before anything is written, and the old content stays.
    EXPECT_THROW(StagedTarget target(dir.file("out.csv")), StagedTargetError);
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
}

TEST(StagedTarget, NameInUseIsPassedOver) {
    TempDir dir;
    std::string first;
    {
        // A probe learns the name a new object would choose. Once a file with that name exists,
        // the next object must pick another name, and commit must leave that file alone.
        StagedTarget probe(dir.file("out.csv"));
        first = probe.writeName();
    }
    writeFile(first, "someone else's");
    StagedTarget target(dir.file("out.csv"));
    EXPECT_NE(target.writeName(), first);
    writeFile(target.writeName(), "new");
    target.commit();
    EXPECT_EQ(readFile(first), "someone else's");
    EXPECT_EQ(readFile(dir.file("out.csv")), "new");
}

TEST(StagedTarget, CommitOfAMissingStandInRaisesAndKeepsTheTarget) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    StagedTarget target(dir.file("out.csv"));
    try {
        // Nothing was written under the write name, so commit raises and the target keeps its
        // content.
        target.commit();
        FAIL() << "committed nothing";
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + dir.file("out.csv") + ": No such file or directory");
    }
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
}

TEST(StagedTarget, DescribeNamesTheTargetInsteadOfTheStandIn) {
    StagedTarget target("dir/out.xls");
    // Each occurrence of the write name in a message is replaced by the target name; a message
    // without it comes back unchanged.
    EXPECT_EQ(target.describe("Cannot create file " + target.writeName() + " (" +
                              target.writeName() + ")"),
              "Cannot create file dir/out.xls (dir/out.xls)");
    EXPECT_EQ(target.describe("Too many rows"), "Too many rows");
}

} // namespace
