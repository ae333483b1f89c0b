#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// While a BusyScope lives, the application takes no user input except into
// the allowed window (the progress window with its Cancel button): mouse
// buttons, the wheel, keys, shortcuts, context menus, drops and requests to
// close a window are swallowed. The commands of the main window are not
// reentrant, and long work lets the event loop run (EventThrottle::pump) so
// that the screen stays current; this is what keeps a second command from
// starting inside the first.
//
// Scopes nest; the allowed window may change while the scope lives
// (setAllowed) and may be destroyed at any time. Input is not queued: what
// arrives while busy is dropped, as a blocked window does. UI thread only.
class BusyScope : public QObject {
    Q_OBJECT
public:
    explicit BusyScope(QWidget* allowed = nullptr);
    ~BusyScope() override;
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void setAllowed(QWidget* allowed) { m_allowed = allowed; }

    // Whether `event` for `receiver` is user input that the scope drops.
    bool blocks(QObject* receiver, QEvent* event) const;
    // The number of events dropped so far.
    int dropped() const { return m_dropped; }
    // How many scopes live now (a message box shown while one lives would
    // take no input).
    static int activeScopes() { return s_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_allowed;
    int m_dropped = 0;
    static inline int s_active = 0;
};
