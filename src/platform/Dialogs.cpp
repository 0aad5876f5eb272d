/*
 * Shows modal Qt dialogs for the program's requests. A message request becomes a QMessageBox whose
 * buttons come from a small table, and the clicked button is mapped back to a MsgResult; the
 * default and escape answers come from the rules all faces share. A file request becomes a
 * QFileDialog, with an empty string when nothing was chosen. Each call blocks until its dialog
 * closes.
 */
#include "platform/Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

MsgResult QtDialogs::messageBox(QWidget *parent, const MessageBoxRequest &request)
{
    QMessageBox box(parent);
    // The titles in the window's language (msgKindTitle: "Error", "Information", "Confirm").
    static const char *const titles[] = {QT_TRANSLATE_NOOP("WindowText", "Error"),
                                         QT_TRANSLATE_NOOP("WindowText", "Information"),
                                         QT_TRANSLATE_NOOP("WindowText", "Confirm")};
    Q_UNUSED(titles);
    // The title is looked up by a run-time string, which lupdate cannot collect, so the array
    // above marks the three literals for translation.
    box.setWindowTitle(QCoreApplication::translate("WindowText", msgKindTitle(request.kind).toUtf8().constData()));
    switch (request.kind) {
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    QString text = request.text;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    // Characters such as < in a message or path are shown as they are, not read as markup.
    box.setTextFormat(Qt::PlainText);

    struct Entry {
        MsgResult result;
        QString caption;
        QMessageBox::ButtonRole role;
    };
    // This order is only the order of adding; QMessageBox places the buttons by role and platform.
    QList<Entry> entries;
    switch (request.buttons) {
    case MsgButtons::Ok:
        entries = {{MsgResult::Ok, QCoreApplication::translate("WindowText", "OK"), QMessageBox::AcceptRole}};
        break;
    case MsgButtons::OkCancel:
        entries = {{MsgResult::Ok, QCoreApplication::translate("WindowText", "OK"), QMessageBox::AcceptRole},
                   {MsgResult::Cancel, QCoreApplication::translate("WindowText", "Cancel"), QMessageBox::RejectRole}};
        break;
    case MsgButtons::YesNo:
        entries = {{MsgResult::Yes, QCoreApplication::translate("WindowText", "&Yes"), QMessageBox::YesRole},
                   {MsgResult::No, QCoreApplication::translate("WindowText", "&No"), QMessageBox::NoRole}};
        break;
    case MsgButtons::YesNoCancel:
        entries = {{MsgResult::Yes, QCoreApplication::translate("WindowText", "&Yes"), QMessageBox::YesRole},
                   {MsgResult::No, QCoreApplication::translate("WindowText", "&No"), QMessageBox::NoRole},
                   {MsgResult::Cancel, QCoreApplication::translate("WindowText", "Cancel"), QMessageBox::RejectRole}};
        break;
    }
    // The return value of exec() is opaque for custom buttons, so the answer is found by the
    // button's pointer.
    QHash<QAbstractButton *, MsgResult> results;
    // A default that is not in the set matches no entry below, and the choice is then left to Qt.
    const MsgResult def = request.defaultButton.value_or(msgDefaultButton(request.buttons));
    const MsgResult esc = msgEscapeButton(request.buttons);
    QAbstractButton *escButton = nullptr;
    for (const Entry &e : entries) {
        QPushButton *b = box.addButton(e.caption, e.role);
        results.insert(b, e.result);
        if (e.result == def)
            box.setDefaultButton(b);
        if (e.result == esc)
            escButton = b;
    }
    // Escape, and the close button of the title bar, choose the escape button.
    box.setEscapeButton(escButton);
    box.move(request.position);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // With no known button clicked, the answer is the escape one: No for YesNo, Cancel for
    // YesNoCancel.
    return clicked && results.contains(clicked) ? results.value(clicked) : esc;
}

QString QtDialogs::openFile(QWidget *parent, const OpenFileRequest &request)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // "Configuration files|*.cfg|All files|*.*" becomes Qt's "Configuration files (*.cfg)" list.
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, so four parts give two filters and a last description without a
    // pattern is dropped. Qt separates patterns by spaces: "*.cfg;*.txt" becomes "*.cfg *.txt".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i),
                                                 QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')));
    dialog.setNameFilters(filters);
    dialog.selectFile(request.fileName);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

int QtDialogs::runDialog(QDialog &dialog) { return dialog.exec(); }
