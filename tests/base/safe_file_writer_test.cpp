#include "base/safe_file_writer.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// Every fsync of this test program passes through here and leaves the name of
// the file it synced, so that a test can see which files reached the disk
// and in which state their target was at that moment.
namespace {
struct SyncRecord {
    std::string path;          // the synced file, as /proc names it
    std::string targetContent; // the target's bytes at the time of the sync
};
std::vector<SyncRecord> g_syncs;
std::string g_watchedTarget; // whose content each sync records
} // namespace

extern "C" int fsync(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    SyncRecord record;
    record.path.assign(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (!g_watchedTarget.empty()) {
        std::ifstream in(g_watchedTarget, std::ios::binary);
        record.targetContent.assign(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }
    g_syncs.push_back(std::move(record));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

using testsupport::namesIn;
using testsupport::openToEveryone;
using testsupport::readFile;
using testsupport::runUnprivileged;
using testsupport::TempDir;
using testsupport::writeFile;

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

using Names = std::vector<std::string>;

// ---- commit and discard ------------------------------------------------------

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file("out.txt"), std::string(10000, 'z'));
    SafeFileWriter file(dir.file("out.txt"));
    file.write("new");
    EXPECT_EQ(readFile(dir.file("out.txt")), std::string(10000, 'z')) << "target changed early";
    EXPECT_EQ(fs::path(file.tempPath()).parent_path(), fs::path(dir.file("")).parent_path())
        << "the temporary file sits beside the target";
    file.commit();
    EXPECT_EQ(readFile(dir.file("out.txt")), "new");
    EXPECT_EQ(namesIn(dir.path()), Names{"out.txt"});
}

TEST(SafeFileWriter, DestroyedWithoutCommitLeavesTheOldFile) {
    // What a save that fails half way does: the target keeps its old content
    // and the partial output disappears.
    TempDir dir;
    writeFile(dir.file("out.txt"), "old content");
    {
        SafeFileWriter file(dir.file("out.txt"));
        file.write("<partial");
    }
    EXPECT_EQ(readFile(dir.file("out.txt")), "old content");
    EXPECT_EQ(namesIn(dir.path()), Names{"out.txt"});
}

// Regression: a final rename that failed (a folder put in the target's place
// while the file was written) was taken for a saved file.
TEST(SafeFileWriter, FailedFinalRenameRaisesReplaceAndRemovesTheTemporaryFile) {
    TempDir dir;
    SafeFileWriter file(dir.file("out.txt"));
    file.write("new");
    fs::create_directory(dir.file("out.txt"));
    writeFile(dir.file("out.txt/inside"), "keeps the folder from being replaced");
    try {
        file.commit();
        FAIL() << "a failed rename was taken for success";
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.stage(), SafeFileError::Stage::Replace);
        EXPECT_EQ(error.errorNumber(), EISDIR);
        EXPECT_EQ(error.file(), dir.file("out.txt"));
    }
    EXPECT_EQ(namesIn(dir.path()), Names{"out.txt"});
    EXPECT_TRUE(fs::is_directory(dir.file("out.txt")));
}

TEST(SafeFileWriter, SecondCommitIsRefusedAndKeepsTheFile) {
    TempDir dir;
    SafeFileWriter file(dir.file("out.txt"));
    file.write("x");
    file.commit();
    EXPECT_THROW(file.commit(), SafeFileError);
    EXPECT_EQ(readFile(dir.file("out.txt")), "x");
}

TEST(SafeFileWriter, BufferedWritesArriveWholeAndInOrder) {
    // A buffer of 4 bytes: writes that fit, that overflow it and that are
    // larger than it all end up in order.
    TempDir dir;
    SafeFileOptions options;
    options.bufferSize = 4;
    SafeFileWriter file(dir.file("out.txt"), options);
    for (const char* piece : {"ab", "cde", "0123456789", "f", "", "gh"})
        file.write(piece);
    file.commit();
    EXPECT_EQ(readFile(dir.file("out.txt")), "abcde0123456789fgh");
}

TEST(SafeFileWriter, ReleasedFileIsCommittedByPathWithTheTargetsMode) {
    // Another library writes the temporary file by its path and replaces it
    // with a file of its own mode; the committed file still gets the mode of
    // the file it replaces.
    TempDir dir;
    writeFile(dir.file("out.zip"), "old");
    ::chmod(dir.file("out.zip").c_str(), 0640);
    SafeFileWriter file(dir.file("out.zip"));
    file.releaseDescriptor();
    EXPECT_EQ(file.descriptor(), -1);
    ::unlink(file.tempPath().c_str());
    writeFile(file.tempPath(), "written by another library");
    ::chmod(file.tempPath().c_str(), 0600);
    file.commit();
    EXPECT_EQ(readFile(dir.file("out.zip")), "written by another library");
    EXPECT_EQ(modeOf(dir.file("out.zip")), mode_t(0640));
    EXPECT_EQ(namesIn(dir.path()), Names{"out.zip"});
}

// ---- permissions and links ---------------------------------------------------

struct ModeCase {
    const char* name;
    mode_t existingMode; // 0: no target yet
    mode_t umask;
    mode_t expected;
};

class SafeFileWriterMode : public testing::TestWithParam<ModeCase> {};

TEST_P(SafeFileWriterMode, CommittedFileGetsTheRightPermissions) {
    const ModeCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.file("out.txt");
    if (c.existingMode != 0) {
        writeFile(target, "old");
        ::chmod(target.c_str(), c.existingMode);
    }
    const mode_t old = ::umask(c.umask);
    {
        SafeFileWriter file(target);
        file.write("new");
        file.commit();
    }
    ::umask(old);
    EXPECT_EQ(modeOf(target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileWriterMode,
                         testing::Values(ModeCase{"ReplacedFileKeepsItsMode", 0640, 022, 0640},
                                         ModeCase{"ReplacedExecutableStaysExecutable", 0750, 022,
                                                  0750},
                                         ModeCase{"NewFileWithUmask022", 0, 022, 0644},
                                         ModeCase{"NewFileWithUmask027", 0, 027, 0640}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- owner and group -----------------------------------------------------------

struct OwnerCase {
    const char* name;
    bool released; // another library writes the temporary file by its path
};

class SafeFileWriterOwner : public testing::TestWithParam<OwnerCase> {};

// Regression: replacing a file made it the process's own, so that a
// nobody:nogroup target became root:root after an export by root.
TEST_P(SafeFileWriterOwner, ReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    TempDir dir;
    const std::string target = dir.file("out.csv");
    writeFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02750), 0);
    {
        SafeFileWriter file(target);
        if (GetParam().released) {
            file.releaseDescriptor();
            ::unlink(file.tempPath().c_str());
            writeFile(file.tempPath(), "new");
        } else {
            file.write("new");
        }
        file.commit();
    }
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNogroup);
    EXPECT_EQ(info.st_mode & 07777, mode_t(02750)) << "the set-group-ID bit survives the chown";
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileWriterOwner,
                         testing::Values(OwnerCase{"WrittenThroughTheWriter", false},
                                         OwnerCase{"WrittenByAnotherLibrary", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// "uid:gid" of the file.
std::string ownerOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "(missing)";
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
}

// A writer that may not give a file away (not root): the file that replaces
// another user's keeps the replaced file's group when the writer belongs to
// it, and is the writer's own otherwise. As root this runs in a child that
// has become nobody with one supplementary group; as another user with a
// group of its own besides its first.
TEST(SafeFileWriter, UnprivilegedWriterKeepsAGroupItBelongsToAndNoOther) {
    TempDir dir;
    openToEveryone(dir.path().string());
    const std::string kept = dir.file("kept.csv");
    const std::string foreign = dir.file("foreign.csv");
    writeFile(kept, "old");
    writeFile(foreign, "old");
    ::chmod(kept.c_str(), 0664);
    ::chmod(foreign.c_str(), 0664);
    unsigned shared = 0; // a group the writer belongs to besides its first
    std::string expected;
    if (::geteuid() == 0) {
        shared = 100; // "users"; nobody is given it below
        ASSERT_EQ(::chown(kept.c_str(), 0, shared), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 0, 0), 0);
        expected = "kept " + std::to_string(testsupport::kNobody) + ":100, foreign " +
                   std::to_string(testsupport::kNobody) + ":" +
                   std::to_string(testsupport::kNobody);
    } else {
        std::vector<gid_t> groups(std::size_t(::getgroups(0, nullptr)));
        groups.resize(std::size_t(::getgroups(int(groups.size()), groups.data())));
        for (const gid_t group : groups)
            if (group != ::getegid())
                shared = group;
        if (shared == 0)
            GTEST_SKIP() << "this user belongs to one group only";
        ASSERT_EQ(::chown(kept.c_str(), ::geteuid(), shared), 0);
        ::unlink(foreign.c_str());
        expected = "kept " + std::to_string(::geteuid()) + ":" + std::to_string(shared) +
                   ", foreign " + std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
    }
    const auto seen = runUnprivileged(
        [&] {
            for (const std::string& target : {kept, foreign}) {
                SafeFileWriter file(target);
                file.write("new");
                file.commit();
            }
            return "kept " + ownerOf(kept) + ", foreign " + ownerOf(foreign);
        },
        {shared});
    if (!seen)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*seen, expected);
    EXPECT_EQ(readFile(kept), "new");
}

TEST(SafeFileWriter, NewFileBelongsToTheProcess) {
    TempDir dir;
    SafeFileWriter file(dir.file("new.csv"));
    file.write("x");
    file.commit();
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("new.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, ::getegid());
}

// ---- sync before the rename -----------------------------------------------------

struct SyncCase {
    const char* name;
    bool targetExists;
    bool syncBeforeRename; // the option as a streamed export sets it
    bool expectSync;
};

class SafeFileWriterSync : public testing::TestWithParam<SyncCase> {};

// Regression: the streamed exports (CSV, HTML, XML) turned the sync off also
// when they replaced a file, so that after a power loss the target could be
// empty where the old file had been.
TEST_P(SafeFileWriterSync, ReplacingAFileSyncsTheNewOneBeforeTheRename) {
    const SyncCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.file("out.csv");
    if (c.targetExists)
        writeFile(target, "old rows");
    SafeFileOptions options;
    options.syncBeforeRename = c.syncBeforeRename;
    SafeFileWriter file(target, options);
    EXPECT_EQ(file.syncsBeforeRename(), c.expectSync);
    const std::string tempPath = file.tempPath();
    file.write("new rows");
    g_syncs.clear();
    g_watchedTarget = target;
    file.commit();
    g_watchedTarget.clear();
    const auto synced = std::find_if(g_syncs.begin(), g_syncs.end(),
                                     [&](const SyncRecord& r) { return r.path == tempPath; });
    if (!c.expectSync) {
        EXPECT_EQ(synced, g_syncs.end()) << "a new target was synced although not asked";
    } else {
        ASSERT_NE(synced, g_syncs.end()) << "the new file was not synced";
        EXPECT_EQ(synced->targetContent, c.targetExists ? "old rows" : "")
            << "the sync came after the rename";
    }
    EXPECT_EQ(readFile(target), "new rows");
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileWriterSync,
                         testing::Values(SyncCase{"NewTargetWithoutSync", false, false, false},
                                         SyncCase{"NewTargetWithSync", false, true, true},
                                         SyncCase{"ExistingTargetWithoutSyncIsSyncedAnyway", true,
                                                  false, true},
                                         SyncCase{"ExistingTargetWithSync", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileWriter, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    writeFile(dir.file("real/list.txt"), "old");
    fs::create_symlink("real/list.txt", dir.file("link.txt"));
    {
        SafeFileWriter file(dir.file("link.txt"));
        file.write("new");
        file.commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readFile(dir.file("real/list.txt")), "new");
    EXPECT_EQ(namesIn(dir.path()), (Names{"link.txt", "real"}));
    EXPECT_EQ(fs::directory_iterator(dir.file("real"))->path().filename(), "list.txt");
}

// Run as an unprivileged user: root may write any file.
TEST(SafeFileWriter, ReadOnlyTargetIsReplacedUnlessRefused) {
    TempDir dir;
    testsupport::openToEveryone(dir.path());
    const std::string target = dir.file("out.txt");
    writeFile(target, "old");
    ::chmod(target.c_str(), 0444);

    const auto seen = runUnprivileged([&] {
        std::string text;
        SafeFileOptions refuse;
        refuse.refuseReadOnlyTarget = true;
        try {
            SafeFileWriter file(target, refuse);
            text += "not refused; ";
        } catch (const SafeFileError& error) {
            text += std::string("refused at ") +
                    (error.stage() == SafeFileError::Stage::Open ? "open" : "another stage") +
                    (error.target() == target ? " naming the target; " : " naming another file; ");
        }
        text += "then " + readFile(target) + "; ";
        SafeFileWriter file(target);
        file.write("new");
        file.commit();
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", unsigned(modeOf(target)));
        return text + "replaced by " + readFile(target) + ", mode " + mode;
    });
    if (!seen)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*seen, "refused at open naming the target; then old; replaced by new, mode 444");
}

TEST(SafeFileWriter, MissingDirectoriesAreCreatedWhenAsked) {
    TempDir dir;
    SafeFileOptions options;
    options.createDirectories = true;
    SafeFileWriter file(dir.file("a/b/out.txt"), options);
    file.write("x");
    file.commit();
    EXPECT_EQ(readFile(dir.file("a/b/out.txt")), "x");
    EXPECT_EQ(namesIn(dir.path()), Names{"a"});
}

TEST(SafeFileWriter, DeviceIsWrittenInPlaceAndItsRefusalReported) {
    // /dev/full accepts the open and refuses every write with ENOSPC.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    SafeFileOptions options;
    options.writeDevicesInPlace = true;
    SafeFileWriter file("/dev/full", options);
    EXPECT_TRUE(file.tempPath().empty());
    try {
        file.write("x");
        FAIL() << "no error";
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.stage(), SafeFileError::Stage::Write);
        EXPECT_EQ(error.errorNumber(), ENOSPC);
    }
}

// ---- errors of the constructor -----------------------------------------------

struct OpenErrorCase {
    const char* name;
    const char* target; // relative to the test directory; "" for an empty name
    SafeFileError::Stage stage;
    int errorNumber;
};

class SafeFileWriterOpenError : public testing::TestWithParam<OpenErrorCase> {};

TEST_P(SafeFileWriterOpenError, IsReportedWithStageAndLeavesNothing) {
    const OpenErrorCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("plain"), "a file, not a directory");
    const std::string target = *c.target ? dir.file(c.target) : std::string();
    try {
        SafeFileWriter file(target);
        FAIL() << "no error";
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.stage(), c.stage);
        EXPECT_EQ(error.errorNumber(), c.errorNumber);
        EXPECT_EQ(error.target(), target);
        EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
    }
    EXPECT_EQ(namesIn(dir.path()), (Names{"plain", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileWriterOpenError,
    testing::Values(
        OpenErrorCase{"EmptyName", "", SafeFileError::Stage::Create, ENOENT},
        OpenErrorCase{"MissingDirectory", "no/such/out.txt", SafeFileError::Stage::Create, ENOENT},
        OpenErrorCase{"FileAsDirectory", "plain/out.txt", SafeFileError::Stage::Create, ENOTDIR},
        OpenErrorCase{"DirectoryInTheWay", "sub", SafeFileError::Stage::Open, EISDIR},
        OpenErrorCase{"TrailingSlash", "sub/", SafeFileError::Stage::Open, EISDIR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileWriter, FileAsDirectoryIsRefusedEvenWhenCreatingDirectories) {
    TempDir dir;
    writeFile(dir.file("plain"), "a file, not a directory");
    SafeFileOptions options;
    options.createDirectories = true;
    try {
        SafeFileWriter file(dir.file("plain/out.txt"), options);
        FAIL() << "no error";
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.stage(), SafeFileError::Stage::Create);
    }
    EXPECT_EQ(readFile(dir.file("plain")), "a file, not a directory");
}

} // namespace
