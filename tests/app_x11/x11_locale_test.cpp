// The program as a user starts it: the real trelm-viewer in a child process
// on this run's X server, with its own environment (locale, configuration
// folder). Checked from outside, as the user sees it: the German menu under
// a German locale, and a restart that keeps the window's size and a column
// the user moved.

#include "../app/app_test_support.h"
#include "app/grid_view.h"
#include "app/window_settings.h"
#include "grid/db_grid.h"
#include "grid/font.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>

#ifndef TRELM_VIEWER_PATH
#error "TRELM_VIEWER_PATH names the program under test"
#endif

namespace {

using namespace apptest;

// Runs `program` and returns what it printed; empty when it failed or was
// still running after `guardMs` (a guard only: the result is awaited).
QString outputOf(const QString& program, const QStringList& arguments, int guardMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(guardMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The real program in a child process with a locale and folders of its own.
class RunningViewer {
public:
    // `language` empty: LANGUAGE unset.
    RunningViewer(const TempDir& dir, const QString& locale, const QString& language = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.remove(QStringLiteral("LANGUAGE"));
        if (!language.isEmpty())
            environment.insert(QStringLiteral("LANGUAGE"), language);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString(dir.file("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           QString::fromStdString(dir.file("data")));
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir.file("home")));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(TRELM_VIEWER_PATH), {});
    }
    ~RunningViewer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The X window of the program's main window, once it is mapped; empty
    // when none appeared.
    QString window() {
        if (m_window.isEmpty() && m_process.waitForStarted())
            m_window = outputOf(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(m_process.processId()), QStringLiteral("--name"),
                                 QStringLiteral("Trelm Datei-Format Import")})
                           .section(QLatin1Char('\n'), 0, 0);
        return m_window;
    }

    // The client area of the window on the screen, as the X server has it.
    QRect clientArea() {
        const QString info =
            outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window()});
        const auto number = [&](const char* label) {
            const QRegularExpression pattern(QString::fromLatin1(label) +
                                             QStringLiteral(":\\s*(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    }

    // Closes the window as the user does (Alt+F4) and waits for the end.
    bool close() {
        if (!X11Session::xdotool({"windowactivate", "--sync", window().toStdString()}) ||
            !X11Session::key("alt+F4"))
            return false;
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
    QString m_window;
};

// The pointer away from every window, so that no hover highlight is read.
void parkPointer() {
    X11Session::xdotool({"mousemove", "--sync", "1", "1"});
}

// The text mask of a menu title `title` as the program's window draws it:
// a window of the same font and colours with one menu of that title.
// `area` receives the title's place relative to the window's client area.
QImage referenceTitle(const QString& title, QRect& area) {
    QMainWindow reference;
    QFont font(QString::fromStdString(resolveFontName("MS Sans Serif")));
    font.setPixelSize(11);
    reference.setFont(font);
    QPalette colours = reference.palette();
    colours.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    colours.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
    reference.setPalette(colours);
    QMenu* menu = reference.menuBar()->addMenu(title);
    reference.resize(400, 200);
    reference.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&reference));
    QMenuBar* bar = reference.menuBar();
    area = bar->actionGeometry(menu->menuAction()).translated(bar->mapTo(&reference, QPoint()));
    return textMask(bar->grab(bar->actionGeometry(menu->menuAction())).toImage());
}

// The text mask of `area` (client coordinates) of the program's window,
// once the window shows text there; a null image when it never does.
QImage shownMask(RunningViewer& viewer, const QRect& area) {
    QImage mask;
    const bool painted = QTest::qWaitFor(
        [&] {
            const QRect client = viewer.clientArea();
            if (client.isEmpty())
                return false;
            mask = textMask(X11Session::grabScreen(area.translated(client.topLeft())));
            return maskSet(mask) > 10;
        },
        20000);
    return painted ? mask : QImage();
}

TEST(X11LocaleTest, AGermanStartShowsTheMenuTitleDatei) {
    TempDir dir;
    QRect germanArea, englishArea;
    const QImage german = referenceTitle(QStringLiteral("&Datei"), germanArea);
    const QImage english = referenceTitle(QStringLiteral("&File"), englishArea);
    ASSERT_GT(maskSet(german), 10);
    ASSERT_GT(maskSet(english), 10);

    RunningViewer viewer(dir, QStringLiteral("de_DE.UTF-8"));
    ASSERT_FALSE(viewer.window().isEmpty()) << "no window appeared";
    parkPointer();
    const QImage asGerman = shownMask(viewer, germanArea);
    ASSERT_FALSE(asGerman.isNull()) << "the menu bar shows no text";
    const QImage asEnglish = shownMask(viewer, englishArea);
    const int german_difference = maskDifference(asGerman, german);
    const int english_difference = maskDifference(asEnglish, english);
    if (german_difference * 10 > maskSet(german))
        X11Session::grabScreen().save(QString::fromStdString(dir.file("german.png")));
    // The title reads "Datei" (a few pixels of antialiasing may differ) and
    // not "File".
    EXPECT_LE(german_difference * 10, maskSet(german))
        << german_difference << " of " << maskSet(german) << " pixels differ from \"Datei\"";
    EXPECT_GT(english_difference * 4, maskSet(english))
        << "the title looks like \"File\": " << english_difference << " of " << maskSet(english);
    EXPECT_TRUE(viewer.close());
}

// A German locale with English asked first (LANGUAGE=en:de) shows "File":
// only the first language counts, and the comparison above tells the two
// titles apart.
TEST(X11LocaleTest, EnglishAskedFirstUnderAGermanLocaleShowsTheMenuTitleFile) {
    TempDir dir;
    QRect englishArea;
    const QImage english = referenceTitle(QStringLiteral("&File"), englishArea);
    RunningViewer viewer(dir, QStringLiteral("de_DE.UTF-8"), QStringLiteral("en:de"));
    ASSERT_FALSE(viewer.window().isEmpty()) << "no window appeared";
    parkPointer();
    const QImage shown = shownMask(viewer, englishArea);
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(maskDifference(shown, english) * 10, maskSet(english));
    EXPECT_TRUE(viewer.close());
}

// A window sized and with a column moved by real input keeps both in the
// next run of the program: the restarted window has the size, and its
// header shows the columns as they were left.
TEST_F(X11WindowTest, ARestartKeepsTheWindowSizeAndAMovedColumn) {
    const QString settingsFile =
        QString::fromStdString(dir.file("config/trelm-viewer/trelm-viewer.conf"));
    start();
    auto* settings = new WindowSettings(*window, settingsFile);
    settings->restore();
    showForReal();

    const QSize size(820, 560);
    ASSERT_TRUE(X11Session::xdotool({"windowsize", std::to_string(window->winId()),
                                     std::to_string(size.width()), std::to_string(size.height())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 10000))
        << window->width() << "x" << window->height();

    QHeaderView* header = window->gridView().horizontalHeader();
    const QRect headerArea(header->mapTo(window.get(), QPoint()), header->size());
    // The header as the screen shows it once it has settled: the same
    // picture twice in a row, the pointer away.
    const auto settledHeader = [&] {
        parkPointer();
        QImage shown;
        QImage previous;
        const bool settled = QTest::qWaitFor(
            [&] {
                previous = shown;
                shown = textMask(X11Session::grabScreen(globalRect(*header)));
                return !previous.isNull() && maskDifference(shown, previous) == 0;
            },
            10000);
        return settled ? shown : QImage();
    };
    const QImage before = settledHeader();
    ASSERT_FALSE(before.isNull());

    // NUMMER (the second column) dragged by its title behind the fourth.
    TDBGrid& grid = window->dbGrid1();
    ASSERT_EQ(grid.column(1).fieldName(), "NUMMER");
    const auto centreOf = [&](int visual) {
        const int x = header->sectionViewportPosition(header->logicalIndex(visual)) +
                      header->sectionSize(header->logicalIndex(visual)) / 2;
        return header->viewport()->mapToGlobal(QPoint(x, header->height() / 2));
    };
    const QPoint from = centreOf(1);
    const QPoint to = centreOf(3) + QPoint(header->sectionSize(header->logicalIndex(3)) / 3, 0);
    ASSERT_TRUE(X11Session::xdotool({"mousemove", "--sync", std::to_string(from.x()),
                                     std::to_string(from.y()), "mousedown", "1"}));
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        X11Session::xdotool(
            {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
        QTest::qWait(30);
    }
    ASSERT_TRUE(X11Session::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.column(1).fieldName() != "NUMMER"; }, 10000));
    const int movedTo = grid.columnByFieldName("NUMMER")->index();
    EXPECT_GE(movedTo, 2);
    // Repainted without the drag's marks.
    const QImage after = settledHeader();
    ASSERT_FALSE(after.isNull());
    ASSERT_GT(maskDifference(after, before) * 20, maskSet(before)) << "the move is not shown";

    // Closed by the user; the program saves its settings after the close.
    ASSERT_TRUE(X11Session::key("alt+F4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    settings->save();
    window.reset();

    RunningViewer viewer(dir, QStringLiteral("C.UTF-8"));
    ASSERT_FALSE(viewer.window().isEmpty()) << "no window appeared";
    EXPECT_EQ(viewer.clientArea().size(), size);
    parkPointer();
    QImage restarted;
    const bool same = QTest::qWaitFor(
        [&] {
            restarted = textMask(
                X11Session::grabScreen(headerArea.translated(viewer.clientArea().topLeft())));
            return maskDifference(restarted, after) * 20 <= maskSet(after);
        },
        20000);
    if (!same)
        X11Session::grabScreen().save(QString::fromStdString(dir.file("restart.png")));
    EXPECT_TRUE(same) << maskDifference(restarted, after) << " of " << maskSet(after)
                      << " header pixels differ from the header left behind";
    EXPECT_GT(maskDifference(restarted, before) * 20, maskSet(before))
        << "the restarted header shows the old order";
    EXPECT_TRUE(viewer.close());
}

} // namespace
