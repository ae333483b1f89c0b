/*
 * Checks TSimpleXML::saveToFile against the real file system. The file written must equal
 * saveToString's text, and no other entry may be left in the directory. A longer existing file
 * must be replaced completely, and a symbolic link must stay a link while its target gets the new
 * text. Failures to create, open or write raise ESimpleXMLError, whose message names the stage,
 * the path and the system's error text. Each test builds the same small document with fillDocument
 * inside a fresh TempDir.
 */
#include "export/xml/simple_xml.h"
#include "export/xml/simple_xml_error.h"
#include "support/error_message.h"
#include "support/unprivileged.h"
#include "xml_test_support.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using xmltest::crlfLines;
using xmltest::readFile;
using xmltest::TempDir;
using xmltest::writeFile;

// The names are sorted, so the comparison does not depend on the order in which the directory is
// iterated.
std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// This is testsupport::messageOf fixed to ESimpleXMLError. The tests compare the string it returns
// for a failing call with the expected error text.
const auto messageOf = &testsupport::messageOf<ESimpleXMLError>;

void fillDocument(TSimpleXML& xml) {
    xml.root().setName("r");
    xml.root().properties().add("a", "1");
}

TEST(SimpleXMLSaveToFile, CreatesTheFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    TSimpleXML xml;
    fillDocument(xml);
    xml.saveToFile(dir.file("out.xml"));
    EXPECT_EQ(readFile(dir.file("out.xml")), xml.saveToString());
    // Only out.xml may remain, so any other file the save used along the way must be gone
    // afterwards.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.xml"});
}

TEST(SimpleXMLSaveToFile, ReplacesALongerFileCompletely) {
    TempDir dir;
    // Ten thousand bytes is far longer than the document, so leftover bytes after the new text
    // would show in the comparison.
    writeFile(dir.file("out.xml"), std::string(10000, 'z'));
    TSimpleXML xml;
    fillDocument(xml);
    xml.saveToFile(dir.file("out.xml"));
    EXPECT_EQ(readFile(dir.file("out.xml")), xml.saveToString());
}

TEST(SimpleXMLSaveToFile, FileThatCannotBeCreatedRaisesAndLeavesTheDocumentUnchanged) {
    TempDir dir;
    writeFile(dir.file("plain"), "a file, not a directory");
    // The path runs through a regular file, so creating it fails with ENOTDIR.
    const std::string target = dir.file("plain") + "/out.xml";
    TSimpleXML xml;
    fillDocument(xml);
    EXPECT_EQ(messageOf([&] { xml.saveToFile(target); }),
              "Cannot create file " + target + ": Not a directory");
    // A successful save adds the declaration to the prolog, so a count of 0 shows that the failure
    // came before any change to the document.
    EXPECT_EQ(xml.prolog().count(), 0) << "the failed save must not create the declaration";
}

TEST(SimpleXMLSaveToFile, DirectoryInTheWayRaisesCannotOpen) {
    TempDir dir;
    // A directory at the target path gives "Cannot open", not "Cannot create", so the message
    // tells the two failing stages apart.
    fs::create_directory(dir.file("out.xml"));
    TSimpleXML xml;
    fillDocument(xml);
    EXPECT_EQ(messageOf([&] { xml.saveToFile(dir.file("out.xml")); }),
              "Cannot open file " + dir.file("out.xml") + ": Is a directory");
}

// Run as an unprivileged user: root may write any file.
TEST(SimpleXMLSaveToFile, ReadOnlyFileRaisesCannotOpenAndStaysAsItWas) {
    TempDir dir;
    // The directory is opened to every user, so the unprivileged process can reach the file. The
    // read-only mode then decides the outcome.
    testsupport::openToEveryone(dir.path().string());
    writeFile(dir.file("out.xml"), "old");
    fs::permissions(dir.file("out.xml"), fs::perms::owner_read);
    TSimpleXML xml;
    fillDocument(xml);
    const auto message = testsupport::runUnprivileged(
        [&] { return messageOf([&] { xml.saveToFile(dir.file("out.xml")); }); });
    // runUnprivileged gives an empty result when the process cannot switch to another user, and
    // the test is then skipped.
    if (!message)
        GTEST_SKIP() << "running as root and unable to switch to an unprivileged user";
    EXPECT_EQ(*message, "Cannot open file " + dir.file("out.xml") + ": Permission denied");
    EXPECT_EQ(readFile(dir.file("out.xml")), "old");
}

TEST(SimpleXMLSaveToFile, WriteThatTheDeviceRefusesIsReported) {
    // /dev/full accepts the open and refuses every write with ENOSPC.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    TSimpleXML xml;
    fillDocument(xml);
    EXPECT_EQ(messageOf([&] { xml.saveToFile("/dev/full"); }),
              "Cannot write file /dev/full: No space left on device");
}

TEST(SimpleXMLSaveToFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    writeFile(dir.file("real.xml"), "old");
    // The link target is relative, so it resolves to real.xml in the same directory.
    fs::create_symlink("real.xml", dir.file("link.xml"));
    TSimpleXML xml;
    fillDocument(xml);
    xml.saveToFile(dir.file("link.xml"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.xml")));
    EXPECT_EQ(readFile(dir.file("real.xml")), xml.saveToString());
}

} // namespace
