#include "cli_test_support.h"
#include "session/staged_target.h"
#include "session/staging_cleanup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace clitest;

TEST(StagedTarget, StandInLiesBesideTheTargetAndKeepsItsExtension) {
    TempDir dir;
    StagedTarget target(dir.file("out.xlsx"));
    const fs::path standIn = target.writeName();
    EXPECT_FALSE(target.isDirect());
    EXPECT_EQ(standIn.parent_path(), dir.path());
    EXPECT_TRUE(standIn.filename().string().starts_with(".trelm-viewer-"));
    EXPECT_EQ(standIn.extension(), ".xlsx");
}

TEST(StagedTarget, NameWithoutDirectoryGivesStandInWithoutDirectory) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    {
        StagedTarget target("out.csv");
        EXPECT_EQ(target.writeName().find('/'), std::string::npos);
    }
    fs::current_path(before);
}

TEST(StagedTarget, CommitMovesTheStandInOverTheTarget) {
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    StagedTarget target(dir.file("out.csv"));
    writeFile(target.writeName(), "new");
    target.commit();
    EXPECT_EQ(readFile(dir.file("out.csv")), "new");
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

// Regression: a replaced export became the exporting user's file (root:root
// for a nobody:nogroup target).
TEST(StagedTarget, ExistingTargetKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    ASSERT_EQ(::chown(dir.file("out.csv").c_str(), kNobody, kNogroup), 0);
    StagedTarget target(dir.file("out.csv"));
    writeFile(target.writeName(), "new");
    target.commit();
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNogroup);
    EXPECT_EQ(readFile(dir.file("out.csv")), "new");
}

TEST(StagedTarget, SymbolicLinkStaysAndItsFileIsReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    writeFile(dir.file("real/data.csv"), "old");
    fs::create_symlink(dir.path() / "real" / "data.csv", dir.path() / "link.csv");
    StagedTarget target(dir.file("link.csv"));
    EXPECT_EQ(fs::path(target.writeName()).parent_path(), dir.path() / "real");
    writeFile(target.writeName(), "new");
    target.commit();
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
    EXPECT_EQ(readFile(dir.file("real/data.csv")), "new");
}

TEST(StagedTarget, FifoIsWrittenDirectlyByAStreamingFormat) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    StagedTarget target(dir.file("pipe"));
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
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + dir.file("out.csv") + ": Is a directory");
    }
}

TEST(StagedTarget, WriteProtectedFileIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempDir dir;
    writeFile(dir.file("out.csv"), "old");
    ::chmod(dir.file("out.csv").c_str(), 0444);
    EXPECT_THROW(StagedTarget target(dir.file("out.csv")), StagedTargetError);
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
}

TEST(StagedTarget, NameInUseIsPassedOver) {
    TempDir dir;
    std::string first;
    {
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
        target.commit();
        FAIL() << "committed nothing";
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + dir.file("out.csv") + ": No such file or directory");
    }
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
}

TEST(StagedTarget, DescribeNamesTheTargetInsteadOfTheStandIn) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    fs::create_directory("dir");
    StagedTarget target("dir/out.xls");
    fs::current_path(before);
    EXPECT_EQ(target.describe("Cannot create file " + target.writeName() + " (" +
                              target.writeName() + ")"),
              "Cannot create file dir/out.xls (dir/out.xls)");
    EXPECT_EQ(target.describe("Too many rows"), "Too many rows");
}

// A missing or unwritable folder is found when the target is staged, before
// any work, with the system's reason.
struct FolderCase {
    const char* name;
    const char* target; // below the test's directory
    const char* reason;
};

class StagedTargetFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(StagedTargetFolder, IsRefusedWithTheReason) {
    TempDir dir;
    writeFile(dir.file("plain"), "a file, not a folder");
    const std::string target = dir.file(GetParam().target);
    try {
        StagedTarget staged(target);
        FAIL() << "staged " << target;
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + target + ": " + GetParam().reason);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"plain"});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StagedTargetFolder,
    testing::Values(FolderCase{"Missing", "nowhere/out.csv", "No such file or directory"},
                    FolderCase{"MissingTwoLevels", "a/b/out.xlsx", "No such file or directory"},
                    FolderCase{"AFile", "plain/out.csv", "Not a directory"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(StagedTarget, ReadOnlyFolderIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    TempDir dir;
    fs::create_directory(dir.path() / "locked");
    ::chmod(dir.file("locked").c_str(), 0555);
    EXPECT_THROW(StagedTarget target(dir.file("locked/out.csv")), StagedTargetError);
    ::chmod(dir.file("locked").c_str(), 0755);
}

// Regression: the Word and Excel exports replaced a character device given
// as the target by a regular file holding the document.
TEST(StagedTarget, DeviceIsWrittenInPlaceByAStreamAndRefusedForAWholeFile) {
    TempDir dir;
    if (::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this process may not make device files: " << std::strerror(errno);
    {
        StagedTarget stream(dir.file("null"), StagedTarget::Output::Streams);
        EXPECT_TRUE(stream.isDirect());
        stream.commit();
    }
    try {
        StagedTarget whole(dir.file("null"), StagedTarget::Output::WholeFile);
        FAIL() << "staged a device for a whole file";
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + dir.file("null") +
                      ": not a regular file, and this format can only be saved as one");
    }
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"null"});
}

TEST(StagedTarget, FifoAndLinkToAFifoAreRefusedForAWholeFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "pipe", dir.path() / "link.xlsx");
    EXPECT_THROW(StagedTarget(dir.file("pipe"), StagedTarget::Output::WholeFile),
                 StagedTargetError);
    EXPECT_THROW(StagedTarget(dir.file("link.xlsx"), StagedTarget::Output::WholeFile),
                 StagedTargetError);
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.xlsx"));
}

// Regression: a .docx export that failed left its stand-in and the
// document writer's temporary file beside it.
TEST(StagedTarget, DiscardRemovesTheWritersTemporariesBesideTheStandIn) {
    TempDir dir;
    writeFile(dir.file("out.docx"), "old");
    writeFile(dir.file("unrelated.txt"), "stays");
    {
        StagedTarget target(dir.file("out.docx"));
        const std::string name = fs::path(target.writeName()).filename().string();
        writeFile(target.writeName(), "half");
        writeFile(dir.file("." + name + ".Ab12Cd"), "temporary");
    }
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.docx", "unrelated.txt"}));
    EXPECT_EQ(readFile(dir.file("out.docx")), "old");
}

// A pid that names no process: a child that has exited and been reaped.
pid_t goneProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Regression: a run killed in the middle of an export left its stand-in
// (1.4 GB for an RTF export) in the folder for ever.
TEST(StagedTarget, StandInsOfGoneProcessesAreRemovedByTheNextStaging) {
    TempDir dir;
    const std::string gone = stagedNamePrefix(goneProcessId());
    const std::string alive = stagedNamePrefix(::getppid());
    const std::vector<std::string> stale = {gone + "0.rtf", "." + gone + "1.docx.x1Y2z3"};
    const std::vector<std::string> kept = {alive + "0.csv", "." + alive + "0.csv.q9W8e7",
                                           ".trelm-viewer-x-0.csv", ".trelm-viewer--0.csv",
                                           "notes.txt"};
    for (const std::string& name : stale)
        writeFile(dir.file(name), "left behind");
    for (const std::string& name : kept)
        writeFile(dir.file(name), "someone's");
    {
        StagedTarget target(dir.file("out.csv"));
        writeFile(target.writeName(), "new");
        target.commit();
    }
    std::vector<std::string> expected = kept;
    expected.push_back("out.csv");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

} // namespace
