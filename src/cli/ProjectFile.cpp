// The project file read with toml++ (header-only, without exceptions) and checked word by word.
#include "cli/ProjectFile.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"
#include "engine/model/ProgramState.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <optional>
#include <string_view>
#include <utility>

namespace Cli {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// "tarvix.toml:6: " and the line quoted after the reason.
struct Where {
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

// toml++ 3.3 (Debian 12's) asks of a character beyond ASCII whether it is whitespace wherever
// whitespace may stand (after a key, between values, after a line-ending backslash of a multi-line
// string), and for most such characters its answer runs into undefined behaviour. TOML allows them in
// quoted texts and comments alone, and a project file has no use for multi-line texts: such a character
// anywhere else is refused before toml++ reads the file. Answers the line and the character, or nothing.
std::optional<std::pair<int, QString>> characterTomlCannotTake(const QString &text)
{
    enum class In { Plain, Comment, Basic, Literal, MultiLine };
    In in = In::Plain;
    int line = 1;
    QString multiEnd;
    const QString basicMulti = QStringLiteral("\"\"\""), literalMulti = QStringLiteral("'''");
    QChar before; // the last character of the line that is no blank (a quote for a text that ended)
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
            before = QChar();
            // A single-line text that does not end there is toml++'s own error.
            if (in == In::Comment || in == In::Basic || in == In::Literal)
                in = In::Plain;
            continue;
        }
        switch (in) {
        case In::Plain: {
            // A quote begins a text only where TOML begins one: at a key, after '=', '[', '{', ',' or a
            // key's '.'; inside a bare word it is a character of the word.
            const bool textMayBegin = before.isNull() || QStringLiteral("=[{,.").contains(before);
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                before = c;
            if (c == QLatin1Char('#')) {
                in = In::Comment;
            } else if (textMayBegin && (text.mid(i, 3) == basicMulti || text.mid(i, 3) == literalMulti)) {
                multiEnd = text.mid(i, 3);
                in = In::MultiLine;
                i += 2;
            } else if (textMayBegin && c == QLatin1Char('"')) {
                in = In::Basic;
            } else if (textMayBegin && c == QLatin1Char('\'')) {
                in = In::Literal;
            } else if (c.unicode() > 0x7F) {
                return std::make_pair(line, QString(c));
            }
            break;
        }
        case In::Comment: break;
        case In::Basic:
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                in = In::Plain;
            break;
        case In::Literal:
            if (c == QLatin1Char('\''))
                in = In::Plain;
            break;
        case In::MultiLine:
            if (multiEnd == basicMulti && c == QLatin1Char('\\')) {
                ++i;
            } else if (text.mid(i, 3) == multiEnd) {
                in = In::Plain;
                i += 2;
            } else if (c.unicode() > 0x7F) {
                return std::make_pair(line, QString(c));
            }
            break;
        }
    }
    return std::nullopt;
}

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
    const auto number = Cfg::versionNumber(version);
    if (!number)
        return false;
    return packageAtLeast ? *number >= packageNumber : *number == packageNumber;
}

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

std::optional<ProjectFile> readProjectFile(const QString &file, QString *problem, bool *unreadable)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) {
        *problem = file + QStringLiteral(": the project file cannot be read") +
                   (f.error() != QFileDevice::NoError ? QStringLiteral(" (") + f.errorString() + QLatin1Char(')')
                                                      : QStringLiteral(" (larger than 1 MiB)"));
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const Where where{file, lines};
    if (const auto foreign = characterTomlCannotTake(QString::fromUtf8(bytes))) {
        toml::source_region at;
        at.begin.line = toml::source_index(foreign->first);
        *problem = where(at, QStringLiteral("the character '") + foreign->second +
                                 QStringLiteral("' stands outside a quoted text or a comment, where TOML takes "
                                                "none beyond ASCII (nor in a multi-line text here)"));
        return std::nullopt;
    }
    const std::string path = file.toStdString();
    toml::parse_result parsed = toml::parse(std::string_view(bytes.constData(), size_t(bytes.size())), path);
    if (!parsed) {
        const toml::parse_error &e = parsed.error();
        *problem = where(e.source(), QStringLiteral("not a TOML file: ") + text(e.description()));
        return std::nullopt;
    }
    const toml::table &top = parsed.table();
    ProjectFile p;
    p.file = file;
    const QString folder = QFileInfo(file).absolutePath();
    auto stringOf = [&](const toml::node &node, const QString &key) -> std::optional<QString> {
        if (const auto *v = node.as_string())
            return text(v->get());
        *problem = where(node.source(), key + QStringLiteral(" is a text in double quotes"));
        return std::nullopt;
    };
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
            p.package = version;
            p.packageNumber = *number;
        } else if (k == QLatin1String("prefix") || k == QLatin1String("path")) {
            const auto v = stringOf(node, k);
            if (!v)
                return std::nullopt;
            if (v->isEmpty()) {
                *problem = where(node.source(), k + QStringLiteral(" names no folder"));
                return std::nullopt;
            }
            (k == QLatin1String("prefix") ? p.prefix : p.path) = resolvedPath(*v, folder);
        } else if (const auto family = familyOf(k); family && node.is_table()) {
            ProjectFile::Set &set = p.set(*family);
            set.named = true;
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
            const auto choice = choiceOf(*family, set.groups, set.exceptions, 0, &why);
            if (!choice) {
                // The line of the group named: the groups' own line.
                const toml::node *groups = node.as_table()->get("groups");
                *problem = where(groups ? groups->source() : node.source(), why);
                return std::nullopt;
            }
            if (set.exceptions && !choice->math) {
                *problem = where(node.source(), QStringLiteral("exceptions = true without math: the math exceptions "
                                                               "are a variant of the math libs"));
                return std::nullopt;
            }
            set.choice = *choice;
        } else if (node.is_table() || k.startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) {
            *problem = where(key.source(), QStringLiteral("unknown family '") + k +
                                               QStringLiteral("': the families are P18 and P16enh"));
            return std::nullopt;
        } else {
            *problem = where(key.source(), QStringLiteral("unknown key '") + k +
                                               QStringLiteral("': the keys are compiler, package, prefix, path and the "
                                                              "family tables [P18] and [P16enh]"));
            return std::nullopt;
        }
    }
    if (!p.prefix.isEmpty() && !p.path.isEmpty()) {
        *problem = file + QStringLiteral(": prefix and path both name the compiler: give one of them");
        return std::nullopt;
    }
    return p;
}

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
        out += QStringLiteral("\n[") + familyRow(f).name + QStringLiteral("]\ngroups = [");
        QStringList quoted;
        for (const QString &g : set.groups)
            quoted << QLatin1Char('"') + g + QLatin1Char('"');
        out += quoted.join(QStringLiteral(", ")) + QStringLiteral("]\n");
        if (set.exceptions)
            out += QStringLiteral("exceptions = true\n");
    }
    return out;
}

} // namespace Cli
