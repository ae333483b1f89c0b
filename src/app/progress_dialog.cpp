#include "app/progress_dialog.h"

#include "app/codepage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The bar works on 0..kBarSteps, so the full 32-bit range fits an int.
constexpr int kBarSteps = 1000;

int barValue(std::uint32_t min, std::uint32_t max, std::uint32_t position) {
    if (max <= min || position <= min)
        return 0;
    if (position >= max)
        return kBarSteps;
    return int(double(position - min) / double(max - min) * kBarSteps);
}

} // namespace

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

    Qt::WindowFlags flags = Qt::Dialog;
    if (m_caption.empty())
        flags |= Qt::FramelessWindowHint;
    auto* window = new QWidget(m_parentWindow, flags);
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
        QObject::connect(button, &QPushButton::clicked, this, &TProgressDialog::cancel);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    m_window = window;
    updateWindow();
    window->adjustSize();
    window->show();
    // Centred once shown, when the window's final size and frame are known.
    if (m_screenPosition == TScreenPosition::poDesktopCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->repaint();
}

void TProgressDialog::hide() {
    if (m_window)
        m_window->close();
    delete m_window.data();
    QApplication::processEvents();
}

void TProgressDialog::updateWindow() {
    if (!m_window)
        return;
    m_window->setWindowTitle(messageText(m_caption));
    m_label->setText(messageText(m_text));
    m_bar->setValue(barValue(m_min, m_max, m_position));
    m_window->repaint();
}
