// The window's end-to-end tests on a real X server: Xvfb with openbox,
// started here for this run (x11_session.h), the program's own application
// object on Qt's xcb platform, real input through XTEST, the screen read
// back from the server.

#include "app/application.h"
#include "x11_session.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    X11Session session;
    if (!session.running()) {
        std::fprintf(stderr, "test_app_x11: %s\n", session.error().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
