// The batch mode's output is a function of its arguments: the window's
// remembered settings and a German interface language change neither the
// file written nor the messages.

#include "batch_mode_fixture.h"
#include "price_list_generator.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

// The exit status of a failed export.
constexpr int kFailure = 1;

TEST_F(BatchMode, WindowSettingsAndAGermanLanguageLeaveTheBatchModeAlone) {
    writePriceListFile(file("list.txt"), 200, 11, false);
    const ProgramResult plain = run({"--export", "plain.csv", "list.txt"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;

    // What the window would apply: another code page, another export type.
    std::filesystem::create_directories(file("home/.config/trelm-viewer"));
    writeFile(file("home/.config/trelm-viewer/trelm-viewer.conf"),
              "[import]\ncodePage=DOS 850\n[export]\ntype=5\n");
    const std::vector<std::string> german = {"LANGUAGE=de",
                                             "XDG_CONFIG_HOME=" + file("home/.config")};
    const ProgramResult configured = run({"--export", "configured.csv", "list.txt"}, german);
    ASSERT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(configured.out, plain.out);
    EXPECT_EQ(configured.err, plain.err);
    EXPECT_EQ(readFile(file("configured.csv")), readFile(file("plain.csv")));
    // The settings file is read by none and written by none.
    EXPECT_EQ(readFile(file("home/.config/trelm-viewer/trelm-viewer.conf")),
              "[import]\ncodePage=DOS 850\n[export]\ntype=5\n");

    // Its messages stay English.
    const ProgramResult missing = run({"--export", "out.csv", "missing.txt"}, german);
    expectOneErrorLine(missing, kFailure, "cannot read price list missing.txt: File not found");
}

} // namespace
