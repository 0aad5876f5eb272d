// tarvix-cli's project file (tarvix.toml), read with toml++: any bytes give a project or a usage error
// that names the file, never a crash. The invariants of a project read: every group is one of the page's
// words, the choice is closed as on the page (fpmath takes strings, strings takes math) and has math
// where it has exceptions, prefix and path are never both named; and the file init writes for it reads
// back as the same project.
#include "FuzzSupport.h"

#include "cli/ProjectFile.h"
#include "cli/Words.h"

namespace {

using Fuzz::check;

bool sameSets(const Cli::ProjectFile &a, const Cli::ProjectFile &b)
{
    for (Family f : families()) {
        const Cli::ProjectFile::Set &x = a.set(f), &y = b.set(f);
        if (x.named != y.named || x.groups != y.groups || x.exceptions != y.exceptions)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = Fuzz::scratch() + QStringLiteral("/tarvix.toml");
    Fuzz::writeFile(file, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString problem;
    const auto project = Cli::readProjectFile(file, &problem);
    if (!project) {
        check(problem.startsWith(file), "a usage error that does not name the file");
        return 0;
    }
    check(problem.isEmpty(), "a project read with a problem");
    check(project->prefix.isEmpty() || project->path.isEmpty(), "prefix and path both named");
    for (Family f : families()) {
        const Cli::ProjectFile::Set &set = project->set(f);
        if (!set.named)
            continue;
        for (const QString &g : set.groups)
            check(Cli::kGroupWords.contains(g.toLower()), "a group that is no word of the page");
        const Catalogue::PageChoice &c = set.choice;
        check(!c.fpmath || c.strings, "fpmath without strings");
        check(!c.strings || c.math, "strings without math");
        check(!set.exceptions || c.math, "exceptions without math");
    }
    // What init writes for it reads back as the same project.
    Fuzz::writeFile(file, Cli::projectFileText(*project).toUtf8());
    QString again;
    const auto back = Cli::readProjectFile(file, &again);
    check(back.has_value(), "the file init writes does not read back");
    check(back->compiler == project->compiler && back->package == project->package &&
              back->packageAtLeast == project->packageAtLeast && sameSets(*back, *project),
          "the file init writes reads back as another project");
    return 0;
}
