// `cmake --install` of this build into a fresh prefix: the program, its
// desktop entry, its icon and its man page land where desktops and man look.

#include "cli_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace clitest;

class Install : public testing::Test {
protected:
    void SetUp() override {
        const ProgramResult result =
            runProgram({TRELM_CMAKE_COMMAND, "--install", TRELM_BUILD_DIR, "--prefix", prefix()});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    std::string prefix() const { return m_dir.file("prefix"); }
    std::string installed(const std::string& path) const { return prefix() + "/" + path; }

private:
    TempDir m_dir;
};

TEST_F(Install, PutsEveryFileInItsUsualPlace) {
    for (const char* path :
         {"bin/trelm-viewer", "share/applications/trelm-viewer.desktop",
          "share/icons/hicolor/scalable/apps/trelm-viewer.svg", "share/man/man1/trelm-viewer.1"})
        EXPECT_TRUE(fs::is_regular_file(installed(path))) << path;
    const ProgramResult version = runProgram({installed("bin/trelm-viewer"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("trelm-viewer ") + TRELM_VERSION + "\n");
}

TEST_F(Install, DesktopEntryStartsTheProgramWithTextFiles) {
    const std::vector<std::string> lines =
        linesOf(readFile(installed("share/applications/trelm-viewer.desktop")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[Desktop Entry]");
    for (const char* entry : {"Type=Application", "Exec=trelm-viewer %F", "Icon=trelm-viewer",
                              "MimeType=text/plain;", "Terminal=false"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << entry;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '[' || line[0] == '#')
            continue;
        EXPECT_NE(line.find('='), std::string::npos) << "not a key=value line: " << line;
    }
}

TEST_F(Install, IconIsWellFormedSvg) {
    const ProgramResult lint =
        runProgram({"/usr/bin/xmllint", "--noout",
                    installed("share/icons/hicolor/scalable/apps/trelm-viewer.svg")});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

TEST_F(Install, ManPageFormatsWithoutWarnings) {
    if (!fs::exists("/usr/bin/groff"))
        GTEST_SKIP() << "groff is not installed";
    const ProgramResult groff = runProgram({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z",
                                            installed("share/man/man1/trelm-viewer.1")});
    EXPECT_EQ(groff.exitCode, 0);
    EXPECT_EQ(groff.err, "");
}

} // namespace
