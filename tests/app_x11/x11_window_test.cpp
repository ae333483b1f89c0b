// The main window under a real X server and window manager, driven by real
// input events, checked on the screen as the user sees it.

#include "../app/app_test_support.h"
#include "app/find_bar.h"
#include "app/grid_header.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "app/window_features.h"
#include "base/windows1252.h"
#include "grid/db_grid.h"
#include "supplier_lists.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <fstream>

namespace {

using namespace apptest;

// Fault: during a long export the progress window stayed blank and nothing
// reacted to the mouse, because no event of the window was ever handled.
// Here the bar is read from the screen twice while the rows are written, and
// a real click on Cancel stops the export with the old file unchanged.
TEST_F(X11WindowTest, TheProgressBarGrowsOnScreenAndCancelKeepsTheOldFile) {
    start({writePriceList(dir, "list.txt", 300000)});
    showForReal();
    const std::string target = dir.file("out.csv");
    std::ofstream(target) << "old contents";
    TProgressDialog& dialog = window->progressDialog1();
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    std::vector<int> barPixels;
    bool cancelSent = false;
    QObject::connect(&dialog, &TProgressDialog::textChanged, [&](const QString& text) {
        if (!dialog.isShown() || cancelSent)
            return;
        const int percent = text.mid(11).section(QLatin1Char('%'), 0, 0).toInt();
        auto* bar = dialog.window()->findChild<QProgressBar*>();
        auto* cancel = dialog.window()->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        if (!bar || !cancel || percent < 5)
            return;
        // The window is painted before this report returns to the exporter;
        // what the server shows now is the state of the last report.
        barPixels.push_back(countPixelsNear(X11Session::grabScreen(globalRect(*bar)), highlight));
        if (barPixels.size() == 1) {
            X11Session::grabScreen().save(QString::fromStdString(dir.file("progress.png")));
        } else if (percent >= 30 && barPixels.back() > barPixels.front()) {
            // The window repaints a few times a second, not at every report:
            // a fast export can pass many reports between two paints, so the
            // click waits for a paint that shows the bar grown.
            cancelSent = true;
            const QPoint centre = cancel->mapToGlobal(cancel->rect().center());
            X11Session::xdotoolDetached({"mousemove", std::to_string(centre.x()),
                                         std::to_string(centre.y()), "click", "1"});
            // The export waits in this report until the click has come
            // through the X server, so a fast machine cannot finish first.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.cancelled(); }, 10000))
                << "the Cancel click did not come through";
        }
    });
    dialogs.answerSave(target, 4);
    window->export1Click();
    ASSERT_GE(barPixels.size(), 2u);
    EXPECT_GT(barPixels.front(), 0);
    EXPECT_GT(barPixels.back(), barPixels.front());
    EXPECT_TRUE(cancelSent);
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_NE(window->statusPanel(0)->text().indexOf(QStringLiteral("Export cancelled")), -1);
    if (const char* keep = std::getenv("TRELM_X11_KEEP_SCREENS"))
        fs::copy_file(dir.file("progress.png"), std::string(keep) + "/progress.png",
                      fs::copy_options::overwrite_existing);
}

// Fault: click row 235, Ctrl+End, Ctrl+Delete deleted row 235, which the
// user no longer saw marked, instead of row 250.
TEST_F(X11WindowTest, CtrlEndThenCtrlDeleteRemovesTheLastRowFromTheScreen) {
    start({writePriceList(dir, "list.txt", 250)});
    showForReal();
    GridView& view = window->gridView();
    const int nummer = window->gridModel().sectionOf(window->dbGrid1().columnByFieldName("NUMMER"));
    view.scrollTo(view.model()->index(234, nummer));
    QTest::qWait(100);
    const QRect cell = view.visualRect(view.model()->index(234, nummer));
    ASSERT_TRUE(X11Session::click(view.viewport()->mapToGlobal(cell.center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().recNo() == 234; }, 5000));
    const std::string number235 = view.model()->index(234, nummer).data().toString().toStdString();
    // Ctrl+End goes to the last row's last column; Home back to its first.
    ASSERT_TRUE(X11Session::key("ctrl+End"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().recNo() == 249; }, 5000));
    ASSERT_TRUE(X11Session::key("Home"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.horizontalScrollBar()->value() == 0; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(status(), QStringLiteral("  250 of 250"));
    auto nummerOnScreen = [&](int row) {
        const QRect rect = view.visualRect(view.model()->index(row, nummer));
        return X11Session::grabScreen(
            QRect(view.viewport()->mapToGlobal(rect.topLeft()), rect.size())
                .adjusted(1, 1, -1, -1));
    };
    const QImage row248Before = textMask(nummerOnScreen(247));
    const QImage row249Before = textMask(nummerOnScreen(248));
    ASSERT_FALSE(isUniform(row249Before)) << "row 249 shows its number";

    ASSERT_TRUE(X11Session::key("ctrl+Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 249; }, 5000));
    QTest::qWait(200);
    // The current row on the screen is row 249, showing what row 249
    // showed before; row 235 is still in the table.
    EXPECT_EQ(view.currentIndex().row(), 248) << view.currentIndex().isValid();
    // The same text, up to a few pixels of anti-aliasing over another
    // background; row 248's number differs in far more.
    const QImage row249After = textMask(nummerOnScreen(248));
    const int sameText = maskDifference(row249After, row249Before);
    const int otherText = maskDifference(row249After, row248Before);
    EXPECT_LT(sameText, maskSet(row249Before) / 4);
    EXPECT_GT(otherText, 2 * sameText) << sameText;
    EXPECT_EQ(view.model()->index(234, nummer).data().toString().toStdString(), number235);
    if (const char* keep = std::getenv("TRELM_X11_KEEP_SCREENS"))
        X11Session::grabScreen().save(
            QString::fromStdString(std::string(keep) + "/after_delete.png"));
    // The indicator's arrow stands on that row.
    const QRect indicator(
        view.verticalHeader()->mapToGlobal(
            QPoint(0, view.verticalHeader()->sectionViewportPosition(248))),
        QSize(view.verticalHeader()->width(), view.verticalHeader()->sectionSize(248)));
    EXPECT_FALSE(isUniform(X11Session::grabScreen(indicator.adjusted(1, 1, -1, -1))));
    // Indicator, status bar and table cursor on the same row.
    EXPECT_EQ(window->data().recNo(), 248);
    EXPECT_EQ(status(), QStringLiteral("  249 of 249"));
}

// Fault: the Fusion style draws a sunken header section like a raised one,
// so a title did not look pressed while the mouse button was held on it.
TEST_F(X11WindowTest, ATitleLooksPressedWhileTheButtonIsHeld) {
    start({writePriceList(dir, "list.txt", 20)});
    showForReal();
    GridHeader& header = *window->gridView().titleHeader();
    const int section =
        window->gridModel().sectionOf(window->dbGrid1().columnByFieldName("NUMMER"));
    const QRect title(header.sectionViewportPosition(section), 0, header.sectionSize(section),
                      header.height());
    const QRect onScreen(header.viewport()->mapToGlobal(title.topLeft()), title.size());
    const QPoint centre = onScreen.center();
    const QImage up = X11Session::grabScreen(onScreen);
    ASSERT_TRUE(X11Session::xdotool({"mousemove", "--sync", std::to_string(centre.x()),
                                     std::to_string(centre.y()), "mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.pressedSection() == section; }, 5000));
    QTest::qWait(200);
    const QImage down = X11Session::grabScreen(onScreen);
    ASSERT_TRUE(X11Session::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.pressedSection() == -1; }, 5000));
    QTest::qWait(200);
    const QImage released = X11Session::grabScreen(onScreen);
    EXPECT_LT(meanGrey(down) + 10, meanGrey(up)) << "the pressed title is darker";
    EXPECT_NEAR(meanGrey(released), meanGrey(up), 8);
    // The release was a click: sorted by NUMMER, descending.
    EXPECT_EQ(window->sortedField(), "NUMMER");
}

// Fault: the window title read "Trelm Datei-Format Import — Viewer".
TEST_F(X11WindowTest, TheWindowTitleIsExactlyTheCaption) {
    start();
    showForReal();
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("Trelm Datei-Format Import"));
    const std::string id = std::to_string(window->winId());
    const std::string command = "xdotool getwindowname " + id + " > " + dir.file("name.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(dir.file("name.txt")), "Trelm Datei-Format Import\n");
}

// Fault: a working file of 100 cells a line failed every start with a box
// that did not name it. The real box names file and folder; a real click
// on "Set Aside" renames it and the window starts empty.
TEST_F(X11WindowTest, TheBadWorkingFileBoxNamesTheFileAndSetsItAside) {
    const std::string path = dir.file("TD.csv");
    {
        std::ofstream out(path, std::ios::binary);
        for (int cell = 0; cell < 100; ++cell)
            out << (cell ? "," : "") << cell;
        out << "\r\n";
    }
    MessageBoxWorkingFileErrorDialog realBox;
    QString boxText;
    QImage boxOnScreen;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (clicked || !box || !box->isVisible() || !box->windowHandle() ||
            !box->windowHandle()->isExposed())
            return;
        auto* setAside = box->findChild<QPushButton*>(QStringLiteral("SetAsideButton"));
        if (!setAside)
            return;
        clicked = true;
        QTest::qWait(200);
        boxText = box->text();
        boxOnScreen = X11Session::grabScreen(QRect(box->mapToGlobal(QPoint(0, 0)), box->size()));
        X11Session::xdotoolDetached(
            {"mousemove", "--sync",
             std::to_string(setAside->mapToGlobal(setAside->rect().center()).x()),
             std::to_string(setAside->mapToGlobal(setAside->rect().center()).y()), "click", "1"});
    });
    poll.start();
    MainWindowServices services;
    services.workingFilePath = path;
    services.fileDialogs = &dialogs;
    services.fileOpener = &opener;
    services.errorReporter = &reporter;
    services.waitCursor = &waitCursor;
    services.workingFileErrorDialog = &realBox;
    window = std::make_unique<TFORM_TRELMIMPORT>(std::move(services));
    poll.stop();
    ASSERT_TRUE(clicked);
    EXPECT_NE(boxText.indexOf(QStringLiteral("TD.csv in the folder ") +
                              QString::fromStdString(dir.path().string())),
              -1)
        << boxText.toStdString();
    EXPECT_FALSE(isUniform(boxOnScreen));
    EXPECT_TRUE(window->data().active());
    EXPECT_FALSE(fs::exists(path));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        aside += entry.path().filename().string().rfind("TD.csv.bad-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(aside, 1);
    if (const char* keep = std::getenv("TRELM_X11_KEEP_SCREENS"))
        boxOnScreen.save(QString::fromStdString(std::string(keep) + "/bad_working_file.png"));
}

// Fault: a Windows-1252 list with „quotes“ came into the grid as "äExtraô"
// and a DOS list's "90°" as "90ø". Both lists are opened at start-up by
// default, all rows selected and copied with real keys, and the grid's text
// read back from the X clipboard by another program.
TEST_F(X11WindowTest, QuotesAndDegreesReachTheGridAndTheClipboardAsWritten) {
    using namespace supplierlists;
    const SupplierList quotes =
        makeList({"Quotes", Text::QuotedNames, Encoding::Windows1252, 12, 50});
    const SupplierList degrees = makeList({"Degrees", Text::DosUnits, Encoding::Dos850, 12});
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    start({write("quotes.txt", quotes.bytes), write("degrees.txt", degrees.bytes)});
    showForReal();
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("CodePagePanel"))
                  ->text()
                  .toStdString()
                  .find("DOS 850"),
              std::string::npos);

    GridView& view = window->gridView();
    view.scrollTo(view.model()->index(0, 1));
    QTest::qWait(200);
    const QRect cell = view.visualRect(view.model()->index(0, 1));
    ASSERT_TRUE(X11Session::click(view.viewport()->mapToGlobal(cell.center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedModelRows().size() == 1; }, 5000))
        << view.selectedModelRows().size() << " rows selected, current "
        << view.currentIndex().row();
    // Shift and a click on the last row select all rows.
    view.scrollTo(view.model()->index(23, 1));
    QTest::qWait(200);
    const QRect last = view.visualRect(view.model()->index(23, 1));
    ASSERT_TRUE(X11Session::xdotool({"keydown", "shift"}));
    ASSERT_TRUE(X11Session::click(view.viewport()->mapToGlobal(last.center())));
    ASSERT_TRUE(X11Session::xdotool({"keyup", "shift"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedModelRows().size() == 24; }, 5000))
        << view.selectedModelRows().size();
    ASSERT_TRUE(X11Session::key("ctrl+c"));
    QProcess xclip;
    QString pasted;
    // The copy is done once another program gets the rows from the server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            xclip.start(
                QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
                return false;
            pasted = QString::fromUtf8(xclip.readAllStandardOutput());
            return pasted.count(QStringLiteral("\n")) == 25;
        },
        20000))
        << pasted.toStdString();

    const QStringList lines = pasted.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 25);
    const int description =
        lines[0].split(QLatin1Char('\t')).indexOf(QStringLiteral("BEZEICHNUNG"));
    ASSERT_GE(description, 0) << lines[0].toStdString();
    std::vector<ListLine> expected = quotes.lines;
    expected.insert(expected.end(), degrees.lines.begin(), degrees.lines.end());
    // A value with a double quote (½") comes quoted, as in the CSV export.
    const auto unquoted = [](QString cell) {
        if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) &&
            cell.endsWith(QLatin1Char('"')))
            cell =
                cell.mid(1, cell.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return cell.toStdString();
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(unquoted(lines[int(i) + 1].split(QLatin1Char('\t'))[description]),
                  windows1252::toUtf8(expected[i].description))
            << "row " << i + 1;
}

// Fault: "Select all matches" merged the selection match by match, a cost
// that grew with the square of the matches, so that a common word froze the
// window for a minute. Here a common word on 200,000 rows is selected with
// Alt+A typed into the find field, Ctrl+C typed there too copies the rows,
// and another program (xclip) reads them back from the clipboard.
TEST_F(X11WindowTest, AltASelectsEveryMatchOfACommonWordAndCtrlCCopiesThem) {
    start({writePriceList(dir, "big.txt", 200000)});
    showForReal();
    TCsvDataSet& table = window->data();
    ASSERT_EQ(table.rowCount(), 200000);
    // The rows whose shown texts hold the word, read cell by cell.
    const QString word = QStringLiteral("schraube");
    int expected = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int i = 0; i < window->dbGrid1().columnCount(); ++i) {
            const TField* field = window->dbGrid1().column(i).field();
            const QString shown =
                QString::fromStdString(displayTextOf(*field, table.fieldValueAt(row, *field)));
            if (shown.contains(word, Qt::CaseInsensitive)) {
                ++expected;
                break;
            }
        }
    }
    ASSERT_GT(expected, 5000) << "a common word";

    ASSERT_TRUE(X11Session::key("ctrl+f"));
    FindBar& bar = *window->features().findBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->hasFocus(); }, 5000));
    ASSERT_TRUE(X11Session::xdotool({"type", "--delay", "20", "Schraube"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->text() == "Schraube"; }, 5000));
    ASSERT_TRUE(X11Session::key("alt+a"));
    const QString selected = QStringLiteral("%1 selected").arg(expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.statusLabel()->text() == selected; }, 60000))
        << bar.statusLabel()->text().toStdString();
    EXPECT_EQ(window->gridView().selectedModelRows().size(), std::size_t(expected));
    QTest::qWait(300);
    EXPECT_EQ(bar.statusLabel()->text(), selected) << "no count overwrites it afterwards";
    if (const char* keep = std::getenv("TRELM_X11_KEEP_SCREENS"))
        X11Session::grabScreen().save(
            QString::fromStdString(std::string(keep) + "/select_all_matches.png"));

    ASSERT_TRUE(X11Session::key("ctrl+c"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::clipboard()->ownsClipboard(); }, 30000));
    // Another X client asks for the text; this process serves it meanwhile.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 60000));
    const QStringList lines =
        QString::fromUtf8(xclip.readAllStandardOutput()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), expected + 2) << "a title line, the rows, the rest behind the last";
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("BBN\tNUMMER\tBEZEICHNUNG\t")));
    int holding = 0;
    for (int i = 1; i <= expected; ++i)
        holding += lines[i].contains(word, Qt::CaseInsensitive) ? 1 : 0;
    EXPECT_EQ(holding, expected);
    EXPECT_EQ(bar.textEdit()->text(), QStringLiteral("Schraube")) << "the field kept its text";
}

} // namespace
