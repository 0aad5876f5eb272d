// The words of the command line: compilers, families, groups and the page's choice.
#include "cli/Words.h"
#include "engine/model/Groups.h"
#include "engine/model/ProgramState.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace Cli {

// Translates between what is typed and what the engine works with. The lookups match a word
// without regard to letter case and give nullopt for one they don't know; choiceOf builds a page's
// choice and also puts the reason for a refusal in problem. groupsInForce goes the other way, from
// library names to words, and init stores its group words in a project file that apply later hands
// to choiceOf, so the two must keep the same spelling.
const QStringList kGroupWords = {QStringLiteral("delays"),        QStringLiteral("eeprom"),  QStringLiteral("system"),
                                 QStringLiteral("system-melike"), QStringLiteral("strings"), QStringLiteral("math"),
                                 QStringLiteral("fpmath")};

void put(std::FILE *f, const QString &text)
{
#ifdef Q_OS_WIN
    // A console shows every character through its wide interface, whatever its code page; a pipe or a
    // file is given UTF-8, as on Linux (and as JSON is).
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which sends those to the UTF-8 bytes below; so
    // does a console write that fails.
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        // Text still in the stream's buffer has to go out first, since WriteConsoleW bypasses that
        // buffer and would overtake it.
        std::fflush(f);
        DWORD written = 0;
        if (WriteConsoleW(h, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr))
            return;
    }
    const QByteArray bytes = text.toUtf8();
#else
    const QByteArray bytes = text.toLocal8Bit();
#endif
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}

std::optional<uint8_t> compilerOf(const QString &name)
{
    for (uint8_t c = 0; c < 3; ++c)
        if (name.compare(compilerNameOf(c), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

std::optional<FamilySet> familiesOf(const QString &word, bool allowAll)
{
    for (Family f : families())
        if (word.compare(familyRow(f).name, Qt::CaseInsensitive) == 0)
            return FamilySet(f);
    if (allowAll && (word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 ||
                     word.compare(QLatin1String("both"), Qt::CaseInsensitive) == 0))
        return FamilySet::all();
    return std::nullopt;
}

std::optional<Family> familyOf(const QString &word)
{
    // Without allowAll the set holds a single family, so first() below is the whole answer; "all"
    // gives nullopt here.
    const auto set = familiesOf(word, false);
    if (!set)
        return std::nullopt;
    return set->families().first();
}
std::optional<Catalogue::PageChoice> choiceOf(Family f, const QStringList &words, std::optional<bool> exceptions,
                                              uint8_t compiler, QString *problem)
{
    Catalogue::PageChoice c;
    c.stringsEnabled = compilerRow(compiler).stringsGroup;
    for (const QString &w : words) {
        const QString g = w.toLower();
        if (g == QLatin1String("delays"))
            c.delays = true;
        else if (g == QLatin1String("eeprom"))
            c.eeprom = true;
        else if (g == QLatin1String("system"))
            c.system = true;
        else if (g == QLatin1String("system-melike")) {
            if (!familyRow(f).mElikeSystem) {
                *problem = QStringLiteral("system-melike is a variant of P18 alone");
                return std::nullopt;
            }
            c.system = true;
            c.mElike = true;
        } else if (g == QLatin1String("strings"))
            c.strings = true;
        else if (g == QLatin1String("math"))
            c.math = true;
        else if (g == QLatin1String("fpmath"))
            c.fpmath = true;
        else {
            *problem = QStringLiteral("unknown group '") + w + QStringLiteral("': the groups are ") +
                       kGroupWords.join(QLatin1Char(' '));
            return std::nullopt;
        }
    }
    // The order matters: fpmath sets strings before strings is tested for math, so "fpmath" alone
    // gives fpmath, strings and math.
    if (c.fpmath)
        c.strings = true;
    if (c.strings)
        c.math = true;
    // Cleared last, after math was taken in: where the compiler has no strings group, "fpmath"
    // ends as fpmath and math, without an error.
    if (!c.stringsEnabled)
        c.strings = false;
    // With neither exceptions option given, the choice is without exceptions.
    c.mathExceptions = exceptions.value_or(false);
    return c;
}

// Tests each row of the group table against the names, so the words come out once each and in the
// table's order, however many libraries show a group or in whatever order they were found.
QStringList groupsInForce(const QStringList &names)
{
    QList<Groups::Group> groups;
    bool mElike = false, noExceptions = false, exceptionsShown = false;
    for (const Groups::GroupRow &g : Groups::groups()) {
        bool found = false;
        for (const QString &name : names) {
            if (!name.contains(g.shownBy, Qt::CaseSensitive))
                continue;
            found = true;
            if (!g.variantShownBy.isEmpty()) {
                // Each matching name overwrites the flag, so the last one decides the variant. For
                // Exceptions the mark in the name means that they are off.
                const bool holds = name.contains(g.variantShownBy, Qt::CaseSensitive);
                if (g.variant == Groups::PageVariant::MElike)
                    mElike = holds;
                if (g.variant == Groups::PageVariant::Exceptions) {
                    exceptionsShown = true;
                    noExceptions = holds;
                }
            }
        }
        if (found)
            groups << g.group;
    }
    QStringList words;
    for (Groups::Group g : groups) {
        switch (g) {
        case Groups::Group::Delays: words << QStringLiteral("delays"); break;
        case Groups::Group::EEPROM: words << QStringLiteral("eeprom"); break;
        case Groups::Group::System:
            words << (mElike ? QStringLiteral("system-melike") : QStringLiteral("system"));
            break;
        case Groups::Group::Strings: words << QStringLiteral("strings"); break;
        case Groups::Group::Math: words << QStringLiteral("math"); break;
        case Groups::Group::FPMath: words << QStringLiteral("fpmath"); break;
        }
    }
    // The option is added only when a library that can show it was found. It starts with a dash,
    // by which init tells it from a group word.
    if (exceptionsShown)
        words << (noExceptions ? QStringLiteral("--no-exceptions") : QStringLiteral("--exceptions"));
    return words;
}

} // namespace Cli
