#include "app/busy_scope.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// The widget that `receiver` belongs to, or nullptr. Input reaches a
// top-level QWindow before its widget; that window stands for its widget.
QWidget* widgetOf(QObject* receiver) {
    if (!receiver)
        return nullptr;
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver);
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
    }
    return nullptr;
}

} // namespace

BusyScope::BusyScope(QWidget* allowed)
    : m_allowed(allowed) {
    QCoreApplication::instance()->installEventFilter(this);
    ++s_active;
}

BusyScope::~BusyScope() {
    --s_active;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyScope::blocks(QObject* receiver, QEvent* event) const {
    if (!isUserInput(event->type()))
        return false;
    QWidget* widget = widgetOf(receiver);
    // Input to something that is no widget (a shortcut to a menu action, a
    // window of no widget) belongs to no allowed window.
    if (!widget)
        return true;
    if (m_allowed && (widget == m_allowed || m_allowed->isAncestorOf(widget)))
        return false;
    return true;
}

bool BusyScope::eventFilter(QObject* watched, QEvent* event) {
    if (blocks(watched, event)) {
        ++m_dropped;
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
