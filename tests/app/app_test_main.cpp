// The window tests run under Qt's offscreen platform: no display needed, and
// no window ever appears on the user's screen.

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // ctest sets it too; a test binary started by hand must not open windows.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
