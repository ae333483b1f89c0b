// The window in German and in English: which locales get the German
// catalogue, that its texts reach the window, that Qt's own buttons follow,
// and that the messages built from translated patterns keep the bytes of
// file names and cell texts.

#include "app/export_messages.h"
#include "app/import_messages.h"
#include "app/ui_translations.h"
#include "app_test_support.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace apptest {
namespace {

TEST(UiTranslationsTest, GermanOnlyForAGermanFirstLanguage) {
    struct Case {
        const char* locale;
        bool german;
    } cases[] = {
        {"de_DE", true},  {"de_AT", true},  {"de_CH", true}, {"en_US", false},
        {"en_GB", false}, {"fr_FR", false}, {"C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The choice goes by the locale's language: de_DE, de_AT and de_CH get the catalogue,
        // while the English, French and C locales do not.
        EXPECT_EQ(UiTranslations::wantsGerman(QLocale(QString::fromLatin1(c.locale))), c.german);
        // The object is built and destroyed within each pass, so the translate check below sees
        // only the current case's catalogues.
        const UiTranslations translations{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(translations.programTranslated(), c.german);
        EXPECT_EQ(translations.qtTranslated(), c.german);
        // The translation context is the window's class name, so this text is the one the window's
        // File menu uses.
        EXPECT_EQ(QCoreApplication::translate("TFORM_TRELMIMPORT", "&File"),
                  c.german ? QStringLiteral("&Datei") : QStringLiteral("&File"));
    }
    // Removed with the object: English again.
    EXPECT_EQ(QCoreApplication::translate("TFORM_TRELMIMPORT", "&File"), QStringLiteral("&File"));
}

class GermanWindowTest : public WindowTest {
protected:
    static QStringList menuTitles(const TFORM_TRELMIMPORT& window) {
        QStringList titles;
        // Collects the menu bar's top-level action texts in menu order.
        for (const QAction* action : window.menuBar()->actions())
            titles << action->text();
        return titles;
    }
};

TEST_F(GermanWindowTest, MenusStatusAndMessagesSpeakGermanUnderAGermanLocale) {
    writePriceList(dir, "Liste.txt", 3);
    {
        // The catalogue is installed before start, so the window builds its menus, status texts
        // and messages in German.
        const UiTranslations german{QLocale(QStringLiteral("de_DE"))};
        TFORM_TRELMIMPORT& window = start({dir.file("Liste.txt"), dir.file("fehlt.txt")});
        EXPECT_EQ(menuTitles(window),
                  (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"),
                               QStringLiteral("&Ansicht"), QStringLiteral("&Optionen"),
                               QStringLiteral("&Hilfe")}));
        EXPECT_EQ(window.openFile1()->text(), QStringLiteral("Datei ö&ffnen ..."));
        // The status panel counts the three rows read from Liste.txt.
        EXPECT_EQ(window.statusPanel(1)->text(), QStringLiteral("  3 von 3"));
        // Only the missing file produces a message; the existing list imports without one.
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0],
                  dir.file("fehlt.txt") + " kann nicht importiert werden: Datei nicht gefunden");
        // The caption is the program's own name in both languages.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Trelm Datei-Format Import"));
        // Qt's own buttons follow the same language.
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        window.close();
        // The German window is released while its catalogue is still installed, so the next start
        // builds a new window under English.
        this->window.reset();
    }
    // Without the catalogue the same window is English as before.
    reporter.messages.clear();
    TFORM_TRELMIMPORT& english = start({dir.file("Liste.txt"), dir.file("fehlt.txt")});
    EXPECT_EQ(menuTitles(english),
              (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                           QStringLiteral("&Options"), QStringLiteral("&Help")}));
    EXPECT_EQ(english.statusPanel(1)->text(), QStringLiteral("  3 of 3"));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "Cannot import " + dir.file("fehlt.txt") + ": File not found");
}

// fillIn puts the arguments' raw bytes into the pattern while the pattern's own text comes out as
// UTF-8, as the ö in the first case shows. Arguments are not scanned again for markers, and
// placeholders without an argument as well as a lone % stay as written.
TEST(UiTranslationsTest, FilledInArgumentsKeepTheirBytes) {
    struct Case {
        const char* name;
        QString pattern;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"code-page bytes",
         QStringLiteral("Export nach %1 nicht möglich"),
         {"Gr\xFC\xDF"
          "e.csv"},
         "Export nach Gr\xFC\xDF"
         "e.csv nicht m\xC3\xB6glich"},
        {"an argument's own %2 stays", QStringLiteral("%1: %2"), {"a%2b", "c"}, "a%2b: c"},
        {"order follows the pattern",
         QStringLiteral("%2 vor %1"),
         {"eins", "zwei"},
         "zwei vor eins"},
        {"a number without argument stays",
         QStringLiteral("%1 und %3 und 50%"),
         {"x"},
         "x und %3 und 50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result;
        // fillIn takes a braced list, so the case's argument count picks which call is made.
        if (c.args.size() == 1)
            result = fillIn(c.pattern, {c.args[0]});
        else
            result = fillIn(c.pattern, {c.args[0], c.args[1]});
        EXPECT_EQ(result, c.expected);
    }
}

TEST(UiTranslationsTest, GermanMessagesKeepFileNameBytesAndTheirEnglishShape) {
    const std::string latin1Name = "/tmp/Pr\xE4ise.csv"; // not UTF-8
    // The count chooses singular or plural: 12 rows, 1 row.
    const std::string english = exportWrittenMessage(12, latin1Name);
    EXPECT_EQ(english, " Exported 12 rows to " + latin1Name);
    EXPECT_EQ(exportWrittenMessage(1, "a.csv"), " Exported 1 row to a.csv");
    const UiTranslations german{QLocale(QStringLiteral("de_DE"))};
    EXPECT_EQ(exportWrittenMessage(12, latin1Name),
              " 12 Zeilen nach " + latin1Name + " exportiert");
    EXPECT_EQ(exportWrittenMessage(1, "a.csv"), " 1 Zeile nach a.csv exportiert");
    // The reason is inserted as given and is not translated, while the surrounding pattern is
    // German.
    EXPECT_EQ(importErrorMessage(latin1Name, "it is a folder"),
              latin1Name + " kann nicht importiert werden: it is a folder");
}

} // namespace
} // namespace apptest
