// trelm-window-screenshot: renders the main window with price lists loaded
// into a PNG, for the README's picture.
//
//   trelm-window-screenshot OUT.png [PRICELIST ...]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; on
// xcb the picture is read back from the X server's screen. The
// working file goes to a temporary directory; the user's files are not
// touched. The NUMMER title is clicked once (descending, with its marker)
// and the third row selected, so the picture shows the grid at work.

#include "app/error_report.h"
#include "app/file_dialogs.h"
#include "app/file_opener.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "bench_window_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trelm-window-screenshot OUT.png [PRICELIST ...]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("trelm-screenshot-" + std::to_string(getpid()));
    fs::create_directories(dir);

    BenchWindowServices benchServices;
    const MainWindowServices services = benchServices.services(
        (dir / "TD.csv").string(), std::vector<std::string>(argv + std::min(argc, 2), argv + argc));

    bool saved = false;
    {
        TFORM_TRELMIMPORT window(services);
        window.show();
        QApplication::processEvents();
        if (TColumn* column = window.dbGrid1().columnByFieldName("NUMMER"))
            window.dbGrid1TitleClick(*column);
        GridView& view = window.gridView();
        if (view.model()->rowCount() > 2)
            view.selectRow(2);
        QApplication::processEvents();
        QImage picture;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // A real X server: the picture is what the server shows, the
            // window manager's frame included, once the window is exposed
            // and painted.
            QElapsedTimer waited;
            waited.start();
            while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
                   waited.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            while (waited.elapsed() < 1000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            const QRect frame = window.frameGeometry();
            picture = QGuiApplication::primaryScreen()
                          ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                          .toImage();
        } else {
            picture = window.grab().toImage();
        }
        saved = picture.save(QString::fromLocal8Bit(argv[1]), "PNG");
        window.close();
    }
    fs::remove_all(dir);
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
