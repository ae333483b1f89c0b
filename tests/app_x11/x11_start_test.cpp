// The window at start-up with price lists on the command line, on a real X
// server with a window manager: the main window is on screen while the
// import still runs, its grid empty and the import's progress window over
// it, and the grid fills when the import ends.

#include "app/main_window.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "app/window_start.h"
#include "price_list_generator.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QTimer>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace apptest;

// The import of a list given on the command line reads from a FIFO whose
// writer comes only once the test has seen the main window framed by the
// window manager, exposed and empty, with the import's progress window up:
// so the window is shown while the import runs, whatever the machine's
// speed. Then the list arrives and the grid fills.
TEST_F(X11WindowTest, TheMainWindowShowsWhileTheStartUpImportRuns) {
    constexpr int kLines = 20000;
    const std::string list = dir.file("list.txt");
    writePriceListFile(list, kLines, 7, false);
    std::string content;
    {
        std::ifstream in(list, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        content = text.str();
    }
    const std::string fifo = dir.file("list.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    start();
    bool seenDuringImport = false;
    std::thread writer;
    const auto startWriter = [&] {
        if (writer.joinable())
            return;
        writer = std::thread([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            std::size_t written = 0;
            while (written < content.size()) {
                const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
                if (n <= 0)
                    break;
                written += std::size_t(n);
            }
            ::close(fd);
        });
    };
    // A guard only: a window never seen must not leave the import waiting.
    QTimer::singleShot(60000, window.get(), startWriter);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seenDuringImport || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        if (!window->progressDialog1().isShown() || window->gridModel().rowCount() != 0)
            return;
        // The window manager has framed the main window: it is on screen.
        if (X11Session::windowProperty(window->winId(), "_NET_FRAME_EXTENTS").find('=') ==
            std::string::npos)
            return;
        seenDuringImport = true;
        startWriter();
    });
    poll.start();
    showThenImport(*window, {fifo});
    // A guard only: the import ends once the writer has written the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->gridModel().rowCount() == kLines; }, 120000))
        << window->gridModel().rowCount() << " rows";
    poll.stop();
    if (writer.joinable())
        writer.join();
    EXPECT_TRUE(seenDuringImport);
    EXPECT_FALSE(window->progressDialog1().isShown());
}

} // namespace
