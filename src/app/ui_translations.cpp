/*
 * Installs the program's and Qt's German catalogues for the life of the object when the first
 * interface language is German. fillIn puts arguments into translated patterns at byte level.
 */
#include "app/ui_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

bool UiTranslations::wantsGerman(const QLocale& locale) {
    // Only the first language counts: "LANGUAGE=en:de" asks for English,
    // which needs no catalogue, and must not fall through to German.
    const QStringList languages = locale.uiLanguages();
    // A locale that lists no interface languages is judged by its name, such as "de_DE".
    const QString first = languages.isEmpty() ? locale.name() : languages.front();
    return first == QLatin1String("de") || first.startsWith(QLatin1String("de-")) ||
           first.startsWith(QLatin1String("de_"));
}

UiTranslations::UiTranslations(const QLocale& locale) {
    if (!wantsGerman(locale))
        return;
    // Each translator is installed only if its file loads, and the flags record what the
    // destructor must remove. A missing qtbase_de leaves the program's catalogue in place.
    if (m_program.load(QStringLiteral(":/i18n/trelm-viewer_de.qm")))
        m_programInstalled = QCoreApplication::installTranslator(&m_program);
    if (m_qt.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
}

UiTranslations::~UiTranslations() {
    if (m_programInstalled)
        QCoreApplication::removeTranslator(&m_program);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
}

std::string fillIn(const QString& pattern, std::initializer_list<std::string_view> args) {
    const QByteArray bytes = pattern.toUtf8();
    std::string result;
    result.reserve(std::size_t(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        // Only a digit from 1 to 9 right after % counts. %0, a trailing %, or a number beyond the
        // arguments stays literal: with two arguments "%3" is copied as it is.
        if (ch == '%' && i + 1 < bytes.size() && bytes[i + 1] >= '1' && bytes[i + 1] <= '9') {
            const std::size_t number = std::size_t(bytes[i + 1] - '1');
            if (number < args.size()) {
                result += *(args.begin() + number);
                ++i;
                continue;
            }
        }
        result += ch;
    }
    return result;
}
