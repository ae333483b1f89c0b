// The window's drop, copy and find under the real X server, driven by real
// input: files dragged from another program (a small drag source, as a file
// manager drags them), keys typed through XTEST, and the clipboard read
// back by another X client (xclip).

#include "app/error_report.h"
#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/window_features.h"
#include "x11_session.h"
#include "x11_window_fixture.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {

using namespace apptest;

// A short Trelm line as suppliers' tools write them: BBN, NUMMER padded to
// 11, BEZEICHNUNG padded to 29 (its bytes as given), the EAN of zeros, the
// fields up to the prices, and the two prices; CR LF.
std::string shortLine(const std::string& nummer, const std::string& description) {
    char line[128];
    std::snprintf(line, sizeof line, "1234567%-11s%-29s0000000000000A07001211%s%s\r\n",
                  nummer.c_str(), description.c_str(), "0001999", "0002499");
    return line;
}

// Two price lists: b.txt in Windows-1252 and a.txt from DOS, where byte 0x81
// is a u umlaut (Windows-1252 has no character there).
struct TwoLists {
    std::string windows;
    std::string dos;
};

TwoLists writeTwoLists(const TempDir& dir) {
    return {dir.write("b.txt", shortLine("B1", "Zweite") + shortLine("B2", "Dritte Sorte")),
            dir.write("a.txt", shortLine("A1", "Schl\x81ssel"))};
}

// The first three cells of each line of copied text (CR LF lines), joined
// by tabs.
std::vector<std::string> firstThreeCells(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t cut = line.find('\t');
        for (int more = 0; more < 2 && cut != std::string::npos; ++more)
            cut = line.find('\t', cut + 1);
        lines.push_back(line.substr(0, cut));
        at = end + 1;
    }
    return lines;
}

// Presses Ctrl+C and waits until another X client reads lines whose first
// three cells are `expected` from the clipboard (what was copied before is
// cleared first, so that it cannot stand in for this copy).
testing::AssertionResult ctrlCCopies(const std::vector<std::string>& expected) {
    QGuiApplication::clipboard()->clear();
    if (!X11Session::key("ctrl+c"))
        return testing::AssertionFailure() << "xdotool failed";
    std::string text;
    // The copy is done once another program gets the rows from the server.
    if (QTest::qWaitFor(
            [&] {
                text = X11Session::clipboardText();
                return firstThreeCells(text) == expected;
            },
            30000))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the clipboard holds:\n" << text;
}

// Counts the drag events the window receives, so that the test lets go of
// the button only once the window has answered the drag.
class DragWatcher : public QObject {
public:
    int moves = 0;
    int drops = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            ++moves;
        else if (event->type() == QEvent::Drop)
            ++drops;
        return QObject::eventFilter(watched, event);
    }
};

// Answers the error boxes captioned "Viewer" with a real Return key once
// each is on the screen, and keeps their texts.
class ErrorBoxAnswerer {
public:
    ErrorBoxAnswerer() {
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerShownBox(); });
        m_poll.start();
    }
    std::vector<QString> texts;

private:
    void answerShownBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_answered || !box->isVisible() || !box->windowHandle() ||
            !box->windowHandle()->isExposed() || !box->isActiveWindow())
            return;
        m_answered = box;
        texts.push_back(box->windowTitle() + QStringLiteral(": ") + box->text());
        X11Session::xdotoolDetached({"key", "--clearmodifiers", "Return"});
    }
    QTimer m_poll;
    QMessageBox* m_answered = nullptr;
};

// A drag source drags b.txt, a folder and a.txt (a DOS list) onto the
// window: the folder's error box, captioned "Viewer", is shown and answered
// with Return, and both lists are imported in the order given, the DOS
// umlaut converted; Ctrl+A, Ctrl+C then copy the title line and the rows in
// that order, as text and as an HTML table.
TEST_F(X11WindowTest, DroppedListsArriveInOrderAndCopyAsTextAndHtml) {
    const TwoLists lists = writeTwoLists(dir);
    fs::create_directory(dir.path() / "folder");
    MessageBoxErrorReporter errorBoxes;
    setErrorReporter(&errorBoxes);
    start();
    errorBoxes.setParent(window.get());
    window->move(400, 200);
    showForReal();
    DragWatcher drags;
    window->installEventFilter(&drags);

    QProcess source;
    source.start(QStringLiteral(TRELM_X11_DRAG_SOURCE),
                 {QString::fromStdString(lists.windows),
                  QString::fromStdString((dir.path() / "folder").string()),
                  QString::fromStdString(lists.dos)});
    ASSERT_TRUE(source.waitForStarted(10000));
    // The source's window, put in the top left corner; the button goes down
    // inside it, which starts the drag.
    ASSERT_TRUE(X11Session::xdotoolServing(
        {"search", "--sync", "--onlyvisible", "--name", "^trelm drag source$", "windowmove",
         "--sync", "%1", "0", "0", "mousemove", "--window", "%1", "60", "60", "mousedown", "1"}));
    const QRect grid = globalRect(*window->gridView().viewport());
    const QPoint from(60, 60);
    const QPoint to = grid.center();
    for (int step = 1; step <= 6; ++step) {
        const QPoint at = from + (to - from) * step / 6;
        ASSERT_TRUE(X11Session::xdotoolServing(
            {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}));
    }
    // The window has seen the drag over it and answered (within the same
    // event) that it takes the files; then the button goes up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drags.moves > 0; }, 30000))
        << "no drag reached the window";
    ErrorBoxAnswerer answerer;
    ASSERT_TRUE(X11Session::xdotoolServing({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().rowCount() == 3; }, 60000))
        << window->data().rowCount() << " rows; boxes: " << answerer.texts.size();
    EXPECT_EQ(drags.drops, 1);
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_TRUE(answerer.texts[0].startsWith(QStringLiteral("Viewer: ")))
        << answerer.texts[0].toStdString();
    EXPECT_NE(answerer.texts[0].indexOf(QStringLiteral("folder")), -1)
        << answerer.texts[0].toStdString();
    source.kill();
    source.waitForFinished(10000);

    // A click on the first row (the pointer, still where the drop was, has
    // to move for xdotool to see the click through).
    GridView& view = window->gridView();
    const QRect firstRow = view.visualRect(view.model()->index(0, 1));
    ASSERT_TRUE(X11Session::click(view.viewport()->mapToGlobal(firstRow.center())));
    ASSERT_TRUE(X11Session::key("ctrl+a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedModelRows().size() == 3; }, 10000));
    EXPECT_TRUE(ctrlCCopies({"BBN\tNUMMER\tBEZEICHNUNG", "1234567\tB1\tZweite",
                             "1234567\tB2\tDritte Sorte", "1234567\tA1\tSchl\xC3\xBCssel"}));
    const std::string html = X11Session::clipboard("text/html");
    EXPECT_NE(html.find("<td>Schl\xC3\xBCssel</td>"), std::string::npos) << html;
    std::size_t rows = 0;
    for (std::size_t at = html.find("<tr>"); at != std::string::npos;
         at = html.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 4u) << html;
}

// Ctrl+F, "DRITTE" typed and Esc leave the current row on the row found,
// so that Ctrl+C copies it alone; then Alt+F4 closes the window, and the
// working file goes with it.
TEST_F(X11WindowTest, EscKeepsTheFoundRowForCtrlCAndAltF4ClosesTheWindow) {
    const TwoLists lists = writeTwoLists(dir);
    start({lists.windows, lists.dos});
    showForReal();
    ASSERT_EQ(window->data().rowCount(), 3);

    ASSERT_TRUE(X11Session::key("ctrl+f"));
    FindBar& bar = *window->features().findBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->hasFocus(); }, 10000));
    ASSERT_TRUE(X11Session::xdotool({"type", "--delay", "50", "DRITTE"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.textEdit()->text() == "DRITTE"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->data().recNo() == 1; }, 10000))
        << "the search stands on the row that holds the text; now on " << window->data().recNo();
    ASSERT_TRUE(X11Session::key("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.isVisible(); }, 10000));
    EXPECT_TRUE(ctrlCCopies({"BBN\tNUMMER\tBEZEICHNUNG", "1234567\tB2\tDritte Sorte"}));

    const std::string id = std::to_string(window->winId());
    ASSERT_TRUE(X11Session::xdotoolServing(
        {"windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 30000))
        << "the window did not close";
    EXPECT_FALSE(window->data().active());
    EXPECT_FALSE(fs::exists(dir.file("TD.csv"))) << "the working file stayed";
}

} // namespace
