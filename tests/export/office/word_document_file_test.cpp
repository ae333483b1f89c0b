#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_document_file.h"
#include "word_test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(WordOutputFileTest, MissingDirectoryIsReportedWithTheTargetName) {
    TempDir dir;
    const std::string target = dir.file("no/such/dir/out.doc");
    try {
        WordOutputFile file(target);
        FAIL() << "no error";
    } catch (const WordDocumentError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + target + ": No such file or directory");
    }
    EXPECT_EQ(listing(dir), "");
}

TEST(WordOutputFileTest, DirectoryAsTargetIsRefused) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    EXPECT_THROW(WordOutputFile file(dir.file("sub")), WordDocumentError);
    EXPECT_THROW(WordOutputFile file(dir.path().string() + "/"), WordDocumentError);
    EXPECT_EQ(listing(dir), "sub");
}

// The file given is written in place: no second staging beside it (the
// session stages the export's target once).
TEST(WordOutputFileTest, WritesTheFileItIsGivenWithoutAFileBesideIt) {
    TempDir dir;
    const std::string target = dir.file("out.doc");
    writeFile(target, "an old and longer text");
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    {
        WordOutputFile file(target);
        std::fputs("new", file.stream());
        EXPECT_EQ(listing(dir), "out.doc") << "a temporary file sits beside the target";
        file.commit();
    }
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
    EXPECT_EQ(listing(dir), "out.doc");
}

// Saving in a child process whose file-size limit stops the write half way:
// the save must fail with the file's name and the system's reason, and leave
// no file beside it (keeping the old file is the staging's business).
class WordSaveFailureTest : public testing::TestWithParam<const char*> {};

TEST_P(WordSaveFailureTest, FailedWriteIsReportedWithTheFileAndTheReason) {
    TempDir dir;
    const std::string target = dir.file(GetParam());
    writeFile(target, "the old document");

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
            code =
                std::string(e.what()).rfind("Cannot write file " + target + ": ", 0) == 0 ? 0 : 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: wrong error type, 3: message";
    EXPECT_EQ(listing(dir), GetParam());

    // Without the limit the same document saves.
    document.saveAs(target);
    EXPECT_GT(readFile(target).size(), 32u * 1024u);
    EXPECT_EQ(listing(dir), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, WordSaveFailureTest, testing::Values("out.docx", "out.doc"),
                         [](const auto& info) {
                             return std::string(info.param).substr(4) == "docx" ? "Docx" : "Rtf";
                         });

} // namespace
