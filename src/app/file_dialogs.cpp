#include "app/file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Qt reads a filter's patterns from the parentheses of its name, separated
// by blanks: "HTML (*.htm;*.html)" is shown as "HTML (*.htm *.html)".
QString qtNameFilter(const FileFilter& filter) {
    QString name = QString::fromStdString(filter.name);
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name.truncate(paren);
    name = name.trimmed();
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
        patterns << QString::fromStdString(pattern);
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

// The extension of a filter's first pattern ("*.htm" -> "htm"); empty for
// "*" or "*.*".
QString firstExtension(const FileFilter& filter) {
    if (filter.patterns.empty())
        return {};
    const QString pattern = QString::fromStdString(filter.patterns.front());
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = pattern.mid(dot + 1);
    return extension.contains(QLatin1Char('*')) ? QString() : extension;
}

// Qt's save dialog that completes the confirmed name before it asks about
// overwriting it.
class CompletingSaveDialog : public QFileDialog {
public:
    CompletingSaveDialog(QWidget* parent, const SaveDialogSettings& settings,
                         const QStringList& nameFilters)
        : QFileDialog(parent)
        , m_settings(settings)
        , m_nameFilters(nameFilters) {}

    // The completed form of a chosen name; the name itself without a rule.
    QString completed(const QString& chosen) const {
        if (!m_settings.completeName)
            return chosen;
        const int index = int(m_nameFilters.indexOf(selectedNameFilter())) + 1;
        return QFile::decodeName(QByteArray::fromStdString(
            m_settings.completeName(QFile::encodeName(chosen).toStdString(), index)));
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QString name = completed(chosen.front());
            if (name != chosen.front())
                selectFile(name);
        }
        QFileDialog::accept();
    }

private:
    const SaveDialogSettings& m_settings;
    const QStringList& m_nameFilters;
};

} // namespace

std::vector<FileFilter> parseFileFilter(const std::string& filter) {
    std::vector<FileFilter> result;
    if (filter.empty())
        return result;
    const std::vector<std::string> parts = splitAt(filter, '|');
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FileFilter entry;
        entry.name = parts[i];
        if (i + 1 < parts.size())
            entry.patterns = splitAt(parts[i + 1], ';');
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<std::string> QtFileDialogs::openFileName() {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!m_openFolder.empty())
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(m_openFolder)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    m_openFolder = QFile::encodeName(QFileInfo(chosen).absolutePath()).toStdString();
    return QFile::encodeName(chosen).toStdString();
}

bool QtFileDialogs::executeSave(SaveDialogSettings& settings) {
    const std::vector<FileFilter> filters = parseFileFilter(settings.filter);
    QStringList nameFilters;
    for (const FileFilter& filter : filters)
        nameFilters << qtNameFilter(filter);

    CompletingSaveDialog dialog(m_parent, settings, nameFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(nameFilters);
    // A completion rule adds the extension itself, by the type chosen.
    dialog.setDefaultSuffix(settings.completeName ? QString()
                                                  : QString::fromStdString(settings.defaultExt));
    const int index = settings.filterIndex - 1;
    if (index >= 0 && index < nameFilters.size())
        dialog.selectNameFilter(nameFilters[index]);
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(settings.fileName)));
    // A name typed without extension gets the one of the chosen type, as the
    // platform's own save dialog does once a default extension is set.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters, &nameFilters, &settings](const QString& selected) {
                         if (settings.completeName)
                             return;
                         const qsizetype i = nameFilters.indexOf(selected);
                         QString extension;
                         if (i >= 0)
                             extension = firstExtension(filters[std::size_t(i)]);
                         dialog.setDefaultSuffix(extension.isEmpty()
                                                     ? QString::fromStdString(settings.defaultExt)
                                                     : extension);
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // A platform's own dialog does not call accept(): complete here, and ask
    // about a completed name that exists as the dialog would have.
    const QString chosen = dialog.selectedFiles().front();
    const QString name = dialog.completed(chosen);
    if (name != chosen && QFileInfo::exists(name) &&
        QMessageBox::warning(m_parent, dialog.windowTitle(),
                             QObject::tr("%1 already exists.\nDo you want to replace it?")
                                 .arg(QFileInfo(name).fileName()),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return false;
    settings.fileName = QFile::encodeName(name).toStdString();
    settings.filterIndex = int(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}
