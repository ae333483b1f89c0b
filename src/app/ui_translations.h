#pragma once

#include <QLocale>
#include <QTranslator>
#include <initializer_list>
#include <string>
#include <string_view>

// The window's language: German where the user's first interface language
// (LANGUAGE, else LC_ALL, LC_MESSAGES, LANG) is German, English otherwise.
// English is the language of the source texts and needs no catalogue.
//
// UiTranslations installs, for German, the program's own catalogue (built
// from translations/trelm-viewer_de.ts and embedded as the resource
// ":/i18n/trelm-viewer_de.qm") and Qt's own (qtbase_de.qm from Qt's
// translations folder, for the file dialogs and the message boxes' buttons)
// into the running application, and removes them when destroyed. Create it
// after the QCoreApplication and before the first window; it must not
// outlive the application. The batch mode installs none: its messages stay
// English.
class UiTranslations {
public:
    explicit UiTranslations(const QLocale& locale = QLocale::system());
    ~UiTranslations();
    UiTranslations(const UiTranslations&) = delete;
    UiTranslations& operator=(const UiTranslations&) = delete;

    // Whether the program's catalogue is installed (the interface speaks
    // German).
    bool programTranslated() const { return m_programInstalled; }
    // Whether Qt's own catalogue is installed.
    bool qtTranslated() const { return m_qtInstalled; }

    // Whether `locale` asks for a German interface.
    static bool wantsGerman(const QLocale& locale);

private:
    QTranslator m_program;
    QTranslator m_qt;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

// The translated `pattern` as UTF-8 with %1, %2, ... %9 replaced by `args`
// byte for byte, in one pass (an argument's own "%2" stays as it is). The
// window's messages are byte strings: file names and the core's reasons may
// hold bytes that are not UTF-8 (code-page cell texts), which must reach the
// message unchanged.
std::string fillIn(const QString& pattern, std::initializer_list<std::string_view> args);
