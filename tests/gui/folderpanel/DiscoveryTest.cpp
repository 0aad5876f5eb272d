/*
 * Checks how the compiler's installation folder and version are found, from the pure text rules up
 * to the form that shows the result. The first two cases call the Discovery functions directly.
 * The FindInstDir cases build a Wine prefix in the test folder, run the lookup on a form, then
 * compare engine state, log, status text, tool tip and the enabled state of two actions. The
 * UpdateVer cases skip the registry: they set InstDir and Ver by hand and let a version file in
 * that folder change Ver. Where a case uses a prefix or a version file, these are written before
 * the call under test, and the engine state is set after makeForm.
 */
#include "gui/panels/InstDirPanel.h"
#include "support/EngineTesting.h"
#include "engine/model/Discovery.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <gtest/gtest.h>
#include "support/Texts.h"

namespace {

// Starts with the full stop that ends the sentence holding the path, so it is appended directly to
// the shown path. The carriage return separates the two lines of the status text.
const QString kFoundTail =
    QStringLiteral(".\rIn case of multiple installations another installation path may be chosen.");
const QString kNotFoundStatus =
    QStringLiteral("No installation path has been found!\rTry finding compiler installation path manually.");

// Gives the folder as the registry stores it, with backslashes and a closing one. The same text
// serves as registry value, as source of the local path and as input for the path shown to the
// user, so all three stay in step.
QString windowsDir(const QString &compilerName)
{
    return QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\") + compilerName +
           QStringLiteral(" PRO for PIC\\");
}

// A window on a test prefix whose registry the case fills.
struct PrefixForm {
    // Must stay declared before prefix: members are initialised in declaration order, and prefix
    // takes its folder from fe.path().
    FormEnv fe;
    WinePrefix prefix{fe.path(QStringLiteral("wine"))};
    PrefixForm() { fe.registry = std::make_shared<WineRegistry>(prefix.root()); }
    // The compiler folder in drive_c (so that its path resolves) and its path as the program forms it.
    QString makeTree(const QString &compilerName)
    {
        const QString local = prefix.unixPath(windowsDir(compilerName));
        // The inner folders bring the compiler folder into being as well, which must exist before
        // a case writes UpdateVersion.ini into it.
        TestTree::mkdirs(local + QStringLiteral("/Uses/P18"));
        return local;
    }
};

// Both conversions run on the same inputs because the two sources write versions differently: the
// registry as 710, the update file as 7.1.0.
TEST(DiscoveryRules, VersionTexts)
{
    const struct {
        const char *value;
        // The first character, a dot, then at most the next two characters, without looking at
        // what they are: 7105 gives 7.10, and 7.30 gives 7..3 because its own dot is taken as a
        // digit. A single character stays without a dot.
        const char *fromRegistry;
        // Texts of up to four characters give an empty result. In longer ones the dots are skipped
        // and one digit of the last part can move up: 7.1.0 gives 7.10 and 8.0.12 gives 8.01,
        // while 7.10.0 already fills both places and gives 7.10.
        const char *fromUpdateFile;
    } cases[] = {
        {"710", "7.10", ""},
        {"7105", "7.10", ""},
        {"71", "7.1", ""},
        {"7", "7", ""},
        {"", "", ""},
        {"7.30", "7..3", ""},
        {"7.1.0", "7..1", "7.10"},
        {"7.10.0", "7..1", "7.10"},
        {"7.3.0", "7..3", "7.30"},
        {"8.0.12", "8..0", "8.01"},
        {"7.10.0.5", "7..1", "7.10"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s(Discovery::versionFromRegistry(QString::fromLatin1(c.value))), c.fromRegistry) << c.value;
        EXPECT_EQ(s(Discovery::versionFromUpdateFile(QString::fromLatin1(c.value))), c.fromUpdateFile) << c.value;
    }
}

// The order is by characters, not by numeric value. So 7.9 is not less than 7.10, since 9 sorts
// after 1, an empty text is less than any other, a prefix is less than its extension, and capitals
// come before small letters.
TEST(DiscoveryRules, VersionOrder)
{
    const struct {
        const char *a;
        const char *b;
        bool less;
    } cases[] = {
        {"", "7.10", true},      {"7.10", "", false},    {"", "", false},         {"7.1", "7.10", true},
        {"7.10", "7.1", false},  {"7.10", "7.30", true}, {"7.30", "7.10", false}, {"7.9", "7.10", false},
        {"7.10", "7.10", false}, {"abc", "7.30", false}, {"7.10", "8.00", true},  {"A.00", "a.00", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Discovery::versionLess(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.less)
            << c.a << " < " << c.b;
    // The path carries no Wow6432Node part, although the registry cases below store their keys
    // under that branch.
    EXPECT_EQ(s(Discovery::registryKeyPath(1)), "SOFTWARE\\mikroElektronika\\mikroBasic PRO for PIC");
}

// Each row runs on a fresh prefix and form. The compiler folder is created in every row, even
// those that expect no result, so a failed lookup comes from the registry content and not from a
// missing folder.
TEST(FindInstDir, RegistryCases)
{
    using V = WinePrefix::Value;
    // A marker that neither outcome produces, so a tool tip left untouched fails the comparison.
    const QString none = QStringLiteral("<none>");
    // clang-format off
    const struct {
        const char *name;
        // Index handed to compilerNameOf, which supplies the name used in the folder, the key and
        // the expected messages.
        uint8_t compiler;
        // When false, no key is added and values is not used.
        bool hasKey;
        // An entry with an empty name is the key's default value, the one that holds the
        // installation path. The version is taken even when that path is missing or unusable.
        QList<V> values;
        QString updateVersion;   // the version line's value; empty: no file
        // Shows whether the old version survives. It is kept when there is no key or the key has
        // no values, but dropped when a path is found without a usable Version. The drop comes
        // before the version file is read: with 7.50 before and 7.2.0 in the file the result is
        // 7.20, whereas a kept 7.50 would have won the comparison.
        QString verBefore;
        bool found;
        QString ver;
        // Left empty in the rows that expect no result, where it is not read. It has no version
        // part when the version ends up empty.
        QString nameText;        // between the compiler name and " installation path"
    } cases[] = {
        {"default value and Version 710", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal"))),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("710"))},
         QString(), QString(), true, QStringLiteral("7.10"), QStringLiteral(" PRO for PIC (ver 7.10)")},
        {"version file raises the version", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal"))),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("710"))},
         QStringLiteral("7.3.0"), QString(), true, QStringLiteral("7.30"), QStringLiteral(" PRO for PIC (ver 7.30)")},
        {"an older version file changes nothing", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal"))),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("730"))},
         QStringLiteral("7.1.0"), QString(), true, QStringLiteral("7.30"), QStringLiteral(" PRO for PIC (ver 7.30)")},
        {"no default value: not found, version still taken", 0, true,
         {WinePrefix::text(QStringLiteral("Version"), QStringLiteral("710"))},
         QString(), QStringLiteral("6.00"), false, QStringLiteral("7.10"), QString()},
        {"no Version: found without version", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal")))},
         QString(), QStringLiteral("7.50"), true, QString(), QStringLiteral(" PRO for PIC")},
        {"no Version, the version file supplies one", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal")))},
         QStringLiteral("7.2.0"), QStringLiteral("7.50"), true, QStringLiteral("7.20"),
         QStringLiteral(" PRO for PIC (ver 7.20)")},
        {"mikroBasic without a key keeps the version", 1, false, {}, QString(), QStringLiteral("7.10"), false,
         QStringLiteral("7.10"), QString()},
        {"a key without values", 0, true, {}, QString(), QStringLiteral("7.10"), false, QStringLiteral("7.10"),
         QString()},
        {"an empty default value", 0, true,
         {WinePrefix::text(QString(), QString()), WinePrefix::text(QStringLiteral("Version"), QStringLiteral("720"))},
         QString(), QString(), false, QStringLiteral("7.20"), QString()},
        {"a default value that is no text", 0, true,
         {WinePrefix::dword(QString(), 1), WinePrefix::text(QStringLiteral("Version"), QStringLiteral("720"))},
         QString(), QString(), false, QStringLiteral("7.20"), QString()},
        {"a default value that is no drive path", 0, true,
         {WinePrefix::text(QString(), QStringLiteral("Program Files\\mikroPascal")),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("720"))},
         QString(), QString(), false, QStringLiteral("7.20"), QString()},
        {"a short Version", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal"))),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("7"))},
         QString(), QStringLiteral("7.50"), true, QStringLiteral("7"), QStringLiteral(" PRO for PIC (ver 7)")},
        {"a Version that is no text", 0, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroPascal"))),
          WinePrefix::dword(QStringLiteral("Version"), 710)},
         QString(), QStringLiteral("7.50"), true, QString(), QStringLiteral(" PRO for PIC")},
        {"mikroC is found too", 2, true,
         {WinePrefix::text(QString(), windowsDir(QStringLiteral("mikroC"))),
          WinePrefix::text(QStringLiteral("Version"), QStringLiteral("720"))},
         QString(), QString(), true, QStringLiteral("7.20"), QStringLiteral(" PRO for PIC (ver 7.20)")},
    };
    // clang-format on
    for (const auto &c : cases) {
        // The registry object is made here, before the key exists; the key reaches the disk only
        // with write(), which therefore has to precede the lookup.
        PrefixForm pf;
        const QString name = compilerNameOf(c.compiler);
        const QString tree = pf.makeTree(name);
        if (c.hasKey)
            pf.prefix.addKey(QStringLiteral("Software\\Wow6432Node\\mikroElektronika\\") + name +
                                 QStringLiteral(" PRO for PIC"),
                             c.values);
        pf.prefix.write();
        if (!c.updateVersion.isEmpty())
            TestTree::writeFile(
                tree + QStringLiteral("/UpdateVersion.ini"),
                TestTree::crlf({QStringLiteral("[Version]"), QStringLiteral("version=") + c.updateVersion}));
        // The state is set after the form is made, so that nothing done while building it can
        // overwrite the row's starting values.
        auto f = pf.fe.makeForm();
        EngineTesting::state(f->engine()).Compiler = c.compiler;
        EngineTesting::state(f->engine()).Ver = c.verBefore;
        // A stale path that must not survive: a successful lookup replaces it with the tree, a
        // failed one empties it.
        EngineTesting::state(f->engine()).InstDir = QStringLiteral("/previous/path");
        // Drops what was logged while the form was made, since the log is compared as a whole
        // below.
        f->clearLog();
        // The opposite of what the lookup should leave.
        f->ReplLibs->setEnabled(!c.found);
        f->mELibs->setEnabled(!c.found);
        f->InstPath->setToolTip(none);

        EXPECT_EQ(f->InstDirPanel->FindInstDir(nullptr), c.found) << c.name;
        EXPECT_EQ(s(f->engine().state().Ver), s(c.ver)) << c.name;
        EXPECT_EQ(f->ReplLibs->isEnabled(), c.found) << c.name;
        EXPECT_EQ(f->mELibs->isEnabled(), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(s(f->engine().state().InstDir), s(tree)) << c.name;
            // The folder with its Windows form, and the prefix that held the key.
            const QString shown = pf.prefix.shownPath(windowsDir(name));
            // Exactly these two lines in this order. The prefix is compared in canonical form, so
            // symbolic links in the test folder's path do not matter.
            EXPECT_EQ(f->logLines(),
                      (QStringList{QStringLiteral("--- Found ") + name + c.nameText +
                                       QStringLiteral(" installation path: ") + shown,
                                   QStringLiteral("--- Wine prefix: ") + FileOps::canonicalPath(pf.prefix.root())}))
                << c.name;
            // The same sentence as in the log, but without the leading "--- Found " and with the
            // hint about other installations added.
            EXPECT_EQ(s(f->statusText()),
                      s(name + c.nameText + QStringLiteral(" installation path: ") + shown + kFoundTail))
                << c.name;
            EXPECT_EQ(s(f->InstPath->toolTip()), "Find another installation path") << c.name;
        } else {
            // The old path is gone, so later steps cannot go on working with a folder that the
            // lookup did not confirm.
            EXPECT_TRUE(f->engine().state().InstDir.isEmpty()) << c.name;
            EXPECT_EQ(f->logLines(),
                      QStringList{name + QStringLiteral(" PRO for PIC installation path has not been found!")})
                << c.name;
            EXPECT_EQ(s(f->statusText()), s(kNotFoundStatus)) << c.name;
            EXPECT_EQ(s(f->InstPath->toolTip()), "Find installation path") << c.name;
        }
    }
}

// Windows paths ignore letter case, while the file system under Wine may not. The stored path is
// all capitals, and InstDir has to come out in the spelling the folder has on disk.
TEST(FindInstDir, PathInAnotherLetterCaseLeadsToTheTree)
{
    PrefixForm pf;
    const QString tree = pf.makeTree(QStringLiteral("mikroPascal"));
    pf.prefix.addCompilerKey(QStringLiteral("mikroPascal"),
                             QStringLiteral("C:\\PROGRAM FILES (X86)\\MIKROELEKTRONIKA\\MIKROPASCAL PRO FOR PIC\\"),
                             QStringLiteral("710"));
    pf.prefix.write();
    auto f = pf.fe.makeForm();
    // Stops the case on failure, because the path compared next means nothing without a successful
    // lookup.
    ASSERT_TRUE(f->InstDirPanel->FindInstDir(nullptr));
    EXPECT_EQ(s(f->engine().state().InstDir), s(tree));
}

// Three ways to have no usable registry, all with the same outcome as a missing key: variant 0
// sets up no prefix, 1 has a broken file header, 2 has a file that stops right after the key's
// heading.
TEST(FindInstDir, NoRegistryAndDamagedRegistry)
{
    for (int variant = 0; variant < 3; ++variant) {
        FormEnv fe;
        if (variant > 0) {
            WinePrefix prefix(fe.path(QStringLiteral("wine")));
            prefix.addCompilerKey(QStringLiteral("mikroPascal"), windowsDir(QStringLiteral("mikroPascal")),
                                  QStringLiteral("710"));
            // The text is taken from the prefix, altered and written straight to its system
            // registry file. Calling prefix.write() after that would put the intact text back.
            QByteArray text = prefix.systemRegText();
            if (variant == 1)
                text.remove(0, 10); // the header damaged
            else
                text.truncate(text.indexOf("@=", text.indexOf("mikroPascal PRO for PIC]"))); // ends before the values
            TestTree::writeFile(prefix.systemReg(), text);
            fe.registry = std::make_shared<WineRegistry>(prefix.root());
        }
        auto f = fe.makeForm();
        // Must still be there afterwards: a lookup that reads no values leaves the version alone.
        EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
        f->clearLog();
        EXPECT_FALSE(f->InstDirPanel->FindInstDir(nullptr)) << variant;
        EXPECT_TRUE(f->engine().state().InstDir.isEmpty()) << variant;
        EXPECT_EQ(s(f->engine().state().Ver), "7.10") << variant;
        EXPECT_EQ(f->logLines(),
                  QStringList{QStringLiteral("mikroPascal PRO for PIC installation path has not been found!")});
        EXPECT_EQ(s(f->statusText()), s(kNotFoundStatus));
    }
}

// The file's version replaces the current one only if it is greater in the character order tested
// above. Hence 7.9 stays against 7.10.0, abc stays against 7.3.0, and an empty version accepts
// whatever the file yields.
TEST(UpdateVer, VersionFileCases)
{
    const struct {
        const char *name;
        const char *verBefore;
        // Raw bytes, so that line ends and encoding are under the row's control. The UTF-16 row
        // passes its length, 13 characters of two bytes, because a plain conversion would stop at
        // the first zero byte. Its digits are written as hex escapes since a digit right after \0
        // would be read as part of that octal escape.
        QByteArray file; // empty: no file
        // The value is used exactly as it stands after the equals sign. With a blank in front, "
        // 7.3.0" has the blank as first character and the dot and 3 in third and fourth place,
        // which gives " ..3".
        const char *verAfter;
    } cases[] = {
        {"no file", "7.10", QByteArray(), "7.10"},
        {"7.3.0 raises 7.10", "7.10", "[Version]\r\nversion=7.3.0\r\n", "7.30"},
        {"7.1.0 under 7.30", "7.30", "version=7.1.0\r\n", "7.30"},
        {"7.10.0 into an empty version", "", "version=7.10.0\n", "7.10"},
        {"key in another letter case", "7.10", "[Version]\r\nVERSION=7.5.1\r\n", "7.51"},
        {"four characters give nothing", "", "version=7.30\r\n", ""},
        {"a blank before = is another name", "7.10", "version =7.3.0\r\n", "7.10"},
        {"the first version line counts", "7.10", "version=7.2.0\r\nversion=7.9.0\r\n", "7.20"},
        {"7.9 is not below 7.10 by characters", "7.9", "version=7.10.0\r\n", "7.9"},
        {"a prefix is the smaller", "7.1", "version=7.10.0\r\n", "7.10"},
        {"equal stays", "7.10", "version=7.10.0\r\n", "7.10"},
        {"letters from the settings stay", "abc", "version=7.3.0\r\n", "abc"},
        {"no version line", "7.10", "[Version]\r\nbuild=7.9.0\r\n", "7.10"},
        {"value not trimmed", "", "version= 7.3.0\r\n", " ..3"},
        {"UTF-16 with BOM", "7.10",
         QByteArray("\xff\xfe", 2) + QByteArray("v\0e\0r\0s\0i\0o\0n\0=\0\x37\0.\0\x34\0.\0\x30\0", 26), "7.40"},
    };
    for (const auto &c : cases) {
        FormEnv fe;
        auto f = fe.makeForm();
        const QString inst = fe.path(QStringLiteral("inst"));
        TestTree::mkdirs(inst);
        if (!c.file.isEmpty())
            TestTree::writeFile(inst + QStringLiteral("/UpdateVersion.ini"), c.file);
        // UpdateVer looks for the file in this folder, so InstDir has to be set before the call.
        EngineTesting::state(f->engine()).InstDir = inst;
        EngineTesting::state(f->engine()).Ver = QString::fromLatin1(c.verBefore);
        f->InstDirPanel->UpdateVer();
        EXPECT_EQ(s(f->engine().state().Ver), c.verAfter) << c.name;
    }
}

// Covers a path that exists but cannot be read as a file, as opposed to the row without a file
// above.
TEST(UpdateVer, UnreadableVersionFileChangesNothing)
{
    FormEnv fe;
    auto f = fe.makeForm();
    const QString inst = fe.path(QStringLiteral("inst"));
    // A folder cannot be opened as a text file whatever rights the test runs with, which removing
    // read permission would not ensure for a privileged user.
    TestTree::mkdirs(inst + QStringLiteral("/UpdateVersion.ini")); // a folder under the file's name
    EngineTesting::state(f->engine()).InstDir = inst;
    EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
    f->InstDirPanel->UpdateVer();
    EXPECT_EQ(s(f->engine().state().Ver), "7.10");
}

} // namespace
