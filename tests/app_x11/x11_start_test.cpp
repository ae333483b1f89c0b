// The window at start-up with price lists on the command line, on a real X
// server with a window manager: the main window is on screen while the
// import still runs, its grid empty and the import's progress window over
// it, and the grid fills when the import ends.

#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "app/window_start.h"
#include "files.h"
#include "price_list_generator.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QTimer>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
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
    const std::string content = readFile(list);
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

// A long list shows its first screen of rows on the X screen, with the
// counter counting them, while the rest is still read. The list comes
// through a FIFO whose writer pauses after the first lines until the test
// has read the grid's first row back from the screen; the import keeps the
// window painted meanwhile. Then the rest arrives and the grid holds it all.
TEST_F(X11WindowTest, TheFirstRowsAreOnScreenWhileTheRestIsRead) {
    constexpr int kLines = 20000;
    constexpr int kFirstLines = 3000;
    const std::string list = dir.file("list.txt");
    writePriceListFile(list, kLines, 11, false);
    const std::string content = readFile(list);
    std::size_t firstBytes = 0;
    for (int line = 0; line < kFirstLines; ++line)
        firstBytes = content.find("\r\n", firstBytes) + 2;
    const std::string fifo = dir.file("list.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool goOn = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const auto writeAll = [fd](const char* data, std::size_t size) {
            while (size > 0) {
                const ssize_t n = ::write(fd, data, size);
                if (n <= 0)
                    return;
                data += n;
                size -= std::size_t(n);
            }
        };
        writeAll(content.data(), firstBytes);
        {
            // A guard only: the test lets the writer go on once it has seen
            // the screen.
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(90), [&] { return goOn; });
        }
        writeAll(content.data() + firstBytes, content.size() - firstBytes);
        ::close(fd);
    });
    const auto letWriterGoOn = [&] {
        {
            std::lock_guard lock(mutex);
            goOn = true;
        }
        changed.notify_all();
    };

    start();
    PriceListModel& model = window->gridModel();
    const int numberColumn = model.sectionOf(window->dbGrid1().columnByFieldName("NUMMER"));
    ASSERT_GE(numberColumn, 0);
    bool rowsPainted = false;
    PaintWatch watch(*window->gridView().viewport(), [&] {
        if (model.rowCount() > 0)
            rowsPainted = true;
    });
    QImage firstRow;
    int rowsThen = 0;
    QString statusThen;
    QString numberThen;
    bool paintedAtLastTick = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!firstRow.isNull())
            return;
        // The rows were painted at an earlier tick, so they reached the
        // X server before the screen is read.
        if (!paintedAtLastTick) {
            paintedAtLastTick = rowsPainted;
            return;
        }
        const int rows = model.rowCount();
        if (rows == 0 || rows >= kLines)
            return;
        GridView& view = window->gridView();
        const QRect cell = view.visualRect(model.index(0, numberColumn));
        firstRow = X11Session::grabScreen(
            QRect(view.viewport()->mapToGlobal(cell.topLeft()), cell.size()));
        rowsThen = rows;
        statusThen = status();
        numberThen = model.index(0, numberColumn).data().toString();
        letWriterGoOn();
    });
    poll.start();
    showThenImport(*window, {fifo});
    // A guard only: the import ends once the writer has written the list.
    const bool complete = QTest::qWaitFor([&] { return model.rowCount() == kLines; }, 120000);
    poll.stop();
    letWriterGoOn();
    writer.join();
    EXPECT_TRUE(complete) << model.rowCount() << " rows";

    ASSERT_FALSE(firstRow.isNull()) << "the screen was never read while the import ran";
    EXPECT_GT(rowsThen, 0);
    EXPECT_LT(rowsThen, kLines);
    EXPECT_EQ(statusThen, QStringLiteral("  %1 of %1").arg(rowsThen));
    EXPECT_FALSE(numberThen.isEmpty());
    // The cell shows its text: dark glyph pixels on the light row.
    int dark = 0;
    for (int y = 0; y < firstRow.height(); ++y)
        for (int x = 0; x < firstRow.width(); ++x)
            if (qGray(firstRow.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 10) << "the first row's NUMMER cell is blank on the screen";
    EXPECT_EQ(status(), QStringLiteral("  %1 of %1").arg(kLines));
}

} // namespace
