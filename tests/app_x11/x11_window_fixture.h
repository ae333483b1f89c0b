#pragma once

// The main window on the real X server of this test run (x11_session.h),
// with the fakes of the offscreen tests at its seams.

#include "../app/app_test_support.h"

#include <QWindow>

namespace apptest {

class X11WindowTest : public WindowTest {
protected:
    // Shows the window and waits until the window manager gave it focus.
    void showForReal() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 5000));
        QTest::qWait(100);
    }
    // The global rectangle of `widget`.
    static QRect globalRect(const QWidget& widget) {
        return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    }
};

} // namespace apptest
