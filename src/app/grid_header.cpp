/*
 * Draws each title section through the style, overdraws it as a sunken darker panel while the
 * mouse button is down on it, then draws the title into a text area shortened for a sort marker,
 * and the marker triangle last. markerOf() and titleTextRect() serve both the paint and
 * titleCutOff(), so the tooltip test measures the same area the paint clips the title to.
 * m_pressed is set on a left press off a resize grip and cleared when the pointer leaves that
 * title or any button is released; each change repaints the viewport.
 */
#include "app/grid_header.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <qdrawutil.h>

GridHeader::GridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TSortMarker GridHeader::markerOf(int logicalIndex) const {
    // Without either lookup, or for a section bound to no field, no marker is drawn and the title
    // keeps its full width.
    if (!m_markerQuery || !m_fieldOfSection)
        return TSortMarker::smNone;
    const TField* field = m_fieldOfSection(logicalIndex);
    if (!field)
        return TSortMarker::smNone;
    return m_markerQuery(*field);
}

QRect GridHeader::markerRect(const QRect& rect) const {
    // Centred vertically: in a 20-pixel-high section the 9-pixel marker starts at top + 5 (11 / 2
    // in integers). Horizontally it ends MarkerSpacing before the right edge; for a section from x
    // 0 to 99 it spans 86 to 95.
    const int top = rect.top() + (rect.height() - MarkerHeight) / 2;
    const int left = layoutDirection() == Qt::RightToLeft
                         ? rect.left() + MarkerSpacing
                         : rect.right() - MarkerSpacing - MarkerWidth + 1;
    return QRect(left, top, MarkerWidth, MarkerHeight);
}

QRect GridHeader::titleTextRect(const QRect& rect, TSortMarker marker) const {
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    QRect text = rect.adjusted(margin, 0, -margin, 0);
    if (marker != TSortMarker::smNone) {
        // The text loses the marker's width plus its spacing, 14 pixels, on the marker's side;
        // without a marker it keeps the full width inside the header margins.
        const int shortened = MarkerWidth + MarkerSpacing;
        if (layoutDirection() == Qt::RightToLeft)
            text.setLeft(text.left() + shortened);
        else
            text.setRight(text.right() - shortened);
    }
    return text;
}

QString GridHeader::titleOf(int logicalIndex) const {
    if (!model())
        return {};
    return model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
}

bool GridHeader::titleCutOff(int logicalIndex) const {
    const QRect section(0, 0, sectionSize(logicalIndex), height());
    const QRect text = titleTextRect(section, markerOf(logicalIndex));
    return fontMetrics().horizontalAdvance(titleOf(logicalIndex)) > text.width();
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.state |= QStyle::State_Raised;
    if (isEnabled())
        option.state |= QStyle::State_Enabled;
    if (window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    if (logicalIndex == m_pressed)
        option.state |= QStyle::State_Sunken;
    option.orientation = orientation();
    const int visual = visualIndex(logicalIndex);
    if (count() == 1)
        option.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0)
        option.position = QStyleOptionHeader::Beginning;
    else if (visual == count() - 1)
        option.position = QStyleOptionHeader::End;
    else
        option.position = QStyleOptionHeader::Middle;

    // Saved so that the clip, pen, brush and render hint set below do not carry over to the next
    // section; restored at the end.
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const bool pressed = logicalIndex == m_pressed;
    if (pressed) {
        // Styles such as Fusion draw a header section the same whether it is
        // sunken or not: draw the pressed button ourselves, a sunken frame
        // around a darker face, with the title moved down and right by one.
        const QBrush face = palette().brush(QPalette::Mid);
        qDrawShadePanel(painter, rect, palette(), true, 1, &face);
    }

    const TSortMarker marker = markerOf(logicalIndex);
    QStyleOptionHeader label = option;
    label.rect = titleTextRect(rect, marker);
    if (pressed)
        label.rect.translate(1, 1);
    label.text = titleOf(logicalIndex);
    label.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Clipping to the shortened area keeps a long title from running under the marker or into the
    // next section.
    painter->setClipRect(label.rect.intersected(rect));
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->setClipping(false);

    if (marker != TSortMarker::smNone) {
        // The half-pixel inset puts the unantialiased outline on pixel centres, so the triangle
        // stays inside the marker rectangle.
        const QRectF m = QRectF(markerRect(rect)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPolygonF triangle;
        if (marker == TSortMarker::smDown)
            triangle << m.topLeft() << m.topRight() << QPointF(m.center().x(), m.bottom());
        else
            triangle << m.bottomLeft() << m.bottomRight() << QPointF(m.center().x(), m.top());
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(triangle);
    }
    painter->restore();
}

bool GridHeader::onResizeGrip(int position) const {
    // A press within the grip margin of either end of the section under it counts as a resize, so
    // no title is drawn pressed while a border is dragged; outside all sections the answer is
    // false.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int visual = visualIndexAt(position);
    if (visual < 0)
        return false;
    const int logical = logicalIndex(visual);
    const int start = sectionViewportPosition(logical);
    const int end = start + sectionSize(logical);
    return position < start + grip || position > end - grip;
}

void GridHeader::setPressed(int logicalIndex) {
    if (m_pressed == logicalIndex)
        return;
    m_pressed = logicalIndex;
    viewport()->update();
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    const int position = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && !onResizeGrip(position))
        setPressed(logicalIndexAt(position));
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
    // Pressed only while the pointer stays on the pressed title.
    if (m_pressed >= 0 && logicalIndexAt(event->position().toPoint()) != m_pressed)
        setPressed(-1);
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    setPressed(-1);
    QHeaderView::mouseReleaseEvent(event);
}

bool GridHeader::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The full title shows only for a section whose title is cut off; elsewhere any tooltip is
        // hidden, and the event is consumed either way, so the base class shows none.
        auto* help = static_cast<QHelpEvent*>(event);
        const int logical = logicalIndexAt(help->pos());
        if (logical >= 0 && titleCutOff(logical))
            QToolTip::showText(help->globalPos(), titleOf(logical), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}
