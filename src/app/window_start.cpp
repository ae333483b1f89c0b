#include "app/window_start.h"

#include "app/main_window.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace {

// Starts the import once: on the window's first expose, or when the
// fallback timer runs out.
class ImportWhenShown : public QObject {
public:
    ImportWhenShown(TFORM_TRELMIMPORT& window, std::vector<std::string> arguments)
        : QObject(&window)
        , m_window(&window)
        , m_arguments(std::move(arguments)) {}

    void arm() {
        QWindow* handle = m_window->windowHandle();
        if (handle && handle->isExposed()) {
            start();
            return;
        }
        if (handle)
            handle->installEventFilter(this);
        // A window the desktop keeps off screen still gets its rows.
        QTimer::singleShot(2000, this, &ImportWhenShown::start);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_window && m_window->windowHandle() == watched &&
            m_window->windowHandle()->isExposed())
            start();
        return QObject::eventFilter(watched, event);
    }

private:
    void start() {
        if (m_started)
            return;
        m_started = true;
        if (QWindow* handle = m_window ? m_window->windowHandle() : nullptr)
            handle->removeEventFilter(this);
        // After the expose has been handled, so that the window is painted
        // before the import takes the thread.
        QTimer::singleShot(0, this, [this] {
            if (m_window && m_window->data().active())
                m_window->importArguments(m_arguments);
            deleteLater();
        });
    }

    QPointer<TFORM_TRELMIMPORT> m_window;
    std::vector<std::string> m_arguments;
    bool m_started = false;
};

} // namespace

void showThenImport(TFORM_TRELMIMPORT& window, std::vector<std::string> arguments) {
    window.show();
    if (arguments.empty())
        return;
    (new ImportWhenShown(window, std::move(arguments)))->arm();
}
