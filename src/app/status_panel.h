#pragma once

#include <QLabel>

// A panel of the status bar: a sunken label whose text, when it is wider
// than the panel, is drawn shortened in the middle ("Exported 12 rows to
// /home/…/prices.csv", so both the start of a message and the file's name
// stay readable) and shown whole as the panel's tooltip. text() is always
// the whole text.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // The text as the panel draws it now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
