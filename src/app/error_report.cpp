/*
 * Formats and shows the final error report: the message gets the full-stop rule, is decoded by
 * messageText, and appears in a blocking critical box.
 */
#include "app/error_report.h"

#include "app/codepage.h"

#include <QMessageBox>

std::string withFullStop(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

void MessageBoxErrorReporter::report(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle),
                    messageText(withFullStop(message)), QMessageBox::Ok, m_parent);
    box.exec();
}
