// The Wine prefixes a user may have: where they are looked for, in which order, which one answers
// for a key, and how paths of a prefix read in Windows form.
#include "platform/FileOps.h"
#include "platform/WineRegistry.h"
#include "support/TestTree.h"
#include "support/Texts.h"
#include "support/WinePrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");

QString canonical(const QString &path) { return FileOps::canonicalPath(path); }

// A prefix at home/relative, holding mikroPascal at the given Windows path when it is not empty.
void makePrefix(const QString &home, const QString &relative, const QString &windowsPath = QString())
{
    WinePrefix prefix(home + QLatin1Char('/') + relative);
    if (!windowsPath.isEmpty())
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), windowsPath, QStringLiteral("710"));
    prefix.write();
}

TEST(WinePrefixes, FoundInTheOrderOfTheirPlaces)
{
    QTemporaryDir dir;
    const QString home = canonical(dir.path());
    // Made out of order, so that the order comes from the places and the names.
    const QStringList prefixes{
        QStringLiteral(".cxoffice/cx"),
        QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/flat"),
        QStringLiteral(".local/share/bottles/bottles/bot"),
        QStringLiteral(".PlayOnLinux/wineprefix/pol"),
        QStringLiteral(".local/share/wineprefixes/tricks"),
        QStringLiteral(".wine-b"),
        QStringLiteral(".wine-a"),
        QStringLiteral(".wine"),
    };
    for (const QString &p : prefixes)
        makePrefix(home, p);
    // Folders that are no prefixes: no system.reg, or no dosdevices.
    TestTree::mkdirs(home + QStringLiteral("/.wine-empty/dosdevices"));
    TestTree::writeFile(home + QStringLiteral("/.local/share/wineprefixes/regonly/system.reg"),
                        "WINE REGISTRY Version 2\n");
    TestTree::writeFile(home + QStringLiteral("/.winerc"), "a file");
    // A second name of a prefix counts once.
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/.wine-a"), home + QStringLiteral("/.wine-link")));

    QStringList expected;
    for (const char *p : {".wine", ".wine-a", ".wine-b", ".local/share/wineprefixes/tricks",
                          ".PlayOnLinux/wineprefix/pol", ".local/share/bottles/bottles/bot",
                          ".var/app/com.usebottles.bottles/data/bottles/bottles/flat", ".cxoffice/cx"})
        expected << home + QLatin1Char('/') + QString::fromLatin1(p);
    EXPECT_EQ(v(WinePrefixes::find(home, QString())), v(expected));
    // WINEPREFIX names the one prefix, whatever else there is and whatever it holds.
    EXPECT_EQ(v(WinePrefixes::find(home, home + QStringLiteral("/.cxoffice/cx/"))),
              v(QStringList{home + QStringLiteral("/.cxoffice/cx")}));
    EXPECT_EQ(v(WinePrefixes::find(home, home + QStringLiteral("/nowhere"))),
              v(QStringList{home + QStringLiteral("/nowhere")}));
    // A home without any.
    QTemporaryDir bare;
    EXPECT_TRUE(WinePrefixes::find(bare.path(), QString()).isEmpty());
}

// The first prefix that holds the key answers, becomes the current one and is named; a key without
// a folder in an earlier prefix gives way to a later one with a folder.
TEST(WinePrefixes, FirstPrefixHoldingTheKeyWins)
{
    QTemporaryDir dir;
    const QString home = canonical(dir.path());
    const QString first = home + QStringLiteral("/.wine"), second = home + QStringLiteral("/.wine-mikro"),
                  third = home + QStringLiteral("/.PlayOnLinux/wineprefix/mikro");
    const struct {
        const char *name;
        QString firstPath, secondPath, thirdPath; // Windows paths; empty: no key, "-": key without a folder
        QString found;
        QString local;
    } cases[] = {
        {"only the hidden prefix", QString(), QStringLiteral("C:\\mP"), QString(), second,
         second + QStringLiteral("/drive_c/mP")},
        {"only the front-end's prefix", QString(), QString(), QStringLiteral("C:\\mP"), third,
         third + QStringLiteral("/drive_c/mP")},
        {"two prefixes hold it: the first wins", QStringLiteral("C:\\one"), QStringLiteral("C:\\two"), QString(), first,
         first + QStringLiteral("/drive_c/one")},
        {"a key without a folder gives way", QStringLiteral("-"), QStringLiteral("C:\\two"), QString(), second,
         second + QStringLiteral("/drive_c/two")},
        {"none holds it", QString(), QString(), QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        for (const auto &[folder, path] :
             {std::pair{first, c.firstPath}, {second, c.secondPath}, {third, c.thirdPath}}) {
            WinePrefix prefix(folder);
            if (path == QLatin1String("-"))
                prefix.addKey(QStringLiteral("Software\\Wow6432Node\\mikroElektronika\\mikroPascal PRO for PIC"),
                              {WinePrefix::text(QStringLiteral("Version"), QStringLiteral("700"))});
            else if (!path.isEmpty())
                prefix.addCompilerKey(QStringLiteral("mikroPascal"), path, QStringLiteral("710"));
            prefix.write();
        }
        WineRegistry registry(WinePrefixes::find(home, QString()));
        const auto key = registry.readKey(kKey);
        EXPECT_EQ(key.has_value(), !c.found.isEmpty());
        EXPECT_EQ(s(registry.foundIn()), s(c.found));
        if (key && key->defaultValue)
            EXPECT_EQ(s(registry.localPath(*key->defaultValue)), s(c.local));
    }
}

// Paths of a prefix in the form a Windows program there reads them, and Windows paths placed in the
// prefix that holds a given folder; every drive of every prefix, labelled by its prefix.
TEST(WinePrefixes, WindowsFormsAndDrives)
{
    QTemporaryDir dir;
    const QString home = canonical(dir.path());
    makePrefix(home, QStringLiteral(".wine"));
    makePrefix(home, QStringLiteral(".wine-mikro"));
    const QString a = home + QStringLiteral("/.wine"), b = home + QStringLiteral("/.wine-mikro");
    TestTree::mkdirs(b + QStringLiteral("/drive_c/Program Files (x86)/mP"));
    TestTree::mkdirs(home + QStringLiteral("/tools"));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/tools"), b + QStringLiteral("/dosdevices/d:")));
    WineRegistry registry(WinePrefixes::find(home, QString()));
    const TestTree::HomeFor homeFor(home); // prefixes below the home folder are labelled "~/..."
    const struct {
        QString local;
        const char *windows;
    } forms[] = {
        {b + QStringLiteral("/drive_c/Program Files (x86)/mP"), "C:\\Program Files (x86)\\mP"},
        // The link's own name is the same folder.
        {b + QStringLiteral("/dosdevices/c:/Program Files (x86)/mP"), "C:\\Program Files (x86)\\mP"},
        {b + QStringLiteral("/drive_c"), "C:\\"},
        {home + QStringLiteral("/tools/x"), ""}, // no drive of the current prefix (.wine) leads there
        {a + QStringLiteral("/drive_c/y"), "C:\\y"},
        {QString(), ""},
    };
    for (const auto &f : forms)
        EXPECT_EQ(s(registry.windowsPath(f.local)), f.windows) << s(f.local);
    // A folder outside every prefix reads through the current prefix's drives, once that prefix has one
    // that leads there.
    registry.readKey(kKey);
    EXPECT_EQ(s(registry.localPathNear(QStringLiteral("C:\\Program Files (x86)\\MP"), b + QStringLiteral("/drive_c"))),
              s(b + QStringLiteral("/drive_c/Program Files (x86)/mP")));
    EXPECT_EQ(s(registry.localPathNear(QStringLiteral("D:\\x"), b + QStringLiteral("/drive_c"))),
              s(home + QStringLiteral("/tools/x")));
    EXPECT_EQ(s(registry.localPathNear(QStringLiteral("C:\\y"), QStringLiteral("/elsewhere"))),
              s(a + QStringLiteral("/drive_c/y")));
    EXPECT_EQ(s(registry.windowsPath(home + QStringLiteral("/tools/x"))), "");

    QStringList labels, paths;
    for (const auto &d : registry.drives()) {
        labels << d.label;
        paths << d.path;
    }
    EXPECT_EQ(v(labels), v(QStringList{QStringLiteral("Drive C: (~/.wine)"), QStringLiteral("Drive C: (~/.wine-mikro)"),
                                       QStringLiteral("Drive D: (~/.wine-mikro)")}));
    EXPECT_EQ(v(paths), v(QStringList{a + QStringLiteral("/drive_c"), b + QStringLiteral("/drive_c"),
                                      home + QStringLiteral("/tools")}));
}

TEST(FileOpsCanonical, OneFormForEveryName)
{
    QTemporaryDir dir;
    const QString root = canonical(dir.path());
    TestTree::mkdirs(root + QStringLiteral("/real/sub"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/link")));
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {root + QStringLiteral("/link/sub"), root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("/link/sub/"), root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("//link/./sub/../sub"), root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("/link/missing/deeper"), root + QStringLiteral("/real/missing/deeper")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(FileOps::canonicalPath(c.in)), s(c.out)) << s(c.in);
}

} // namespace

namespace {

// The registry the program makes for itself: the user's prefixes from $HOME, or $WINEPREFIX alone.
TEST(WinePrefixes, SystemRegistryOfTheUser)
{
    QTemporaryDir dir;
    const QString home = canonical(dir.path());
    makePrefix(home, QStringLiteral(".wine"));
    makePrefix(home, QStringLiteral(".wine-mikro"), QStringLiteral("C:\\mP"));
    const TestTree::HomeFor homeFor(home);
    const QByteArray savedPrefix = qgetenv("WINEPREFIX");
    const bool hadPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    for (const char *winePrefix : {"", ".wine"}) {
        SCOPED_TRACE(winePrefix);
        if (*winePrefix)
            qputenv("WINEPREFIX", QFile::encodeName(home + QLatin1Char('/') + QString::fromLatin1(winePrefix)));
        else
            qunsetenv("WINEPREFIX");
        const auto registry = makeSystemRegistry();
        const auto key = registry->readKey(kKey);
        // Without WINEPREFIX the hidden prefix is searched too; with it, only the prefix it names.
        EXPECT_EQ(key.has_value(), !*winePrefix);
        EXPECT_EQ(s(registry->foundIn()), *winePrefix ? "" : s(home + QStringLiteral("/.wine-mikro")));
    }
    if (hadPrefix)
        qputenv("WINEPREFIX", savedPrefix);
    else
        qunsetenv("WINEPREFIX");
}

} // namespace
