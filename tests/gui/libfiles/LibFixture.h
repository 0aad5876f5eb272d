#pragma once
// A window on a compiler tree made from the distribution, with the package folders created and the
// configuration lists loaded, for the tests of the library file operations.

#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/window/TMainForm.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

struct LibFixture : ::testing::Test {
    FormEnv fx;
    std::unique_ptr<TMainForm> form;
    QString inst;

    // Sets up a compiler tree for a compiler with the package folders, and loads the lists.
    void prepare(uint8_t compiler = 0)
    {
        form = fx.makeForm();
        inst = fx.path(QStringLiteral("compiler"));
        QDir(inst).removeRecursively(); // a table test prepares afresh for every row
        Fixtures::makeCompilerTree(inst, compiler);
        for (const QString &folder : Layout::packageFolders(inst))
            TestTree::mkdirs(folder);
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).Compiler = compiler;
        const QString lang = compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg");
        EngineTesting::list(form->engine(), Family::P18) = Fixtures::distConfigLines(QStringLiteral("Morvane") + lang);
        EngineTesting::list(form->engine(), Family::P16enh) =
            Fixtures::distConfigLines(QStringLiteral("MorvaneP16e") + lang);
        if (compiler == 2) {
            for (QStringList *list : {&EngineTesting::list(form->engine(), Family::P18),
                                      &EngineTesting::list(form->engine(), Family::P16enh)})
                list->replaceInStrings(QStringLiteral(".mpas"), QStringLiteral(".c"));
        }
        form->clearLog();
    }

    void TearDown() override { EXPECT_TRUE(fx.dialogs->boxAnswers.empty()) << "box answers left unused"; }

    QString lib(Family f, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, f), name); }
    QString backup(Family f, const QString &name) const { return Layout::join(Layout::familyBackupDir(inst, f), name); }
    QStringList stock(Family f) const
    {
        return Cfg::stockEntries(f == Family::P18 ? form->engine().list(Family::P18)
                                                  : form->engine().list(Family::P16enh));
    }
    // Every file and folder of a folder, temporary files included.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    // No temporary file anywhere below the fixture's root.
    bool noTempFiles() const
    {
        for (const QString &f : TestTree::listFiles(fx.root.path()))
            if (f.contains(QStringLiteral(".tarvix-tmp-")))
                return false;
        return true;
    }
};
