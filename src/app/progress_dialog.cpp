#include "app/progress_dialog.h"

#include "app/codepage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The bar works on 0..kBarSteps, so the full 32-bit range fits an int.
constexpr int kBarSteps = 1000;
// How long show() waits at most for the window system to expose the window.
constexpr int kExposeWaitMs = 1000;

int barValue(std::uint32_t min, std::uint32_t max, std::uint32_t position) {
    if (max <= min || position <= min)
        return 0;
    if (position >= max)
        return kBarSteps;
    return int(double(position - min) / double(max - min) * kBarSteps);
}

} // namespace

// The progress window: Esc and the window manager's close button ask to
// stop instead of closing it; only hide() closes it.
class TProgressDialog::Window : public QWidget {
public:
    Window(TProgressDialog& dialog, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags)
        , m_dialog(dialog) {}

    void closeFromDialog() {
        m_closing = true;
        close();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && m_dialog.showCancel()) {
            m_dialog.cancel();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (m_closing) {
            event->accept();
            return;
        }
        if (m_dialog.showCancel())
            m_dialog.cancel();
        event->ignore();
    }

private:
    TProgressDialog& m_dialog;
    bool m_closing = false;
};

TProgressDialog::TProgressDialog(QWidget* parentWindow)
    : m_parentWindow(parentWindow) {}

TProgressDialog::~TProgressDialog() {
    delete m_window.data();
}

void TProgressDialog::setMin(std::uint32_t value) {
    m_min = value;
    updateWindow();
}

void TProgressDialog::setMax(std::uint32_t value) {
    m_max = value;
    updateWindow();
}

void TProgressDialog::setPosition(std::uint32_t value) {
    m_position = value;
    updateWindow();
}

void TProgressDialog::setCaption(const std::string& value) {
    m_caption = value;
    updateWindow();
}

void TProgressDialog::setText(const std::string& value) {
    m_text = value;
    updateWindow();
    emit textChanged(QString::fromStdString(value));
}

void TProgressDialog::show() {
    delete m_window.data();
    m_cancelled = false;

    // A dialog of the main window: framed with its caption as title, a
    // close button (which asks to stop) but no minimise or maximise button,
    // kept above the main window by the window manager (transient for it).
    const Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    auto* window = new Window(*this, m_parentWindow, flags);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::NonModal);
    window->setObjectName(QStringLiteral("ProgressWindow"));
    auto* layout = new QVBoxLayout(window);
    m_label = new QLabel(window);
    m_label->setMinimumWidth(300);
    m_bar = new QProgressBar(window);
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    if (m_showCancel) {
        auto* button = new QPushButton(QObject::tr("Cancel"), window);
        button->setObjectName(QStringLiteral("CancelButton"));
        QObject::connect(button, &QPushButton::clicked, this, &TProgressDialog::cancel);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        window->setFocusProxy(button);
    }
    m_window = window;
    updateWindow();
    window->adjustSize();
    // Its size is its content's: nothing to maximise.
    window->setFixedSize(window->size());
    window->show();
    // Centred once shown, when the window's final size and frame are known.
    if (m_screenPosition == TScreenPosition::poDesktopCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->activateWindow();
    // Until the window system shows the window, nothing drawn reaches the
    // screen: let it map and expose the window, then paint it.
    QElapsedTimer waited;
    waited.start();
    while (m_window && !(window->windowHandle() && window->windowHandle()->isExposed()) &&
           waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    refresh();
}

void TProgressDialog::refresh() {
    if (!m_window)
        return;
    m_window->repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TProgressDialog::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelRequested();
}

void TProgressDialog::hide() {
    if (m_window)
        static_cast<Window*>(m_window.data())->closeFromDialog();
    delete m_window.data();
    // The main window had handed the focus to the progress window.
    if (m_parentWindow && m_parentWindow->isVisible())
        m_parentWindow->activateWindow();
    QApplication::processEvents();
}

void TProgressDialog::updateWindow() {
    if (!m_window)
        return;
    const QString title = messageText(m_caption);
    if (m_window->windowTitle() != title)
        m_window->setWindowTitle(title);
    const QString text = messageText(m_text);
    if (m_label->text() != text)
        m_label->setText(text);
    // Kept in step with the values; the window shows it at its next paint.
    m_bar->setValue(barValue(m_min, m_max, m_position));
}
