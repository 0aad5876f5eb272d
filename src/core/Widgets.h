#pragma once
// Small widgets the window needs that Qt does not have as such.

#include <QLabel>

class QFrame;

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

// A panel shown over the log pane: a raised frame with the window's background, hidden until its
// command opens it.
void setUpPanelFrame(QFrame *panel, const QString &name, const QRect &place);
