// What the window tells the user, checked where the user meets it on a real
// X server with a window manager: cut prices, the typed extension in the
// real save dialog, a failing desktop opener, the record counter and the
// progress windows as the window manager sees them.

#include "app/export_formats.h"
#include "app/grid_header.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/progress_dialog.h"
#include "grid/db_grid.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace apptest;

// The visible tooltip's text; empty when none shows.
QString visibleToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return static_cast<QLabel*>(widget)->text();
    return {};
}

// The global rectangle of a cell, inside its grid lines.
QRect cellOnScreen(GridView& view, const QModelIndex& index) {
    const QRect cell = view.visualRect(index);
    return QRect(view.viewport()->mapToGlobal(cell.topLeft()), cell.size()).adjusted(1, 1, -1, -1);
}

// Fault: a right-aligned price in a column narrower than its text showed its
// left part, "8.761" for 8.761,26 €, which reads as another price. The user
// narrows GRUNDPREIS by dragging its title's edge; every price then shows the
// same fill mark, whatever its digits, and the tooltip gives the price.
TEST_F(X11WindowTest, ANarrowedPriceShowsTheFillMarkAndItsTooltip) {
    start({writePriceList(dir, "list.txt", 30)});
    showForReal();
    GridView& view = window->gridView();
    GridHeader& header = *view.titleHeader();
    TColumn* price = window->dbGrid1().columnByFieldName("GRUNDPREIS");
    const int section = window->gridModel().sectionOf(price);
    const int fitted = header.sectionSize(section);
    // At the default width every price shows whole.
    for (int row = 0; row < 30; ++row)
        ASSERT_FALSE(view.cellTextCutOff(view.model()->index(row, section))) << row;

    view.scrollToTop();
    QTest::qWait(200);
    // Two rows of the same banding whose prices differ in their digits.
    const QModelIndex first = view.model()->index(0, section);
    int other = 2;
    while (other < 30 && view.model()->index(other, section).data() == first.data())
        other += 2;
    ASSERT_LT(other, 30);
    const QModelIndex second = view.model()->index(other, section);
    const QImage wholeFirst = textMask(X11Session::grabScreen(cellOnScreen(view, first)));
    const QImage wholeSecond = textMask(X11Session::grabScreen(cellOnScreen(view, second)));
    ASSERT_GT(maskDifference(wholeFirst, wholeSecond), 0) << "two different prices";

    // Drag the title's right edge 40 pixels to the left.
    const int edge = header.sectionViewportPosition(section) + header.sectionSize(section) - 1;
    const QPoint grip = header.viewport()->mapToGlobal(QPoint(edge, header.height() / 2));
    ASSERT_TRUE(X11Session::xdotool({"mousemove", "--sync", std::to_string(grip.x()),
                                     std::to_string(grip.y()), "mousedown", "1"}));
    ASSERT_TRUE(X11Session::xdotool({"mousemove", "--sync", std::to_string(grip.x() - 40),
                                     std::to_string(grip.y()), "mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.sectionSize(section) <= fitted - 30; }, 5000));
    EXPECT_EQ(price->width(), header.sectionSize(section)) << "the user's width is the grid's";
    QTest::qWait(200);

    ASSERT_TRUE(view.cellTextCutOff(first));
    EXPECT_TRUE(view.shownText(first).startsWith(QStringLiteral("##")))
        << view.shownText(first).toStdString();
    const QImage cutFirst = textMask(X11Session::grabScreen(cellOnScreen(view, first)));
    const QImage cutSecond = textMask(X11Session::grabScreen(cellOnScreen(view, second)));
    // Drawn in part, the two prices' digits would differ on the screen.
    EXPECT_GT(maskSet(cutFirst), 0) << "the cell is not blank";
    EXPECT_EQ(maskDifference(cutFirst, cutSecond), 0);
    if (const char* keep = std::getenv("TRELM_X11_KEEP_SCREENS"))
        X11Session::grabScreen(globalRect(*window))
            .save(QString::fromStdString(std::string(keep) + "/fill_mark.png"));

    // The pointer rests on the cell: the tooltip shows the whole price.
    const QPoint centre = cellOnScreen(view, first).center();
    ASSERT_TRUE(X11Session::xdotool(
        {"mousemove", "--sync", std::to_string(centre.x()), std::to_string(centre.y())}));
    ASSERT_TRUE(QTest::qWaitFor([] { return !visibleToolTip().isEmpty(); }, 10000));
    EXPECT_EQ(visibleToolTip(), first.data().toString());

    // A new import does not undo the user's width.
    window->importFile(writePriceList(dir, "more.txt", 5, 9));
    EXPECT_EQ(header.sectionSize(section), price->width());
    EXPECT_LE(price->width(), fitted - 30);
}

// Fault: "INFO" and "RABATTGRUPPE" were cut at the default widths, and
// prices did not fit their columns. Every title, with a sort marker, and
// every text of the rows fits the default width.
TEST_F(X11WindowTest, DefaultWidthsFitEveryTitleAndText) {
    start({writePriceList(dir, "list.txt", 200)});
    showForReal();
    GridView& view = window->gridView();
    GridHeader& header = *view.titleHeader();
    // A marker on every title in turn.
    for (int section = 0; section < header.count(); ++section) {
        if (header.visualIndex(section) == header.count() - 1)
            continue; // the stretched last column
        window->dbGrid1TitleClick(*window->gridModel().columnAt(section));
        EXPECT_FALSE(header.titleCutOff(section))
            << window->gridModel().columnAt(section)->fieldName();
        for (int row = 0; row < 200; ++row)
            ASSERT_FALSE(view.cellTextCutOff(view.model()->index(row, section)))
                << window->gridModel().columnAt(section)->fieldName() << " row " << row;
    }
}

// Fault: the user chose "CSV" and typed b.html and got a file b.html holding
// CSV; "MS Excel 2007" and m.csv gave a workbook named .csv. Here the name
// is typed into the real save dialog.
TEST_F(X11WindowTest, TheExtensionTypedInTheSaveDialogDecidesTheFormat) {
    struct Case {
        const char* type;  // the file type chosen
        const char* typed; // the name typed
        const char* saved; // the file written
        const char* begins;
    };
    const Case cases[] = {{"CSV", "b.html", "b.html", "<"},
                          {"MS Excel 2007", "m.csv", "m.csv", "BBN,NUMMER,"},
                          {"HTML", "plain", "plain.htm", "<"},
                          {"MS Word 2007", "w.xlsx", "w.xlsx", "PK"}};
    MainWindowServices services;
    services.workingFilePath = dir.file("TD.csv");
    services.arguments = {writePriceList(dir, "list.txt", 4)};
    services.fileOpener = &opener;
    services.errorReporter = &reporter;
    services.waitCursor = &waitCursor;
    services.exportClasses = programExportClasses(documentServers);
    window = std::make_unique<TFORM_TRELMIMPORT>(std::move(services)); // Qt's own dialogs
    showForReal();
    window->saveDialog1().fileName = dir.file("DBGridExport.doc");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool typed = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (typed || !dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                return;
            typed = true;
            for (const QString& filter : dialog->nameFilters())
                if (filter.startsWith(QString::fromLatin1(c.type) + QStringLiteral(" (")))
                    dialog->selectNameFilter(filter);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::qWait(100);
            // Typed as the user types: select what is proposed, type over it.
            X11Session::xdotoolDetached(
                {"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "20", c.typed});
            ASSERT_TRUE(QTest::qWaitFor([&] { return name->text() == QString(c.typed); }, 10000))
                << name->text().toStdString();
            X11Session::xdotoolDetached({"key", "Return"});
        });
        poll.start();
        opener.opened.clear();
        window->export1Click();
        poll.stop();
        ASSERT_TRUE(typed);
        ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
        const std::string saved = dir.file(c.saved);
        EXPECT_EQ(readFile(saved).substr(0, std::string(c.begins).size()), c.begins);
        EXPECT_EQ(opener.opened, std::vector<std::string>{saved});
        EXPECT_EQ(window->statusPanel(0)->text().toStdString(), " Exported 4 rows to " + saved);
    }
}

// Fault: when the desktop could not open the exported file, nothing was
// shown. The program's own opener runs xdg-open from PATH, as the desktop
// does; here PATH leads to one that fails as a desktop without a program
// for the type does, and then to none at all.
TEST_F(X11WindowTest, AFailingOpenerIsSaidInTheStatusBar) {
    const std::string bin = dir.file("bin");
    fs::create_directory(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\n"
                  "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                  "exit 3\n";
    }
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restore{oldPath};

    MainWindowServices services;
    services.workingFilePath = dir.file("TD.csv");
    services.arguments = {writePriceList(dir, "list.txt", 5)};
    services.fileDialogs = &dialogs;
    services.errorReporter = &reporter;
    services.waitCursor = &waitCursor;
    services.exportClasses = programExportClasses(documentServers);
    window = std::make_unique<TFORM_TRELMIMPORT>(std::move(services)); // the desktop's opener
    showForReal();
    QLabel& panel = *window->statusPanel(0);

    const std::string target = dir.file("out.csv");
    dialogs.answerSave(target, 4);
    window->export1Click();
    const QString failed = QString::fromStdString(
        " Exported 5 rows to " + target +
        ", but it could not be opened: no program is set up to open files of this type "
        "(xdg-open: no method available for opening '" +
        target + "')");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.text() == failed; }, 20000))
        << panel.text().toStdString();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(reporter.messages.empty());
    // The panel is too narrow for it all: it shows the start and the end,
    // and the whole text as its tooltip.
    QTest::qWait(100);
    EXPECT_FALSE(isUniform(X11Session::grabScreen(globalRect(panel).adjusted(2, 2, -2, -2))));
    const QPoint onPanel = globalRect(panel).center();
    ASSERT_TRUE(X11Session::xdotool(
        {"mousemove", "--sync", std::to_string(onPanel.x()), std::to_string(onPanel.y())}));
    ASSERT_TRUE(QTest::qWaitFor([] { return !visibleToolTip().isEmpty(); }, 10000));
    EXPECT_EQ(visibleToolTip(), failed);

    // No opener on PATH at all.
    setenv("PATH", dir.file("nothing").c_str(), 1);
    dialogs.answerSave(dir.file("again.csv"), 4);
    window->export1Click();
    EXPECT_EQ(panel.text().toStdString(),
              " Exported 5 rows to " + dir.file("again.csv") +
                  ", but it could not be opened: no program to open files was found (xdg-open "
                  "is not installed)");
}

// Fault: an empty table counted "1 of 0". Clear Table by its real shortcut.
TEST_F(X11WindowTest, AnEmptyTableCountsZeroOfZero) {
    start();
    showForReal();
    EXPECT_EQ(status(), QStringLiteral("  0 of 0"));
    window->importFile(writePriceList(dir, "list.txt", 3));
    EXPECT_EQ(status(), QStringLiteral("  3 of 3"));
    const QRect counter = globalRect(*window->statusPanel(1)).adjusted(2, 2, -2, -2);
    QTest::qWait(100);
    const QImage threeOfThree = textMask(X11Session::grabScreen(counter));
    ASSERT_TRUE(X11Session::key("ctrl+shift+Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 0; }, 5000));
    EXPECT_EQ(status(), QStringLiteral("  0 of 0"));
    QTest::qWait(200);
    // The screen shows the new count.
    const QImage zeroOfZero = textMask(X11Session::grabScreen(counter));
    EXPECT_GT(maskSet(zeroOfZero), 0);
    EXPECT_GT(maskDifference(zeroOfZero, threeOfThree), 0);
}

// Fault: the XML export's progress window had neither frame nor title, and
// every progress window had minimise and maximise buttons. The window
// manager's view of each progress window, read while it shows.
TEST_F(X11WindowTest, ProgressWindowsAreTitledDialogsAboveTheMainWindow) {
    start({writePriceList(dir, "list.txt", 20000)});
    showForReal();
    const unsigned long mainId = window->winId();
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setInterval(0);

    struct Seen {
        std::string name, type, transientFor, actions, motifHints, frame, stacking;
        unsigned long id = 0;
    };
    bool waiting = false;
    const auto watch = [&](Seen& seen) {
        return QObject::connect(&dialog, &TProgressDialog::textChanged, [&] {
            if (seen.id != 0 || waiting || !dialog.isShown())
                return;
            const unsigned long id = dialog.window()->winId();
            // Until the window manager has framed the window, it has not
            // decided what the window may do. The work waits here for the
            // frame, so that a fast export cannot end before it: the events
            // processed meanwhile send the map request to the X server.
            waiting = true;
            const auto framed = [&] {
                return X11Session::windowProperty(id, "_NET_FRAME_EXTENTS").find('=') !=
                       std::string::npos;
            };
            QDeadlineTimer guard(20000);
            while (dialog.isShown() && !framed() && !guard.hasExpired())
                QTest::qWait(20);
            waiting = false;
            if (!dialog.isShown() || !framed())
                return;
            seen.id = id;
            seen.name = X11Session::windowProperty(id, "_NET_WM_NAME");
            seen.type = X11Session::windowProperty(id, "_NET_WM_WINDOW_TYPE");
            seen.transientFor = X11Session::windowProperty(id, "WM_TRANSIENT_FOR");
            seen.actions = X11Session::windowProperty(id, "_NET_WM_ALLOWED_ACTIONS");
            seen.motifHints = X11Session::windowProperty(id, "_MOTIF_WM_HINTS");
            seen.frame = X11Session::windowProperty(id, "_NET_FRAME_EXTENTS");
            seen.stacking = X11Session::windowProperty(0, "_NET_CLIENT_LIST_STACKING");
        });
    };
    const auto hex = [](unsigned long id) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        return std::string(text);
    };
    // Where window `id` stands in xprop's list of window ids; npos if absent.
    const auto positionOf = [&](const std::string& list, unsigned long id) {
        const std::string wanted = hex(id);
        for (std::size_t at = list.find(wanted); at != std::string::npos;
             at = list.find(wanted, at + 1)) {
            const std::size_t end = at + wanted.size();
            if (end == list.size() || list[end] == ',' || list[end] == '\n')
                return at;
        }
        return std::string::npos;
    };
    const auto check = [&](const Seen& seen, const std::string& title) {
        ASSERT_NE(seen.id, 0u) << "the progress window was framed while it showed";
        EXPECT_NE(seen.name.find("\"" + title + "\""), std::string::npos) << seen.name;
        EXPECT_NE(seen.type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << seen.type;
        EXPECT_NE(positionOf(seen.transientFor, mainId), std::string::npos) << seen.transientFor;
        EXPECT_NE(seen.actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << seen.actions;
        for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_EQ(seen.actions.find(refused), std::string::npos) << seen.actions;
        // The buttons the window manager draws: flags, functions, decorations.
        unsigned flags = 0, functions = 0, decorations = 0;
        const std::size_t hintsAt = seen.motifHints.find('=');
        ASSERT_NE(hintsAt, std::string::npos) << seen.motifHints;
        std::sscanf(seen.motifHints.c_str() + hintsAt + 1, "%x, %x, %x", &flags, &functions,
                    &decorations);
        constexpr unsigned kDecorations = 0x2, kAll = 0x1, kTitle = 0x8, kMinimize = 0x20,
                           kMaximize = 0x40;
        EXPECT_TRUE(flags & kDecorations) << seen.motifHints;
        EXPECT_FALSE(decorations & kAll) << seen.motifHints;
        EXPECT_TRUE(decorations & kTitle) << seen.motifHints;
        EXPECT_FALSE(decorations & (kMinimize | kMaximize)) << seen.motifHints;
        // A frame with a title bar: left, right, top, bottom; the top holds it.
        int left = 0, right = 0, top = 0, bottom = 0;
        const std::size_t equals = seen.frame.find('=');
        ASSERT_NE(equals, std::string::npos);
        std::sscanf(seen.frame.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top,
                    &bottom);
        EXPECT_GT(top, bottom) << seen.frame;
        // Above the main window in the window manager's stacking order.
        const std::size_t mainAt = positionOf(seen.stacking, mainId);
        const std::size_t progressAt = positionOf(seen.stacking, seen.id);
        ASSERT_NE(mainAt, std::string::npos) << seen.stacking;
        ASSERT_NE(progressAt, std::string::npos) << seen.stacking;
        EXPECT_GT(progressAt, mainAt) << seen.stacking;
    };

    Seen xml;
    auto connection = watch(xml);
    dialogs.answerSave(dir.file("out.xml"), 5);
    window->export1Click();
    QObject::disconnect(connection);
    check(xml, "Exporting to XML...");

    Seen import;
    connection = watch(import);
    window->importFile(writePriceList(dir, "big.txt", 1000000, 5));
    QObject::disconnect(connection);
    check(import, "Importing big.txt...");
}

} // namespace
