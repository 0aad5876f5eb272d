#pragma once
// Small widgets the window needs that Qt does not have as such.

#include <QFrame>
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

// A panel shown over the log pane: a raised frame with the window's background, hidden until its
// command opens it.
void setUpPanelFrame(QFrame *panel, const QString &name, const QRect &place);

// A panel whose controls are made when it is first shown or one of them is first wanted: a hidden
// panel's controls would otherwise be made and polished at every start, for a panel most starts never
// open. The subclass makes them in buildControls and hands them out through made().
class PanelWithControlsOnDemand : public QFrame {
public:
    using QFrame::QFrame;
    void setVisible(bool visible) override
    {
        if (visible)
            makeControls();
        QFrame::setVisible(visible);
    }

protected:
    virtual void buildControls() = 0;
    template <class Control> Control *made(Control *const &control)
    {
        makeControls();
        return control;
    }

private:
    void makeControls()
    {
        if (built_)
            return;
        built_ = true;
        buildControls();
    }
    bool built_ = false;
};
