/*
 * Draws a sunken status-bar label that shortens its text in the middle to fit its width. It shows
 * the whole text as a tooltip only while the drawn text is shortened.
 */
#include "app/status_panel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

StatusPanel::StatusPanel(QWidget* parent)
    : QLabel(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

// The panel's width is the status bar's, never the text's.
QSize StatusPanel::sizeHint() const {
    return QSize(50, QLabel::sizeHint().height());
}

QSize StatusPanel::minimumSizeHint() const {
    return QSize(1, QLabel::minimumSizeHint().height());
}

QString StatusPanel::shownText() const {
    // The room is the contents width less the margin and the indent on both sides, clamped at 0
    // when the panel is squeezed.
    const int room = contentsRect().width() - 2 * margin() - 2 * indent();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, room));
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, int(alignment()), shownText());
}

bool StatusPanel::event(QEvent* event) {
    // Tooltip events stop here, so QLabel's own tooltip never shows; when the whole text fits, any
    // open tooltip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
