#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QWidget;

// Where the progress window appears.
enum class TScreenPosition { poDefault, poDesktopCenter };

// The progress dialog component: settings that live with the window, and a
// progress window that exists from show() to hide().
//
// show() discards an older progress window, clears the cancelled flag and
// opens a new non-modal window with the current caption, text and range; an
// empty caption gives a window without a title bar. Setting a value while
// the window is open updates and repaints it at once. hide() closes the
// window and then lets pending window messages run, so the screen is up to
// date. The cancelled flag is set only by the window's Cancel button, which
// exists when showCancel() is true.
//
// interval() (milliseconds) is the refresh interval of the original
// component; this one repaints on every change and has no timer.
// Owned by the main window; UI thread only.
class TProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TProgressDialog(QWidget* parentWindow = nullptr);
    ~TProgressDialog() override;

    bool showCancel() const { return m_showCancel; }
    void setShowCancel(bool value) { m_showCancel = value; }
    TScreenPosition screenPosition() const { return m_screenPosition; }
    void setScreenPosition(TScreenPosition value) { m_screenPosition = value; }
    int interval() const { return m_interval; }
    void setInterval(int milliseconds) { m_interval = milliseconds; }

    std::uint32_t min() const { return m_min; }
    void setMin(std::uint32_t value);
    std::uint32_t max() const { return m_max; }
    void setMax(std::uint32_t value);
    std::uint32_t position() const { return m_position; }
    void setPosition(std::uint32_t value);
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& value);
    const std::string& text() const { return m_text; }
    void setText(const std::string& value);

    bool cancelled() const { return m_cancelled; }

    void show();
    void hide();
    // Whether a progress window is open.
    bool isShown() const { return !m_window.isNull(); }
    // The open progress window, or nullptr.
    QWidget* window() const { return m_window.data(); }

signals:
    // A new text was set (also while no window is open).
    void textChanged(const QString& text);

private:
    void updateWindow();
    void cancel() { m_cancelled = true; }

    QWidget* m_parentWindow;
    bool m_showCancel = true;
    TScreenPosition m_screenPosition = TScreenPosition::poDefault;
    int m_interval = 500;
    std::uint32_t m_min = 0;
    std::uint32_t m_max = 100;
    std::uint32_t m_position = 0;
    std::string m_caption;
    std::string m_text;
    bool m_cancelled = false;

    QPointer<QWidget> m_window;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};
