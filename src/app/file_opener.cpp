#include "app/file_opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

void DesktopFileOpener::open(const std::string& fileName) {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(fileName))));
}
