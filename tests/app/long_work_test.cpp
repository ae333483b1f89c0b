// Long work in the window: the export's progress window is paced, can be
// cancelled without touching the target, and keeps other input away; the
// import reports its progress and stops on Cancel keeping what it read.

#include "app/busy_scope.h"
#include "app/event_throttle.h"
#include "app/export_formats.h"
#include "app/grid_view.h"
#include "app/import_progress_display.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

namespace {

using namespace apptest;

int countLines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

class LongWorkTest : public WindowTest {
protected:
    void startWithRows(int rows) { start({writePriceList(dir, "list.txt", rows)}); }

    // The names in the test directory other than `keep`.
    std::vector<std::string> otherFiles(const std::vector<std::string>& keep) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end())
                names.push_back(name);
        }
        return names;
    }
};

// Fault: the window's export updated and repainted the progress window on
// every row, which made it cost more than twice the batch mode's export.
TEST_F(LongWorkTest, TheProgressWindowIsUpdatedEveryIntervalNotEveryRow) {
    startWithRows(5000);
    window->progressDialog1().setInterval(60000);
    QSignalSpy texts(&window->progressDialog1(), &TProgressDialog::textChanged);
    dialogs.answerSave(dir.file("out.csv"), 4);
    window->export1Click();
    ASSERT_TRUE(reporter.messages.empty());
    // The first report, the last row and the closing report: not 5,002.
    EXPECT_EQ(texts.count(), 3);
    EXPECT_EQ(texts.first().at(0).toString(), QStringLiteral("Exporting (0% finished)"));
    EXPECT_EQ(texts.last().at(0).toString(), QStringLiteral("Exporting (100% finished)"));
    EXPECT_EQ(countLines(readFile(dir.file("out.csv"))), 5001);
}

// The close of a big table writes the working file behind the progress
// window, which follows the rows written up to the last one; the window
// closes, the file is gone. Sampled by a timer that runs whenever the
// progress window lets the event loop paint.
TEST_F(LongWorkTest, CloseShowsTheRowsWrittenToTheWorkingFile) {
    constexpr std::uint32_t kRows = 150000;
    startWithRows(int(kRows));
    ASSERT_EQ(window->data().rowCount(), int(kRows));
    showActive();
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setInterval(0);
    std::vector<std::uint32_t> positions;
    std::uint32_t max = 0;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!dialog.isShown())
            return;
        positions.push_back(dialog.position());
        max = dialog.max();
    });
    sampler.start();
    EXPECT_TRUE(window->close());
    sampler.stop();
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(max, kRows);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                            [](std::uint32_t p) { return p > 0 && p < kRows; }))
        << positions.size() << " samples";
    EXPECT_FALSE(dialog.isShown());
    EXPECT_FALSE(fs::exists(workingFile()));
}

struct CancelCase {
    const char* name;
    int filterIndex;
    const char* target;
};

class CancelExport : public LongWorkTest, public ::testing::WithParamInterface<CancelCase> {};

// Cancel in the middle: the old file stays byte for byte, no stand-in is
// left beside it, nothing is opened, the status bar says so.
TEST_P(CancelExport, LeavesTheOldFileAndOpensNothing) {
    const CancelCase& c = GetParam();
    startWithRows(3000);
    const std::string target = dir.file(c.target);
    std::ofstream(target) << "old contents";
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setInterval(0);
    bool clicked = false;
    QObject::connect(&dialog, &TProgressDialog::textChanged, [&](const QString& text) {
        if (!clicked && text == QStringLiteral("Exporting (10% finished)")) {
            clicked = true;
            auto* cancel = dialog.window()->findChild<QPushButton*>(QStringLiteral("CancelButton"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
    });
    dialogs.answerSave(target, c.filterIndex);
    window->export1Click();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_EQ(otherFiles({"list.txt", c.target, "TD.csv"}), std::vector<std::string>{});
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(dialog.isShown());
    EXPECT_NE(window->statusPanel(0)->text().indexOf(QStringLiteral("Export cancelled")), -1);
    EXPECT_NE(window->statusPanel(0)->text().indexOf(QString::fromStdString(target)), -1);
    // Fault: "Export cancelled ..." stayed after later exports that worked.
    const std::string next = dir.file("next.csv");
    dialogs.answerSave(next, 4);
    window->export1Click();
    EXPECT_EQ(window->statusPanel(0)->text().toStdString(), " Exported 3000 rows to " + next);
}

INSTANTIATE_TEST_SUITE_P(Formats, CancelExport,
                         ::testing::Values(CancelCase{"Csv", 4, "out.csv"},
                                           CancelCase{"Html", 3, "out.html"},
                                           CancelCase{"Xml", 5, "out.xml"},
                                           CancelCase{"Xlsx", 7, "out.xlsx"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LongWorkTest, EscInTheProgressWindowCancels) {
    start();
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setCaption("Exporting to CSV/Text...");
    dialog.show();
    QSignalSpy cancelled(&dialog, &TProgressDialog::cancelRequested);
    QTest::keyClick(dialog.window(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_EQ(cancelled.count(), 1);
    // The window stays until the work hides it.
    EXPECT_TRUE(dialog.isShown());
    dialog.hide();
}

// Fault: letting the event loop run during the export would let a second
// export (Ctrl+S) start inside the first.
TEST_F(LongWorkTest, OtherInputIsDroppedWhileTheExportRuns) {
    startWithRows(2000);
    showActive();
    TProgressDialog& dialog = window->progressDialog1();
    dialog.setInterval(0);
    bool pressed = false;
    QObject::connect(&dialog, &TProgressDialog::textChanged, [&](const QString& text) {
        if (!pressed && text == QStringLiteral("Exporting (50% finished)")) {
            pressed = true;
            QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(&window->gridView(), Qt::Key_Delete, Qt::ControlModifier);
        }
    });
    dialogs.answerSave(dir.file("out.csv"), 4);
    dialogs.answerSave(dir.file("second.csv"), 4);
    window->export1Click();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(dialogs.saveCalls, 1);
    EXPECT_EQ(window->data().rowCount(), 2000);
    EXPECT_TRUE(reporter.messages.empty());
    // Afterwards the window takes input again.
    window->gridView().setFocus();
    QTest::keyClick(&window->gridView(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->data().rowCount(), 1999);
}

// An exporter that fails in the middle of its run.
class FailingExport : public TCustomDBGridExport {
public:
    using TCustomDBGridExport::TCustomDBGridExport;

protected:
    bool generateOutput() override { throw std::runtime_error("disk on fire"); }
    void closeOutput() override {}
};

// Fault: an error box shown while the input was still blocked could not be
// answered, and the window hung with it.
TEST_F(LongWorkTest, AnExportErrorIsShownAfterTheInputIsFreedAgain) {
    struct ScopeReporter : ErrorReporter {
        void report(const std::string& message) override {
            messages.push_back(message);
            scopesAtReport.push_back(BusyScope::activeScopes());
        }
        std::vector<std::string> messages;
        std::vector<int> scopesAtReport;
    } scopeReporter;
    TExportClassRegistry classes = programExportClasses(documentServers);
    classes.registerClass(TExportFormat::efHTML, exportClassOf<FailingExport>());
    MainWindowServices services;
    services.workingFilePath = dir.file("TD.csv");
    services.arguments = {writePriceList(dir, "list.txt", 50)};
    services.fileDialogs = &dialogs;
    services.fileOpener = &opener;
    services.errorReporter = &scopeReporter;
    services.waitCursor = &waitCursor;
    services.workingFileErrorDialog = &workingFileDialog;
    services.exportClasses = classes;
    window = std::make_unique<TFORM_TRELMIMPORT>(std::move(services));
    dialogs.answerSave(dir.file("out.html"), 3);
    window->export1Click();
    ASSERT_EQ(scopeReporter.messages.size(), 1u);
    EXPECT_NE(scopeReporter.messages[0].find("disk on fire"), std::string::npos);
    EXPECT_EQ(scopeReporter.scopesAtReport, std::vector<int>{0});
    EXPECT_FALSE(fs::exists(dir.file("out.html")));
}

TEST(BusyScopeTest, LetsInputReachOnlyTheAllowedWindow) {
    QWidget allowed;
    QWidget other;
    QPushButton inside(&allowed);
    BusyScope busy(&allowed);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QEvent close(QEvent::Close);
    QEvent paint(QEvent::UpdateRequest);
    EXPECT_FALSE(busy.blocks(&inside, &key));
    EXPECT_FALSE(busy.blocks(&allowed, &close));
    EXPECT_TRUE(busy.blocks(&other, &key));
    EXPECT_TRUE(busy.blocks(&other, &close));
    EXPECT_FALSE(busy.blocks(&other, &paint));
    QAction action;
    QEvent shortcut(QEvent::Shortcut);
    EXPECT_TRUE(busy.blocks(&action, &shortcut));
}

TEST(EventThrottleTest, TheFirstCallIsDueThenOncePerInterval) {
    EventThrottle throttle(std::chrono::milliseconds(60000));
    EXPECT_TRUE(throttle.due());
    int due = 0;
    for (int i = 0; i < 100000; ++i)
        due += throttle.due() ? 1 : 0;
    EXPECT_EQ(due, 0);
    throttle.restart();
    EXPECT_TRUE(throttle.due());
    EventThrottle always(std::chrono::milliseconds(0));
    EXPECT_TRUE(always.due());
    EXPECT_TRUE(always.due());
}

TEST(ImportProgress, ShowsBytesReadAndAsksToStopOnCancel) {
    TProgressDialog dialog;
    dialog.setInterval(0);
    std::vector<QString> texts;
    QObject::connect(&dialog, &TProgressDialog::textChanged, [&](const QString& text) {
        if (!text.isEmpty())
            texts.push_back(text);
        if (text == QStringLiteral("Importing (40% finished)"))
            dialog.cancel();
    });
    BusyScope busy;
    int reportsAnsweredYes = 0;
    {
        ImportProgressDisplay display(dialog, "/some/where/list.txt", &busy,
                                      std::chrono::milliseconds(0));
        ASSERT_TRUE(dialog.caption().empty());
        // 100 batches of 130 bytes of a 13,000-byte file.
        for (int i = 1; i <= 100; ++i) {
            if (!display.report(std::uint64_t(i) * 130, 13000))
                break;
            ++reportsAnsweredYes;
        }
        EXPECT_EQ(dialog.caption(), "Importing list.txt...");
        EXPECT_TRUE(display.cancelled());
    }
    EXPECT_EQ(reportsAnsweredYes, 39);
    EXPECT_FALSE(dialog.isShown());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), QStringLiteral("Importing (1% finished)"));
    EXPECT_EQ(texts.back(), QStringLiteral("Importing (40% finished)"));
}

TEST(ImportProgress, ASmallImportShowsNoWindow) {
    TProgressDialog dialog;
    dialog.setInterval(0);
    ImportProgressDisplay display(dialog, "list.txt", nullptr, std::chrono::milliseconds(60000));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(display.report(std::uint64_t(i) * 130, 1300));
    EXPECT_FALSE(display.wasShown());
}

} // namespace
