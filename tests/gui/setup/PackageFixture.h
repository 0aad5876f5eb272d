#pragma once
// A main window on temporary folders for the package tests: a program folder, a compiler tree folder
// and scripted dialogs, with the program state set the way each test needs it.

#include "support/FormFixture.h"
#include "support/EngineTesting.h"
#include "support/TestTree.h"

#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>

struct PackageForm {
    FormEnv fe;
    std::unique_ptr<TMainForm> form;
    QString prog; // the program folder
    QString inst; // the compiler tree

    explicit PackageForm(uint8_t compiler = 0)
    {
        prog = fe.programFolder;
        inst = fe.path(QStringLiteral("Mikro Elektronika/mikroPascal PRO for PIC"));
        form = fe.makeForm();
        form->clearLog();
        EngineTesting::state(form->engine()).Compiler = compiler;
        EngineTesting::state(form->engine()).SciezkaExe = prog;
        EngineTesting::state(form->engine()).CfgDir = prog;
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).PackageInstalled = false;
        EngineTesting::state(form->engine()).UpgradeAvailable = false;
    }
    TMainForm *operator->() const { return form.get(); }
    QString path(const QString &relative) const { return fe.path(relative); }
    ScriptedDialogs &dialogs() const { return *fe.dialogs; }
};

// A configuration file: stock entries, the version line (when version is given) and replacement entries.
inline QByteArray cfgBytes(const QStringList &stock, const char *version, const QStringList &repl = {})
{
    QStringList lines = stock;
    if (version)
        lines << QStringLiteral("ReplLibsVer=") + QString::fromUtf8(version);
    lines << repl;
    return TestTree::crlf(lines);
}

// A recorded message box, checked whole: text, kind, buttons and place.
inline void expectBox(const TMainForm &form, const RecordedBox &box, const QString &text, MsgKind kind,
                      MsgButtons buttons, int dx)
{
    EXPECT_EQ(box.request.text.toStdString(), text.toStdString());
    EXPECT_EQ(int(box.request.kind), int(kind)) << text.toStdString();
    EXPECT_EQ(int(box.request.buttons), int(buttons)) << text.toStdString();
    EXPECT_EQ(box.request.position, QPoint(form.engine().state().MainLeft + dx, form.engine().state().MainTop + 100))
        << text.toStdString();
}

// Which of the five controls are enabled: InstPath, ReplLibs, mELibs, Help, CompilerCB.
struct Enabled {
    bool instPath, replLibs, meLibs, help, compilerCB;
    bool operator==(const Enabled &) const = default;
};
inline Enabled enabledOf(const TMainForm &f)
{
    return {f.InstPath->isEnabled(), f.ReplLibs->isEnabled(), f.mELibs->isEnabled(), f.Help->isEnabled(),
            f.CompilerCB->isEnabled()};
}
inline std::ostream &operator<<(std::ostream &os, const Enabled &e)
{
    return os << "{InstPath " << e.instPath << ", ReplLibs " << e.replLibs << ", mELibs " << e.meLibs << ", Help "
              << e.help << ", CompilerCB " << e.compilerCB << "}";
}

inline std::vector<std::string> stdLines(const QStringList &lines)
{
    std::vector<std::string> out;
    for (const QString &l : lines)
        out.push_back(l.toStdString());
    return out;
}
