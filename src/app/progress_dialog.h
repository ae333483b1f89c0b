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
// opens a new non-modal window with the current caption, text and range:
// a dialog of the parent window, framed, its caption as title, with a close
// button but neither minimise nor maximise, of a fixed size, and kept above
// the parent window by the window manager. It returns once the
// window system has exposed the window and it has been painted: under X11 a
// window whose events were never handled is never drawn, so show() lets the
// event loop run for that (at most about a second).
//
// Setting a value while the window is open updates its widgets and asks for
// a paint; the paint happens when the event loop runs next (refresh(), or
// the long work's EventThrottle::pump()). Long work reports often and shows
// only every interval() milliseconds (see the main window's export).
// hide() closes the window and then lets pending window messages run, so
// the screen is up to date.
//
// The cancelled flag is set by the window's Cancel button (when
// showCancel() is true), by Esc in the progress window, and by a request of
// the window manager to close it; the window itself stays open until
// hide(), so that the last report still shows. cancel() sets it too.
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
    // What the Cancel button does.
    void cancel();

    void show();
    // Lets the event loop paint the open window now.
    void refresh();
    void hide();
    // Whether a progress window is open.
    bool isShown() const { return !m_window.isNull(); }
    // The open progress window, or nullptr.
    QWidget* window() const { return m_window.data(); }

signals:
    // A new text was set (also while no window is open).
    void textChanged(const QString& text);
    // The user asked to stop (Cancel, Esc, closing the window).
    void cancelRequested();

private:
    class Window;
    void updateWindow();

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

    QPointer<QWidget> m_window; // a Window
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};
