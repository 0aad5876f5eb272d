// The project file read with toml++ (header-only, without exceptions) and checked word by word.
#include "cli/ProjectFile.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"
#include "engine/model/ProgramState.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#define TOML_EXCEPTIONS 0
// Both macros must stand before the include, since the header reads them there. Without exceptions
// toml::parse returns a result to be tested for failure; the formatters can go because
// projectFileText builds its text by hand.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <optional>
#include <string_view>
#include <utility>

namespace Cli {

namespace {

// Declared ahead because text() calls it, while its definition needs kStandIn further down.
QString withoutStandIns(QString text);

// A text of toml++ (a key, a value, an error), with the characters beyond ASCII given back.
QString text(std::string_view s) { return withoutStandIns(QString::fromUtf8(s.data(), qsizetype(s.size()))); }

// "tarvix.toml:6: " and the line quoted after the reason.
struct Where {
    // References, not copies: the file name and the lines must outlive the Where. In
    // readProjectFile they are locals declared before it.
    const QString &file;
    const QStringList &lines;
    QString operator()(const toml::source_region &at, const QString &why) const
    {
        const int line = int(at.begin.line);
        QString out = file + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + why;
        if (line >= 1 && line <= lines.size())
            out += QStringLiteral("\n  ") + lines.at(line - 1).trimmed();
        return out;
    }
};

// toml++ 3.3 (Debian 12's) asks of a character beyond ASCII whether it is whitespace wherever a word
// may end, and for most such characters its answer runs into undefined behaviour. So toml++ reads ASCII
// alone: every character beyond it stands in the text given to toml++ as "_tarvix_u", its code in hex
// and "_", which the texts and keys read back are given back. A key or a bare word with such a
// character is then a word the file does not know, said with the character itself.
const QString kStandIn = QStringLiteral("_tarvix_u");

std::string withStandIns(const QByteArray &bytes)
{
    std::string out;
    out.reserve(size_t(bytes.size()));
    for (const char32_t c : QString::fromUtf8(bytes.constData(), bytes.size()).toUcs4()) {
        if (c < 0x80)
            out += char(c);
        else
            out += (kStandIn + QString::number(uint(c), 16) + QLatin1Char('_')).toStdString();
    }
    return out;
}

QString withoutStandIns(QString text)
{
    if (!text.contains(kStandIn))
        return text;
    // Six hex digits are enough for the highest code point, 10ffff. The closing underscore ends
    // the code, so that a following letter such as "a" is not read as one more digit.
    static const QRegularExpression standIn(QStringLiteral("_tarvix_u([0-9a-f]{1,6})_"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : standIn.globalMatch(text)) {
        out += text.mid(from, m.capturedStart() - from);
        const char32_t c = char32_t(m.captured(1).toUInt(nullptr, 16));
        out += QString::fromUcs4(&c, 1);
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// With the folder /home/u/fw, "../pic" becomes /home/u/pic. Only "~" alone or before a slash means
// the home folder: "~pic" is a relative name like any other.
QString resolvedPath(const QString &value, const QString &folder)
{
    QString path = value;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (QDir::isRelativePath(path))
        path = folder + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

} // namespace

bool ProjectFile::packageMeets(const QString &version) const
{
    if (package.isEmpty())
        return true;
    // An empty package accepts whatever version there is, but once one is named, a version that
    // gives no number never meets it.
    const auto number = Cfg::versionNumber(version);
    if (!number)
        return false;
    return packageAtLeast ? *number >= packageNumber : *number == packageNumber;
}

// From /a/b/c the folders asked are /a/b/c, /a/b, /a and /, and the nearest file wins. cdUp()
// fails at the root, which ends the loop.
QString findProjectFile(const QString &fromFolder)
{
    QDir dir(fromFolder);
    for (;;) {
        const QString file = dir.filePath(ProjectFile::kName);
        if (FileOps::fileExists(file))
            return QDir::cleanPath(dir.absoluteFilePath(ProjectFile::kName));
        if (!dir.cdUp())
            return QString();
    }
}

std::optional<ProjectFile> readProjectFile(const QString &path, QString *problem, bool *unreadable)
{
    // The file as its lines and the command's target name it: in the system's form.
    const QString file = QDir::toNativeSeparators(path);
    QFile f(path);
    // The size is asked only once the file is open. If it is the size that fails, f.error() is
    // still NoError, and that picks the wording below; exactly 1 MiB is still read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) {
        *problem = file + QStringLiteral(": the project file cannot be read") +
                   (f.error() != QFileDevice::NoError ? QStringLiteral(" (") + f.errorString() + QLatin1Char(')')
                                                      : QStringLiteral(" (larger than 1 MiB)"));
        // Set here alone and never cleared, so the caller has to start it as false. It tells a
        // file that cannot be read from one with wrong content.
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const Where where{file, lines};
    const std::string source = file.toStdString();
    const std::string ascii = withStandIns(bytes);
    toml::parse_result parsed = toml::parse(std::string_view(ascii), source);
    if (!parsed) {
        const toml::parse_error &e = parsed.error();
        *problem = where(e.source(), QStringLiteral("not a TOML file: ") + text(e.description()));
        return std::nullopt;
    }
    const toml::table &top = parsed.table();
    ProjectFile p;
    p.file = file;
    // Relative paths count from the folder of the project file, so the command means the same from
    // any folder below it.
    const QString folder = QFileInfo(path).absolutePath();
    // The key serves the message only. On nullopt *problem is already filled, so the callers just
    // return.
    auto stringOf = [&](const toml::node &node, const QString &key) -> std::optional<QString> {
        if (const auto *v = node.as_string())
            return text(v->get());
        *problem = where(node.source(), key + QStringLiteral(" is a text in double quotes"));
        return std::nullopt;
    };
    // toml++ keeps the keys of a table sorted, so of two wrong keys the first by name is reported,
    // not the first in the file. No branch may count on another key having been read before.
    for (const auto &[key, node] : top) {
        const QString k = text(key.str());
        if (k == QLatin1String("compiler")) {
            const auto v = stringOf(node, k);
            if (!v)
                return std::nullopt;
            p.compiler = compilerOf(*v);
            if (!p.compiler) {
                *problem = where(node.source(), QStringLiteral("unknown compiler '") + *v +
                                                    QStringLiteral("': the compilers are mikroPascal, mikroBasic and "
                                                                   "mikroC"));
                return std::nullopt;
            }
        } else if (k == QLatin1String("package")) {
            const auto v = stringOf(node, k);
            if (!v)
                return std::nullopt;
            QString version = v->trimmed();
            // Trimmed again after the cut, so ">= 1.11" is taken like ">=1.11". The messages quote
            // *v, the text as written.
            if (version.startsWith(QLatin1String(">="))) {
                p.packageAtLeast = true;
                version = version.mid(2).trimmed();
            }
            const auto number = Cfg::versionNumber(version);
            if (version.isEmpty() || !number ||
                !std::all_of(version.begin(), version.end(), [](QChar c) { return c.isDigit() || c == u'.'; })) {
                *problem = where(node.source(), QStringLiteral("'") + *v +
                                                    QStringLiteral("' is no package version: write it as \"1.11\" or "
                                                                   "\">=1.11\""));
                return std::nullopt;
            }
            // Kept without ">=", which packageText() puts back in front from packageAtLeast.
            p.package = version;
            p.packageNumber = *number;
        } else if (k == QLatin1String("prefix") || k == QLatin1String("path")) {
            const auto v = stringOf(node, k);
            if (!v)
                return std::nullopt;
            // Refused here because resolvedPath would turn an empty text into the project file's
            // own folder.
            if (v->isEmpty()) {
                *problem = where(node.source(), k + QStringLiteral(" names no folder"));
                return std::nullopt;
            }
            (k == QLatin1String("prefix") ? p.prefix : p.path) = resolvedPath(*v, folder);
        } else if (const auto family = familyOf(k); family && node.is_table()) {
            ProjectFile::Set &set = p.set(*family);
            set.named = true;
            // Tells a missing groups key from groups = []: both leave set.groups empty, but only
            // the second asks for the mE libs.
            bool groupsGiven = false;
            for (const auto &[fkey, fnode] : *node.as_table()) {
                const QString fk = text(fkey.str());
                if (fk == QLatin1String("groups")) {
                    groupsGiven = true;
                    const auto *array = fnode.as_array();
                    if (!array) {
                        *problem = where(fnode.source(), QStringLiteral("groups is a list of group names: groups = "
                                                                        "[\"delays\", \"math\"]"));
                        return std::nullopt;
                    }
                    for (const toml::node &g : *array) {
                        const auto word = stringOf(g, QStringLiteral("each group"));
                        if (!word)
                            return std::nullopt;
                        set.groups << *word;
                    }
                } else if (fk == QLatin1String("exceptions")) {
                    const auto *b = fnode.as_boolean();
                    if (!b) {
                        *problem = where(fnode.source(), QStringLiteral("exceptions is true or false"));
                        return std::nullopt;
                    }
                    set.exceptions = b->get();
                } else {
                    *problem = where(fkey.source(), QStringLiteral("unknown key '") + fk + QStringLiteral("' in [") +
                                                        familyRow(*family).name +
                                                        QStringLiteral("]: a family's keys are groups and exceptions"));
                    return std::nullopt;
                }
            }
            if (!groupsGiven) {
                *problem = where(node.source(), QStringLiteral("[") + familyRow(*family).name +
                                                    QStringLiteral("] names no groups: write groups = [] for the mE "
                                                                   "libs"));
                return std::nullopt;
            }
            QString why;
            // Compiler 0 stands here whatever the file names; compareWithProject calls choiceOf
            // again with the compiler of the tree.
            const auto choice = choiceOf(*family, set.groups, set.exceptions, 0, &why);
            if (!choice) {
                // The line of the group named: the groups' own line.
                const toml::node *groups = node.as_table()->get("groups");
                *problem = where(groups ? groups->source() : node.source(), why);
                return std::nullopt;
            }
            // Asks the choice, not the words written: groups = ["strings"] takes math in, so
            // exceptions = true is accepted with it.
            if (set.exceptions && !choice->math) {
                *problem = where(node.source(), QStringLiteral("exceptions = true without math: the math exceptions "
                                                               "are a variant of the math libs"));
                return std::nullopt;
            }
            set.choice = *choice;
        } else if (node.is_table() || k.startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) {
            *problem = where(key.source(), QStringLiteral("unknown family '") + k +
                                               QStringLiteral("': the families are P18 and P16enh"));
            // A table or a word that starts with P is answered as a family. The keys package,
            // prefix and path were taken by the branches above and do not get here.
            return std::nullopt;
        } else {
            *problem = where(key.source(), QStringLiteral("unknown key '") + k +
                                               QStringLiteral("': the keys are compiler, package, prefix, path and the "
                                                              "family tables [P18] and [P16enh]"));
            return std::nullopt;
        }
    }
    // Tested after the loop, when both keys have been seen. The fault lies in two lines together,
    // so the message names the file without a line.
    if (!p.prefix.isEmpty() && !p.path.isEmpty()) {
        *problem = file + QStringLiteral(": prefix and path both name the compiler: give one of them");
        return std::nullopt;
    }
    return p;
}

// Writes the compiler, the package and the named families; prefix and path are left out even when
// they are set.
QString projectFileText(const ProjectFile &p)
{
    QString out;
    if (p.compiler)
        out += QStringLiteral("compiler = \"") + compilerNameOf(*p.compiler) + QStringLiteral("\"\n");
    if (!p.package.isEmpty())
        out += QStringLiteral("package = \"") + p.packageText() + QStringLiteral("\"\n");
    for (Family f : families()) {
        const ProjectFile::Set &set = p.set(f);
        if (!set.named)
            continue;
        // The groups line is written even for an empty list, as "groups = []", because
        // readProjectFile refuses a family table without it.
        out += QStringLiteral("\n[") + familyRow(f).name + QStringLiteral("]\ngroups = [");
        QStringList quoted;
        for (const QString &g : set.groups)
            quoted << QLatin1Char('"') + g + QLatin1Char('"');
        out += quoted.join(QStringLiteral(", ")) + QStringLiteral("]\n");
        // Left out when false, which is what a missing key reads back as.
        if (set.exceptions)
            out += QStringLiteral("exceptions = true\n");
    }
    return out;
}

} // namespace Cli
