// The window as a user meets it: keyboard selection and Ctrl+Delete, a
// working file that cannot be loaded, the Word and Excel 2007 types, the
// default column widths.

#include "app/grid_view.h"
#include "app/price_list_model.h"
#include "app/working_file_error_dialog.h"
#include "app_test_support.h"
#include "grid/db_grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

using namespace apptest;

class SelectionTest : public WindowTest {
protected:
    void SetUp() override {
        start({writePriceList(dir, "list.txt", 250)});
        showActive();
        view().setFocus();
    }
    GridView& view() { return window->gridView(); }

    // The NUMMER of table row `row`.
    std::string number(int row) {
        const auto value = window->data().fieldValueAt(row, window->data().fieldByName("NUMMER"));
        return value ? std::get<std::string>(*value) : std::string();
    }
    bool holdsNumber(const std::string& wanted) {
        for (int row = 0; row < window->data().rowCount(); ++row)
            if (number(row) == wanted)
                return true;
        return false;
    }
    void clickRow(int row) {
        const QRect cell = view().visualRect(view().model()->index(row, 1));
        QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // The view's current row, the table's cursor and the status bar agree on
    // `row` (0-based) of `count`.
    void expectAllOn(int row, int count) {
        EXPECT_EQ(view().currentIndex().row(), row);
        EXPECT_EQ(window->data().recNo(), row);
        EXPECT_EQ(status(), QStringLiteral("  %1 of %2").arg(row + 1).arg(count));
    }
};

// Fault: after a click on row 235 and Ctrl+End the grid still had row 235
// selected, unseen at the other end of the list, and Ctrl+Delete deleted it
// instead of row 250, where the indicator and the status bar stood.
TEST_F(SelectionTest, CtrlEndThenCtrlDeleteDeletesTheRowTheUserSeesMarked) {
    clickRow(234);
    const std::string clicked = number(234);
    const std::string last = number(249);
    QTest::keyClick(&view(), Qt::Key_End, Qt::ControlModifier);
    expectAllOn(249, 250);
    EXPECT_EQ(view().selectedModelRows(), std::vector<int>{249});
    QTest::keyClick(&view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->data().rowCount(), 249);
    EXPECT_TRUE(holdsNumber(clicked));
    EXPECT_FALSE(holdsNumber(last));
    expectAllOn(248, 249);
}

struct MoveCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int currentAfter;
};

class KeyboardMove : public SelectionTest, public ::testing::WithParamInterface<MoveCase> {};

// Every keyboard move without Shift leaves exactly the row it arrives at
// marked, whatever was selected before.
TEST_P(KeyboardMove, WithoutShiftMarksOnlyTheNewRow) {
    const MoveCase& c = GetParam();
    clickRow(10);
    const QRect other = view().visualRect(view().model()->index(12, 1));
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier, other.center());
    ASSERT_EQ(view().selectedModelRows(), (std::vector<int>{10, 12}));
    QTest::keyClick(&view(), c.key, c.modifiers);
    EXPECT_EQ(view().currentIndex().row(), c.currentAfter);
    EXPECT_EQ(view().selectedModelRows(), std::vector<int>{c.currentAfter});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMove,
    ::testing::Values(MoveCase{"Down", Qt::Key_Down, Qt::NoModifier, 13},
                      MoveCase{"CtrlDown", Qt::Key_Down, Qt::ControlModifier, 13},
                      MoveCase{"CtrlUp", Qt::Key_Up, Qt::ControlModifier, 11},
                      MoveCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 0},
                      MoveCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 249}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, ShiftMovesExtendTheSelectionAndCtrlDeleteDeletesThemAll) {
    clickRow(100);
    QTest::keyClick(&view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view().selectedModelRows(), (std::vector<int>{100, 101, 102}));
    const std::string after = number(103);
    QTest::keyClick(&view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->data().rowCount(), 247);
    EXPECT_EQ(number(100), after);
    EXPECT_EQ(view().currentIndex().row(), window->data().recNo());
    EXPECT_EQ(status(), QStringLiteral("  %1 of 247").arg(window->data().recNo() + 1));
}

TEST_F(SelectionTest, CtrlDeleteWithNothingMarkedDeletesTheCurrentRow) {
    clickRow(5);
    view().selectionModel()->clearSelection();
    const std::string current = number(5);
    QTest::keyClick(&view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->data().rowCount(), 249);
    EXPECT_FALSE(holdsNumber(current));
}

// --- A working file that cannot be loaded ----------------------------------------

class BadWorkingFile : public WindowTest {
protected:
    // A working file of `cells` cells a line, more than the table takes.
    std::string writeBadWorkingFile(int cells = 100) {
        const std::string path = dir.file("TD.csv");
        std::ofstream out(path, std::ios::binary);
        for (int line = 0; line < 3; ++line) {
            for (int cell = 0; cell < cells; ++cell)
                out << (cell ? "," : "") << "c" << cell;
            out << "\r\n";
        }
        return path;
    }
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("TD.csv.bad-", 0) == 0)
                names.push_back(entry.path().string());
        return names;
    }
};

// Fault: a working file of 100 cells a line failed every start with an
// error that did not name it, and Open File then imported nothing and said
// nothing.
TEST_F(BadWorkingFile, SetAsideRenamesItBesideAndStartsEmpty) {
    const std::string path = writeBadWorkingFile();
    const std::string original = readFile(path);
    workingFileDialog.answer = true;
    const std::string list = writePriceList(dir, "list.txt", 4);
    auto& w = start({list});
    ASSERT_EQ(workingFileDialog.asked.size(), 1u);
    EXPECT_EQ(workingFileDialog.asked[0].path, path);
    EXPECT_NE(workingFileDialog.asked[0].error.find("MAXCOLUMNS"), std::string::npos);
    EXPECT_TRUE(reporter.messages.empty());
    const std::vector<std::string> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0], workingFileDialog.asked[0].asideName);
    EXPECT_EQ(readFile(aside[0]), original);
    // The table opened empty and took the command-line file.
    EXPECT_TRUE(w.data().active());
    EXPECT_EQ(w.data().rowCount(), 4);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(aside[0]), original);
}

TEST_F(BadWorkingFile, KeepLeavesItAndOpenFileSaysWhyNothingIsImported) {
    const std::string path = writeBadWorkingFile();
    const std::string original = readFile(path);
    workingFileDialog.answer = false;
    auto& w = start();
    ASSERT_EQ(workingFileDialog.asked.size(), 1u);
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_FALSE(w.data().active());
    dialogs.answerOpen(writePriceList(dir, "list.txt", 4));
    w.openFile1Click();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_NE(reporter.messages[0].find(path), std::string::npos) << reporter.messages[0];
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readFile(path), original);
}

TEST(WorkingFileErrorText, NamesTheFileItsFolderAndTheNameItGetsAside) {
    const std::string text = workingFileErrorText("/home/u/prices/TD.csv", "Internal limit reached",
                                                  "/home/u/prices/TD.csv.bad-20260101-120000");
    EXPECT_NE(text.find("TD.csv in the folder /home/u/prices"), std::string::npos) << text;
    EXPECT_NE(text.find("Internal limit reached."), std::string::npos);
    EXPECT_NE(text.find("TD.csv.bad-20260101-120000"), std::string::npos);
}

TEST(SetAsideName, CountsPastNamesInUse) {
    TempDir dir;
    const std::string path = dir.file("TD.csv");
    const auto when = std::chrono::system_clock::now();
    const std::string first = setAsideName(path, when);
    EXPECT_EQ(first.rfind(path + ".bad-", 0), 0u);
    EXPECT_EQ(first.size(), path.size() + std::string(".bad-YYYYMMDD-HHMMSS").size());
    std::ofstream(first) << "x";
    EXPECT_EQ(setAsideName(path, when), first + "-2");
}

// --- The name's extension and the file type ----------------------------------------

struct TypeCase {
    const char* name;
    int filterIndex;
    const char* fileName;
    const char* begins; // the first bytes of the format written
};

class SaveType : public WindowTest, public ::testing::WithParamInterface<TypeCase> {};

// Fault: "CSV" and b.html gave a file b.html holding CSV, and "MS Excel
// 2007" and m.csv a workbook named .csv, which the opener then handed to
// the wrong program. A known export extension decides the format; a name
// without one takes the chosen type's.
TEST_P(SaveType, TheKnownExtensionDecidesElseTheType) {
    const TypeCase& c = GetParam();
    start({writePriceList(dir, "list.txt", 3)});
    dialogs.answerSave(dir.file(c.fileName), c.filterIndex);
    window->export1Click();
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages[0];
    const std::string written = readFile(dir.file(c.fileName));
    EXPECT_EQ(written.substr(0, std::string(c.begins).size()), c.begins);
    EXPECT_EQ(opener.opened, std::vector<std::string>{dir.file(c.fileName)});
}

INSTANTIATE_TEST_SUITE_P(
    Types, SaveType,
    ::testing::Values(TypeCase{"Docx", 6, "out.docx", "PK"}, TypeCase{"Xlsx", 7, "out.xlsx", "PK"},
                      TypeCase{"XlsType", 2, "out.xls", "\xD0\xCF\x11\xE0"},
                      TypeCase{"DocNameUnderDocxType", 6, "out.doc", "{\\rtf"},
                      TypeCase{"DocxNameUnderDocType", 1, "out.docx", "PK"},
                      TypeCase{"HtmlNameUnderCsvType", 4, "b.html", "<"},
                      TypeCase{"CsvNameUnderXlsxType", 7, "m.csv", "BBN,NUMMER,"},
                      TypeCase{"UpperCaseTxtUnderHtmlType", 3, "t.TXT", "BBN,NUMMER,"},
                      TypeCase{"XmlNameUnderWordType", 1, "x.xml", "<?xml"},
                      TypeCase{"RtfNameUnderExcelType", 2, "r.rtf", "{\\rtf"},
                      TypeCase{"XlsxNameUnderHtmlType", 3, "w.xlsx", "PK"},
                      TypeCase{"UnknownExtensionUnderXlsxType", 7, "m.dat", "PK"},
                      TypeCase{"NoExtensionUnderXlsType", 2, "plain", "\xD0\xCF\x11\xE0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompletionCase {
    const char* name;
    std::string typed;
    int filterIndex;
    std::string saved;
};

class CompletedName : public ::testing::TestWithParam<CompletionCase> {};

// What the save dialog saves under: a known export extension stays, any
// other name gets the chosen type's extension.
TEST_P(CompletedName, KeepsAKnownExtensionAndAddsTheType) {
    EXPECT_EQ(completedExportFileName(GetParam().typed, GetParam().filterIndex), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CompletedName,
    ::testing::Values(CompletionCase{"Plain", "/d/prices", 4, "/d/prices.csv"},
                      CompletionCase{"UnknownExtension", "/d/prices.2024", 3, "/d/prices.2024.htm"},
                      CompletionCase{"TrailingDot", "/d/prices.", 5, "/d/prices.xml"},
                      CompletionCase{"KnownOtherType", "/d/b.html", 4, "/d/b.html"},
                      CompletionCase{"KnownUpperCase", "/d/B.XLSX", 1, "/d/B.XLSX"},
                      CompletionCase{"DotInFolderOnly", "/d.csv/prices", 7, "/d.csv/prices.xlsx"},
                      CompletionCase{"Word2007", "/d/brief", 6, "/d/brief.docx"},
                      CompletionCase{"WordDoc", "/d/brief", 1, "/d/brief.doc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The next save dialog proposes the type of what was written.
TEST_F(WindowTest, TheNextDialogProposesTheTypeOfTheNameWritten) {
    start({writePriceList(dir, "list.txt", 2)});
    dialogs.answerSave(dir.file("b.html"), 4);
    dialogs.answerSave(dir.file("m.xlsx"), 1);
    dialogs.answerSave(dir.file("r.rtf"), 7);
    dialogs.answerSave(std::nullopt);
    for (int i = 0; i < 4; ++i)
        window->export1Click();
    ASSERT_EQ(dialogs.proposed.size(), 4u);
    EXPECT_EQ(dialogs.proposed[1].filterIndex, 3); // HTML
    EXPECT_EQ(dialogs.proposed[2].filterIndex, 7); // MS Excel 2007
    EXPECT_EQ(dialogs.proposed[3].filterIndex, 1); // MS Word, which .rtf is
    EXPECT_EQ(dialogs.proposed[3].fileName, dir.file("r.rtf"));
}

// --- Default column widths ---------------------------------------------------------------

// Fault: the default widths cut the last EAN digit and crowded the BBN
// digits: the width counted a rounded-down digit and no cell margins.
TEST_F(WindowTest, DefaultWidthsShowEveryDigitOfTheGeneratedData) {
    start({writePriceList(dir, "list.txt", 50)});
    window->show();
    GridView& view = window->gridView();
    for (const char* name : {"BBN", "NUMMER", "EAN", "GRUNDPREIS", "UVP", "WARENGRUPPE"}) {
        const TColumn* column = window->dbGrid1().columnByFieldName(name);
        ASSERT_NE(column, nullptr);
        const int section = window->gridModel().sectionOf(column);
        for (int row = 0; row < 50; ++row) {
            const QModelIndex index = view.model()->index(row, section);
            EXPECT_FALSE(view.cellTextCutOff(index))
                << name << " row " << row << ": " << index.data().toString().toStdString();
        }
    }
}

} // namespace
