/*
 * Sets and removes Qt's application-wide wait cursor; each show() needs one restore().
 */
#include "app/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

void OverrideWaitCursor::show() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void OverrideWaitCursor::restore() {
    QGuiApplication::restoreOverrideCursor();
}
