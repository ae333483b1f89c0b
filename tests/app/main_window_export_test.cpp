// The export command end to end: the save dialog's choice picks the format,
// the exporter writes the file, the progress dialog follows, and the file is
// opened unless the export failed.

#include "app/export_formats.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"

#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <cstdlib>

namespace {

using namespace apptest;

// Counts matches that may overlap, because each search restarts one character after the last hit:
// "aaa" holds "aa" twice.
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Stands in for a format whose exporter lives elsewhere: writes its format's
// name, so a test sees which class the window picked.
template <const char* Name> class NamedExport : public TCustomDBGridExport {
public:
    using TCustomDBGridExport::TCustomDBGridExport;

protected:
    // Writes the template's Name, so the file's text shows which registered class ran. The
    // temporary stream is flushed and closed at the end of the statement, which is why closeOutput
    // has nothing left to do.
    bool generateOutput() override {
        std::ofstream(fileName()) << Name;
        return true;
    }
    void closeOutput() override {}
};
// Writes its file, then records an error and goes on, as an exporter whose
// last write failed after the rows were out.
class ErrorAfterTheRowsExport : public TCustomDBGridExport {
public:
    using TCustomDBGridExport::TCustomDBGridExport;

protected:
    // The handler is called inside the catch so the error it records is the runtime_error just
    // thrown; the regression test expects its text, "Write error", in the report.
    bool generateOutput() override {
        std::ofstream(fileName()) << "a partial export";
        try {
            throw std::runtime_error("Write error");
        } catch (...) {
            handleExportError();
        }
        // Reports success even though an error was recorded, so the window must act on the
        // recorded error and not on this return value.
        return true;
    }
    void closeOutput() override {}
};

// Named constexpr arrays, because NamedExport takes a pointer template argument and a string
// literal cannot be passed there directly.
constexpr char kWordName[] = "word";
constexpr char kExcelName[] = "excel";

class ExportTest : public WindowTest {
protected:
    // Starts with `rows` generated articles and returns the export's file name.
    void startWithRows(int rows, std::optional<TExportClassRegistry> classes = std::nullopt) {
        // With zero rows no argument is passed, so start-up imports nothing and the table stays
        // empty.
        std::vector<std::string> arguments;
        if (rows > 0)
            arguments.push_back(writePriceList(dir, "list.txt", rows));
        start(arguments, std::move(classes));
    }

    // The NUMMER of the table's first row.
    std::string firstNumber() {
        // fieldValueAt gives an empty optional for a null field, which is turned into an empty
        // string.
        const auto value = window->data().fieldValueAt(0, window->data().fieldByName("NUMMER"));
        return value ? std::get<std::string>(*value) : std::string();
    }

    // Runs the export command choosing `name` with file type `filterIndex`.
    void exportTo(const std::string& name, int filterIndex) {
        // The answer is queued before the click because export1Click opens the save dialog and
        // takes the prepared answer from it. As these tests use it, filter index 1 is Word, 2
        // Excel, 3 HTML, 4 CSV and 5 XML.
        dialogs.answerSave(name, filterIndex);
        window->export1Click();
    }
};

TEST_F(ExportTest, CsvWritesCommaSeparatedValuesInGridOrderAndOpensTheFile) {
    startWithRows(3);
    const std::string target = dir.file("out.csv");
    exportTo(target, 4);
    // The streamed text is evaluated only when the assertion fails, so front() is read only when
    // there is a message.
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    const std::string csv = readFile(target);
    // The header follows the grid's column order, and each name, the last one included, is
    // followed by a comma.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "BBN,NUMMER,BEZEICHNUNG,GRUNDPREIS,UVP,INFO,EAN,WARENGRUPPE,VERPACKUNGSEINHEIT,"
              "RABATTGRUPPE,MWST,LEER,ZUSATZ,");
    // Four line ends: one for the header and one for each of the three rows.
    EXPECT_EQ(countOf(csv, "\r\n"), 4);
    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
}

TEST_F(ExportTest, HtmlWritesOneTableRowPerRecord) {
    startWithRows(3);
    const std::string target = dir.file("out.html");
    exportTo(target, 3);
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    const std::string html = readFile(target);
    EXPECT_EQ(countOf(html, "<table"), 1);
    // Three matches, one for each record, so only rows that open with a td cell are counted.
    EXPECT_EQ(countOf(html, "<tr><td"), 3);
    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
}

TEST_F(ExportTest, XmlWritesAWellFormedDataPacket) {
    startWithRows(3);
    const std::string target = dir.file("out.xml");
    exportTo(target, 5);
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    const std::string xml = readFile(target);
    EXPECT_EQ(countOf(xml, "<ROW "), 3);
    // xmllint exits with 0 only when the file parses; --noout keeps it from printing the document.
    // The path is single-quoted for the shell.
    EXPECT_EQ(std::system(("/usr/bin/xmllint --noout '" + target + "'").c_str()), 0);
    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
}

TEST_F(ExportTest, WordWritesADocumentWithTheRowsAndOpensIt) {
    startWithRows(3);
    const std::string target = dir.file("out.doc");
    exportTo(target, 1);
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    const std::string document = readFile(target);
    // A ".doc" name is written as RTF, which word processors open.
    EXPECT_EQ(document.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(document.find(firstNumber()), std::string::npos);
    // The caption is still readable after the dialog has closed, so the Word exporter's caption is
    // checked after the export.
    EXPECT_EQ(window->progressDialog1().caption(), "Exporting to MS Word...");
    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
}

TEST_F(ExportTest, ExcelWritesAWorkbookThatXlrdReads) {
    startWithRows(3);
    const std::string target = dir.file("out.xls");
    exportTo(target, 2);
    ASSERT_TRUE(reporter.messages.empty()) << reporter.messages.front();
    // The script prints the row count, the header cell of column 1 and the first data cell of
    // column 1. Three rows plus the header give 4, and column 1 is NUMMER because BBN comes first.
    const std::string script =
        "import sys, xlrd\n"
        "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(sheet.nrows, sheet.cell_value(0, 1), sheet.cell_value(1, 1))\n";
    const std::string out = dir.file("xlrd.txt");
    // The script is wrapped in single quotes for the shell, so it must contain none itself.
    ASSERT_EQ(
        std::system(
            ("/usr/bin/python3 -c '" + script + "' '" + target + "' > '" + out + "'").c_str()),
        0);
    EXPECT_EQ(readFile(out), "4 NUMMER " + firstNumber() + "\n");
    EXPECT_EQ(opener.opened, std::vector<std::string>{target});
}

TEST_F(ExportTest, WordAndExcelTypesRunTheirRegisteredExporters) {
    // Starts from the program's own registry and replaces only the Word and Excel classes; the
    // other formats keep their exporters.
    TExportClassRegistry classes = programExportClasses(documentServers);
    classes.registerClass(TExportFormat::efWord, exportClassOf<NamedExport<kWordName>>());
    classes.registerClass(TExportFormat::efExcel, exportClassOf<NamedExport<kExcelName>>());
    startWithRows(2, classes);
    // A name of no export format's extension: the type decides.
    exportTo(dir.file("a.out"), 1);
    exportTo(dir.file("b.out"), 2);
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(readFile(dir.file("a.out")), "word");
    EXPECT_EQ(readFile(dir.file("b.out")), "excel");
    // Both files are opened, in the order they were exported.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{dir.file("a.out"), dir.file("b.out")}));
}

TEST_F(ExportTest, AFormatWithoutExporterIsReportedAndNothingOpens) {
    TExportClassRegistry classes = programExportClasses(documentServers);
    // A null class makes Word unavailable: one report, nothing opened, and no file created.
    classes.registerClass(TExportFormat::efWord, nullptr);
    startWithRows(2, classes);
    exportTo(dir.file("x.doc"), 1);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], exportNotAvailableMessage(TExportFormat::efWord));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(fs::exists(dir.file("x.doc")));
}

TEST_F(ExportTest, AFailingExportIsReportedTheFileNotOpenedAndTheProgressClosed) {
    startWithRows(3);
    // The parent folder does not exist, so the exporter cannot create the file.
    const std::string target = dir.file("no-such-dir") + "/out.csv";
    exportTo(target, 4);
    ASSERT_EQ(reporter.messages.size(), 1u);
    // The message names the file and says what to do.
    EXPECT_EQ(reporter.messages[0].rfind("Cannot export to " + target, 0), 0u)
        << reporter.messages[0];
    EXPECT_NE(reporter.messages[0].find("then export again"), std::string::npos);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(window->progressDialog1().isShown());
}

// Regression: the window wrote the chosen file directly, so an exporter that
// recorded an error after the rows left a partial file in place of the old one.
TEST_F(ExportTest, AnErrorRecordedAfterTheRowsKeepsTheOldFile) {
    TExportClassRegistry classes = programExportClasses(documentServers);
    classes.registerClass(TExportFormat::efHTML, exportClassOf<ErrorAfterTheRowsExport>());
    startWithRows(2, classes);
    // Old content the export must not overwrite once its exporter has recorded an error.
    std::ofstream(dir.file("out.html")) << "the previous export";
    exportTo(dir.file("out.html"), 3);
    ASSERT_EQ(reporter.messages.size(), 1u);
    // The report names the file and ends with the recorded exception's text.
    EXPECT_EQ(reporter.messages[0].rfind(
                  "Cannot export to " + dir.file("out.html") + ": Write error.", 0),
              0u)
        << reporter.messages[0];
    // The old text surviving shows that a failed export leaves the chosen file untouched.
    EXPECT_EQ(readFile(dir.file("out.html")), "the previous export");
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(window->progressDialog1().isShown());
}

// Regression: choosing an imported price list as the export's file replaced
// the list by the export.
TEST_F(ExportTest, AnImportedPriceListIsRefusedAsTheExportsFile) {
    startWithRows(3);
    const std::string list = dir.file("list.txt");
    const std::string before = readFile(list);
    // list.txt is the file imported at start-up, so the export must refuse it and leave its bytes
    // as they were.
    exportTo(list, 4);
    EXPECT_EQ(reporter.messages,
              std::vector<std::string>{"Cannot export to " + list + ": it is the price list " +
                                       list + ". Choose another file, then export again"});
    EXPECT_EQ(readFile(list), before);
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(ExportTest, CancellingTheDialogExportsAndOpensNothing) {
    startWithRows(3);
    // An empty answer stands for a cancelled dialog.
    dialogs.answerSave(std::nullopt);
    window->export1Click();
    EXPECT_EQ(dialogs.saveCalls, 1);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(window->progressDialog1().isShown());
    // After a cancel the dialog still holds the default name it proposed.
    EXPECT_EQ(window->saveDialog1().fileName, "DBGridExport.doc");
}

TEST_F(ExportTest, TheDialogProposesWordFirstAndThenTheLastChoice) {
    startWithRows(1);
    // Two exports let the test compare the first proposal, the defaults, with the second, which
    // repeats the choice made in the first.
    exportTo(dir.file("first.csv"), 4);
    exportTo(dir.file("second.html"), 3);
    ASSERT_EQ(dialogs.proposed.size(), 2u);
    EXPECT_EQ(dialogs.proposed[0].fileName, "DBGridExport.doc");
    EXPECT_EQ(dialogs.proposed[0].filterIndex, 1);
    EXPECT_EQ(dialogs.proposed[0].defaultExt, "doc");
    EXPECT_EQ(dialogs.proposed[0].filter, ExportFilter);
    EXPECT_EQ(dialogs.proposed[1].fileName, dir.file("first.csv"));
    EXPECT_EQ(dialogs.proposed[1].filterIndex, 4);
}

TEST_F(ExportTest, WithOpenFileAfterExportUncheckedNothingOpens) {
    startWithRows(2);
    // Triggering the checkable action once clears its default check, so the file is still written
    // but not opened.
    window->mnuOpenFile()->trigger();
    exportTo(dir.file("out.csv"), 4);
    EXPECT_TRUE(fs::exists(dir.file("out.csv")));
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(ExportTest, HiddenColumnsAreNotExported) {
    startWithRows(2);
    // The hidden BBN column is left out of the output. Index 12 is ZUSATZ, the last of the
    // thirteen header names, and moving it to 0 puts it first.
    window->dbGrid1().columnByFieldName("BBN")->setVisible(false);
    window->dbGrid1().moveColumn(12, 0); // ZUSATZ first
    exportTo(dir.file("out.csv"), 4);
    const std::string csv = readFile(dir.file("out.csv"));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "ZUSATZ,NUMMER,BEZEICHNUNG,GRUNDPREIS,UVP,INFO,EAN,WARENGRUPPE,VERPACKUNGSEINHEIT,"
              "RABATTGRUPPE,MWST,LEER,");
}

TEST_F(ExportTest, AnExistingFileIsReplaced) {
    startWithRows(1);
    std::ofstream(dir.file("out.csv")) << "old content that is longer than the export";
    exportTo(dir.file("out.csv"), 4);
    // The old text is looked for anywhere in the file, so any bytes left over from it would fail
    // the check.
    EXPECT_EQ(readFile(dir.file("out.csv")).find("old content"), std::string::npos);
}

// With no rows no progress text is ever set, yet the header is written and the file is still
// opened.
TEST_F(ExportTest, AnEmptyTableClosesTheProgressAtOnceAndStillOpensTheFile) {
    startWithRows(0);
    QSignalSpy texts(&window->progressDialog1(), &TProgressDialog::textChanged);
    exportTo(dir.file("empty.csv"), 4);
    EXPECT_EQ(texts.count(), 0);
    EXPECT_FALSE(window->progressDialog1().isShown());
    EXPECT_EQ(readFile(dir.file("empty.csv")).find("BBN,"), 0u);
    EXPECT_EQ(opener.opened.size(), 1u);
}

// Collects the first argument of each textChanged emission, the new text, in emission order.
std::vector<QString> progressTexts(const QSignalSpy& spy) {
    std::vector<QString> texts;
    for (const QList<QVariant>& call : spy)
        texts.push_back(call.at(0).toString());
    return texts;
}

// With max 3: 1/3 is 33.3% and shows 33, 2/3 is 66.7% and shows 67; a fifth text repeats 100%.
TEST_F(ExportTest, ThreeRowsShowZeroThirtyThreeSixtySevenAndHundredPercent) {
    startWithRows(3);
    // Interval 0: every report is shown.
    window->progressDialog1().setInterval(0);
    QSignalSpy spy(&window->progressDialog1(), &TProgressDialog::textChanged);
    exportTo(dir.file("out.csv"), 4);
    // The closing report repeats the last one.
    EXPECT_EQ(progressTexts(spy),
              (std::vector<QString>{"Exporting (0% finished)", "Exporting (33% finished)",
                                    "Exporting (67% finished)", "Exporting (100% finished)",
                                    "Exporting (100% finished)"}));
    EXPECT_EQ(window->progressDialog1().caption(), "Exporting to CSV/Text...");
    EXPECT_FALSE(window->progressDialog1().isShown());
}

// Eight rows give positions 0 to 8, nine texts, plus the repeated closing one: ten. 1/8 is 12.5%
// and shows 12, 3/8 is 37.5% and shows 38, so a half goes to the even number.
TEST_F(ExportTest, EightRowsRoundHalvesToTheEvenPercent) {
    startWithRows(8);
    window->progressDialog1().setInterval(0);
    QSignalSpy spy(&window->progressDialog1(), &TProgressDialog::textChanged);
    exportTo(dir.file("out.html"), 3);
    const auto texts = progressTexts(spy);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[1], QStringLiteral("Exporting (12% finished)"));
    EXPECT_EQ(texts[3], QStringLiteral("Exporting (38% finished)"));
    EXPECT_EQ(texts[4], QStringLiteral("Exporting (50% finished)"));
}

// One call of exportProgress with its expected text and visibility; shownAfter says whether the
// dialog is still visible after the call.
struct ProgressCase {
    const char* name;
    std::uint32_t max;
    std::uint32_t position;
    const char* text; // nullptr: the text stays as it was
    bool shownAfter;
};

class ProgressHandler : public WindowTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressHandler, SetsTheTextAndHidesAtTheEnd) {
    const ProgressCase& c = GetParam();
    start();
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setText("before");
    dialog.show();
    // Starting from false lets the test see that the handler sets the flag to true.
    bool aContinue = false;
    window->exportProgress(0, c.max, c.position, "Exporting to HTML...", aContinue);
    EXPECT_TRUE(aContinue);
    // A null expected text means the call must leave the earlier text, "before", in place.
    EXPECT_EQ(dialog.text(), c.text ? c.text : "before");
    EXPECT_EQ(dialog.caption(), "Exporting to HTML...");
    EXPECT_EQ(dialog.max(), c.max);
    EXPECT_EQ(dialog.position(), c.position);
    // The dialog hides only when position reaches max, as in "Last", or when max is 0.
    EXPECT_EQ(dialog.isShown(), c.shownAfter);
}

// 5/8 is 62.5%, which rounds to the even 62. In "BigTable" both values fit in 32 bits, but
// 2000000000 times 100 does not, so the percentage needs wider arithmetic to come out as 50. Each
// instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Reports, ProgressHandler,
    ::testing::Values(ProgressCase{"Start", 3, 0, "Exporting (0% finished)", true},
                      ProgressCase{"OneThird", 3, 1, "Exporting (33% finished)", true},
                      ProgressCase{"TwoThirds", 3, 2, "Exporting (67% finished)", true},
                      ProgressCase{"Last", 3, 3, "Exporting (100% finished)", false},
                      ProgressCase{"OneEighthRoundsDown", 8, 1, "Exporting (12% finished)", true},
                      ProgressCase{"ThreeEighthsRoundsUp", 8, 3, "Exporting (38% finished)", true},
                      ProgressCase{"FiveEighthsRoundsDown", 8, 5, "Exporting (62% finished)", true},
                      ProgressCase{"EmptyTable", 0, 0, nullptr, false},
                      ProgressCase{"BigTable", 4000000000u, 2000000000u, "Exporting (50% finished)",
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog is shown to check its window: not modal, with a CancelButton child, and centred on
// the primary screen's available area.
TEST_F(ExportTest, TheProgressWindowIsNonModalWithCancelAndCentred) {
    start();
    TProgressDialog& dialog = window->progressDialog1();
    EXPECT_TRUE(dialog.showCancel());
    EXPECT_EQ(dialog.screenPosition(), TScreenPosition::poDesktopCenter);
    dialog.setCaption("Exporting to HTML...");
    dialog.show();
    ASSERT_TRUE(dialog.isShown());
    EXPECT_FALSE(dialog.window()->isModal());
    EXPECT_NE(dialog.window()->findChild<QPushButton*>(QStringLiteral("CancelButton")), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A distance of up to 2 pixels is allowed between the frame's centre and the screen's centre.
    EXPECT_LE((dialog.window()->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    dialog.hide();
    EXPECT_FALSE(dialog.isShown());
}

// Fault: a finished export said nothing, and when the file could not be
// opened nothing was shown either. Each outcome replaces the message before.
TEST_F(ExportTest, TheStatusBarSaysWhatCameOfEachExportAndOfOpeningIt) {
    startWithRows(3);
    // The panel's text is read again each time, after each outcome; every message starts with a
    // space.
    const auto message = [&] { return window->statusPanel(0)->text().toStdString(); };
    const std::string failing = dir.file("no-such-dir") + "/out.csv";
    exportTo(failing, 4);
    EXPECT_EQ(message(), " Export to " + failing + " failed");

    const std::string written = dir.file("out.csv");
    exportTo(written, 4);
    // Success names the row count, three here, and the file, and replaces the failure message
    // before it.
    EXPECT_EQ(message(), " Exported 3 rows to " + written);

    // The desktop answers later that it cannot open the file.
    opener.failNext = "no program is set up to open files of this type";
    const std::string notOpened = dir.file("out.html");
    exportTo(notOpened, 3);
    EXPECT_EQ(message(), " Exported 3 rows to " + notOpened);
    opener.answer();
    EXPECT_EQ(message(), " Exported 3 rows to " + notOpened +
                             ", but it could not be opened: no program is set up to open files "
                             "of this type");
    EXPECT_TRUE(fs::exists(notOpened));

    // An answer that comes after the window is gone reaches nobody.
    opener.failNext = "too late";
    // Nothing is checked after this: the late answer must only arrive without touching the
    // destroyed window.
    exportTo(dir.file("last.csv"), 4);
    window->close();
    window.reset();
    opener.answer();
}

// One row is said as "1 row", not "1 rows".
TEST_F(ExportTest, OneRowIsSaidInTheSingular) {
    startWithRows(1);
    exportTo(dir.file("one.xml"), 5);
    EXPECT_EQ(window->statusPanel(0)->text().toStdString(),
              " Exported 1 row to " + dir.file("one.xml"));
}

// Fault: the XML export's progress window had no title, because its
// exporter has no caption.
TEST_F(ExportTest, EveryExportsProgressWindowHasATitle) {
    startWithRows(3);
    std::vector<std::string> titles;
    // A title is recorded only while the dialog is visible, so text changes after it has closed
    // are not counted.
    QObject::connect(&window->progressDialog1(), &TProgressDialog::textChanged, [&] {
        if (window->progressDialog1().isShown())
            titles.push_back(window->progressDialog1().window()->windowTitle().toStdString());
    });
    exportTo(dir.file("out.xml"), 5);
    exportTo(dir.file("out.html"), 3);
    ASSERT_FALSE(titles.empty());
    // The first title comes from the XML export and the last from the HTML export.
    EXPECT_EQ(titles.front(), "Exporting to XML...");
    EXPECT_EQ(titles.back(), "Exporting to HTML...");
}

} // namespace
