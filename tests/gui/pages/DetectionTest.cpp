// Detection of the replacement libs in force, on real trees whose file times differ by milliseconds.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "ConfigFixture.h"

#include <QApplication>
#include <QTextEdit>

using namespace ConfigTest;

namespace {

using DetectionTest = ConfigFixture;

struct InForce {
    const char *name; // file in the replacement folder
    const char *as;   // name it has in the family library folder
};

} // namespace

TEST_F(DetectionTest, PagesAndFlagsFollowTheLibrariesInForce)
{
    struct Case {
        const char *label;
        uint8_t compiler;
        const char *version;
        std::vector<InForce> p18;
        std::vector<InForce> p16;
        const char *p18State;
        const char *p16State; // the P16enh page is set to "DEYSMF rb:on exc" before detection
        bool stockP18;
        bool stockP16;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing in force", 0, "1.11", {}, {}, "L L:off rb:off exc", " rb:off exc", true, true},
        {"mE-like System", 0, "1.11", {{"__Lib_System_mElike.mcl", "__Lib_System.mcl"}}, {},
         "YL L:on rb:off exc", " rb:off exc", false, true},
        {"plain System", 0, "1.11", {{"__Lib_System.mcl", "__Lib_System.mcl"}}, {}, "Y L:on rb:off exc",
         " rb:off exc", false, true},
        {"Math with exceptions", 0, "1.11", {{"__Lib_Math_exc.mcl", "__Lib_Math.mcl"}}, {}, "LM L:off rb:on exc",
         " rb:off exc", false, true},
        {"Math without exceptions", 0, "1.11", {{"__Lib_Math_no_exc.mcl", "__Lib_Math.mcl"}}, {},
         "LM L:off rb:on no", " rb:off exc", false, true},
        // A double-precision library also contains "Lib_Math": Math checked, variant by its own name,
        // String and Conversions pulled in by the rules.
        {"MathDouble with exceptions", 0, "1.11", {{"__Lib_MathDouble_exc.mcl", "__Lib_MathDouble.mcl"}}, {},
         "LSMF L:off rb:on exc", " rb:off exc", false, true},
        // The last "Lib_Math" entry of the list decides the variant.
        {"last Lib_Math entry decides", 0, "1.11",
         {{"__Lib_Math_exc.mcl", "__Lib_Math.mcl"}, {"__Lib_MathDouble_no_exc.mcl", "__Lib_MathDouble.mcl"}}, {},
         "LSMF L:off rb:on no", " rb:off exc", false, true},
        {"math Delays", 0, "1.11", {{"__Lib_Delays_math.mpas", "__Lib_Delays.mpas"}}, {}, "DL L:off rb:off exc",
         " rb:off exc", false, true},
        {"plain Delays, mikroBasic", 1, "1.11", {{"__Lib_Delays.mbas", "__Lib_Delays.mbas"}}, {},
         "DL L:off rb:off exc", " rb:off exc", false, true},
        {"EEPROM", 0, "1.11", {{"__Lib_EEPROM_18.mcl", "__Lib_EEPROM_18.mcl"}}, {}, "EL L:off rb:off exc",
         " rb:off exc", false, true},
        {"Conversions pulls in Math", 0, "1.11", {{"__Lib_Conversions.mcl", "__Lib_Conversions.mcl"}}, {},
         "LSM L:off rb:on no", " rb:off exc", false, true},
        // Files that match none of the six fragments set the flag but no box.
        {"files outside the fragments", 0, "1.11",
         {{"__Lib_Trigonometry.mcl", "__Lib_Trigonometry.mcl"}, {"__Lib_String.mcl", "__Lib_String.mcl"},
          {"pic_additional_string_library.mcl", "pic_additional_string_library.mcl"},
          {"__Lib_CStdlib.mcl", "__Lib_CStdlib.mcl"}},
         {{"__Lib_Trigonometry.mcl", "__Lib_Trigonometry.mcl"}}, "L L:off rb:off exc", " rb:off exc", false, false},
        // P16enh: its own page, no mE-like, System without a rule.
        {"P16enh System and Math", 0, "1.11", {},
         {{"__Lib_System.mcl", "__Lib_System.mcl"}, {"__Lib_Math_exc.mcl", "__Lib_Math.mcl"}},
         "L L:off rb:off exc", "YM rb:on exc", true, false},
        {"P16enh everything", 0, "1.11", {},
         {{"__Lib_Delays_math.mpas", "__Lib_Delays.mpas"}, {"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"},
          {"__Lib_System.mcl", "__Lib_System.mcl"}, {"__Lib_Conversions.mcl", "__Lib_Conversions.mcl"},
          {"__Lib_MathDouble_no_exc.mcl", "__Lib_MathDouble.mcl"}},
         "L L:off rb:off exc", "DEYSMF rb:on no", true, false},
        // The version gate: 1.10 and below, or no version number, leave the P16enh page alone.
        {"gate 1.10", 0, "1.10", {}, {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "L L:off rb:off exc",
         "DEYSMF rb:on exc", true, true},
        {"gate 1.10 with P18 in force", 0, "1.10", {{"__Lib_EEPROM_18.mcl", "__Lib_EEPROM_18.mcl"}},
         {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "EL L:off rb:off exc", "DEYSMF rb:on exc", false, true},
        {"gate 1.1", 0, "1.1", {}, {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "L L:off rb:off exc",
         "DEYSMF rb:on exc", true, true},
        {"gate no number", 0, "1.11 ", {}, {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "L L:off rb:off exc",
         "DEYSMF rb:on exc", true, true},
        {"gate 1.11", 0, "1.11", {}, {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "L L:off rb:off exc",
         "E rb:off exc", true, false},
        {"gate 2.00", 0, "2.00", {}, {{"__Lib_EEPROM.mcl", "__Lib_EEPROM.mcl"}}, "L L:off rb:off exc",
         "E rb:off exc", true, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prepare(c.compiler, QString::fromLatin1(c.version));
        for (const InForce &f : c.p18)
            putInForce(Family::P18, QString::fromLatin1(f.name), QString::fromLatin1(f.as));
        for (const InForce &f : c.p16)
            putInForce(Family::P16enh, QString::fromLatin1(f.name), QString::fromLatin1(f.as));
        resetPage(form->PageControl1()->page(Family::P18));
        resetPage(form->PageControl1()->page(Family::P16enh));
        run(form->PageControl1()->page(Family::P18), "x");
        run(form->PageControl1()->page(Family::P16enh), "x");
        EngineTesting::stockActive(form->engine(), Family::P18) =
            !c.stockP18; // detection sets both flags whatever they were
        EngineTesting::stockActive(form->engine(), Family::P16enh) = !c.stockP16;
        const QStringList before = snapshot();

        const bool result = form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs);

        EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), c.p18State);
        EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), c.p16State);
        EXPECT_EQ(form->engine().stockActive(Family::P18), c.stockP18);
        EXPECT_EQ(form->engine().stockActive(Family::P16enh), c.stockP16);
        EXPECT_EQ(result, !(c.stockP18 && c.stockP16));
        // Detection reports nothing and changes no file.
        EXPECT_TRUE(form->logLines().join(QString()).isEmpty()) << form->logLines().join('|').toStdString();
        EXPECT_EQ(snapshot(), before);
    }
}

// The time decides to the millisecond (with the size, from the same look at the file); a file whose
// time differs is in force only when its bytes are those of the replacement (its time lost in a copy).
TEST_F(DetectionTest, TimesMustAgreeToTheMillisecond)
{
    const struct {
        int offsetMs;
        bool sameBytes;
        bool inForce;
    } cases[] = {{0, true, true},   {1, false, false}, {-1, false, false},    {1000, false, false},
                 {0, false, false}, {1, true, true},   {-3600000, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.offsetMs) + (c.sameBytes ? " same bytes" : " other bytes"));
        prepare();
        const QString name = QStringLiteral("__Lib_EEPROM_18.mcl");
        putInForce(Family::P18, name, name);
        const QDateTime t = TestTree::mtime(repl(Family::P18, name)).addMSecs(c.offsetMs);
        if (!c.sameBytes)
            TestTree::writeFile(lib(Family::P18, name), "a stock lib changed by the user");
        TestTree::setMTime(lib(Family::P18, name), t);
        form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs);
        EXPECT_EQ(form->PageControl1()->page(Family::P18)->eeprom->isChecked(), c.inForce);
        EXPECT_EQ(form->engine().stockActive(Family::P18), !c.inForce);
    }
}

TEST_F(DetectionTest, MissingReplacementFileIsIgnored)
{
    prepare();
    // The library folder holds the file under the stem with the replacement's time, but the replacement
    // file itself is gone.
    putInForce(Family::P18, QStringLiteral("__Lib_Math_exc.mcl"), QStringLiteral("__Lib_Math.mcl"));
    putInForce(Family::P16enh, QStringLiteral("__Lib_EEPROM.mcl"), QStringLiteral("__Lib_EEPROM.mcl"));
    ASSERT_TRUE(QFile::remove(repl(Family::P18, QStringLiteral("__Lib_Math_exc.mcl"))));
    ASSERT_TRUE(QFile::remove(repl(Family::P16enh, QStringLiteral("__Lib_EEPROM.mcl"))));
    // The package's record knows them: they are in force all the same.
    EXPECT_TRUE(form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs));
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->math->isChecked());
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->exceptions->isChecked());
    EXPECT_TRUE(form->PageControl1()->page(Family::P16enh)->eeprom->isChecked());
    // A record made anew from what is left knows them no more: they are ignored.
    recordAnew();
    EXPECT_FALSE(form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs));
    EXPECT_TRUE(form->engine().stockActive(Family::P18));
    EXPECT_TRUE(form->engine().stockActive(Family::P16enh));
    EXPECT_FALSE(form->PageControl1()->page(Family::P18)->math->isChecked());
    EXPECT_FALSE(form->PageControl1()->page(Family::P16enh)->eeprom->isChecked());
}

TEST_F(DetectionTest, NamesThatAreNoPlainFileNamesNeverFormAPath)
{
    prepare();
    // "sub/../__Lib_EEPROM_18.mcl" would reach a file in force if it were joined to the folders.
    const QString name = QStringLiteral("__Lib_EEPROM_18.mcl");
    putInForce(Family::P18, name, name);
    TestTree::mkdirs(repl(Family::P18, QStringLiteral("sub")));
    TestTree::mkdirs(lib(Family::P18, QStringLiteral("sub")));
    EngineTesting::list(form->engine(),
                        Family::P18) = {QStringLiteral("ReplLibsVer=1.11"), QStringLiteral("Libs\\sub/../") + name,
                                        QStringLiteral("Libs\\.."), QStringLiteral("Libs\\"), QString()};
    // Nothing recorded: only the names of the list could find the file.
    form->engine().libFiles().record().clear();
    EXPECT_FALSE(form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs));
    EXPECT_TRUE(form->engine().stockActive(Family::P18));
    EXPECT_FALSE(form->PageControl1()->page(Family::P18)->eeprom->isChecked());
}

TEST_F(DetectionTest, DetectionWhileThePagesAreHiddenLeavesTheFocus)
{
    prepare();
    putInForce(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"), QStringLiteral("__Lib_EEPROM_18.mcl"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->focusLog();
    form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(form->RichEdit));
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->eeprom->isChecked());
}

// Variants of one library that share their time (a file system of whole seconds) and even their size:
// the bytes of the file in force decide which variant the pages show.
TEST_F(DetectionTest, BytesDecideBetweenVariantsOfOneTime)
{
    const struct {
        const char *a;
        const char *b;
        const char *stem;
        bool second;
    } rows[] = {
        {"__Lib_Math_exc.mcl", "__Lib_Math_no_exc.mcl", "__Lib_Math.mcl", false},
        {"__Lib_Math_exc.mcl", "__Lib_Math_no_exc.mcl", "__Lib_Math.mcl", true},
        {"__Lib_System.mcl", "__Lib_System_mElike.mcl", "__Lib_System.mcl", false},
        {"__Lib_System.mcl", "__Lib_System_mElike.mcl", "__Lib_System.mcl", true},
    };
    const QDateTime t(QDate(2024, 6, 1), QTime(8, 0, 2), Qt::UTC);
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.stem) + (r.second ? " second variant" : " first variant"));
        prepare();
        const QString a = QString::fromLatin1(r.a), b = QString::fromLatin1(r.b);
        TestTree::writeFile(repl(Family::P18, a), "variant A of the library, same size", t);
        TestTree::writeFile(repl(Family::P18, b), "variant B of the library, same size", t);
        ASSERT_TRUE(
            FileOps::copyFile(repl(Family::P18, r.second ? b : a), lib(Family::P18, QString::fromLatin1(r.stem))));
        EXPECT_TRUE(form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs));
        EXPECT_EQ(form->engine().replacementsInForce(Family::P18), QStringList{r.second ? b : a});
        if (QString::fromLatin1(r.stem).contains(QStringLiteral("Math")))
            EXPECT_EQ(form->PageControl1()->page(Family::P18)->exceptions->isChecked(),
                      !r.second); // "math exceptions" for the _exc file
        else
            EXPECT_EQ(form->PageControl1()->page(Family::P18)->sysmE->isChecked(), r.second);
    }
}
