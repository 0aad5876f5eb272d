/*
 * Translates the engine's English text for display, one line at a time. A line is first looked up
 * whole in the Qt catalogue; when that gives nothing new, it is matched against regular
 * expressions made from a table of templates, and the names caught by the match go into the
 * translated template. Those names pass through the same lookup, to a limited depth. The patterns
 * are kept in a static list and made again when the translation of the first template changes. A
 * line that nothing matches comes back unchanged.
 */
#include "engine/model/EngineText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <mutex>

namespace EngineText {

// QT_TRANSLATE_NOOP leaves just the literal in the table and marks it for lupdate, so an entry is
// both a catalogue key and the source of a pattern. The fixed parts must agree with the engine's
// wording character by character: a line worded differently does not match and stays English.
// Within one template a number may stand only once, because it becomes the name of a capture
// group. The table must keep at least one entry, since templatePatterns() reads its front.
const std::vector<const char *> &templates()
{
    // Each template's %1, %2 ... is a name that the engine puts into the line; the fixed parts are
    // what is translated. A longer template comes before a shorter one that would match the same line.
    static const std::vector<const char *> table = {
        QT_TRANSLATE_NOOP("Engine", "--- Found %1 installation path: %2"),
        QT_TRANSLATE_NOOP("Engine", "--- Wine prefix: %1"),
        QT_TRANSLATE_NOOP("Engine", "---%1 PRO for PIC installation path: %2"),
        QT_TRANSLATE_NOOP("Engine", "---mC PRO for PIC installation path: %1"),
        QT_TRANSLATE_NOOP("Engine", "%1 PRO for PIC (ver %2) installation path: %3."),
        QT_TRANSLATE_NOOP("Engine", "%1 PRO for PIC installation path: %2."),
        QT_TRANSLATE_NOOP("Engine", "%1 PRO for PIC installation path: %2. Previous path remains in effect."),
        QT_TRANSLATE_NOOP("Engine", "%1 installation path has not been found!"),
        QT_TRANSLATE_NOOP("Engine", "%1 path has not been found!"),
        QT_TRANSLATE_NOOP("Engine", "In case of multiple installations another installation path may be chosen."),
        QT_TRANSLATE_NOOP("Engine", "No installation path has been found!"),
        QT_TRANSLATE_NOOP("Engine", "Try finding compiler installation path manually."),
        QT_TRANSLATE_NOOP(
            "Engine", "Replacement libs run in both families: choose whose mE libs to restore (P18, P16enh or All)."),
        QT_TRANSLATE_NOOP("Engine", "The x or Escape closes the panel without a change."),
        QT_TRANSLATE_NOOP("Engine",
                          "Choose configuration of replacement libs remembering that some are interdependent."),
        QT_TRANSLATE_NOOP("Engine", "(Configuration may be always modified at later time or mE libs restored.)"),
        QT_TRANSLATE_NOOP("Engine", "(Configuration may always be modified at later time or mE libs restored.)"),
        QT_TRANSLATE_NOOP("Engine", "Choose their configuration remembering that some are interdependent."),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs have been successfully installed."),
        QT_TRANSLATE_NOOP("Engine", "New replacement libs have been successfully installed."),
        QT_TRANSLATE_NOOP("Engine", "Accept or modify their present configuration to make them active."),
        QT_TRANSLATE_NOOP(
            "Engine",
            "Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program."),
        QT_TRANSLATE_NOOP("Engine", "The desktop shortcut could not be created (the log says why)."),
        QT_TRANSLATE_NOOP("Engine", "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and "
                                    "P16_Enh directories! Restore original libs if altered."),
        QT_TRANSLATE_NOOP("Engine", "Action abandoned."),
        QT_TRANSLATE_NOOP("Engine", "It is not possible to proceed!"),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs are about to be updated. Proceed?"),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs are to be installed. Proceed?"),
        QT_TRANSLATE_NOOP("Engine", "(Head the warning below!)"),
        QT_TRANSLATE_NOOP("Engine", "Saving mE libs..."),
        QT_TRANSLATE_NOOP("Engine", "Failed to copy all mE libs!"),
        QT_TRANSLATE_NOOP("Engine", "All files copied successfully."),
        QT_TRANSLATE_NOOP("Engine", "The saved mE libs are kept as they are."),
        QT_TRANSLATE_NOOP("Engine", "Fatal error!"),
        QT_TRANSLATE_NOOP("Engine", "Fatal error - could not restore all mE libs!"),
        QT_TRANSLATE_NOOP("Engine", "Fatal error - could not copy all chosen libs for %1!"),
        QT_TRANSLATE_NOOP("Engine", "mE libs for %1 have been restored."),
        QT_TRANSLATE_NOOP("Engine", "If compiler is running then click Refresh in Library Manager."),
        QT_TRANSLATE_NOOP("Engine", "No replacement lib was chosen. mE libs remain active for %1."),
        QT_TRANSLATE_NOOP("Engine", "Chosen replacement libs for %1 have been activated."),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs activation has been cancelled."),
        QT_TRANSLATE_NOOP("Engine", "mE libraries for %1 are active"),
        QT_TRANSLATE_NOOP("Engine", "No change to active replacement libraries configuration."),
        QT_TRANSLATE_NOOP("Engine", "Operation canceled"),
        QT_TRANSLATE_NOOP(
            "Engine",
            "If you modified pertinent mE libs (for example Delays) or installed new compiler version then let the "
            "program save new libs. To do that or to overwrite changed libs click on \"mE Libs\" button"),
        QT_TRANSLATE_NOOP(
            "Engine",
            "Unguarded: no lock can be taken on this compiler folder, another Tarvix window is not kept out."),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs are not installed yet."),
        QT_TRANSLATE_NOOP("Engine", "There is no need to restore mE libs."),
        QT_TRANSLATE_NOOP("Engine", "mE libs are active. Do you want to overwrite them?"),
        QT_TRANSLATE_NOOP("Engine", "Are you sure you want to overwrite current mE libs?"),
        QT_TRANSLATE_NOOP("Engine", "Close any other instances of Tarvix and press OK"),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs for mC PRO for PIC do not exist yet."),
        QT_TRANSLATE_NOOP("Engine", "Sorry."),
        QT_TRANSLATE_NOOP("Engine", "Cannot find the Help file!"),
        QT_TRANSLATE_NOOP("Engine", "Cannot read the Help file!"),
        QT_TRANSLATE_NOOP("Engine", "To exit Help, double-click on Help window or press any button."),
        QT_TRANSLATE_NOOP("Engine", "Press Enter or OK to take %1."),
        QT_TRANSLATE_NOOP("Engine", "Cancel or Escape closes the panel without a change."),
        QT_TRANSLATE_NOOP("Engine", "There is no folder %1."),
        QT_TRANSLATE_NOOP("Engine", "Type a Linux path (/home/...) or a Windows path of the Wine prefix (C:\\...)."),
        QT_TRANSLATE_NOOP("Engine", "Type the folder's full path (C:\\... or \\\\server\\share\\...)."),
        QT_TRANSLATE_NOOP("Engine", "This does not seem to be mE compiler for PIC installation path."),
        QT_TRANSLATE_NOOP("Engine", "Cannot identify the compiler!"),
        QT_TRANSLATE_NOOP("Engine", "It is not possible to proceed with chosen path!"),
        QT_TRANSLATE_NOOP("Engine", "The %1 page holds a choice that differs from what is in force in %2."),
        QT_TRANSLATE_NOOP("Engine", "Apply the %1 page too? Yes applies both pages, No applies the %2 page alone, "
                                    "Cancel goes back to the pages."),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs package has been removed from %1."),
        QT_TRANSLATE_NOOP("Engine", "The package was not removed."),
        QT_TRANSLATE_NOOP("Engine", "There is no replacement libs package to remove in this compiler folder."),
        QT_TRANSLATE_NOOP("Engine", "Delays"),
        QT_TRANSLATE_NOOP("Engine", "EEPROM"),
        QT_TRANSLATE_NOOP("Engine", "System"),
        QT_TRANSLATE_NOOP("Engine", "String and Conversions"),
        QT_TRANSLATE_NOOP("Engine", "Math"),
        QT_TRANSLATE_NOOP("Engine", "Floating Point Math"),
        QT_TRANSLATE_NOOP("Engine", "P18 family"),
        QT_TRANSLATE_NOOP("Engine", "Enhanced family"),
        QT_TRANSLATE_NOOP("Engine", "P18 and P16enh"),
        QT_TRANSLATE_NOOP("Engine", "both families"),
        QT_TRANSLATE_NOOP("Engine", "Cannot write %1: %2"),
        QT_TRANSLATE_NOOP("Engine", "Could not write %1 !"),
        QT_TRANSLATE_NOOP("Engine", "Operation canceled."),
        QT_TRANSLATE_NOOP("Engine", "Chosen files copied successfully."),
        QT_TRANSLATE_NOOP("Engine", "Failure!"),
        QT_TRANSLATE_NOOP("Engine", "Unfortunately, replacement libs for mC PRO for PIC do not exist yet :("),
        QT_TRANSLATE_NOOP("Engine", "To install replacement libs click on 'Replacement Libs'"),
        QT_TRANSLATE_NOOP("Engine", "To check which replacement libs are active click on 'Replacement Libs'"),
        QT_TRANSLATE_NOOP("Engine", "Current mE libs are active."),
        QT_TRANSLATE_NOOP("Engine", "The package was not removed: its configuration files cannot be read."),
        QT_TRANSLATE_NOOP("Engine", "Nothing has been changed."),
        QT_TRANSLATE_NOOP("Engine", "The package was not removed: some mE libs are not whole (see the log)."),
        QT_TRANSLATE_NOOP("Engine", "Their saved copies are kept in the package folder."),
        QT_TRANSLATE_NOOP(
            "Engine",
            "The package's record names no saved mE lib: the mE libs in force could not be checked against it."),
        QT_TRANSLATE_NOOP("Engine", "mE libs of P18 and P16enh checked against the package's record."),
        QT_TRANSLATE_NOOP("Engine", "saved mE libs removed"),
        QT_TRANSLATE_NOOP("Engine", "Replacement libs package has been removed."),
        QT_TRANSLATE_NOOP("Engine", "Needed subdirectories have been created in ...\\Packages directory"),
        QT_TRANSLATE_NOOP("Engine", "Copying mE libs..."),
        QT_TRANSLATE_NOOP("Engine", "Failed to copy all of specified files!"),
        QT_TRANSLATE_NOOP("Engine", "Copying replacement libs files..."),
        QT_TRANSLATE_NOOP("Engine", "Failed to install replacement libs!"),
        QT_TRANSLATE_NOOP("Engine", "This is the copy of Tarvix installed in the package: it has no package to "
                                    "install. Start Tarvix from the folder of its distribution."),
        QT_TRANSLATE_NOOP("Engine", "The desktop shortcut could not be created."),
        QT_TRANSLATE_NOOP("Engine", "Another Tarvix window is working on the libraries of this compiler."),
        QT_TRANSLATE_NOOP("Engine", "Finish or cancel its command first, then try again."),
        QT_TRANSLATE_NOOP("Engine", "Copying mE libs to compiler \"Uses\" directory..."),
        QT_TRANSLATE_NOOP(
            "Engine",
            "Choose the compiler's installation folder (it holds Uses\\P18) or type its path below, then press OK."),
        QT_TRANSLATE_NOOP("Engine", "Copying chosen libs to \"%1\" directory..."),
        QT_TRANSLATE_NOOP("Engine", "replacement lib %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "mE lib %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "stock lib %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "example %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "configuration file %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "document %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "program %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "initialization file %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "help file %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "file %1 has been copied"),
        QT_TRANSLATE_NOOP("Engine", "Accept changes nothing in %1."),
        QT_TRANSLATE_NOOP("Engine", "mE Libs changes nothing in %1."),
        QT_TRANSLATE_NOOP("Engine", "Accept puts %1 replacement libs in force in %2."),
        QT_TRANSLATE_NOOP("Engine", "Accept puts %1 replacement lib in force in %2."),
        QT_TRANSLATE_NOOP("Engine", "Accept puts %1 replacement libs in force in %2 and brings back %3 stock libs."),
        QT_TRANSLATE_NOOP("Engine", "Accept puts %1 replacement libs in force in %2 and brings back %3 stock lib."),
        QT_TRANSLATE_NOOP("Engine", "Accept puts %1 replacement lib in force in %2 and brings back %3 stock libs."),
        QT_TRANSLATE_NOOP("Engine", "Accept brings back %1 stock libs in %2."),
        QT_TRANSLATE_NOOP("Engine", "Accept brings back %1 stock lib in %2."),
        QT_TRANSLATE_NOOP("Engine", "mE Libs brings back %1 stock libs in %2."),
        QT_TRANSLATE_NOOP("Engine", "mE Libs brings back %1 stock lib in %2."),
        QT_TRANSLATE_NOOP("Engine", "Do you wish to create a desktop shortcut"),
        QT_TRANSLATE_NOOP("Engine", "to Tarvix program?"),
    };
    return table;
}

namespace {

// re matches the English line and names its parts a1 to a9; translation still holds the marks %1
// to %9, which translatedEngineLine() fills from the groups of the same number.
struct TemplatePattern {
    QRegularExpression re;
    QString translation;
};

// The templates that have a translation now, as patterns; made again when the translation changes.
struct TemplatePatterns {
    QString probe; // the translation of the first template when the patterns were made
    // An empty list is a valid result when nothing is translated, so this flag, not the list,
    // tells whether the patterns have been made.
    bool made = false;
    std::vector<TemplatePattern> list;
};

// Copies the template's fixed text escaped and puts a named group in place of each mark. "mE lib
// %1 has been copied" gives a pattern that matches "mE lib Delays.mcl has been copied", with a1
// holding "Delays.mcl". A template without marks gives a pattern for exactly its own text.
QRegularExpression patternOfTemplate(const QString &tmpl)
{
    // A mark has one digit: "%12" would be read as %1 followed by the character 2, so a template
    // can hold at most nine names.
    static const QRegularExpression arg(QStringLiteral("%[1-9]"));
    QString re = QStringLiteral("^");
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = arg.globalMatch(tmpl); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Parentheses, dots and question marks in the texts would act as regex operators if they
        // were not escaped. The group is called a1 rather than 1 because a group name may not
        // begin with a digit. It is lazy and needs at least one character, so a name ends at the
        // first place where the rest of the line can still match.
        re += QRegularExpression::escape(tmpl.mid(at, m.capturedStart() - at)) + QStringLiteral("(?<a") +
              m.captured().mid(1) + QStringLiteral(">.+?)");
        at = m.capturedEnd();
    }
    // The tail after the last mark, or the whole template when it has none. The end anchor makes
    // the lazy group in "--- Wine prefix: %1" run to the end of the line; without it the group
    // would stop after one character.
    re += QRegularExpression::escape(tmpl.mid(at)) + QStringLiteral("$");
    return QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
}

// The returned reference points at the static list, which a rebuild clears, so it must not be kept
// across a change of language.
const std::vector<TemplatePattern> &templatePatterns()
{
    static std::mutex lock;
    static TemplatePatterns made;
    // Covers the check and the rebuild. It is released on return, which matters because
    // translatedEngineLine() comes back here for caught names while it is still walking the list,
    // and one thread may not lock a std::mutex twice.
    const std::lock_guard guard(lock);
    const std::vector<const char *> &all = templates();
    const QString probe = QCoreApplication::translate(kContext, all.front());
    if (made.made && probe == made.probe)
        return made.list;
    made.list.clear();
    for (const char *t : all) {
        const QString source = QString::fromUtf8(t);
        const QString translation = QCoreApplication::translate(kContext, t);
        // translate() gives back the source when the catalogue has no entry, so an equal text
        // counts as no translation. With no translator installed the list stays empty and every
        // line falls through the pattern loop.
        if (translation != source)
            made.list.push_back({patternOfTemplate(source), translation});
    }
    // Set after the list is filled, so that a rebuild broken off by an exception is done again at
    // the next call with the same translation.
    made.probe = probe;
    made.made = true;
    return made.list;
}

// depth is 0 for a line of the text, 1 for a name caught in it and 2 for a name caught in that
// name. Depths 0 and 1 try the whole lookup and then the patterns, depth 2 only the whole lookup,
// which bounds the recursion.
QString translatedEngineLine(const QString &line, int depth)
{
    if (line.trimmed().isEmpty())
        return line;
    // The indentation of a log line stays as it is.
    qsizetype lead = 0;
    // Only the space character counts; a tab stays in the body. "   P18 family" gives lead 3 and
    // the body "P18 family", which is the text the table holds; with the blanks left on, the
    // lookup would miss it.
    while (lead < line.size() && line.at(lead) == QLatin1Char(' '))
        ++lead;
    const QString body = line.mid(lead);
    const QByteArray utf8 = body.toUtf8();
    const QString whole = QCoreApplication::translate(kContext, utf8.constData());
    // Equal text means that the catalogue has nothing for the whole line, or the same words as the
    // English; then the patterns get their turn.
    if (whole != body)
        return line.left(lead) + whole;
    if (depth > 1)
        return line;
    for (const TemplatePattern &p : templatePatterns()) {
        const QRegularExpressionMatch m = p.re.match(body);
        if (!m.hasMatch())
            continue;
        QString out = p.translation;
        // The translation may use the names in another order or more than once, because replace()
        // fills every mark of that number. A number without a group in the English template is
        // skipped.
        for (int n = 9; n >= 1; --n) {
            const QString name = QStringLiteral("a%1").arg(n);
            // A caught name is translated like a line of its own. In "Accept changes nothing in
            // P18 family." the name "P18 family" is itself a table text and goes in translated
            // when the catalogue has it, while a name that finds nothing goes in as it is.
            if (p.re.namedCaptureGroups().contains(name))
                out.replace(QStringLiteral("%") + QString::number(n),
                            translatedEngineLine(m.captured(name), depth + 1));
        }
        return line.left(lead) + out;
    }
    return line;
}

} // namespace

QString translated(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    qsizetype start = 0;
    // Runs one step past the last character, so that a last line without a break behind it is
    // handled too; the size test comes first because at() may not be called there. "A\r\nB" gives
    // the pieces "A", an empty one between the two breaks, and "B".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            out += translatedEngineLine(text.mid(start, i - start), 0);
            // The break is copied as found, and nothing is added after the last line.
            if (i < text.size())
                out += text.at(i);
            start = i + 1;
        }
    }
    return out;
}

} // namespace EngineText
