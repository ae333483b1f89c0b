/*
 * Puts exporter text on the system clipboard, decoding its code-page bytes to Unicode first;
 * raises when there is no clipboard.
 */
#include "app/qt_clipboard.h"

#include "app/codepage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <stdexcept>

void QtClipboard::setAsText(const std::string& text) {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        throw std::runtime_error("Cannot open clipboard");
    board->setText(fromCodePage(text));
}
