#pragma once
// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when both do.

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class Shell;
class TClickLabel;

class MeLibsPanel : public QFrame {
    Q_OBJECT

public:
    // Builds the panel, hidden, inside parent; the controls keep their names as object names.
    MeLibsPanel(Shell &shell, QWidget *parent);

    QLabel *Label1 = nullptr;
    TClickLabel *mELibsLab = nullptr;           // the close mark
    QPushButton *mElibsButtP18 = nullptr;
    QPushButton *mElibsButtP16e = nullptr;
    QPushButton *mElibsButtAll = nullptr;       // also the selector that names both families

    // What the window passes in: the command's action (a press of it may open the panel), the selectors
    // that name one family alone, the library check, and the copy of the stock libs (restore true).
    QObject *command = nullptr;
    QObject *selectorP18 = nullptr;
    QObject *selectorP16e = nullptr;
    std::function<bool(QObject *Sender)> checkLibs;
    std::function<bool(bool restore, QObject *Sender)> copyStockLibs;

    // Sender: the command's action, a family's selector, or mElibsButtAll.
    void mELibsExecute(QObject *Sender);
    void mElibsButtP18Click(QObject *Sender);
    void mElibsButtP16eClick(QObject *Sender);
    void mElibsButtAllClick(QObject *Sender);
    void mELibsLabClick(QObject *Sender);

private:
    Shell &shell_;
};
