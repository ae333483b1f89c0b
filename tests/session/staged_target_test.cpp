#include "session/staged_target.h"
#include "session/staging_cleanup.h"
#include "session/target_is_input.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// The message of staging `target`, "(staged)" when it was accepted.
std::string stagingMessage(const std::string& target) {
    try {
        StagedTarget staged(target);
    } catch (const StagedTargetError& error) {
        return error.what();
    }
    return "(staged)";
}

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

// Without root's right to give files away, a replaced file becomes the
// exporting user's, and keeps its mode.
TEST(StagedTarget, ExistingTargetOfAnotherUserKeepsItsModeForAnUnprivilegedExport) {
    TempDir dir;
    openToEveryone(dir.path());
    writeFile(dir.file("out.csv"), "old");
    ::chmod(dir.file("out.csv").c_str(), 0666);
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &before), 0);
    const auto answer = runUnprivileged([&] {
        try {
            StagedTarget target(dir.file("out.csv"));
            writeFile(target.writeName(), "new");
            target.commit();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::to_string(::geteuid());
    });
    if (!answer)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &after), 0);
    EXPECT_EQ(*answer, std::to_string(after.st_uid)) << "the file is the exporting user's";
    EXPECT_EQ(after.st_mode & 07777, 0666u);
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

// Regression: a link whose file did not exist was replaced by a regular
// file (as root, "--export /dev/stdout" with standard output closed replaced
// the system's /dev/stdout link). A link is written through: the file it
// names is created, the link stays.
struct LinkCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // link -> what it names
    const char* target;                                     // the link exported to
    const char* written;                                    // the file that gets the bytes
};

class StagedTargetLink : public testing::TestWithParam<LinkCase> {};

TEST_P(StagedTargetLink, FileItNamesIsCreatedAndTheLinkStays) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    for (const auto& [link, names] : GetParam().links)
        fs::create_symlink(names, dir.path() / link);
    StagedTarget target(dir.file(GetParam().target));
    writeFile(target.writeName(), "new");
    target.commit();
    for (const auto& link : GetParam().links)
        EXPECT_TRUE(fs::is_symlink(dir.path() / link.first)) << link.first;
    EXPECT_EQ(readFile(dir.file(GetParam().written)), "new");
    for (const fs::path& folder : {dir.path(), dir.path() / "real"})
        for (const std::string& name : namesIn(folder))
            EXPECT_FALSE(name.starts_with(".trelm-viewer-")) << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Links, StagedTargetLink,
    testing::Values(
        LinkCase{"Dangling", {{"out.csv", "real/data.csv"}}, "out.csv", "real/data.csv"},
        LinkCase{"DanglingChain",
                 {{"out.csv", "hop.csv"}, {"hop.csv", "real/data.csv"}},
                 "out.csv",
                 "real/data.csv"},
        LinkCase{"RelativeInAFolder",
                 {{"real/link.csv", "data.csv"}},
                 "real/link.csv",
                 "real/data.csv"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// A link whose file cannot be made (/proc/self/fd/N of a closed descriptor,
// which /dev/stdout is with standard output closed) is refused, naming where
// the link points and why, and stays a link.
TEST(StagedTarget, LinkWhoseFileCannotBeCreatedIsRefusedWithTheReason) {
    TempDir dir;
    const int closed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(closed, 0);
    ::close(closed);
    const std::string names = "/proc/self/fd/" + std::to_string(closed);
    fs::create_symlink(names, dir.path() / "out");
    fs::create_symlink("loop-b", dir.path() / "loop-a");
    fs::create_symlink("loop-a", dir.path() / "loop-b");
    const std::string message = stagingMessage(dir.file("out"));
    EXPECT_TRUE(message.starts_with("Cannot create file " + dir.file("out") + " (a link to " +
                                    names + "): "))
        << message;
    EXPECT_NE(message.find_first_not_of(' ', message.rfind(": ") + 1), std::string::npos);
    EXPECT_EQ(stagingMessage(dir.file("loop-a")),
              "Cannot create file " + dir.file("loop-a") + ": " + std::strerror(ELOOP));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "out"));
    EXPECT_EQ(fs::read_symlink(dir.path() / "out"), names);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"loop-a", "loop-b", "out"}));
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
                  "Cannot create file " + dir.file("out.csv") + ": Is a directory");
    }
}

TEST(StagedTarget, WriteProtectedFileIsRefused) {
    TempDir dir;
    openToEveryone(dir.path());
    writeFile(dir.file("out.csv"), "old");
    ::chmod(dir.file("out.csv").c_str(), 0444);
    const auto message = runUnprivileged([&] { return stagingMessage(dir.file("out.csv")); });
    if (!message)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*message, "Cannot create file " + dir.file("out.csv") + ": Permission denied");
    EXPECT_EQ(readFile(dir.file("out.csv")), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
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
    writeFile(target.writeName(), "new");
    ASSERT_EQ(::unlink(target.writeName().c_str()), 0);
    try {
        target.commit();
        FAIL() << "committed nothing";
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file " + dir.file("out.csv") + ": No such file or directory");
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
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + target + ": " + GetParam().reason);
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
    TempDir dir;
    openToEveryone(dir.path());
    fs::create_directory(dir.path() / "locked");
    ::chmod(dir.file("locked").c_str(), 0555);
    const auto message =
        runUnprivileged([&] { return stagingMessage(dir.file("locked/out.csv")); });
    if (!message)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*message, "Cannot create file " + dir.file("locked/out.csv") + ": Permission denied");
    EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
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
                  "Cannot create file " + dir.file("null") +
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

// An exporter that reported success without writing its file (a document
// server that saved nothing) must not replace the user's file by an empty one.
TEST(StagedTarget, StandInLeftEmptyIsNotCommitted) {
    TempDir dir;
    writeFile(dir.file("out.doc"), "old");
    StagedTarget target(dir.file("out.doc"), StagedTarget::Output::WholeFile);
    EXPECT_THROW(target.commit(), StagedTargetError);
    EXPECT_EQ(readFile(dir.file("out.doc")), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.doc"});
}

// Regression: a rename that failed at the very end (a folder put in the
// target's place meanwhile) was taken for success.
TEST(StagedTarget, FailedFinalRenameRaisesAndRemovesTheStandIn) {
    TempDir dir;
    StagedTarget target(dir.file("out.csv"));
    writeFile(target.writeName(), "new");
    fs::create_directory(dir.path() / "out.csv");
    writeFile(dir.file("out.csv/inside"), "keeps the folder from being replaced");
    try {
        target.commit();
        FAIL() << "a failed rename was taken for success";
    } catch (const StagedTargetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file " + dir.file("out.csv") + ": " + std::strerror(EISDIR));
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
    EXPECT_TRUE(fs::is_directory(dir.path() / "out.csv"));
}

// The stand-in exists, empty and locked, from the staging on: the writers
// write that very file, and nothing but the stand-in is renamed.
TEST(StagedTarget, StandInIsMadeAtOnceAndHeldByALock) {
    TempDir dir;
    StagedTarget target(dir.file("out.docx"));
    struct stat info {};
    ASSERT_EQ(::stat(target.writeName().c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    const int probe = ::open(target.writeName().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the stand-in is not locked";
    ::close(probe);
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
    const std::vector<std::string> stale = {gone + "0.rtf", gone + "12.docx", gone + "3"};
    const std::vector<std::string> kept = {
        alive + "0.csv",
        // another machine's export on a shared folder: its process is not ours to ask
        stagedNamePrefix(::getpid() + 1000000, "other-host") + "0.csv",
        stagedNamePrefix(goneProcessId(), stagingHostName() + "-2") + "0.csv",
        // names that only look like stand-ins
        ".trelm-viewer-x-0.csv", ".trelm-viewer--0.csv", gone + "x.csv", gone + "1-2.csv",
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

// Regression: an export started in another PID namespace (a container) saw
// no process of the pid in a running export's stand-in and deleted it; the
// running export then failed with "No such file or directory". The lock
// the live export holds keeps its stand-in.
TEST(StagedTarget, LockedStandInStaysEvenWhenItsPidNamesNoProcess) {
    TempDir dir;
    const std::string held = dir.file(stagedNamePrefix(goneProcessId()) + "0.csv");
    writeFile(held, "being written");
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    { StagedTarget target(dir.file("out.csv")); }
    EXPECT_EQ(readFile(held), "being written");
    ::close(holder);
    { StagedTarget target(dir.file("out.csv")); }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{}) << "released, it is stale";
}

// A process this one may not signal (another user's: kill answers EPERM)
// runs; only "no such process" means gone.
TEST(StagingCleanup, ProcessThatMayNotBeSignalledRuns) {
    TempDir dir;
    openToEveryone(dir.path());
    // This process when it is root's (the check runs as nobody), else
    // process 1, which runs as root.
    const pid_t rootsProcess = ::geteuid() == 0 ? ::getpid() : 1;
    const std::string name = stagedNamePrefix(rootsProcess) + "0.csv";
    writeFile(dir.file(name), "an export of another user");
    ::chmod(dir.file(name).c_str(), 0666);
    const auto answer = runUnprivileged([&] {
        if (::geteuid() == 0)
            return std::string("still root");
        std::string text = processMayRun(rootsProcess) ? "runs" : "gone";
        removeStaleStagedFiles(dir.path().string());
        return text;
    });
    if (!answer)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*answer, "runs");
    EXPECT_EQ(readFile(dir.file(name)), "an export of another user");
    EXPECT_FALSE(processMayRun(goneProcessId()));
}

// Two names are one file only when both the device and the inode agree:
// inode numbers repeat on every device, and one device holds many inodes.
struct IdentityCase {
    const char* name;
    FileIdentity a, b;
    bool same;
};

class SameFile : public testing::TestWithParam<IdentityCase> {};

TEST_P(SameFile, NeedsTheDeviceAndTheInode) {
    const IdentityCase& c = GetParam();
    EXPECT_EQ(sameFile(c.a, c.b), c.same);
    EXPECT_EQ(sameFile(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Identities, SameFile,
    testing::Values(
        IdentityCase{"SameDeviceSameInode", {makedev(8, 1), 1234}, {makedev(8, 1), 1234}, true},
        IdentityCase{"SameInodeOtherDevice", {makedev(8, 1), 1234}, {makedev(8, 2), 1234}, false},
        IdentityCase{"SameDeviceOtherInode", {makedev(8, 1), 1234}, {makedev(8, 1), 1235}, false},
        IdentityCase{"BothDiffer", {makedev(8, 1), 1234}, {makedev(0, 42), 99}, false},
        IdentityCase{"InodeOfTheOthersDevice", {makedev(0, 7), 7}, {makedev(0, 8), 7}, false},
        IdentityCase{"LargeNumbers",
                     {makedev(259, 65536), ino_t(0xFFFFFFFF0ull)},
                     {makedev(259, 65536), ino_t(0xFFFFFFFF0ull)},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
