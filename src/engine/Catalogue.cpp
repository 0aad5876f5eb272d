/*
 * Works out from a library's file name, its family and the choices on a page what is to happen to
 * that file, and under which name it lands. decide() matches fragments of the name and sets flags
 * in a Decision; Decision::action() then reduces those flags to a single Action. Where a library
 * comes in variants, decide() drops the variant suffix from the target, and detectionStem() drops
 * the same suffixes so that the variants share one stem. All matching is case-sensitive.
 */
#include "engine/Catalogue.h"

#include "engine/CfgFile.h"

namespace Catalogue {

namespace {

bool has(const QString &name, const QString &fragment) { return name.contains(fragment, Qt::CaseSensitive); }
bool has(const QString &name, const char *fragment) { return has(name, QString::fromLatin1(fragment)); }

QString without(QString name, const char *fragment)
{
    // Most names hold no such fragment: they are handed back without a copy.
    const QLatin1StringView f(fragment);
    if (name.contains(f, Qt::CaseSensitive))
        name.remove(QString(f), Qt::CaseSensitive);
    return name;
}

} // namespace

QString sourceExt(uint8_t compiler) { return Layout::sourceExt(compiler); }

QStringList replacementNames(const QStringList &list)
{
    QStringList names;
    for (const QString &entry : Cfg::replacementEntries(list))
        names << Cfg::entryFileName(entry);
    return names;
}

bool hasChoice(const PageChoice &c) { return c.delays || c.eeprom || c.fpmath || c.math || c.strings || c.system; }

// The blocks of decide() set their flags independently of each other, so the order of these tests
// settles a name that gathers several: copy wins over restore, and restore over remove.
Action Decision::action() const
{
    if (copy)
        return Action::Copy;
    if (restore)
        return Action::Restore;
    if (remove)
        return Action::Delete;
    return Action::Nothing;
}

Decision decide(const QString &name, Family family, const PageChoice &c, const QString &lext)
{
    Decision d;
    d.target = name;

    // Delays: the math variant stands in for the plain library while Math is chosen.
    if (c.delays) {
        // The extension must follow the stem directly: with a lext of .c, Delays.c is not found
        // inside Delays_math.c, so the plain tests below pass over the math variant.
        if (c.math && has(name, QStringLiteral("Delays_math") + lext)) {
            d.target = QString(name).replace(QStringLiteral("Delays_math"), QStringLiteral("Delays"), Qt::CaseSensitive);
            d.copy = true;
        } else if (!c.math && has(name, QStringLiteral("Delays") + lext)) {
            d.copy = true;
        }
    } else if (has(name, QStringLiteral("Delays") + lext)) {
        d.restore = true;
    }

    // EEPROM.
    if (has(name, "Lib_EEPROM")) {
        if (c.eeprom)
            d.copy = true;
        else
            d.restore = true;
    }

    // System; on P18 in two variants, the mE-like one and the plain one.
    if (has(name, "Lib_System")) {
        if (familyRow(family).mElikeSystem) {
            // Lib_System_mElike.mcl lands as Lib_System.mcl, the name the plain variant also uses,
            // so c.mElike must let just one of the two through.
            if (c.system && c.mElike && has(name, "mElike")) {
                d.target = without(name, "_mElike");
                d.copy = true;
            }
            if (c.system && !c.mElike && !has(name, "mElike"))
                d.copy = true;
            // The test includes the extension, which leaves out the mElike variant: the shared
            // target is restored through the plain name alone.
            if (!c.system && has(name, "Lib_System.mcl"))
                d.restore = true;
        } else if (c.system) {
            d.copy = true;
        } else {
            d.restore = true;
        }
    }

    // String and Conversions take part only while the box is enabled.
    if ((has(name, "Lib_Conversions") || has(name, "Lib_String")) && c.stringsEnabled) {
        if (c.strings)
            d.copy = true;
        else
            d.restore = true;
    }
    if (has(name, "additional_string_library") && c.stringsEnabled) {
        if (c.strings)
            d.copy = true;
        else
            d.remove = true;   // the stock set may lack this library: it goes rather than being restored
    }

    // Math.
    if (c.math) {
        // Lib_Math_no_exc does not contain Lib_Math_exc, so each test picks out its own variant.
        // Both land under the same name: Lib_Math_exc.mcl and Lib_Math_no_exc.mcl become
        // Lib_Math.mcl.
        if (c.mathExceptions && has(name, "Lib_Math_exc")) {
            d.target = without(name, "_exc");
            d.copy = true;
        }
        if (!c.mathExceptions && has(name, "Lib_Math_no_exc")) {
            d.target = without(name, "_no_exc");
            d.copy = true;
        }
        if (has(name, "CStdlib.mcl"))
            d.copy = true;
    } else {
        // Whatever mathExceptions says, the _no_exc variant alone stands for the pair here, as
        // both would restore the same target.
        if (has(name, "Lib_Math_no_exc")) {
            d.target = without(name, "_no_exc");
            d.restore = true;
        }
        if (has(name, "CStdlib.mcl"))
            d.restore = true;
    }

    // Floating Point Math.
    if (c.fpmath) {
        if (has(name, "Lib_Trigon")) {
            d.copy = true;
        } else {
            if (c.mathExceptions && has(name, "Lib_MathDouble_exc")) {
                d.target = without(name, "_exc");
                d.copy = true;
            }
            if (!c.mathExceptions && has(name, "Lib_MathDouble_no_exc")) {
                d.target = without(name, "_no_exc");
                d.copy = true;
            }
        }
    } else {
        if (has(name, "Lib_Trigon"))
            d.restore = true;
        if (has(name, "Lib_MathDouble_no_exc")) {
            d.target = without(name, "_no_exc");
            d.restore = true;
        }
    }
    return d;
}

QString detectionStem(const QString &name, Family family)
{
    // _no_exc has to go before _exc: taken the other way round, Lib_Math_no_exc would lose only
    // its end and leave Lib_Math_no.
    QString stem = without(name, "_no_exc");
    stem = without(stem, "_exc");
    stem = without(stem, "_math");
    if (familyRow(family).mElikeSystem)
        stem = without(stem, "_mElike");
    return stem;
}

} // namespace Catalogue
