#pragma once
// Small widgets the window needs that Qt does not have as such.

#include <QFrame>
#include <QLabel>

class QKeyEvent;

// A label that reports a click, used as a close mark. With the keyboard focus (a Tab stop where its
// panel gives it one), Space, Return and Enter click it too. Its plain text is painted as a label that
// takes no focus paints it (QLabel lays out the text of a focusable label as a document, a pixel
// higher), so that a Tab stop changes nothing on screen.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void click() { emit clicked(); }
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Return or Enter without a modifier on a focused, enabled push or tool button inside within presses
// that button, as Space does; true when the key was the button's (a held key's repeats press nothing).
// Qt presses only a dialog's buttons so; a panel's key handler calls this first.
bool pressFocusedButton(QWidget *within, QKeyEvent *event);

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
