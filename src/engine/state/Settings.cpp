// The settings file "Tarvix.ini" beside the program: window position, compiler, installation path,
// compiler and package versions and the folder of the configuration files. Read once at start-up,
// written when the window is destroyed.
#include "engine/state/Engine.h"
#include "engine/state/SettingsPlace.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

namespace {

bool lengthWithin(const QString &text, qsizetype min, qsizetype max)
{
    return text.size() >= min && text.size() <= max;
}

// A "Name=value" line, or nothing when the value would not read back whole: a line break in it would
// end the line early (and the rest would read as a line of its own), and a character UTF-8 cannot hold
// (a lone surrogate) would come back as another. Such a value is not stored at all, so the next start
// falls back as it does for a setting never stored, rather than taking a shortened path.
std::optional<QString> settingLine(const QString &name, const QString &value)
{
    const QString line = name + QLatin1Char('=') + value;
    const QStringList back = decodeText(encodeText({line}, TextEncoding::Utf8)).lines;
    if (back.size() != 1 || back.first() != line)
        return std::nullopt;
    return line;
}

} // namespace

bool Engine::jest(const QString &nazwa, QString &wart) const
{
    // A value the writer would not store counts as absent: a lone surrogate of a UTF-16 file would
    // reach the file system as another character, naming another path, and be lost at the next save.
    const auto value = keyValue(IniLines, nazwa);
    if (!value || !settingLine(nazwa, *value))
        return false;
    wart = *value;
    return true;
}

bool Engine::liczba(const QString &nazwa, int32_t &iparam) const
{
    QString text;
    if (!jest(nazwa, text))
        return false;
    const auto number = parseInteger(text);
    if (!number)
        return false;
    iparam = *number;
    return true;
}

namespace {

// The settings the file holds, in the order they are written: each key with its kind, and for a text
// the lengths it is taken at (a text outside them is not taken; a number is taken only with the ones
// before it). The window's place is read apart: it is taken only inside the desktop.
struct SettingKey {
    QString key;
    enum Kind { Number, Text } kind;
    qsizetype minLength, maxLength;           // a text's range
    int32_t TProgramState::*number = nullptr; // where a number goes
    QString TProgramState::*text = nullptr;   // where a text goes
    bool compiler = false;                    // the compiler's row number (TProgramState::Compiler)
    bool blankBefore = false;                 // the file has a blank line before it
};

const QList<SettingKey> &settingKeys()
{
    static const QList<SettingKey> keys = {
        {QStringLiteral("MainLeft"), SettingKey::Number, 0, 0, &TProgramState::MainLeft},
        {QStringLiteral("MainTop"), SettingKey::Number, 0, 0, &TProgramState::MainTop},
        {QStringLiteral("CfgDir"), SettingKey::Text, 2, 255, nullptr, &TProgramState::CfgDir, false, true},
        {QStringLiteral("InstDir"), SettingKey::Text, 2, 255, nullptr, &TProgramState::InstDir},
        {QStringLiteral("Compiler"), SettingKey::Number, 0, 0, nullptr, nullptr, true},
        {QStringLiteral("Ver"), SettingKey::Text, 1, 6, nullptr, &TProgramState::Ver},
        {QStringLiteral("RLver"), SettingKey::Text, 1, 4, nullptr, &TProgramState::RLver},
    };
    return keys;
}

} // namespace

bool Engine::readIni()
{
    SciezkaExe = Env.programFolder;
    CfgDir = SciezkaExe;
    IniLines.clear();
    iniFileRead = false;

    // Beside the program, or the user's own file when the program folder cannot take it.
    const QString path = Settings::place(SciezkaExe, Env.configFolder, Env.installed).readPath;
    if (path.isEmpty() || !FileOps::exists(path))
        return false;
    // A settings file that cannot be read (a folder, no permission, too large) is no settings file.
    const auto content = readTextFile(path);
    if (!content)
        return false;
    IniLines = content->lines;
    iniFileRead = true;

    // The numbers, each only when the one before it was read (the window's place and the compiler are
    // taken only when all three were); the texts each within its lengths.
    QHash<QString, int32_t> numbers;
    bool allNumbers = true;
    for (const SettingKey &k : settingKeys()) {
        if (k.kind == SettingKey::Number) {
            int32_t value = 0;
            allNumbers = allNumbers && liczba(k.key, value);
            if (allNumbers)
                numbers.insert(k.key, value);
            continue;
        }
        QString text;
        if (jest(k.key, text) && lengthWithin(text, k.minLength, k.maxLength))
            this->*k.text = text;
    }
    if (allNumbers)
        for (const SettingKey &k : settingKeys()) {
            if (k.compiler)
                Compiler = uint8_t(uint32_t(numbers.value(k.key)) & 0xFF);
            else if (k.number) {
                // A position is taken only strictly inside the desktop that spans all monitors.
                const QRect &desk = Env.virtualDesktop;
                const int32_t v = numbers.value(k.key);
                const bool inside = k.number == &TProgramState::MainLeft ? desk.left() < v && v < desk.width() - 100
                                                                         : desk.top() < v && v < desk.height() - 100;
                if (inside)
                    this->*k.number = v;
            }
        }
    if (Compiler > 2)
        Compiler = 0;
    return allNumbers;
}

void Engine::saveIni()
{
    // Without a program folder there is no place for the file.
    if (SciezkaExe.isEmpty())
        return;
    QStringList lines = {QStringLiteral("Tarvix parameters:"), QString()};
    for (const SettingKey &k : settingKeys()) {
        if (k.blankBefore)
            lines << QString();
        const QString value = k.compiler ? QString::number(Compiler)
                              : k.number ? QString::number(this->*k.number)
                                         : this->*k.text;
        if (const auto line = settingLine(k.key, value))
            lines << *line;
    }
    // Written whole or not at all: a file that cannot be written keeps its old contents.
    const SettingsPlace place = Settings::place(SciezkaExe, Env.configFolder, Env.installed);
    // No place at all (no home folder) was said at start-up.
    if (place.writePath.isEmpty())
        return;
    if (!Settings::write(place, lines))
        Settings::reportNotWritten(place);
}

void Engine::resetForStart()
{
    InstDir.clear();
    Ver.clear();
    RLver.clear();
    CfgDir.clear();
    MeLibsActive = {};
    Compiler = 0;
}

bool Engine::readSettings()
{
    const bool numbers = readIni();
    keepCanonicalPaths();
    return numbers;
}

void Engine::keepCanonicalPaths()
{
    InstDir = FileOps::canonicalPath(InstDir);
    CfgDir = FileOps::canonicalPath(CfgDir);
}

std::optional<QString> Engine::leaveAsideOutsidePrefix()
{
    if (InstDir.isEmpty() || Env.winePrefix.isEmpty())
        return std::nullopt;
    const QString chosen = FileOps::canonicalPath(Env.winePrefix);
    if (InstDir == chosen || InstDir.startsWith(chosen + QLatin1Char('/')))
        return std::nullopt;
    const QString note = QStringLiteral("--- Saved installation path ") + InstDir +
                         QStringLiteral(" lies outside WINEPREFIX ") + chosen +
                         QStringLiteral(" and has been left aside.");
    InstDir.clear();
    return note;
}

void Engine::useFolder(const QString &dir, std::optional<uint8_t> compiler)
{
    if (compiler)
        Compiler = *compiler;
    InstDir = dir;
    Ver.clear();
    UpdateVer();
}

bool Engine::lookAgain()
{
    auto offered = [this] { return PackageInstalled && !UpgradeAvailable; };
    const bool wasOffered = offered();
    const FamilySet stockBefore = stockFamilies();
    const bool listsWereLoaded = listsLoaded();
    // The installation state, read again only where the package's files changed since this engine
    // read them; a package changed so drops the configuration lists.
    refreshInstallState();
    if (offered() && listsLoaded()) {
        // The lists of the package in force are loaded (a command ran on it): what is in force in the
        // families is looked at again, as detection reads it, writing nothing.
        detect();
    } else if (listsWereLoaded && !listsLoaded()) {
        // The package changed under the lists: what runs in the families is not known until a command
        // looks, as at start-up.
        MeLibsActive = {};
    }
    return offered() != wasOffered || stockFamilies() != stockBefore;
}
