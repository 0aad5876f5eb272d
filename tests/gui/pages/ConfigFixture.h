#pragma once
// Shared pieces of the configuration tests: a page's state as a short text, a small language of page
// operations, and a window on a compiler tree with the package's library folders laid out.

#include "gui/window/TMainForm.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ConfigTest {

// Letters of the checked boxes (D Delays, E EEPROM, Y System, L mE-like, S String and Conversions,
// M Math, F Floating Point Math), then the enabled state of mE-like (P18 only) and of the radio
// buttons, and the selected variant.
inline std::string stateOf(const TConfigPage *p)
{
    std::string s;
    auto add = [&s](const QCheckBox *cb, char c) {
        if (cb && cb->isChecked())
            s += c;
    };
    add(p->delays, 'D');
    add(p->eeprom, 'E');
    add(p->system, 'Y');
    add(p->sysmE, 'L');
    add(p->strings, 'S');
    add(p->math, 'M');
    add(p->fpmath, 'F');
    if (p->sysmE)
        s += p->sysmE->isEnabled() ? " L:on" : " L:off";
    EXPECT_EQ(p->exceptions->isEnabled(), p->noExceptions->isEnabled());
    s += p->exceptions->isEnabled() ? " rb:on" : " rb:off";
    EXPECT_NE(p->exceptions->isChecked(), p->noExceptions->isChecked()) << "exactly one variant is selected";
    s += p->exceptions->isChecked() ? " exc" : " no";
    return s;
}

inline QCheckBox *boxOf(TConfigPage *p, char c)
{
    switch (c) {
    case 'D': return p->delays;
    case 'E': return p->eeprom;
    case 'Y': return p->system;
    case 'L': return p->sysmE;
    case 'S': return p->strings;
    case 'M': return p->math;
    case 'F': return p->fpmath;
    }
    return nullptr;
}

// Runs operations separated by blanks: "+X"/"-X" set a box's mark from the program, "cX" clicks it as
// the user does, "x"/"n" select "math exceptions"/"no exceptions", "A" and "C" click Select All and
// Clear All.
inline void run(TConfigPage *p, const std::string &ops)
{
    size_t i = 0;
    while (i < ops.size()) {
        size_t j = ops.find(' ', i);
        if (j == std::string::npos)
            j = ops.size();
        const std::string op = ops.substr(i, j - i);
        i = j + 1;
        if (op.empty())
            continue;
        if (op == "x")
            p->setExceptions(true);
        else if (op == "n")
            p->setExceptions(false);
        else if (op == "A")
            QTest::mouseClick(p->selectAllButton, Qt::LeftButton);
        else if (op == "C")
            QTest::mouseClick(p->clearAllButton, Qt::LeftButton);
        else if (op.size() == 2 && boxOf(p, op[1])) {
            QCheckBox *cb = boxOf(p, op[1]);
            if (op[0] == '+')
                cb->setChecked(true);
            else if (op[0] == '-')
                cb->setChecked(false);
            else if (op[0] == 'c') {
                ASSERT_TRUE(cb->isEnabled()) << op;
                // On the indicator: a box may be wider than its caption.
                QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(7, cb->height() / 2));
            } else
                FAIL() << "bad operation " << op;
        } else {
            FAIL() << "bad operation " << op;
        }
    }
}

// A page back to its full state: every box checked and enabled, "no exceptions".
inline void resetPage(TConfigPage *p) { run(p, p->sysmE ? "A +L n" : "A n"); }

// The commands as the command flow leaves them while the pages are shown.
inline void disableCommands(TMainForm &f)
{
    for (QAction *a : {f.InstPath, f.ReplLibs, f.mELibs, f.Help})
        a->setEnabled(false);
    f.CompilerCB->setEnabled(false);
}

// Replacement files get times of their own, far from the stock files' times.
inline QDateTime replTime(int index)
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).addSecs(index * 60).addMSecs(index * 3 + 1);
}

// A window on a compiler tree (stock libs in Uses/P18 and Uses/P16_Enh) with the package tree laid out
// as set-up leaves it: stock backups, replacement folders with every replacement file of the lists,
// "__Lib_Button.mcl", the markers and the package's record. The lists are loaded and the package version set.
class ConfigFixture : public ::testing::Test {
public:
    FormEnv fe;
    std::unique_ptr<TMainForm> form;
    QString inst;

    void SetUp() override { form = fe.makeForm(); }
    void TearDown() override { EXPECT_TRUE(fe.dialogs->allAnswersUsed()) << "box answers left unused"; }

    void prepare(uint8_t compiler = 0, const QString &version = QStringLiteral("1.11"))
    {
        inst = fe.path(QStringLiteral("compiler"));
        QDir(inst).removeRecursively();
        Fixtures::makeCompilerTree(inst, compiler);
        for (const QString &folder : Layout::packageFolders(inst))
            TestTree::mkdirs(folder);
        const QString lang = compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg");
        EngineTesting::list(form->engine(), Family::P18) = Fixtures::distConfigLines(QStringLiteral("Morvane") + lang);
        EngineTesting::list(form->engine(), Family::P16enh) =
            Fixtures::distConfigLines(QStringLiteral("MorvaneP16e") + lang);
        if (compiler == 2) {
            for (QStringList *list : {&EngineTesting::list(form->engine(), Family::P18),
                                      &EngineTesting::list(form->engine(), Family::P16enh)})
                list->replaceInStrings(QStringLiteral(".mpas"), QStringLiteral(".c"));
        }
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).Compiler = compiler;
        EngineTesting::state(form->engine()).RLver = version;
        EngineTesting::stockActive(form->engine(), Family::P18) = false;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = false;

        int n = 0;
        for (Family f : {Family::P18, Family::P16enh}) {
            const QStringList &list =
                f == Family::P18 ? form->engine().list(Family::P18) : form->engine().list(Family::P16enh);
            const QString lib = Layout::familyLibDir(inst, f);
            const QString backup = Layout::familyBackupDir(inst, f);
            const QString repl = Layout::familyReplDir(inst, f);
            for (const QString &stock : Cfg::stockEntries(list))
                EXPECT_TRUE(FileOps::copyFile(Layout::join(lib, stock), Layout::join(backup, stock)))
                    << stock.toStdString();
            for (const QString &entry : Cfg::replacementEntries(list)) {
                const QString name = Cfg::entryFileName(entry);
                const QString distFile = Fixtures::distSource() + QLatin1Char('/') +
                                         QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
                QByteArray bytes = TestTree::readFile(distFile);
                if (bytes.isEmpty())
                    bytes = "replacement " + name.toUtf8() + "\n";
                TestTree::writeFile(Layout::join(repl, name), bytes, replTime(n++));
            }
            TestTree::writeFile(Layout::join(repl, Layout::kMarkerFile), TestTree::crlf({Layout::kMarkerReplaced}),
                                replTime(n++));
            TestTree::writeFile(Layout::join(backup, Layout::kMarkerFile), TestTree::crlf({Layout::kMarkerOriginal}));
            TestTree::writeFile(Layout::join(lib, Layout::kMarkerFile), TestTree::crlf({Layout::kMarkerOriginal}));
        }
        TestTree::writeFile(Layout::join(Layout::replP18(inst), Layout::kButtonLib),
                            TestTree::readFile(Fixtures::distSource() + QStringLiteral("/__Lib_Button.mcl")),
                            replTime(n++));
        // The package's record, as the set-up leaves it: what was saved and what was placed.
        form->engine().libFiles().beginCommand();
        form->clearLog();
    }

    // The package's record made anew from the folders, after a test changed their files by hand.
    void recordAnew()
    {
        QFile::remove(Layout::recordFile(inst));
        form->engine().libFiles().beginCommand();
        form->clearLog();
    }

    QString lib(Family f, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, f), name); }
    QString repl(Family f, const QString &name) const { return Layout::join(Layout::familyReplDir(inst, f), name); }
    QString backup(Family f, const QString &name) const { return Layout::join(Layout::familyBackupDir(inst, f), name); }

    // Puts a replacement file in force as activation does: copied into the family library folder
    // under the given name, keeping its time.
    void putInForce(Family f, const QString &name, const QString &asName)
    {
        ASSERT_TRUE(FileOps::copyFile(repl(f, name), lib(f, asName))) << name.toStdString();
    }

    // Every file below the compiler tree with its content and time, for "nothing changed" checks.
    QStringList snapshot() const
    {
        QStringList out;
        for (const QString &rel : TestTree::listFiles(inst)) {
            const QString path = inst + QLatin1Char('/') + rel;
            out << rel + QLatin1Char(' ') + TestTree::mtime(path).toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                       QString::fromUtf8(TestTree::readFile(path).toHex());
        }
        return out;
    }
};

} // namespace ConfigTest
