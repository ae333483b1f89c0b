#include "export/office/word_document.h"
#include "export/office/word_document_file.h"
#include "word_test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(WordSaveFileTest, MissingDirectoryIsReportedWithTheTargetName) {
    WordTestDir dir;
    const std::string target = dir.file("no/such/dir/out.doc");
    try {
        WordSaveFile file(target);
        FAIL() << "no error";
    } catch (const WordDocumentError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + target + "\". No such file or directory");
    }
    EXPECT_EQ(dir.listing(), "");
}

TEST(WordSaveFileTest, DirectoryAsTargetIsRefused) {
    WordTestDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    EXPECT_THROW(WordSaveFile file(dir.file("sub")), WordDocumentError);
    EXPECT_THROW(WordSaveFile file(dir.path() + "/"), WordDocumentError);
    EXPECT_EQ(dir.listing(), "sub");
}

TEST(WordSaveFileTest, WithoutCommitNothingIsLeftAndTheTargetIsUnchanged) {
    WordTestDir dir;
    const std::string target = dir.file("out.doc");
    writeWholeFile(target, "old");
    {
        WordSaveFile file(target);
        std::fputs("new content", file.stream());
        EXPECT_EQ(dir.listing().find("out.doc") != std::string::npos, true);
        EXPECT_NE(dir.listing(), "out.doc") << "the temporary file sits beside the target";
    }
    EXPECT_EQ(dir.listing(), "out.doc");
    EXPECT_EQ(readWholeFile(target), "old");
}

TEST(WordSaveFileTest, CommitReplacesTheTargetAndKeepsItsPermissions) {
    WordTestDir dir;
    const std::string target = dir.file("out.doc");
    writeWholeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        WordSaveFile file(target);
        std::fputs("new", file.stream());
        file.commit();
    }
    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(dir.listing(), "out.doc");
}

TEST(WordSaveFileTest, ReleasedFileIsCommittedByPath) {
    WordTestDir dir;
    const std::string target = dir.file("out.docx");
    WordSaveFile file(target);
    file.releaseFile();
    writeWholeFile(file.tempPath(), "written by another library");
    file.commit();
    EXPECT_EQ(readWholeFile(target), "written by another library");
}

// Saving in a child process whose file-size limit stops the write half way:
// the save must fail with an error and leave the old file and nothing else.
class WordSaveFailureTest : public testing::TestWithParam<const char*> {};

TEST_P(WordSaveFailureTest, FailedWriteLeavesTheOldFile) {
    WordTestDir dir;
    const std::string target = dir.file(GetParam());
    writeWholeFile(target, "the old document");

    WordDocument document;
    WordTable& table = document.addTable(20001, 3);
    for (int r = 1; r <= 20001; ++r) {
        table.insertAfter(r, 1, std::to_string(r * 7919));
        table.insertAfter(r, 2, "Artikel " + std::to_string(r * 104729 % 100003));
        table.insertAfter(r, 3, std::to_string(r % 977) + ",95");
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{32 * 1024, 32 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1; // saved although it could not be
        try {
            document.saveAs(target);
        } catch (const WordDocumentError& e) {
            code = std::string(e.what()).rfind("Cannot write file \"" + target + "\". ", 0) == 0
                       ? 0
                       : 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: wrong error type, 3: message";
    EXPECT_EQ(readWholeFile(target), "the old document");
    EXPECT_EQ(dir.listing(), GetParam());

    // Without the limit the same document saves.
    document.saveAs(target);
    EXPECT_GT(readWholeFile(target).size(), 32u * 1024u);
    EXPECT_EQ(dir.listing(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, WordSaveFailureTest, testing::Values("out.docx", "out.doc"),
                         [](const auto& info) {
                             return std::string(info.param).substr(4) == "docx" ? "Docx" : "Rtf";
                         });

} // namespace
