/*
 * Builds everything the start-up question about an unloadable working file needs: setAsideName()
 * picks a free name beside the file, workingFileErrorText() words the question around that name,
 * MessageBoxWorkingFileErrorDialog shows it, and setAsideWorkingFile() renames the file. The same
 * aside name is passed to the question and to the rename, so the user is told the name the file
 * will get.
 */
#include "app/working_file_error_dialog.h"

#include "app/codepage.h"
#include "app/error_report.h"
#include "app/ui_translations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

// The stamp uses local time, so the name matches the user's clock rather than UTC.
std::string setAsideName(const std::string& path, std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    // "%Y%m%d-%H%M%S" gives fifteen characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".bad-" + stamp;
    std::string name = base;
    std::error_code error;
    // symlink_status looks at the name itself, so a link that already holds the name counts as
    // taken, even one whose target is gone. When the stamped name is taken, "-2" is tried, then
    // "-3", and so on until a name is free.
    for (int n = 2; fs::exists(fs::symlink_status(name, error)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

void setAsideWorkingFile(const std::string& path, const std::string& asideName) {
    // Both names lie in the same folder, so this is a rename in place; errno is read at once for
    // the reason.
    if (std::rename(path.c_str(), asideName.c_str()) != 0)
        throw std::runtime_error("Cannot set aside " + path + ": " + std::strerror(errno));
}

std::string workingFileErrorText(const std::string& path, const std::string& error,
                                 const std::string& asideName) {
    const fs::path file(path);
    // Only file names are shown for the file and its aside name, with the folder named once, since
    // the aside file stays in that folder.
    return fillIn(QCoreApplication::translate(
                      "WorkingFileErrorDialog",
                      "The working file %1 in the folder %2 cannot be loaded:\n\n%3\n\n"
                      "Set it aside as %4 in the same folder, so that the program starts with an "
                      "empty table? Nothing is deleted.\n\n"
                      "Keep leaves the file where it is; the table then stays closed, and the "
                      "next start will fail the same way."),
                  {file.filename().string(), file.parent_path().string(), withFullStop(error),
                   fs::path(asideName).filename().string()});
}

bool MessageBoxWorkingFileErrorDialog::offerSetAside(const std::string& path,
                                                     const std::string& error,
                                                     const std::string& asideName) {
    // The box starts with no standard buttons; only the two added below are offered.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle),
                    messageText(workingFileErrorText(path, error, asideName)),
                    QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("WorkingFileErrorBox"));
    QPushButton* setAside =
        box.addButton(QCoreApplication::translate("WorkingFileErrorDialog", "Set Aside"),
                      QMessageBox::AcceptRole);
    setAside->setObjectName(QStringLiteral("SetAsideButton"));
    QPushButton* keep = box.addButton(QCoreApplication::translate("WorkingFileErrorDialog", "Keep"),
                                      QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("KeepButton"));
    // With Keep as both the default and the escape button, Enter, Esc and closing the box all
    // answer Keep, so nothing is renamed by accident.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // Only a click on Set Aside returns true; every other way of leaving the box counts as Keep.
    return box.clickedButton() == setAside;
}
