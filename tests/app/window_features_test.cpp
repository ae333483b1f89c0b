// Find, copy, drop and the code-page choice in the window (offscreen).

#include "app/find_bar.h"
#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/window_features.h"
#include "app_test_support.h"
#include "session/row_deletion.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <functional>

namespace {

using namespace apptest;

// One Trelm line: NUMMER, and BEZEICHNUNG in the file's own bytes padded
// to its width by its `textChars` characters; GRUNDPREIS 19.99, UVP 24.99.
std::string trelmLine(const std::string& number, const std::string& text, std::size_t textChars) {
    // NUMMER starts right after the fixed seven-digit BBN and is padded to 11 characters. For
    // example, "A1" gets 9 spaces. `number` must therefore be at most 11 characters and
    // `textChars` at most 29.
    std::string line = "1234567" + number;
    line.append(11 - number.size(), ' ');
    line += text;
    // `textChars` counts characters, not bytes, so the BEZEICHNUNG field always ends 29 characters
    // after it starts. For example, "Hammer" with 6 gets 23 spaces.
    line.append(29 - textChars, ' ');
    // The last two 7-digit groups are the prices with two implied decimals: 0001999 shows as 19.99
    // and 0002499 as 24.99, which the copy tests find as "\t19.99\t24.99\t".
    line += "0000000000000"
            "A07001211"
            "0001999"
            "0002499";
    return line;
}

// Every line ends with CR LF, the last one too. So bytes appended after the list start a new line,
// as the Ctrl-Z case below relies on.
std::string list(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Returns an empty string when the field has no value; a value that is not a string makes std::get
// throw.
std::string nummer(TCsvDataSet& table, int row) {
    const auto value = table.fieldValueAt(row, table.fieldByName("NUMMER"));
    return value ? std::get<std::string>(*value) : std::string();
}

class FeaturesTest : public WindowTest {
protected:
    // A window with the articles A1..A5 imported in this order (the start-up
    // sort ran on the empty table, so the rows stay in file order).
    TFORM_TRELMIMPORT& startWithArticles() {
        // Two of the five texts contain "hammer" (A1 and A4), and every row has the price 19.99.
        // The find tests count on both.
        const std::string path = dir.file("five.txt");
        std::ofstream(path, std::ios::binary)
            << list({trelmLine("A1", "Hammer", 6), trelmLine("A2", "Zange", 5),
                     trelmLine("A3", "Schl\xFCssel gro\xDF", 14),
                     trelmLine("A4", "Vorschlaghammer", 15), trelmLine("A5", "Feile", 5)});
        TFORM_TRELMIMPORT& w = start({path});
        // Putting the current row on the first row makes searches begin from A1.
        w.gridView().setCurrentIndex(w.gridModel().index(0, 0));
        return w;
    }
    FindBar& bar() { return *window->features().findBar(); }
    // Keys are typed one by one, as a user would, so each keystroke runs the search on the text
    // typed so far.
    void type(const QString& text) {
        bar().open();
        bar().textEdit()->clear();
        QTest::keyClicks(bar().textEdit(), text);
    }
    // Lets the count of the matches run to its end on the event loop.
    void countDone() {
        // Bounded so that a count that never ends fails the assertion below instead of hanging the
        // test.
        for (int turn = 0; turn < 100000 && bar().counting(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(bar().counting());
    }
    QString findStatus() {
        // Waits for the count first, because the label holds the final "n of m" only once counting
        // is done.
        countDone();
        return bar().statusLabel()->text();
    }
};

TEST_F(FeaturesTest, FindMovesTheCurrentRowWrapsAndCounts) {
    TFORM_TRELMIMPORT& w = startWithArticles();
    showActive();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar().isVisible());
    type(QStringLiteral("HAMMER"));
    EXPECT_EQ(w.gridModel().currentRow(), 0); // the current row itself matches
    // A1 is the first of the two rows that match.
    EXPECT_EQ(findStatus(), QStringLiteral("1 of 2"));
    // Return moves to the next match, A4 in row 3.
    QTest::keyClick(bar().textEdit(), Qt::Key_Return);
    EXPECT_EQ(w.gridModel().currentRow(), 3);
    EXPECT_EQ(findStatus(), QStringLiteral("2 of 2"));
    EXPECT_EQ(nummer(w.data(), w.data().recNo()), "A4") << "the table's cursor follows";
    QTest::keyClick(bar().textEdit(), Qt::Key_F3);
    EXPECT_EQ(w.gridModel().currentRow(), 0) << "wraps at the end";
    QTest::keyClick(bar().textEdit(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(w.gridModel().currentRow(), 3) << "backwards wraps at the start";
    // The file holds the text in single bytes 0xFC and 0xDF; the upper-case Ü and ß typed still
    // find it in row 2.
    type(QString::fromUtf8("SCHLÜSSEL GROß"));
    EXPECT_EQ(w.gridModel().currentRow(), 2);
    // All five rows hold 19.99, and the current row 2 matches itself, so it stays there and is the
    // third of five.
    type(QStringLiteral("19,99"));
    EXPECT_EQ(findStatus(), QStringLiteral("3 of 5"))
        << "prices show with a point here, and are found as written with a comma";
    EXPECT_EQ(w.gridModel().currentRow(), 2);
    type(QStringLiteral("zange"));
    EXPECT_EQ(w.gridModel().currentRow(), 1);
    // Appending X gives "zangeX", which matches nothing.
    QTest::keyClick(bar().textEdit(), Qt::Key_X);
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("no match"));
    EXPECT_EQ(w.gridModel().currentRow(), 1) << "no match leaves the current row";
    QTest::keyClick(bar().textEdit(), Qt::Key_Escape);
    EXPECT_FALSE(bar().isVisible());
}

TEST_F(FeaturesTest, SelectAllMatchesThenCopyAndDelete) {
    TFORM_TRELMIMPORT& w = startWithArticles();
    showActive();
    type(QStringLiteral("hammer"));
    // Selects every matching row, here rows 0 and 3 (A1 and A4).
    QTest::mouseClick(bar().selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(w.gridView().selectedModelRows(), (std::vector<int>{0, 3}));

    w.features().copy1()->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QStringList lines = data->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // titles, two rows, the empty rest behind the last CR LF
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("BBN\tNUMMER\tBEZEICHNUNG\t")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1234567\tA1\tHammer\t")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1234567\tA4\tVorschlaghammer\t")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t19.99\t24.99\t")));
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains(QStringLiteral("<td>Vorschlaghammer</td>")));
    // One row for the titles plus one for each of the two copied rows.
    EXPECT_EQ(data->html().count(QStringLiteral("<tr>")), 3);

    // The grid needs the focus so that Ctrl+Delete reaches it and deletes the selected rows 0 and
    // 3, leaving A2, A3 and A5.
    w.gridView().setFocus();
    QTest::keyClick(&w.gridView(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w.data().rowCount(), 3);
    EXPECT_EQ(nummer(w.data(), 0), "A2");
    EXPECT_EQ(nummer(w.data(), 2), "A5");
}

// Alt+A selects the matches; Ctrl+C and Ctrl+Delete typed in the find
// field act on the grid's rows, not on the field's text.
TEST_F(FeaturesTest, AltASelectsAndTheFindFieldPassesCopyAndDeleteToTheRows) {
    TFORM_TRELMIMPORT& w = startWithArticles();
    showActive();
    type(QStringLiteral("hammer"));
    QTest::keyClick(bar().textEdit(), Qt::Key_A, Qt::AltModifier);
    // The button's shortcut clicks it, and a click is shown before it acts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar().statusLabel()->text() == QStringLiteral("2 selected"); }, 5000));
    EXPECT_EQ(w.gridView().selectedModelRows(), (std::vector<int>{0, 3}));
    ASSERT_TRUE(bar().textEdit()->hasFocus());

    // Emptied first, so the text read below can only come from this Ctrl+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(bar().textEdit(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1234567\tA1\tHammer\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1234567\tA4\tVorschlaghammer\t")));

    // Deletes the selected A1 and A4 while the focus stays in the find field.
    QTest::keyClick(bar().textEdit(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w.data().rowCount(), 3);
    EXPECT_EQ(nummer(w.data(), 0), "A2");
    EXPECT_EQ(bar().textEdit()->text(), QStringLiteral("hammer")) << "the field keeps its text";
}

// The "n of m" names rows of the table it was counted in: when the table
// changes under it, it goes.
TEST_F(FeaturesTest, TheCountIsClearedWhenTheTableChanges) {
    // Each case changes the table in one way after a count of "1 of 2".
    struct Case {
        const char* name;
        std::function<void(TFORM_TRELMIMPORT&)> change;
    };
    const std::vector<Case> cases = {
        {"ClearTable", [](TFORM_TRELMIMPORT& w) { w.cleartable1Click(); }},
        {"Import",
         [this](TFORM_TRELMIMPORT& w) {
             const std::string more = dir.file("more.txt");
             std::ofstream(more, std::ios::binary) << list({trelmLine("A9", "Hammer", 6)});
             w.importFile(more);
         }},
        {"DeleteElsewhere", [](TFORM_TRELMIMPORT& w) { deleteTableRows(w.data(), {1}); }},
        {"Sort", [](TFORM_TRELMIMPORT& w) {
             // Clicking the NUMMER title sorts the table.
             w.dbGrid1TitleClick(*w.dbGrid1().columnByFieldName("NUMMER"));
         }}};
    for (const Case& c : cases) {
        // Each case gets its own working file, named after it.
        setWorkingFile(dir.file(std::string(c.name) + ".csv"));
        TFORM_TRELMIMPORT& w = startWithArticles();
        type(QStringLiteral("hammer"));
        ASSERT_EQ(findStatus(), QStringLiteral("1 of 2")) << c.name;
        c.change(w);
        // Checked at once, without waiting: the change itself must empty the label.
        EXPECT_EQ(bar().statusLabel()->text(), QString()) << c.name;
        // The next search counts the table as it is now.
        QTest::keyClick(bar().textEdit(), Qt::Key_Return);
        EXPECT_NE(findStatus(), QString()) << c.name;
        // Closing and dropping the window lets the next case's startWithArticles build a new one.
        window->close();
        window.reset();
    }
}

// Rows selected stay selected on their records when other rows are deleted
// or imported.
TEST_F(FeaturesTest, TheSelectionFollowsItsRecords) {
    TFORM_TRELMIMPORT& w = startWithArticles();
    // Selects A3 and A4.
    w.gridView().selectModelRows({2, 3});
    // After this deletion A3 and A4 sit at rows 1 and 2, and the selection must move with them.
    deleteTableRows(w.data(), {0});
    std::vector<std::string> selected;
    for (const int row : w.gridView().selectedModelRows())
        selected.push_back(nummer(w.data(), row));
    EXPECT_EQ(selected, (std::vector<std::string>{"A3", "A4"}));
    const std::string more = dir.file("more.txt");
    std::ofstream(more, std::ios::binary) << list({trelmLine("A9", "Hammer", 6)});
    // Importing A9 adds a row; the expected selection stays on the same two records.
    w.importFile(more);
    selected.clear();
    for (const int row : w.gridView().selectedModelRows())
        selected.push_back(nummer(w.data(), row));
    EXPECT_EQ(selected, (std::vector<std::string>{"A3", "A4"}));
}

TEST_F(FeaturesTest, CopyWithoutSelectionTakesTheCurrentRowAndEscapesHtml) {
    const std::string path = dir.file("one.txt");
    // NUMMER and BEZEICHNUNG hold <, >, a double quote and &, all of which the HTML copy must
    // escape; the text is 15 characters.
    std::ofstream(path, std::ios::binary) << list({trelmLine("B<1>", "Rohr 1\" & Muffe", 15)});
    TFORM_TRELMIMPORT& w = start({path});
    // With nothing selected, the copy falls back to the current row.
    w.gridView().selectionModel()->clearSelection();
    w.features().copySelection();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Two CR LFs: one ends the title line and one ends the single row.
    EXPECT_EQ(data->text().count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(data->html().contains(
        QStringLiteral("<td>B&lt;1&gt;</td><td>Rohr 1&quot; &amp; Muffe</td>")))
        << data->html().toStdString();
}

TEST_F(FeaturesTest, HiddenColumnsAreNeitherSearchedNorCopied) {
    TFORM_TRELMIMPORT& w = startWithArticles();
    // The column is hidden in the grid and then the view is synced, so both agree before the
    // search.
    w.dbGrid1().columnByFieldName("BEZEICHNUNG")->setVisible(false);
    w.gridView().syncFromGrid();
    type(QStringLiteral("zange"));
    // "zange" appears only in BEZEICHNUNG, so hiding that column leaves no match.
    EXPECT_EQ(bar().statusLabel()->text(), QStringLiteral("no match"));
    w.features().copySelection();
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("BEZEICHNUNG")));
}

TEST_F(FeaturesTest, DroppedFilesAreImportedInOrderAndAFolderIsReported) {
    TFORM_TRELMIMPORT& w = start();
    const std::string a = dir.file("a.txt");
    const std::string b = dir.file("b.txt");
    std::ofstream(a, std::ios::binary) << list({trelmLine("A1", "Erste", 5)});
    std::ofstream(b, std::ios::binary)
        << list({trelmLine("B1", "Zweite", 6), trelmLine("B2", "Dritte", 6)});
    // The folder sits between the two files. It is reported and skipped, b's rows come first, and
    // a's row is still imported after it.
    w.features().importFiles({b, dir.path().string(), a});
    ASSERT_EQ(w.data().rowCount(), 3);
    EXPECT_EQ(nummer(w.data(), 0), "B1");
    EXPECT_EQ(nummer(w.data(), 2), "A1");
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"Cannot import " + dir.path().string() +
                                                          ": File access denied"});
}

// The File > Code page entry captioned `name`, or nullptr.
QAction* codePageChoice(TFORM_TRELMIMPORT& w, const QString& name) {
    // Returns the first entry whose caption matches exactly.
    for (QAction* choice : w.features().codePageMenu()->actions())
        if (choice->text() == name)
            return choice;
    return nullptr;
}

TEST_F(FeaturesTest, CodePageChoiceAndStatusPanel) {
    const std::string path = dir.file("dos.txt");
    // Byte 0x81 is ü in DOS code page 850, which the automatic choice picks for this file.
    std::ofstream(path, std::ios::binary) << list({trelmLine("D1", "Schl\x81ssel", 9)});
    TFORM_TRELMIMPORT& w = start({path});
    EXPECT_EQ(w.features().codePagePanel()->text(), QStringLiteral("Code page: DOS 850"));
    const auto value = w.data().fieldValueAt(0, w.data().fieldByName("BEZEICHNUNG"));
    ASSERT_TRUE(value);
    EXPECT_EQ(std::get<std::string>(*value), "Schl\xFCssel");

    // File > Code page > UTF-8, then Open File.
    QAction* utf8 = codePageChoice(w, QStringLiteral("UTF-8"));
    ASSERT_NE(utf8, nullptr);
    utf8->trigger();
    EXPECT_EQ(w.features().importCodePage(), CodePage::Utf8);
    dialogs.answerOpen(path);
    // Opening imports the same file again as row 1, this time read as UTF-8.
    w.openFile1Click();
    EXPECT_EQ(w.features().codePagePanel()->text(),
              QStringLiteral("Code page: UTF-8; 1 character replaced by ?"));
    const auto forced = w.data().fieldValueAt(1, w.data().fieldByName("BEZEICHNUNG"));
    ASSERT_TRUE(forced);
    EXPECT_EQ(std::get<std::string>(*forced), "Schl?ssel");

    // ISO-8859-15 keeps its euro sign at 0xA4; a Ctrl-Z that cuts off the
    // rest of the list is said in the panel with its line.
    QAction* latin9 = codePageChoice(w, QStringLiteral("ISO-8859-15"));
    ASSERT_NE(latin9, nullptr);
    latin9->trigger();
    const std::string cut = dir.file("cut.txt");
    std::ofstream(cut, std::ios::binary)
        << list({trelmLine("E1", "Pfand 0,25 \xA4", 12)}) + "\x1A" + "more\r\n";
    dialogs.answerOpen(cut);
    w.openFile1Click();
    EXPECT_EQ(w.features().codePagePanel()->text().toStdString(),
              std::string("Code page: ISO-8859-15; cut by a Ctrl-Z in line 2, 6 bytes after "
                          "it not read"));
    // Row 2, because each open adds to the rows already imported.
    const auto euro = w.data().fieldValueAt(2, w.data().fieldByName("BEZEICHNUNG"));
    ASSERT_TRUE(euro);
    // The euro read from 0xA4 in ISO-8859-15 is held in the table as byte 0x80.
    EXPECT_EQ(std::get<std::string>(*euro), "Pfand 0,25 \x80");
}

} // namespace
