#pragma once

#include <QApplication>

class ErrorReporter;

// The application object: the title "Viewer" (shown for the running program
// and captioning the error boxes) and the last line of the error report: an
// exception that leaves an event handler is shown through the reporter
// instead of ending the program.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Not owned; nullptr: a message box.
    void setErrorReporter(ErrorReporter* reporter) { m_reporter = reporter; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const char* message);

    ErrorReporter* m_reporter = nullptr;
};
