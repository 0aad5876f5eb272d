#pragma once
// Small widgets the window needs that Qt does not have as such.

#include <QLabel>

// A label that reports a click, used as a close mark.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
