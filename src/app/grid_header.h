#pragma once

#include "app/sort_marker.h"

#include <QHeaderView>
#include <functional>

class TField;

// The title row of the grid. Besides what QHeaderView does (clicks, moving
// and resizing sections) it
// - asks, for every title bound to a field and each time it paints it,
//   which sort marker to draw (the window's OnGetBtnParams handler), and
//   draws smDown / smUp as a 10 x 9 pixel triangle outline at the right end of
//   the title (left end right-to-left), centred vertically; the title text's
//   area is shortened by the marker's width plus 4 pixels;
// - draws a title pressed while the mouse button is down on it;
// - shows a title that does not fit its section as a tooltip.
// Title clicks arrive as QHeaderView::sectionClicked.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int MarkerWidth = 10;
    static constexpr int MarkerHeight = 9;
    static constexpr int MarkerSpacing = 4;

    using MarkerQuery = std::function<TSortMarker(const TField& field)>;
    // The field of a section, or nullptr when it is bound to none.
    using FieldOfSection = std::function<const TField*(int logicalIndex)>;

    explicit GridHeader(QWidget* parent = nullptr);

    void setMarkerQuery(MarkerQuery query) { m_markerQuery = std::move(query); }
    void setFieldOfSection(FieldOfSection lookup) { m_fieldOfSection = std::move(lookup); }

    // The marker the section's title shows now (asks the handler).
    TSortMarker markerOf(int logicalIndex) const;
    // Where the title text of a section drawn in `rect` goes.
    QRect titleTextRect(const QRect& rect, TSortMarker marker) const;
    // Where the marker goes in a section drawn in `rect`.
    QRect markerRect(const QRect& rect) const;
    // Whether the title of the section is cut off at its current width.
    bool titleCutOff(int logicalIndex) const;
    // The section drawn pressed, -1 when none.
    int pressedSection() const { return m_pressed; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QString titleOf(int logicalIndex) const;
    // Whether `position` lies on a section border (a resize grip).
    bool onResizeGrip(int position) const;
    void setPressed(int logicalIndex);

    MarkerQuery m_markerQuery;
    FieldOfSection m_fieldOfSection;
    int m_pressed = -1;
};
