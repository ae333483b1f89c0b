#include "app/application.h"

#include "app/error_report.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("trelm-viewer"));
    // No display name: Qt would append it to every window title ("Trelm
    // Datei-Format Import — Viewer"), where the captions must stand alone.
    // The error boxes carry "Viewer" as their own caption.
}

void TApplication::report(const char* message) {
    if (m_reporter) {
        m_reporter->report(message);
        return;
    }
    MessageBoxErrorReporter(activeWindow()).report(message);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(error.what());
    } catch (...) {
        report(tr("Unknown error").toUtf8().constData());
    }
    return false;
}
