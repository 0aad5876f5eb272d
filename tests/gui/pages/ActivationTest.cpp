// Accept on the configuration pages: the copy walk on real trees, file by file, its reports, and the
// question when nothing is chosen.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "support/EngineTesting.h"
#include "gui/panels/MeLibsPanel.h"
#include "ConfigFixture.h"
#include "support/Texts.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextEdit>

#include <map>

using namespace ConfigTest;

namespace {

// A time with milliseconds, as file systems that keep them give it.
const QDateTime kOldTime(QDate(2022, 1, 1), QTime(8, 0, 0, 123), Qt::UTC);

// Drives the Accept button of the configuration pages against real folders and compares files, log
// lines, status text and engine flags with what each choice must give. A typical test calls
// prepare, fills one family folder through makeOld, sets the stock flags, opens a page with
// showPages, applies page operations with run and then clicks Accept. The result is read back
// through expectFolder for the family folder and through the snapshot helpers for everything that
// must not move. makeOld and oldBytes share the map old_, so a file the walk did not touch can
// still be recognised byte for byte.
class ActivationTest : public ConfigFixture {
public:
    // Every library file of the family library folder replaced by an "old" file that is neither a
    // stock nor a replacement file, so each outcome (copied, restored, untouched, deleted) shows. A file
    // that has a saved copy shares that copy's time and size, so it does not count as a changed stock lib (which
    // the activation would first offer to save).
    void makeOld(Family f)
    {
        // Needs inst, so prepare must have run. It must also come before any step that makes a
        // file read-only or removes one, since every file listed here is rewritten.
        const QString dir = Layout::familyLibDir(inst, f);
        QStringList names = QDir(dir).entryList(QDir::Files);
        // This library is added by hand so that there is an old copy to keep or delete even where
        // the folder does not hold one. If the folder already lists it, the second pass writes the
        // same bytes again.
        names << Layout::kAdditionalStringLib;
        for (const QString &name : names) {
            const QFileInfo savedInfo(Layout::join(Layout::familyBackupDir(inst, f), name));
            const QByteArray bytes = "old " + name.toUtf8();
            // leftJustified with truncation gives exactly the size of the saved copy. "old
            // __Lib_Math.mcl" is 18 bytes: against a saved copy of 30 bytes it gets 12 dots,
            // against one of 10 bytes it is cut to "old __Lib_". The key is folder plus name, so
            // equal names in the two families do not collide.
            old_[dir + name] = savedInfo.exists() ? bytes.leftJustified(savedInfo.size(), '.', true) : bytes;
            TestTree::writeFile(Layout::join(dir, name), oldBytes(f, name), kOldTime);
            const QString saved = Layout::join(Layout::familyBackupDir(inst, f), name);
            // The saved copy is retimed only after its size was read above. With equal size and
            // equal time on both sides, only the bytes tell the old file from the stock one, and
            // expectFolder compares those.
            if (QFileInfo::exists(saved))
                TestTree::setMTime(saved, kOldTime);
        }
    }
    // An old file: its own bytes, of the size of its saved copy where there was one.
    std::map<QString, QByteArray> old_;
    // Looks up the bytes makeOld recorded. A name it never recorded falls back to the plain "old
    // <name>" text without padding. The key must be built just as in makeOld, folder and name
    // joined with nothing between them.
    QByteArray oldBytes(Family f, const QString &name) const
    {
        const auto it = old_.find(Layout::familyLibDir(inst, f) + name);
        return it == old_.end() ? "old " + name.toUtf8() : it->second;
    }

    // Puts the form in the state a user sees just before Accept: page f in front, page control
    // visible, commands disabled. Tests set their page choices after this call, or leave the page
    // as prepare made it and clear it with "C".
    void showPages(Family f)
    {
        form->show();
        form->activateWindow();
        // Qt gives no widget the focus while the window is inactive, so the later check that
        // RichEdit has the focus depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PageControl1()->setCurrentWidget(form->PageControl1()->page(f));
        // The other page as detection shows a family on its stock libs: Accept has nothing to ask of it.
        page(f == Family::P18 ? Family::P16enh : Family::P18)->clearAll(false);
        form->PageControl1()->show();
        // Starting with the commands disabled gives meaning to the later checks: a command found
        // enabled after Accept was enabled by Accept.
        disableCommands(*form);
    }

    TConfigPage *page(Family f) { return form->PageControl1()->page(f); }
    QPushButton *accept(Family f) { return form->PageControl1()->page(f)->acceptButton; }

    // Checks a family library folder against "name=origin" items separated by blanks: R:<file> a copy
    // of that replacement file, S a copy of the stock backup of the same name, O the old file, - absent.
    // Files not named must not be there.
    void expectFolder(Family f, const std::string &spec)
    {
        const QString dir = Layout::familyLibDir(inst, f);
        QStringList expectedPresent;
        for (const QString &item : QString::fromStdString(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The name is what stands before the first "=", the origin all the rest.
            // "__Lib_Math.mcl=R:__Lib_Math_exc.mcl" gives the name __Lib_Math.mcl and, once mid(2)
            // has dropped "R:", the source __Lib_Math_exc.mcl in the replacement folder.
            const QString name = item.section(QLatin1Char('='), 0, 0);
            const QString origin = item.section(QLatin1Char('='), 1);
            const QString path = Layout::join(dir, name);
            SCOPED_TRACE(item.toStdString());
            if (origin == QLatin1String("-")) {
                EXPECT_FALSE(QFileInfo::exists(path));
                continue;
            }
            expectedPresent << name;
            QString source;
            if (origin.startsWith(QLatin1String("R:")))
                source = repl(f, origin.mid(2));
            else if (origin == QLatin1String("S"))
                source = backup(f, name);
            // No source means the item was O. Any origin other than "-", "R:" and "S" ends here
            // too, so a mistyped letter is checked as an old file.
            if (source.isEmpty()) {
                EXPECT_EQ(TestTree::readFile(path), oldBytes(f, name));
                EXPECT_EQ(TestTree::mtime(path), kOldTime);
            } else {
                EXPECT_EQ(TestTree::readFile(path), TestTree::readFile(source));
                EXPECT_EQ(TestTree::mtime(path), TestTree::mtime(source));
            }
        }
        // List equality goes by position, so the expected names are sorted by character code like
        // the folder listing: Active_Libs.pld first ("A" is 65), then the __Lib names ("_" is 95),
        // then pic_additional_string_library.mcl ("p" is 112). Hidden files are listed too, so a
        // leftover dot file fails the check.
        expectedPresent.sort();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedPresent);
    }

    // The package tree (backups, replacement folders) apart from __Lib_Button.mcl in its Uses folder.
    QStringList packageSnapshot() const
    {
        QStringList out;
        for (const QString &line : snapshot())
            if (line.startsWith(QLatin1String("Packages/")) &&
                !line.startsWith(QLatin1String("Packages/Morvane/Uses/__Lib_Button.mcl ")) &&
                !line.startsWith(QLatin1String("Packages/Morvane/Tarvix-record.txt ")) &&
                // The versions an activation overwrites or deletes are kept in the store (its own tests).
                !line.startsWith(QLatin1String("Packages/Morvane/Uses/Store/")))
                out << line;
        return out;
    }
    // Lines of one family folder only. Tests take it for the family that was not accepted, to
    // prove that its folder is left alone.
    QStringList familySnapshot(Family f) const
    {
        const QString prefix = f == Family::P18 ? QStringLiteral("Uses/P18/") : QStringLiteral("Uses/P16_Enh/");
        QStringList out;
        for (const QString &line : snapshot())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    // This library lives in the Uses folder of the package and not in a family folder, so
    // expectFolder cannot see it and each test checks it separately.
    QString buttonLib() const { return Layout::join(Layout::packageUses(inst), Layout::kButtonLib); }
};

} // namespace

TEST_F(ActivationTest, EachGroupAndVariantPlacesItsFiles)
{
    struct Case {
        const char *label;
        Family family;
        // Decides the language of the Delays source in the rows below: 0 goes with .mpas, 1 with
        // .mbas and 2 with .c.
        uint8_t compiler;
        const char *ops; // page operations from the full page ("DEYLSMF", "no exceptions")
        // False disables the String and Conversions box of the P18 page after the operations have
        // run. Its three files must then stay O, whether the box is checked or not.
        bool stringsEnabled;
        const char *files;
        // Rows that leave this out expect detection to give back the very state that was chosen.
        const char *detected = nullptr; // page after detection, when it differs from the page chosen
    };
    constexpr Family P18 = Family::P18, P16 = Family::P16enh;
    // An empty operation string keeps the full page; "C" clears it first. Two dependencies show in
    // the rows. Delays comes from the _math source only when Math is chosen as well: "C +D" gives
    // __Lib_Delays.mpas, the full page __Lib_Delays_math.mpas. And "C +Y +F" names two groups, yet
    // the Conversions, String and Math files are R too. __Lib_Delays.mcl is absent throughout, as
    // a compiled file beside the placed source would be stale.
    const Case cases[] = {
        {"P18 everything, mE-like, no exceptions", P18, 0, "", true,
         "__Lib_Delays.mpas=R:__Lib_Delays_math.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl "
         "__Lib_System.mcl=R:__Lib_System_mElike.mcl __Lib_Conversions.mcl=R:__Lib_Conversions.mcl "
         "__Lib_String.mcl=R:__Lib_String.mcl pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=R:__Lib_Math_no_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl "
         "__Lib_Trigonometry.mcl=R:__Lib_Trigonometry.mcl __Lib_MathDouble.mcl=R:__Lib_MathDouble_no_exc.mcl "
         "Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 everything, plain System, exceptions", P18, 0, "x -L", true,
         "__Lib_Delays.mpas=R:__Lib_Delays_math.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl "
         "__Lib_System.mcl=R:__Lib_System.mcl __Lib_Conversions.mcl=R:__Lib_Conversions.mcl "
         "__Lib_String.mcl=R:__Lib_String.mcl pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=R:__Lib_Math_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl "
         "__Lib_Trigonometry.mcl=R:__Lib_Trigonometry.mcl __Lib_MathDouble.mcl=R:__Lib_MathDouble_exc.mcl "
         "Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 EEPROM only", P18, 0, "C +E", true,
         "__Lib_Delays.mpas=S __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=S __Lib_String.mcl=S pic_additional_string_library.mcl=- __Lib_Math.mcl=S "
         "__Lib_CStdlib.mcl=S __Lib_Trigonometry.mcl=S __Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 plain Delays without Math", P18, 0, "C +D", true,
         "__Lib_Delays.mpas=R:__Lib_Delays.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=S __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=S __Lib_String.mcl=S pic_additional_string_library.mcl=- __Lib_Math.mcl=S "
         "__Lib_CStdlib.mcl=S __Lib_Trigonometry.mcl=S __Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 Math with exceptions", P18, 0, "C +M x", true,
         "__Lib_Delays.mpas=S __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=S __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=S __Lib_String.mcl=S pic_additional_string_library.mcl=- "
         "__Lib_Math.mcl=R:__Lib_Math_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl __Lib_Trigonometry.mcl=S "
         "__Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 System unchecked, mE-like left checked", P18, 0, "-Y", true,
         "__Lib_Delays.mpas=R:__Lib_Delays_math.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl "
         "__Lib_System.mcl=S __Lib_Conversions.mcl=R:__Lib_Conversions.mcl "
         "__Lib_String.mcl=R:__Lib_String.mcl pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=R:__Lib_Math_no_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl "
         "__Lib_Trigonometry.mcl=R:__Lib_Trigonometry.mcl __Lib_MathDouble.mcl=R:__Lib_MathDouble_no_exc.mcl "
         "Active_Libs.pld=R:Active_Libs.pld"},
        // mikroC: String and Conversions disabled on P18, its files stay as they are.
        {"P18 mikroC, strings disabled", P18, 2, "C +E +S", false,
         "__Lib_Delays.c=S __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=O __Lib_String.mcl=O pic_additional_string_library.mcl=O "
         "__Lib_Math.mcl=R:__Lib_Math_no_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl __Lib_Trigonometry.mcl=S "
         "__Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld",
         // the checked but disabled String and Conversions box placed nothing
         "ELM L:off rb:on no"},
        {"P18 mikroC, strings disabled and unchecked", P18, 2, "C +D", false,
         "__Lib_Delays.c=R:__Lib_Delays.c __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=S __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=O __Lib_String.mcl=O pic_additional_string_library.mcl=O __Lib_Math.mcl=S "
         "__Lib_CStdlib.mcl=S __Lib_Trigonometry.mcl=S __Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
        {"P18 mikroBasic Delays with Math", P18, 1, "C +D +M", true,
         "__Lib_Delays.mbas=R:__Lib_Delays_math.mbas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=S __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=S __Lib_String.mcl=S pic_additional_string_library.mcl=- "
         "__Lib_Math.mcl=R:__Lib_Math_no_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl __Lib_Trigonometry.mcl=S "
         "__Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
        {"P16enh everything with exceptions", P16, 0, "x", true,
         "__Lib_Delays.mpas=R:__Lib_Delays_math.mpas __Lib_Delays.mcl=- __Lib_EEPROM.mcl=R:__Lib_EEPROM.mcl "
         "__Lib_System.mcl=R:__Lib_System.mcl __Lib_Conversions.mcl=R:__Lib_Conversions.mcl "
         "__Lib_String.mcl=R:__Lib_String.mcl pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=R:__Lib_Math_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl "
         "__Lib_Trigonometry.mcl=R:__Lib_Trigonometry.mcl __Lib_MathDouble.mcl=R:__Lib_MathDouble_exc.mcl "
         "Active_Libs.pld=R:Active_Libs.pld"},
        {"P16enh System and Floating Point Math", P16, 0, "C +Y +F", true,
         "__Lib_Delays.mpas=S __Lib_Delays.mcl=- __Lib_EEPROM.mcl=S __Lib_System.mcl=R:__Lib_System.mcl "
         "__Lib_Conversions.mcl=R:__Lib_Conversions.mcl __Lib_String.mcl=R:__Lib_String.mcl "
         "pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=R:__Lib_Math_no_exc.mcl __Lib_CStdlib.mcl=R:__Lib_CStdlib.mcl "
         "__Lib_Trigonometry.mcl=R:__Lib_Trigonometry.mcl __Lib_MathDouble.mcl=R:__Lib_MathDouble_no_exc.mcl "
         "Active_Libs.pld=R:Active_Libs.pld"},
        // The P16enh String and Conversions box is never disabled by the program; unchecked, the
        // additional library goes.
        {"P16enh Delays without Math, mikroBasic", P16, 1, "C +D", true,
         "__Lib_Delays.mbas=R:__Lib_Delays.mbas __Lib_Delays.mcl=- __Lib_EEPROM.mcl=S __Lib_System.mcl=S "
         "__Lib_Conversions.mcl=S __Lib_String.mcl=S pic_additional_string_library.mcl=- __Lib_Math.mcl=S "
         "__Lib_CStdlib.mcl=S __Lib_Trigonometry.mcl=S __Lib_MathDouble.mcl=S Active_Libs.pld=R:Active_Libs.pld"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prepare(c.compiler);
        // Used for the opposite check: whatever is done to one family, this one must come out
        // unchanged.
        const Family other = c.family == Family::P18 ? Family::P16enh : Family::P18;
        makeOld(c.family);
        // Both flags start as true, so that afterwards exactly one of them, that of the accepted
        // family, must have turned false.
        EngineTesting::stockActive(form->engine(), Family::P18) = true;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
        // Taken after makeOld, which changes the times of saved copies in the package tree, and
        // before the click. Taken earlier, it could blame the activation for the test's own
        // changes.
        const QStringList packageBefore = packageSnapshot();
        const QStringList otherBefore = familySnapshot(other);
        showPages(c.family);
        // The operations are relative to the full page, so the page is brought there first.
        // Without this, a row such as "-Y" would depend on what prepare and showPages left on it.
        resetPage(page(c.family));
        // The box is enabled while the operations run and disabled only afterwards, so that a row
        // can end up with a box that is checked and disabled at once.
        form->PageControl1()->page(Family::P18)->strings->setEnabled(true);
        run(page(c.family), c.ops);
        if (!c.stringsEnabled)
            form->PageControl1()->page(Family::P18)->strings->setEnabled(false);
        // Must be read before the click, because the detection further down sets the page anew and
        // is compared with this.
        const std::string chosen = stateOf(page(c.family));

        QTest::mouseClick(accept(c.family), Qt::LeftButton);

        const QString fam = c.family == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
        EXPECT_EQ(form->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        EXPECT_EQ(form->statusText(), QStringLiteral("Chosen replacement libs for ") + fam +
                                          QStringLiteral(" have been activated.\rIf compiler is running then click "
                                                         "Refresh in Library Manager."));
        // A full match also proves the deletions: a file neither named nor expected absent would
        // show up in the folder listing.
        expectFolder(c.family, c.files);
        // The other family, the backups and the replacement folders stay as they were, but for the old
        // additional string library: the compiler's own with no saved copy, it is saved before its group
        // overwrites or deletes it.
        EXPECT_EQ(familySnapshot(other), otherBefore);
        const QString savedAddl = Layout::join(Layout::familyBackupDir(inst, c.family), Layout::kAdditionalStringLib);
        // A disabled box leaves its files alone, so nothing is about to be lost and no copy is
        // saved. In the other rows the library is overwritten or deleted, and the copy must hold
        // the old bytes.
        EXPECT_EQ(QFileInfo::exists(savedAddl), c.stringsEnabled);
        if (QFileInfo::exists(savedAddl))
            EXPECT_EQ(TestTree::readFile(savedAddl), oldBytes(c.family, Layout::kAdditionalStringLib));
        QStringList packageAfter = packageSnapshot();
        // Takes out the one line the activation may add. Cutting inst.size() + 1 characters
        // removes the root and its slash, which leaves the path as snapshot writes it; the blank
        // keeps longer names from matching.
        packageAfter.removeIf(
            [&](const QString &line) { return line.startsWith(savedAddl.mid(inst.size() + 1) + QLatin1Char(' ')); });
        EXPECT_EQ(packageAfter, packageBefore);
        // __Lib_Button.mcl is placed by the P18 activation only.
        EXPECT_EQ(QFileInfo::exists(buttonLib()), c.family == Family::P18);
        if (c.family == Family::P18) {
            EXPECT_EQ(TestTree::readFile(buttonLib()), TestTree::readFile(repl(Family::P18, Layout::kButtonLib)));
        }
        // Flags, page control, commands, focus.
        EXPECT_EQ(form->engine().stockActive(Family::P18), c.family != Family::P18);
        EXPECT_EQ(form->engine().stockActive(Family::P16enh), c.family != Family::P16enh);
        EXPECT_TRUE(form->PageControl1()->isHidden());
        EXPECT_TRUE(form->InstPath->isEnabled() && form->ReplLibs->isEnabled() && form->mELibs->isEnabled() &&
                    form->Help->isEnabled() && form->CompilerCB->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(form->RichEdit));

        // Detection afterwards finds exactly the chosen libraries in force.
        form->PageControl1()->ReplLibsActive(Catalogue::sourceExt(c.compiler), form->ReplLibs);
        // Detection reads the files and not the earlier choice, so this closes the circle from
        // page to folder and back. The mikroC row with "C +E +S" is the exception: the old string
        // files are no replacements, so S is missing from the detected state, while the Math files
        // that +S brought along are found.
        EXPECT_EQ(stateOf(page(c.family)), c.detected ? std::string(c.detected) : chosen);
        // Detection sets the flags on its own, and it must reach the same values as the activation
        // did.
        EXPECT_EQ(form->engine().stockActive(Family::P18), c.family != Family::P18);
        EXPECT_EQ(form->engine().stockActive(Family::P16enh), c.family != Family::P16enh);
    }
}

TEST_F(ActivationTest, LogOfOneWalk)
{
    prepare();
    makeOld(Family::P18);
    EngineTesting::stockActive(form->engine(), Family::P18) = true;
    EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
    showPages(Family::P18);
    run(form->PageControl1()->page(Family::P18), "C +E +M x");
    // A line typed beforehand shows that the walk appends to the log and does not clear it.
    form->typeLine(QStringLiteral("before"));
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    // The order of the lines is the order of the walk. "mE lib" marks a stock file put back for an
    // unchosen group, "replacement lib" a chosen one. Delays is restored although Math is chosen,
    // since its own group is not, and "x" shows only in __Lib_Math_exc.mcl. The deletions and the
    // copying of Active_Libs.pld add no line of their own.
    const QStringList expected = {
        QStringLiteral("before"),
        QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory..."),
        QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
        QStringLiteral("  replacement lib __Lib_EEPROM_18.mcl has been copied"),
        QStringLiteral("  mE lib __Lib_System.mcl has been copied"),
        QStringLiteral("  mE lib __Lib_Conversions.mcl has been copied"),
        QStringLiteral("  mE lib __Lib_String.mcl has been copied"),
        // The old additional string library, the compiler's own with no saved copy, is kept before the
        // unchosen group deletes it.
        QStringLiteral("  mE lib pic_additional_string_library.mcl has no saved copy: saving it first"),
        QStringLiteral("  mE lib pic_additional_string_library.mcl has been copied"),
        QStringLiteral("  replacement lib __Lib_Math_exc.mcl has been copied"),
        QStringLiteral("  replacement lib __Lib_CStdlib.mcl has been copied"),
        QStringLiteral("  mE lib __Lib_Trigonometry.mcl has been copied"),
        QStringLiteral("  mE lib __Lib_MathDouble.mcl has been copied"),
        QStringLiteral("Chosen files copied successfully."),
    };
    // The whole log is compared, so an extra line fails the test as much as a missing one.
    EXPECT_EQ(form->logLines(), expected);
}

TEST_F(ActivationTest, AWalkStopsAtTheFirstFileItCannotPlace)
{
    struct Case {
        const char *label;
        Family family;
        const char *ops;
        // Damages the tree or the list after makeOld has run. A lambda without captures converts
        // to this plain function pointer, hence the fixture is passed in.
        void (*breakTree)(ActivationTest &);
        // The line that names the file at fault. It stands just before "Failure!" once the
        // system's reason, if there is one, has been taken out.
        const char *lastLine;
        const char *files;
    };
    // There is no rollback: files before the failing one keep their new content, and those from it
    // on are still O, or absent where the row removed them. Active_Libs.pld is O in each row, so
    // the marker is placed only after a complete walk.
    const Case cases[] = {
        {"replacement file missing", Family::P18, "",
         [](ActivationTest &t) { QFile::remove(t.repl(Family::P18, QStringLiteral("__Lib_Math_no_exc.mcl"))); },
         "  replacement lib __Lib_Math_no_exc.mcl not found!",
         "__Lib_Delays.mpas=R:__Lib_Delays_math.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl "
         "__Lib_System.mcl=R:__Lib_System_mElike.mcl __Lib_Conversions.mcl=R:__Lib_Conversions.mcl "
         "__Lib_String.mcl=R:__Lib_String.mcl pic_additional_string_library.mcl=R:pic_additional_string_library.mcl "
         "__Lib_Math.mcl=O __Lib_CStdlib.mcl=O __Lib_Trigonometry.mcl=O __Lib_MathDouble.mcl=O Active_Libs.pld=O"},
        // Gone from the backup and from the family folder: nothing to restore it from. (Gone from the
        // backup alone, the compiler's own file there is saved first and the walk goes on.)
        {"stock backup missing", Family::P16enh, "C +E",
         [](ActivationTest &t) {
             // Both files must go. With the family file left in place, the walk would save it as
             // the new backup and carry on.
             QFile::remove(t.backup(Family::P16enh, QStringLiteral("__Lib_System.mcl")));
             QFile::remove(t.lib(Family::P16enh, QStringLiteral("__Lib_System.mcl")));
         },
         "  mE lib __Lib_System.mcl not found!",
         "__Lib_Delays.mpas=S __Lib_Delays.mcl=- __Lib_EEPROM.mcl=R:__Lib_EEPROM.mcl __Lib_System.mcl=- "
         "__Lib_Conversions.mcl=O __Lib_String.mcl=O pic_additional_string_library.mcl=O __Lib_Math.mcl=O "
         "__Lib_CStdlib.mcl=O __Lib_Trigonometry.mcl=O __Lib_MathDouble.mcl=O Active_Libs.pld=O"},
        {"read-only library file", Family::P18, "C +D",
         [](ActivationTest &t) {
             // The target is made read-only, not its source, so the stock copy is found and the
             // failure comes from the write itself. Delays stands earlier in the list and is
             // already replaced by then.
             QFile::setPermissions(t.lib(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl")),
                                   QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         },
         "  Could not copy mE lib __Lib_EEPROM_18.mcl !",
         "__Lib_Delays.mpas=R:__Lib_Delays.mpas __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=O __Lib_System.mcl=O "
         "__Lib_Conversions.mcl=O __Lib_String.mcl=O pic_additional_string_library.mcl=O __Lib_Math.mcl=O "
         "__Lib_CStdlib.mcl=O __Lib_Trigonometry.mcl=O __Lib_MathDouble.mcl=O Active_Libs.pld=O"},
        // A name from the list that is no plain file name is handled like a missing file.
        {"name with a path", Family::P18, "C +E",
         [](ActivationTest &t) {
             // The entry goes right before __Lib_System.mcl, whose exact text must be in the list
             // for indexOf to find it. The name is what follows the last backslash, here
             // x/../__Lib_EEPROM_18.mcl, as the log line shows. The true EEPROM entry comes
             // earlier, so that file is R while System stays O.
             EngineTesting::list(t.form->engine(), Family::P18)
                 .insert(EngineTesting::list(t.form->engine(), Family::P18)
                             .indexOf(QStringLiteral("Libs\\mP\\P18\\__Lib_System.mcl")),
                         QStringLiteral("Libs\\mP\\P18\\..\\x/../__Lib_EEPROM_18.mcl"));
         },
         "  replacement lib x/../__Lib_EEPROM_18.mcl not found!",
         "__Lib_Delays.mpas=S __Lib_Delays.mcl=- __Lib_EEPROM_18.mcl=R:__Lib_EEPROM_18.mcl __Lib_System.mcl=O "
         "__Lib_Conversions.mcl=O __Lib_String.mcl=O pic_additional_string_library.mcl=O __Lib_Math.mcl=O "
         "__Lib_CStdlib.mcl=O __Lib_Trigonometry.mcl=O __Lib_MathDouble.mcl=O Active_Libs.pld=O"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prepare();
        makeOld(c.family);
        // Must follow makeOld, which would otherwise try to write the file just made read-only,
        // and would find no saved copy to take the size from.
        c.breakTree(*this);
        EngineTesting::stockActive(form->engine(), Family::P18) = true;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
        showPages(c.family);
        resetPage(page(c.family));
        run(page(c.family), c.ops);
        QTest::mouseClick(accept(c.family), Qt::LeftButton);

        QStringList log = form->logLines();
        // Where the system refused the write, its reason follows the failure line, and the status
        // line says what the user can do.
        const bool refused =
            !log.isEmpty() && log.size() >= 2 && log.at(log.size() - 2).startsWith(QStringLiteral("  Cannot write "));
        if (refused) {
            EXPECT_EQ(s(log.at(log.size() - 2)),
                      s(QStringLiteral("  Cannot write ") +
                        TestTree::shown(lib(c.family, QStringLiteral("__Lib_EEPROM_18.mcl"))) + QStringLiteral(": ") +
                        TestTree::accessDenied()));
            // With the reason removed, the failure line is second from last in each row and one
            // check serves them all.
            log.removeAt(log.size() - 2);
        }
        // Ties the branch above to its row: a refusal that is not reported, or is reported for a
        // missing file, fails here.
        EXPECT_EQ(refused, std::string(c.label) == "read-only library file");
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.at(log.size() - 2).toStdString(), c.lastLine);
        EXPECT_EQ(log.last(), QStringLiteral("Failure!"));
        const QString fam = c.family == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
        // The advice is added only to a refused write; a missing file gets the plain sentence.
        EXPECT_EQ(s(form->statusText()), s(QStringLiteral("Fatal error - could not copy all chosen libs for ") + fam +
                                           QStringLiteral("!") + (refused ? kWriteAdvice : QString())));
        expectFolder(c.family, c.files);
        // The button library is placed only when the walk has reached its end, so no failing row
        // may leave one behind.
        EXPECT_FALSE(QFileInfo::exists(buttonLib()));
        // The flags keep their values, and with them the mE Libs command stays unavailable.
        EXPECT_TRUE(form->engine().stockActive(Family::P18));
        EXPECT_TRUE(form->engine().stockActive(Family::P16enh));
        EXPECT_FALSE(form->mELibs->isEnabled());
        EXPECT_TRUE(form->ReplLibs->isEnabled());
        EXPECT_TRUE(form->PageControl1()->isHidden());
    }
}

TEST_F(ActivationTest, NoChoiceWhileStockLibsAreActive)
{
    for (const char *ops : {"C", "C +L", "C x"}) { // mE-like and the variant are no choice
        SCOPED_TRACE(ops);
        for (Family f : {Family::P18, Family::P16enh}) {
            if (f == Family::P16enh && std::string(ops) == "C +L")
                continue; // the P16enh page has no mE-like box
            prepare();
            // The other family is marked as using replacements. With both flags true the mE Libs
            // command would stay disabled, and the check that it is enabled again could not hold.
            EngineTesting::stockActive(form->engine(), Family::P18) = f == Family::P18;
            EngineTesting::stockActive(form->engine(), Family::P16enh) = f == Family::P16enh;
            showPages(f);
            resetPage(page(f));
            run(page(f), ops);
            const QStringList before = snapshot();
            QTest::mouseClick(accept(f), Qt::LeftButton);
            const QString fam = f == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
            // A single line means that the walk never started, since it would first have logged
            // its "Copying chosen libs" heading.
            EXPECT_EQ(form->logLines(),
                      QStringList{QStringLiteral("No replacement lib for ") + fam + QStringLiteral(" is active.")});
            EXPECT_EQ(form->statusText(), QStringLiteral("No replacement lib was chosen. mE libs remain active for ") +
                                              fam + QStringLiteral("."));
            // With stock libs already active there is nothing to restore, so the user must not be
            // asked.
            EXPECT_TRUE(fe.dialogs->boxes.isEmpty());
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(form->PageControl1()->isHidden());
            EXPECT_TRUE(form->ReplLibs->isEnabled() && form->mELibs->isEnabled());
            EXPECT_EQ(form->engine().stockActive(Family::P18), f == Family::P18);
            EXPECT_EQ(form->engine().stockActive(Family::P16enh), f == Family::P16enh);
        }
    }
}

TEST_F(ActivationTest, NoChoiceWhileReplacementsAreActiveAsksAndCancelKeepsThePages)
{
    for (Family f : {Family::P18, Family::P16enh}) {
        prepare();
        // The form's position is fixed because the box is placed relative to it: 200 + 116 gives
        // 316 and 50 + 100 gives 150, the point checked below.
        EngineTesting::state(form->engine()).MainLeft = 200;
        EngineTesting::state(form->engine()).MainTop = 50;
        // A replacement in force in the family, as its flag says.
        putInForce(f, QStringLiteral("__Lib_Trigonometry.mcl"), QStringLiteral("__Lib_Trigonometry.mcl"));
        EngineTesting::stockActive(form->engine(), Family::P18) = f != Family::P18;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = f != Family::P16enh;
        showPages(f);
        run(page(f), f == Family::P18 ? "C +L" : "C");
        const QStringList before = snapshot();
        // Dropped before the click so that the count of one below concerns this Accept alone.
        fe.dialogs->boxes.clear();
        // The answer has to be queued before the click, because the box opens and is answered
        // while the click is being handled.
        fe.dialogs->answerNext(MsgResult::Cancel);
        QTest::mouseClick(accept(f), Qt::LeftButton);

        const QString fam = f == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
        // An assertion and not an expectation, because first() on an empty list is not allowed.
        ASSERT_EQ(fe.dialogs->boxes.size(), 1);
        const MessageBoxRequest &box = fe.dialogs->boxes.first().request;
        EXPECT_EQ(box.text, QStringLiteral("No replacement lib for ") + fam +
                                QStringLiteral(" was chosen. Do you wish to activate mE libs?"));
        EXPECT_EQ(box.kind, MsgKind::Confirmation);
        EXPECT_EQ(box.buttons, MsgButtons::OkCancel);
        EXPECT_EQ(msgDefaultButton(box.buttons), MsgResult::Ok);
        EXPECT_EQ(box.position, QPoint(316, 150));
        EXPECT_EQ(form->logLines(), QStringList{QStringLiteral("Operation canceled.")});
        // The status line, emptied over the pages that stay, says what they ask.
        EXPECT_EQ(form->statusText(),
                  QStringLiteral("Choose configuration of replacement libs remembering that some are "
                                 "interdependent.\r(Configuration may be always modified at later time "
                                 "or mE libs restored.)"));
        // The pages stay shown, the commands disabled; nothing changed.
        EXPECT_FALSE(form->PageControl1()->isHidden());
        EXPECT_FALSE(form->InstPath->isEnabled() || form->ReplLibs->isEnabled() || form->mELibs->isEnabled() ||
                     form->Help->isEnabled() || form->CompilerCB->isEnabled());
        EXPECT_EQ(snapshot(), before);

        // The user may choose again and accept.
        run(page(f), "+E");
        QTest::mouseClick(accept(f), Qt::LeftButton);
        EXPECT_EQ(form->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        EXPECT_TRUE(form->PageControl1()->isHidden());
    }
}

TEST_F(ActivationTest, NoChoiceWhileReplacementsAreActiveOkHandsOverToTheStockLibsCommand)
{
    prepare();
    // An installed package whose configuration files the stock libs command reads again, and a P18
    // replacement in force, so that the command restores P18 without asking anything more.
    for (const QString &cfg : {QStringLiteral("Morvane_mP.cfg"), QStringLiteral("MorvaneP16e_mP.cfg")})
        TestTree::writeFile(Layout::join(Layout::packageRoot(inst), cfg),
                            TestTree::readFile(Fixtures::distSource() + QLatin1Char('/') + cfg));
    // Points the engine to the folder the two files were just written to.
    EngineTesting::state(form->engine()).CfgDir = Layout::packageRoot(inst);
    EngineTesting::state(form->engine()).PackageInstalled = true;
    putInForce(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"), QStringLiteral("__Lib_EEPROM_18.mcl"));
    EngineTesting::stockActive(form->engine(), Family::P18) = false;
    // With P16enh already on its stock libs, only P18 is left to restore, and the status text
    // below names P18 alone.
    EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
    showPages(Family::P18);
    run(form->PageControl1()->page(Family::P18), "C");
    fe.dialogs->answerNext(MsgResult::Ok);
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    // The question of the page must be the only one; the command it hands over to may not ask a
    // second time.
    EXPECT_EQ(fe.dialogs->boxes.size(), 1);
    EXPECT_TRUE(form->PageControl1()->isHidden());
    // The walk does not run: the stock libs command restores P18 and reports for itself.
    const QStringList log = form->logLines();
    // Both walks have a heading of their own, so the log tells which one ran.
    EXPECT_FALSE(log.contains(QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory...")));
    EXPECT_FALSE(log.contains(QStringLiteral("Operation canceled.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Copying mE libs to compiler \"Uses\" directory...")));
    EXPECT_EQ(log.last(), QStringLiteral("All files copied successfully."));
    EXPECT_EQ(form->statusText(), QStringLiteral("mE libs for P18 have been restored.\r"
                                                 "If compiler is running then click Refresh in Library Manager."));
    EXPECT_TRUE(form->engine().stockActive(Family::P18));
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))),
              TestTree::readFile(backup(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))));
    // Both families are on their stock libs now, so the command has nothing left to restore.
    EXPECT_FALSE(form->mELibs->isEnabled());
}

TEST_F(ActivationTest, EmptyListAndMissingButtonLibrary)
{
    prepare();
    makeOld(Family::P18);
    // The list is not empty as such, but neither entry is taken as a library to place: no file
    // line follows the heading in the log.
    EngineTesting::list(form->engine(), Family::P18) = {QStringLiteral("__Lib_Delays.mpas"),
                                                        QStringLiteral("ReplLibsVer=1.11")};
    // A missing button library is no failure, unlike a missing library from the list: the call
    // below still returns true and the flag still changes.
    QFile::remove(repl(Family::P18, Layout::kButtonLib));
    EngineTesting::stockActive(form->engine(), Family::P18) = true;
    run(form->PageControl1()->page(Family::P18), "A");
    // Called directly and not through a click. The log then ends without "Chosen files copied
    // successfully.", so that line belongs to the click handling and not to MorvaneCopy.
    EXPECT_TRUE(form->PageControl1()->MorvaneCopy(form->PageControl1()->page(Family::P18)->acceptButton));
    EXPECT_EQ(form->logLines(), QStringList{QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory...")});
    EXPECT_FALSE(form->engine().stockActive(Family::P18));
    // The marker file is copied even when no library was.
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, Layout::kMarkerFile)),
              TestTree::readFile(repl(Family::P18, Layout::kMarkerFile)));
    EXPECT_FALSE(QFileInfo::exists(buttonLib()));
    // The compiled Delays file is deleted only along with a walked Delays entry, so here it stays.
    // Its text has no padding, as it has no saved copy to match in size.
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_Delays.mcl"))), "old __Lib_Delays.mcl");
}

TEST_F(ActivationTest, AnyOtherSelectorDoesNothing)
{
    prepare();
    const QStringList before = snapshot();
    EngineTesting::stockActive(form->engine(), Family::P18) = true;
    EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
    // The family is picked by comparing the sender with the Accept buttons. The casts give all the
    // items one type, which the braced list needs, the null pointer included.
    for (QObject *sender :
         {static_cast<QObject *>(form->Panel_mELibs->mElibsButtAll()), static_cast<QObject *>(form->ReplLibs),
          static_cast<QObject *>(form->PageControl1()->page(Family::P18)->cancelButton),
          static_cast<QObject *>(nullptr)}) {
        // True means that nothing failed, not that anything was copied.
        EXPECT_TRUE(form->PageControl1()->MorvaneCopy(sender));
    }
    // Joined first, because an empty log may come back as one empty line and not as an empty list.
    EXPECT_TRUE(form->logLines().join(QString()).isEmpty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(form->engine().stockActive(Family::P18) && form->engine().stockActive(Family::P16enh));
}

TEST_F(ActivationTest, APlacedLibraryIsNeverTakenForItsOwnCompiledCounterpart)
{
    // For mikroC the source extension ".c" also occurs in a name such as "__Lib_EEPROM.c.mcl", whose
    // compiled counterpart would be the file itself.
    prepare(2);
    const QString name = QStringLiteral("__Lib_EEPROM.c.mcl");
    // Content and time of its own make sure that what is found in the family folder later can only
    // be this file.
    TestTree::writeFile(repl(Family::P16enh, name), "replacement eeprom\n", replTime(99));
    // The file is put into the list by hand, because the walk takes its names from there and not
    // from the replacement folder.
    EngineTesting::list(form->engine(), Family::P16enh) = {QStringLiteral("ReplLibsVer=1.11"),
                                                           QStringLiteral("Libs\\mC\\P16e\\") + name};
    run(form->PageControl1()->page(Family::P16enh), "C +E");
    EXPECT_TRUE(form->PageControl1()->MorvaneCopy(form->PageControl1()->page(Family::P16enh)->acceptButton));
    // If the walk deleted the counterpart of this name after placing it, the file would be gone
    // and these bytes could not be read. The log line alone would not show that, since it reports
    // the copy.
    EXPECT_EQ(TestTree::readFile(lib(Family::P16enh, name)), "replacement eeprom\n");
    EXPECT_EQ(form->logLines().last(), QStringLiteral("  replacement lib __Lib_EEPROM.c.mcl has been copied"));
}
