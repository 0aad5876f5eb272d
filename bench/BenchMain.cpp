// The benchmark: each figure is a ratio of the program's operation to a plain baseline measured in the
// same run, samples alternating, medians taken. Usage (bench/run passes these):
//   tarvix-bench --work DIR --dist DIR --bin DIR --prefix DIR --icons DIR --qss FILE [--reps N] [--only NAME]
// NAME: copy, install, log, detect, startup; e2e and e2e-a11y (the real window on a real X server, run on
// its own by bench/run under xvfb-run; e2e-a11y with an accessibility client listening, in a D-Bus
// session of its own), whose package has --e2e-libs N libraries (10,000). Needs QT_QPA_PLATFORM=offscreen
// (or a display).
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "support/EngineTesting.h"
#include "gui/window/Startup.h"
#include "gui/window/TMainForm.h"
#include "engine/model/Layout.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <QTextDocument>
#include <QScrollBar>
#include <QTextEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <utime.h>
#include <vector>

// POSIX leaves it to the program to declare this variable. The run helper below walks it up to its
// closing null pointer to copy the environment for a child process.
extern char **environ;

namespace {

// ---------------------------------------------------------------- helpers

double now()
{
    // The monotonic clock does not jump when the wall clock is set, so the difference of two
    // readings is a duration. A single reading means nothing by itself.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The same clock in whole nanoseconds. benchStartup subtracts this reading from the integer stamp
// that a started program prints, so both processes must read the same clock in the same unit.
long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Takes its vector by value because sorting would otherwise disturb the caller's samples, which
// addFigure still needs in round order for the pairs. For 1, 2, 3, 4 the answer is (v[1] + v[2]) /
// 2 = 2.5; for 1, 2, 3 it is v[1] = 2. An empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ends the whole run with status 2. The table is printed only at the end of main, so a failure in
// a late benchmark also discards the figures gathered before it, apart from the short lines
// addFigure has already sent to standard error.
[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "tarvix-bench: %s\n", what.c_str());
    std::exit(2);
}

std::string str(const QString &s) { return QFile::encodeName(s).toStdString(); }

void freshDir(const QString &path)
{
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        fail("cannot create " + str(path));
}

// Runs a program, waits for it, answers its standard output; the time from just before the spawn to
// its end goes to *seconds.
std::string run(const std::vector<std::string> &args, double *seconds = nullptr,
                const std::vector<std::string> &extraEnv = {})
{
    // The child writes its standard output into pipeFd[1] and this process reads it from
    // pipeFd[0].
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions are carried out in the child, in the order they were added, before the program
    // starts. The child has no use for the read end, so its copy is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    // The programs' own warnings (Qt's platform notes) would only clutter the report.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The argument array must end with a null pointer. Its other entries point into the strings of
    // args, which live until the call returns.
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const auto &e : extraEnv)
        envStore.push_back(e);
    // Pointers are taken in a second loop, once envStore is complete. While it still grows it may
    // move its strings, and short strings keep their characters inside the string object, so
    // pointers taken earlier could dangle.
    std::vector<char *> envp;
    for (auto &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Read only now, so that preparing the arguments and the environment is not part of the
    // measured time.
    const double t0 = now();
    pid_t pid;
    // The p variant searches PATH for the program, which lets callers pass plain "cp".
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        fail("cannot start " + args[0]);
    // The parent has to give up its own write end. As long as any write end is open, the read loop
    // below would wait for more data instead of seeing the end of the output.
    close(pipeFd[1]);
    std::string out;
    char buf[4096];
    // The output is drained before waitpid. In the opposite order a child that fills the pipe
    // would block on its write while this process waits for it to end.
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(pipeFd[0]);
    int status = 0;
    // Besides collecting the status, the wait adds the child's processor time to the
    // RUSAGE_CHILDREN totals, which the end-to-end benchmark reads before and after a cp.
    waitpid(pid, &status, 0);
    if (seconds)
        *seconds = now() - t0;
    posix_spawn_file_actions_destroy(&actions);
    // A program killed by a signal counts as failed, as does one with a nonzero exit status. A
    // baseline that did only part of its work therefore never becomes a sample.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(args[0] + " failed");
    return out;
}

// The baseline of a copy: cp (its arguments in cpArgs) into the emptied folder dst, after a sync; its
// time in seconds.
double cpIntoFreshFolder(const std::vector<std::string> &cpArgs, const QString &dst)
{
    freshDir(dst);
    // Writes out what earlier samples left in the page cache, so that this pending work does not
    // compete with the cp being timed.
    sync();
    double s;
    run(cpArgs, &s);
    return s;
}

// Files name0000.ext ... of sizes from minKiB to maxKiB (random, fixed seed), each with its own old
// last-write time with milliseconds.
QStringList makeFiles(const QString &dir, int count, const QString &pattern, int minBytes, int maxBytes, unsigned seed)
{
    QDir().mkpath(dir);
    // The seed fixes the sequence of sizes and contents, so two calls with the same arguments
    // apart from the folder write the same files. benchDetect relies on this for its three
    // matching folders. The size bounds are in bytes: callers pass 4096 and 65536 for 4 to 64 KiB.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(minBytes, maxBytes);
    QStringList names;
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        // Pads the number with zeros to five digits: 7 becomes 00007.
        const QString name = pattern.arg(i, 5, 10, QLatin1Char('0'));
        bytes.resize(size_t(size(rng)));
        for (char &c : bytes)
            c = char(rng());
        const std::string path = str(dir + QLatin1Char('/') + name);
        FILE *f = std::fopen(path.c_str(), "wb");
        // The conditions run from left to right, so the file is closed as the last one. The close
        // also reports a failure to write out buffered data.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            fail("cannot write " + path);
        // Access and write time are equal. File 1 gets 1700000061 s and 1 ms, file 1500 gets
        // 1700091500 s and 500 ms. The modulo keeps the nanosecond field below one second, as
        // utimensat demands.
        const timespec times[2] = {{1700000000 + i * 61, (i % 1000) * 1000000L},
                                   {1700000000 + i * 61, (i % 1000) * 1000000L}};
        // Has to follow the close, because writing out the buffered data would set the last-write
        // time to the present again.
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        names << name;
    }
    return names;
}

// Dialogs that answer every box with its default button and count them; none is expected.
class BenchDialogs : public Dialogs {
public:
    // Counts over the whole life of the object, including warm-up rounds. Forms given the same
    // object add to the same count.
    int boxes = 0;
    MsgResult messageBox(QWidget *, const MessageBoxRequest &request) override
    {
        ++boxes;
        // Each box leaves a trace on standard error, so a benchmark that is interrupted by
        // questions can be recognised, while the answer comes at once and nothing waits for a
        // user.
        std::fprintf(stderr, "  (box: %s)\n", qPrintable(request.text));
        return msgDefaultButton(request.buttons);
    }
    QString openFile(QWidget *, const OpenFileRequest &) override { return {}; }
    QString chosenFolder(TShellTreeView *) override { return {}; }
};

// The command line's values, filled in by main. Only work and reps are checked there; the folders
// that one benchmark alone needs may stay empty when that benchmark is not run.
struct Options {
    QString work, dist, bin, prefix, icons, qss;
    int reps = 5;
    int e2eLibs = 10000;
    QString only;
};

// A window of the program on a program folder without settings, shown offscreen like the real one.
std::unique_ptr<TMainForm> makeForm(const Options &o, std::shared_ptr<BenchDialogs> dialogs, bool shown)
{
    // Programme and desktop folders lie under the work folder, so a form made here does not take
    // those of the user. All forms made here share the same two folders.
    Environment env;
    env.programFolder = o.work + QStringLiteral("/formprog");
    env.desktopFolder = o.work + QStringLiteral("/desktop");
    QDir().mkpath(env.programFolder);
    QDir().mkpath(env.desktopFolder);
    env.virtualDesktop = QRect(0, 0, 1920, 1080);
    env.dialogs = dialogs;
    auto form = std::make_unique<TMainForm>(env);
    if (shown) {
        form->show();
        // Lets the window handle its show and first paint now, so that they do not fall into the
        // first timed sample.
        QApplication::processEvents();
    }
    // Drops whatever start-up wrote, so that callers who count log lines start from an empty log.
    form->clearLog();
    return form;
}

// One row of the report. The two medians are kept in the unit of the samples, seconds or the RSS
// number of the started programs, and scale turns them into the printed unit. A target of 0 marks
// a row that is only informative and gets no verdict.
struct Figure {
    std::string name, baselineName;
    double program = 0, baseline = 0;  // medians
    double spreadLo = 0, spreadHi = 0; // smallest and largest ratio of paired samples
    double target = 0;
    std::string unit = "ms";
    double scale = 1000;
};
// Filled by the benchmarks through addFigure and printed by main in the order of adding. Notes are
// free text printed below the table.
std::vector<Figure> figures;
std::vector<std::string> notes;

void addFigure(const std::string &name, const std::string &baselineName, const std::vector<double> &prog,
               const std::vector<double> &base, double target, const std::string &unit = "ms", double scale = 1000)
{
    // The reported ratio is that of the two medians, not the median of the paired ratios. With
    // program samples 2 and 3 and baseline samples 1 and 2, the medians are 2.5 and 1.5, a ratio
    // of 1.67, while the pairs give 2 and 1.5 as the spread.
    Figure f{name, baselineName, median(prog), median(base), 0, 0, target, unit, scale};
    std::vector<double> ratios;
    // Sample i of both vectors comes from the same round, so a ratio compares two runs made close
    // together in time. Vectors of unequal length are paired up to the shorter one.
    for (size_t i = 0; i < std::min(prog.size(), base.size()); ++i)
        ratios.push_back(base[i] > 0 ? prog[i] / base[i] : 0);
    if (!ratios.empty()) {
        f.spreadLo = *std::min_element(ratios.begin(), ratios.end());
        f.spreadHi = *std::max_element(ratios.begin(), ratios.end());
    }
    figures.push_back(f);
    std::fprintf(stderr, "  %s: %.3f %s vs %s: %.3f %s\n", name.c_str(), f.program * scale, unit.c_str(),
                 baselineName.c_str(), f.baseline * scale, unit.c_str());
}

// Runs each variant once a round, the order rotated every round; round -1 warms the caches and is not
// counted. Answers the samples of each variant.
std::map<std::string, std::vector<double>> alternate(std::map<std::string, std::function<double()>> &variants,
                                                     std::vector<std::string> order, int rounds,
                                                     const std::function<void()> &before = {})
{
    std::map<std::string, std::vector<double>> samples;
    // With rounds = 5 the loop makes six passes and keeps five samples of each variant.
    for (int rep = -1; rep < rounds; ++rep) {
        for (const auto &v : order) {
            // Preparation runs before every variant, the baseline included. Variants time
            // themselves and return the seconds, so this work stays out of the samples.
            if (before)
                before();
            // The names in order must be keys of variants: the index operator would add an empty
            // function for an unknown name, and calling that throws.
            const double s = variants[v]();
            if (rep >= 0)
                samples[v].push_back(s);
        }
        // Moves the first variant to the end, so a, b, c becomes b, c, a. No variant then always
        // profits or suffers from following the same neighbour.
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    return samples;
}

// ---------------------------------------------------------------- copy of 2,000 library files

void benchCopy(const Options &o)
{
    std::fprintf(stderr, "copy: making 2,000 files of 4 to 64 KiB\n");
    const QString src = o.work + QStringLiteral("/copy-src");
    const QString dst = o.work + QStringLiteral("/copy-dst");
    freshDir(src);
    const QStringList names = makeFiles(src, 2000, QStringLiteral("__Lib_Copy%1.mcl"), 4096, 65536, 1);
    // The target folder is given with -t, so the 2,000 source paths can simply follow as the
    // remaining arguments.
    std::vector<std::string> cpArgs{"cp", "--preserve=timestamps", "-t", str(dst)};
    for (const QString &n : names)
        cpArgs.push_back(str(src + QLatin1Char('/') + n));

    auto dialogs = std::make_shared<BenchDialogs>();
    auto form = makeForm(o, dialogs, true);
    const QString label = QStringLiteral("replacement lib ");

    // Four ways to copy the same files into the same folder: cp, the bare file operation, the
    // engine's copy with its log lines, and the latter again with the window hidden. The lambdas
    // hold references to locals of this function, which outlive the call of alternate.
    std::map<std::string, std::function<double()>> variants{
        {"cp",
         [&] {
             double s;
             run(cpArgs, &s);
             return s;
         }},
        {"copyFile",
         [&] {
             const double t0 = now();
             for (const QString &n : names)
                 if (!FileOps::copyFile(src + QLatin1Char('/') + n, dst + QLatin1Char('/') + n))
                     fail("copyFile failed");
             return now() - t0;
         }},
        {"fileCopy",
         [&] {
             // Cleared before the clock starts, so each sample logs into an empty pane and the
             // cost per line does not grow from round to round.
             form->clearLog();
             const double t0 = now();
             for (const QString &n : names)
                 if (!form->engine().libFiles().fileCopy(src, dst, n, n, label))
                     fail("fileCopy failed");
             return now() - t0;
         }},
        {"fileCopyHidden",
         [&] {
             // Hiding the window, and showing it again after s is taken, both lie outside the
             // timed part. The window must be back before the next variant, which measures with it
             // shown.
             form->hide();
             form->clearLog();
             const double t0 = now();
             for (const QString &n : names)
                 if (!form->engine().libFiles().fileCopy(src, dst, n, n, label))
                     fail("fileCopy failed");
             const double s = now() - t0;
             form->show();
             QApplication::processEvents();
             return s;
         }},
    };
    // Every variant finds an empty target folder, so none of them overwrites files, and no writes
    // of the sample before it are still pending.
    auto samples = alternate(variants, {"cp", "copyFile", "fileCopy", "fileCopyHidden"}, o.reps, [&] {
        freshDir(dst);
        sync();
    });
    // Both fileCopy variants clear the log first, so whichever ran last must have left exactly one
    // line per file, 2,000 in all. A different count would mean the timed work was not the
    // expected one.
    if (form->logLines().size() != names.size())
        fail("fileCopy wrote an unexpected number of log lines");
    addFigure("copy: FileOps::copyFile x2000", "cp --preserve=timestamps", samples["copyFile"], samples["cp"], 1.5);
    addFigure("copy: TMainForm::fileCopy x2000 (shown, log lines)", "cp --preserve=timestamps", samples["fileCopy"],
              samples["cp"], 1.25);
    addFigure("copy: TMainForm::fileCopy x2000 (window hidden, no repaint)", "cp --preserve=timestamps",
              samples["fileCopyHidden"], samples["cp"], 0);
}

// ---------------------------------------------------------------- package installation

void benchInstall(const Options &o)
{
    std::fprintf(stderr, "install: distribution with 2,000 replacement libs\n");
    const QString dist = o.work + QStringLiteral("/inst-dist");
    const QString inst = o.work + QStringLiteral("/inst-tree");
    const QString plain = o.work + QStringLiteral("/inst-cp");
    QDir(dist).removeRecursively();
    // The distribution is copied first because the benchmark adds 2,000 libraries to it; the
    // folder given by the caller stays as it was.
    run({"cp", "-r", "--preserve=timestamps", str(o.dist), str(dist)});
    const QString libs = dist + QStringLiteral("/Libs/mP/P18");
    const QStringList names = makeFiles(libs, 2000, QStringLiteral("__Lib_Inst%1.mcl"), 4096, 65536, 2);
    std::vector<std::string> cpArgs{"cp", "--preserve=timestamps", "-t", str(plain)};
    for (const QString &n : names)
        cpArgs.push_back(str(libs + QLatin1Char('/') + n));

    auto dialogs = std::make_shared<BenchDialogs>();
    auto form = makeForm(o, dialogs, true);
    // The package's list as the engine is given it: a version line first, then one path per
    // library with backslashes, relative to the distribution folder.
    QStringList list{QStringLiteral("ReplLibsVer=1.11")};
    for (const QString &n : names)
        list << QStringLiteral("Libs\\mP\\P18\\") + n;

    // One sample of an installation into a newly made folder tree. The state and the lists are set
    // again each time, so every sample starts from the same values whatever the previous
    // installation left in them.
    auto install = [&](bool shown) {
        freshDir(inst);
        for (const QString &d : {Layout::p18Dir(inst), Layout::p16Dir(inst), Layout::packagesDir(inst)})
            QDir().mkpath(d);
        for (const QString &d : Layout::packageFolders(inst))
            QDir().mkpath(d);
        sync();
        if (!shown)
            form->hide();
        EngineTesting::list(form->engine(), Family::P18) = list;
        // This family gets the version line and no library, so the 2,000 libraries of the other
        // family are the ones listed for installation.
        EngineTesting::list(form->engine(), Family::P16enh) = QStringList{QStringLiteral("ReplLibsVer=1.11")};
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).CfgDir = dist;
        EngineTesting::state(form->engine()).Compiler = 0;
        EngineTesting::state(form->engine()).Ver = QStringLiteral("7.10");
        // The same version as in the lists' version lines above.
        EngineTesting::state(form->engine()).RLver = QStringLiteral("1.11");
        form->clearLog();
        const double t0 = now();
        if (!form->engine().libFiles().MorvaneInstall())
            fail("MorvaneInstall failed: " + str(form->logText()));
        // Taken before the window is shown again, so that showing and repainting it do not count
        // as installation.
        const double s = now() - t0;
        if (!shown) {
            form->show();
            QApplication::processEvents();
        }
        return s;
    };
    std::map<std::string, std::function<double()>> variants{
        {"cp", [&] { return cpIntoFreshFolder(cpArgs, plain); }},
        {"install", [&] { return install(true); }},
        {"installHidden", [&] { return install(false); }},
    };
    // No common preparation is passed here: the baseline empties its folder in cpIntoFreshFolder,
    // and install builds its own tree.
    auto samples = alternate(variants, {"cp", "install", "installHidden"}, o.reps);
    // The number of log lines is that of the last installation only, since each one clears the
    // log. The number of boxes covers all installations, shown and hidden, with the warm-up round.
    notes.push_back("install: " + std::to_string(form->logLines().size()) + " log lines, " +
                    std::to_string(dialogs->boxes) + " boxes");
    addFigure("install: TMainForm::MorvaneInstall, 2000 libs (shown)", "cp --preserve=timestamps", samples["install"],
              samples["cp"], 2);
    addFigure("install: TMainForm::MorvaneInstall, 2000 libs (window hidden)", "cp --preserve=timestamps",
              samples["installHidden"], samples["cp"], 0);
}

// ---------------------------------------------------------------- log pane

void fillLog(TMainForm &form, int lines)
{
    // Fills the pane with the given number of lines without paying for as many typeLine calls. The
    // first line goes through the form's own functions; the others are put straight into the
    // document behind it.
    form.clearLog();
    form.typeLine(QStringLiteral("  replacement lib __Lib_Fill00000.mcl has been copied"));
    form.showLogNow();
    QTextCursor c(form.RichEdit->document());
    c.movePosition(QTextCursor::End);
    // The edit block joins all insertions into one change, so the document is laid out once at the
    // end and not after each of up to 100,000 lines.
    c.beginEditBlock();
    // Starts at 1 because the line typed above already fills the first block. Each pass adds one
    // block, so the document ends with exactly the requested number.
    for (int i = 1; i < lines; ++i) {
        c.insertBlock();
        c.insertText(
            QStringLiteral("  replacement lib __Lib_Fill%1.mcl has been copied").arg(i, 5, 10, QLatin1Char('0')));
    }
    c.endEditBlock();
    // Lets the pending layout and painting finish here and not within the caller's timed part.
    QApplication::processEvents();
}

void benchLog(const Options &o)
{
    std::fprintf(stderr, "log: 1,000 against 100,000 lines\n");
    auto dialogs = std::make_shared<BenchDialogs>();
    auto small = makeForm(o, dialogs, true);
    auto large = makeForm(o, dialogs, true);
    fillLog(*large, 100000);
    // The comparison is only meaningful if the large pane really holds its 100,000 lines, one
    // block each.
    if (large->RichEdit->document()->blockCount() != 100000)
        fail("log fill");
    std::vector<double> a, b;
    const int batch = 100;
    // Per line, amortised over a batch of 100 typeLine calls and the showLogNow that puts them all in.
    auto measure = [&](TMainForm &form, std::vector<double> &out, bool count) {
        const double t0 = now();
        for (int i = 0; i < batch; ++i)
            form.typeLine(QStringLiteral("  replacement lib __Lib_More%1.mcl has been copied").arg(i));
        form.showLogNow();
        // Divides by the batch: a batch of 0.2 ms gives 2 us per line. Single calls differ widely,
        // since most may only keep the line while a few paint, so a batch is timed as a whole.
        if (count)
            out.push_back((now() - t0) / batch);
    };
    // Only the small log is refilled. The large one grows by 100 lines a round, which hardly
    // changes its size: with 5 repetitions there are 26 rounds, so 2,600 lines are typed on top of
    // 100,000.
    for (int rep = -1; rep < o.reps * 5; ++rep) {
        fillLog(*small, 1000);
        measure(*small, a, rep >= 0);
        measure(*large, b, rep >= 0);
    }
    notes.push_back("log: the large log ended with " + std::to_string(large->RichEdit->document()->blockCount()) +
                    " lines");
    // Here the baseline is the program itself with a short log. The figure shows whether the cost
    // of a line grows with the length of the log; 1.0 would mean that it does not.
    addFigure("log: typeLine at 100,000 lines", "typeLine at 1,000 lines", b, a, 1.5, "us", 1e6);
}

// Where the time of the log lines goes (a diagnostic, not a figure): 2,000 typeLine calls as a copy
// loop makes them, on a shown window, split into the typeLine calls that only keep the line and those
// that put the waiting lines into the pane and paint it; and the insertion of 2,000 lines into the
// document in one edit, without painting.
void benchLogParts(const Options &o)
{
    auto dialogs = std::make_shared<BenchDialogs>();
    auto form = makeForm(o, dialogs, true);
    QPlainTextEdit *edit = form->RichEdit;
    std::vector<double> kept, painted, whole, insertOnly, joined;
    int paints = 0;
    for (int rep = 0; rep < 5; ++rep) {
        fillLog(*form, 1000);
        const double w0 = now();
        for (int i = 0; i < 2000; ++i) {
            const QString line =
                QStringLiteral("  replacement lib __Lib_Part%1.mcl has been copied").arg(i, 5, 10, QLatin1Char('0'));
            // A changed block count is the sign that this typeLine call put waiting lines into the
            // document. Reading the count before the clock starts keeps it out of the sample.
            const int blocks = edit->document()->blockCount();
            const double t0 = now();
            form->typeLine(line);
            const double t = now() - t0;
            if (edit->document()->blockCount() != blocks) {
                painted.push_back(t);
                ++paints;
            } else {
                kept.push_back(t);
            }
        }
        // Puts in the lines still waiting after the last call, so that the whole time covers all
        // 2,000 lines.
        form->showLogNow();
        whole.push_back(now() - w0);
        fillLog(*form, 1000);
        const double i0 = now();
        QTextCursor c(edit->document());
        c.movePosition(QTextCursor::End);
        c.beginEditBlock();
        // Building the texts is part of this time. In the third variant below the lines are made
        // beforehand and only joining them is timed.
        for (int i = 0; i < 2000; ++i) {
            c.insertBlock();
            c.insertText(
                QStringLiteral("  replacement lib __Lib_Part%1.mcl has been copied").arg(i, 5, 10, QLatin1Char('0')));
        }
        c.endEditBlock();
        insertOnly.push_back(now() - i0);
        QStringList lines;
        for (int i = 0; i < 2000; ++i)
            lines
                << QStringLiteral("  replacement lib __Lib_Part%1.mcl has been copied").arg(i, 5, 10, QLatin1Char('0'));
        fillLog(*form, 1000);
        const double j0 = now();
        QTextCursor c2(edit->document());
        c2.movePosition(QTextCursor::End);
        // A paragraph separator within inserted text starts a new block. The leading one keeps the
        // first new line from being appended to the last line already in the pane.
        c2.insertText(QChar(QChar::ParagraphSeparator) + lines.join(QChar(QChar::ParagraphSeparator)));
        joined.push_back(now() - j0);
    }
    // The text states 10,000 calls and medians of 5 as fixed words; they follow from 5 rounds of
    // 2,000 lines and must be changed together with the loops.
    std::printf("log parts: typeLine keeping the line %.2f us (median), putting the waiting lines in and painting "
                "%.0f us (median, %d of 10,000 calls); 2,000 typeLine + showLogNow %.1f ms; 2,000 lines inserted in "
                "one edit %.1f ms, as one text %.1f ms (medians of 5)\n",
                median(kept) * 1e6, median(painted) * 1e6, paints, median(whole) * 1e3, median(insertOnly) * 1e3,
                median(joined) * 1e3);
}

// ---------------------------------------------------------------- detection and change detection

void benchDetect(const Options &o)
{
    std::fprintf(stderr, "detect: 10,000 entries\n");
    const QString inst = o.work + QStringLiteral("/detect-tree");
    freshDir(inst);
    for (const QString &d : {Layout::p18Dir(inst), Layout::p16Dir(inst), Layout::packagesDir(inst)})
        QDir().mkpath(d);
    for (const QString &d : Layout::packageFolders(inst))
        QDir().mkpath(d);
    // The same names with the same times in the replacement folder, the family folder and the backup:
    // every library is in force and no stock lib has changed, so both walks go to the end.
    const int n = 10000;
    // All three calls share pattern, size and seed, which makes the folders equal in names,
    // contents and times. Files of 64 bytes suffice, as the baseline looks only at file status and
    // not at contents.
    const QStringList names = makeFiles(Layout::replP18(inst), n, QStringLiteral("__Lib_Bench%1.mcl"), 64, 64, 3);
    makeFiles(Layout::p18Dir(inst), n, QStringLiteral("__Lib_Bench%1.mcl"), 64, 64, 3);
    makeFiles(Layout::backupP18(inst), n, QStringLiteral("__Lib_Bench%1.mcl"), 64, 64, 3);

    // The files whose status the baselines ask for: two per library, hence 20,000 for each of the
    // two walks. For detection these are the replacement and the family copy, for change detection
    // the family copy and the backup.
    std::vector<std::string> detectPaths, changedPaths;
    QStringList replList{QStringLiteral("ReplLibsVer=1.11")}, stockList;
    for (const QString &name : names) {
        detectPaths.push_back(str(Layout::join(Layout::replP18(inst), name)));
        detectPaths.push_back(str(Layout::join(Layout::p18Dir(inst), name)));
        changedPaths.push_back(str(Layout::join(Layout::p18Dir(inst), name)));
        changedPaths.push_back(str(Layout::join(Layout::backupP18(inst), name)));
        replList << QStringLiteral("Libs\\mP\\P18\\") + name;
        stockList << name;
    }
    // Here the version line comes last, whereas replList has it first.
    stockList << QStringLiteral("ReplLibsVer=1.11");

    auto dialogs = std::make_shared<BenchDialogs>();
    auto form = makeForm(o, dialogs, true);
    EngineTesting::state(form->engine()).InstDir = inst;
    EngineTesting::state(form->engine()).Compiler = 0;
    EngineTesting::state(form->engine()).RLver = QStringLiteral("1.11");
    EngineTesting::list(form->engine(), Family::P16enh) = QStringList{QStringLiteral("ReplLibsVer=1.11")};

    // The baseline: the bare system call on each path. Counting the files found also ensures that
    // the loop has a result and that no path is wrong, which would make the baseline a different
    // task.
    auto statAll = [](const std::vector<std::string> &paths) {
        const double t0 = now();
        int found = 0;
        struct stat st;
        for (const auto &p : paths)
            found += ::stat(p.c_str(), &st) == 0;
        const double s = now() - t0;
        if (found != int(paths.size()))
            fail("stat baseline: files missing");
        return s;
    };
    // The list for P18 is shared with the change check below, which needs other content, so each
    // lambda puts in its own list before it starts the clock.
    auto detect = [&] {
        EngineTesting::list(form->engine(), Family::P18) = replList;
        const double t0 = now();
        const bool any = form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), form->ReplLibs);
        const double s = now() - t0;
        // Tests the outcome after timing. The walk has to report the replacement libraries as in
        // force and the stock ones as not, else it did not do the full work the figure is about.
        if (!any || form->engine().stockActive(Family::P18))
            fail("detection found nothing in force");
        return s;
    };
    auto changed = [&] {
        EngineTesting::list(form->engine(), Family::P18) = stockList;
        const double t0 = now();
        const bool ch = form->engine().libFiles().mELibsChanged();
        const double s = now() - t0;
        if (ch)
            fail("change detection found a change");
        return s;
    };
    std::vector<double> d, dBase, c, cBase;
    // Three times the usual repetitions.
    const int samples = o.reps * 3;
    for (int rep = -1; rep < samples; ++rep) {
        // The declarators are evaluated from left to right, so each walk directly follows the
        // baseline over the same files, and the paired ratios compare neighbours in time.
        const double s1 = statAll(detectPaths), s2 = detect(), s3 = statAll(changedPaths), s4 = changed();
        if (rep >= 0) {
            dBase.push_back(s1);
            d.push_back(s2);
            cBase.push_back(s3);
            c.push_back(s4);
        }
    }
    addFigure("detect: TMainForm::ReplLibsActive, 10,000 entries", "::stat loop, the same 20,000 files", d, dBase, 2);
    addFigure("detect: TMainForm::mELibsChanged, 10,000 entries", "::stat loop, the same 20,000 files", c, cBase, 2);
}

// ---------------------------------------------------------------- end to end, on a real X server

// For a profile of the timed part alone: perf record --delay=-1 --control=fifo:CTL with
// TARVIX_BENCH_PERF_CTL=CTL in the environment; the set-up's samples are taken from the answer to the
// first box to the shortcut box (the part the figure times).
void perfControl(const char *command)
{
    // Opened at the first call and kept for the rest of the process. Without the variable the
    // descriptor is -1 and every call does nothing. Opening a fifo for writing waits until a
    // reader has it open; the close-on-exec flag keeps it out of the cp processes.
    static const int fd = [] {
        const QByteArray path = qgetenv("TARVIX_BENCH_PERF_CTL");
        return path.isEmpty() ? -1 : ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    }();
    if (fd >= 0 && ::write(fd, command, std::strlen(command)) < 0)
        fail("cannot write to the perf control fifo");
}

// The processor time (user and system), in seconds, of the process or of its children that ended: what
// a set-up or a cp costs whatever else runs on the machine.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage ru{};
    // With RUSAGE_CHILDREN only children that have been waited for are counted. As run waits for
    // its program, the difference of two readings around it is the cost of that program.
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Answers the real message boxes as a user would, one event-loop turn after each is shown, and notes
// when the set-up's question was answered and when the shortcut question appeared.
class BoxDriver : public QObject {
public:
    // Wall and processor time at the two ends of the timed part. They stay 0 when a question never
    // came, which is how benchEndToEnd notices that the set-up did not run.
    double answered = 0, shortcutAsked = 0;
    double cpuAnswered = 0, cpuShortcutAsked = 0;
    QStringList unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees the events of every object in it, so all
        // but the show events of message boxes are let through at once.
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        const QString text = box->text();
        QString button;
        if (text.startsWith(QStringLiteral("Replacement libs are to be installed."))) {
            button = QStringLiteral("&Yes");
        } else if (text.startsWith(QStringLiteral("Do you wish to create a desktop shortcut"))) {
            // Taken the moment the box is shown and not when it is answered: the box marks the end
            // of the work, and the wait for its answer is not part of the figure.
            shortcutAsked = now();
            cpuShortcutAsked = cpuSeconds();
            perfControl("disable\n");
            button = QStringLiteral("&No");
        } else {
            unexpected << text;
        }
        // The click is put off until the event loop runs again, because at the show event the box
        // has not finished opening. Passing the box as context drops the call if the box is
        // destroyed first.
        QTimer::singleShot(0, box, [this, box, button] {
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button) {
                    // The clock starts immediately before the click, as the set-up runs on from
                    // that answer.
                    if (button == QLatin1String("&Yes")) {
                        answered = now();
                        cpuAnswered = cpuSeconds();
                        perfControl("enable\n");
                    }
                    b->click();
                    return;
                }
            }
            // Reached for an unexpected box, whose button text is empty, and when the wanted
            // button is absent. Closing the box keeps the run from hanging; the text noted in
            // unexpected then makes the sample fail.
            box->reject();
        });
        // The event is only watched and goes on to the box, which must still show itself.
        return false;
    }
};

// The accessibility client's running counts (bench/a11y-session): events handled, text insertions.
std::pair<long, long> listenerCounts()
{
    const QByteArray path = qgetenv("TARVIX_A11Y_STATUS");
    QFile f(QString::fromLocal8Bit(path));
    // Both counts stay -1 when the variable is unset or the file cannot be read. benchEndToEnd
    // uses the negative event count to tell that no listener is running.
    long events = -1, inserts = -1;
    if (!path.isEmpty() && f.open(QIODevice::ReadOnly))
        std::sscanf(f.readAll().constData(), "%ld %ld", &events, &inserts);
    return {events, inserts};
}

// Waits until the listener has handled every event of the last sample (its counts still for 300 ms),
// so that it does not slow the next sample, the baseline's or the program's; answers the counts.
std::pair<long, long> listenerCaughtUp()
{
    auto last = listenerCounts();
    double stillSince = now();
    // Asks about every 20 ms and restarts the 300 ms whenever a count moved. After 30 s it gives
    // up and answers the last counts, so a client that never falls silent cannot stall the run.
    // Events are still processed meanwhile, so the process stays responsive.
    for (const double until = now() + 30; now() < until && now() - stillSince < 0.3;) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(20000);
        const auto counts = listenerCounts();
        if (counts != last) {
            last = counts;
            stillSince = now();
        }
    }
    return last;
}

void benchEndToEnd(const Options &o)
{
    const int count = o.e2eLibs;
    // With an accessibility client listening (bench/a11y-session), the same figure under its own name.
    const bool a11y = o.only == QLatin1String("e2e-a11y");
    std::fprintf(stderr, "e2e: set-up of a package with %d libs in the real window%s\n", count,
                 a11y ? ", an accessibility client listening" : "");
    // The figure includes real painting and window handling, which the offscreen platform would
    // leave out.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        fail("e2e needs a real X server (bench/run runs it under xvfb-run)");
    const QString prog = o.work + QStringLiteral("/e2e-prog");
    const QString plain = o.work + QStringLiteral("/e2e-cp");
    const QString pristine = o.work + QStringLiteral("/e2e-pristine");
    // This folder inside the prefix is deleted and restored for every sample, so nothing else may
    // use the prefix during the run.
    const QString tree =
        o.prefix + QStringLiteral("/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC");
    QDir(prog).removeRecursively();
    run({"cp", "-r", str(o.dist), str(prog)});
    QDir(pristine).removeRecursively();
    // Taken before the first sample. Every later restore, including the last one after the
    // measurements, copies from here.
    run({"cp", "-a", str(tree), str(pristine)});
    // The package: more P18 libraries, named by the main configuration file.
    const QString libs = prog + QStringLiteral("/Libs/mP/P18");
    const QStringList names = makeFiles(libs, count, QStringLiteral("__Lib_Setup%1.mcl"), 4096, 65536, 4);
    {
        // The libraries are appended to the package's own list with backslashes and CR LF line
        // ends. The added lines name exactly the files made above.
        QFile cfg(prog + QStringLiteral("/Morvane_mP.cfg"));
        if (!cfg.open(QIODevice::Append))
            fail("cannot extend the configuration file");
        for (const QString &n : names)
            cfg.write((QStringLiteral("Libs\\mP\\P18\\") + n + QStringLiteral("\r\n")).toLatin1());
    }
    // The settings as delivered, or nothing if there is no such file. Each sample writes them
    // back, so no set-up sees what an earlier one stored.
    const QByteArray settings = [&] {
        QFile f(prog + QStringLiteral("/Tarvix.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    std::vector<std::string> cpArgs{"cp", "--preserve=timestamps", "-t", str(plain)};
    for (const QString &n : names)
        cpArgs.push_back(str(libs + QLatin1Char('/') + n));

    // Concerns the whole application, so it is done once before the first window and outside the
    // samples.
    applyVisualStyle(*qApp, *std::make_shared<BenchDialogs>());
    setApplicationTitle();
    std::vector<double> cpu; // processor time of each set-up, the warm-up's too
    auto setUp = [&] {
        // Every sample is a first start on a compiler without the package.
        QDir(tree).removeRecursively();
        run({"cp", "-a", str(pristine), str(tree)});
        QFile ini(prog + QStringLiteral("/Tarvix.ini"));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(settings) != settings.size())
            fail("cannot reset the settings file");
        // Closing writes out the buffered content; the form created below must find the restored
        // settings in the file.
        ini.close();
        sync();
        // Unlike makeForm, this keeps the system environment's own dialogs. The message boxes are
        // therefore real windows, and BoxDriver has to answer them. Only the two folders are
        // replaced.
        Environment env = makeSystemEnvironment();
        env.programFolder = prog;
        env.desktopFolder = o.work + QStringLiteral("/e2e-desktop");
        QDir().mkpath(env.desktopFolder);
        TMainForm form(std::move(env));
        form.show();
        // A window counts as exposed once the X server shows it. The wait lasts at most 5 s, then
        // the sample goes on regardless.
        for (const double until = now() + 5;
             !(form.windowHandle() && form.windowHandle()->isExposed()) && now() < until;)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        BoxDriver driver;
        qApp->installEventFilter(&driver);
        // Returns only when the set-up is over. Its message boxes run event loops of their own
        // inside this call, and that is where the driver's timers fire.
        form.ReplLibs->trigger();
        qApp->removeEventFilter(&driver);
        if (!driver.unexpected.isEmpty())
            fail("e2e: unexpected box: " + str(driver.unexpected.join(QStringLiteral(" / "))));
        // Both questions must have appeared, in this order, or the difference below would not be
        // the duration of a set-up.
        if (driver.answered <= 0 || driver.shortcutAsked <= driver.answered)
            fail("e2e: the set-up did not run: " + str(form.logText()));
        if (!form.logLines().contains(QStringLiteral("All files copied successfully.")))
            fail("e2e: the set-up failed: " + str(form.logText()));
        // From the Yes to the shortcut question, without building the window, the wait for
        // exposure or what follows the second answer.
        const double s = driver.shortcutAsked - driver.answered;
        cpu.push_back(driver.cpuShortcutAsked - driver.cpuAnswered);
        form.PageControl1()->page(Family::P18)->cancelButton->click();
        QApplication::processEvents();
        return s;
    };
    std::vector<long> inserts; // text insertions the listener heard per set-up
    std::vector<double> cpCpu; // processor time of each cp, the warm-up's too
    std::map<std::string, std::function<double()>> variants{
        {"cp",
         [&] {
             const double before = cpuSeconds(RUSAGE_CHILDREN);
             const double s = cpIntoFreshFolder(cpArgs, plain);
             cpCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - before);
             return s;
         }},
        {"setup",
         [&] {
             if (!a11y)
                 return setUp();
             // The listener must have caught up both before and after the set-up: otherwise events
             // of an earlier sample would be counted here, or late ones of this set-up would be
             // missed.
             const long before = listenerCaughtUp().second;
             const double s = setUp();
             inserts.push_back(listenerCaughtUp().second - before);
             return s;
         }},
    };
    auto samples = alternate(variants, {"cp", "setup"}, o.reps);
    if (a11y) {
        if (listenerCounts().first < 0)
            fail("e2e-a11y: no accessibility client is listening (run it through bench/a11y-session)");
        std::string heard;
        for (long n : inserts)
            heard += (heard.empty() ? "" : ", ") + std::to_string(n);
        notes.push_back("e2e-a11y: text insertions the listener heard per set-up of " + std::to_string(count) +
                        " libs (each set-up logs more than " + std::to_string(count) + " lines): " + heard);
    }
    // The first entry of each vector belongs to the uncounted warm-up round, so it is removed
    // before the medians are taken.
    if (cpu.size() > 1 && cpCpu.size() > 1) {
        // Not a figure of the targets: under another load the wall times spread, the processor times less.
        cpu.erase(cpu.begin());
        cpCpu.erase(cpCpu.begin());
        char line[200];
        std::snprintf(line, sizeof line, "e2e%s: processor time (user + system), medians: set-up %.1f ms, cp %.1f ms",
                      a11y ? "-a11y" : "", median(cpu) * 1000, median(cpCpu) * 1000);
        notes.push_back(line);
    }
    // Leaves the prefix as it was before the benchmark, without the last set-up's files.
    QDir(tree).removeRecursively();
    run({"cp", "-a", str(pristine), str(tree)});
    addFigure("e2e, " + str(QGuiApplication::platformName()) + ": set-up of " + std::to_string(count) + " libs" +
                  (a11y ? ", a11y client" : "") + ", Yes to shortcut box",
              "cp --preserve=timestamps", samples["setup"], samples["cp"], 2);
}

// ---------------------------------------------------------------- start-up

void benchStartup(const Options &o)
{
    std::fprintf(stderr, "startup: program against a bare window\n");
    const QString prog = o.work + QStringLiteral("/start-prog");
    QDir(prog).removeRecursively();
    run({"cp", "-r", "--preserve=timestamps", str(o.dist), str(prog)});
    const std::vector<std::string> wine{"WINEPREFIX=" + str(o.prefix)};
    // A program to start, with one time and one memory sample per counted round. The figures below
    // address the variants by index, so their order here is fixed and only the separate list of
    // indices is rotated.
    struct Variant {
        std::string name;
        std::vector<std::string> args;
        std::vector<double> times, rss;
    };
    std::vector<Variant> variants{
        {"tarvix", {str(o.bin + QStringLiteral("/bench-start-tarvix")), str(prog)}, {}, {}},
        {"bare", {str(o.bin + QStringLiteral("/bench-start-bare")), str(o.icons)}, {}, {}},
        {"bareStyled", {str(o.bin + QStringLiteral("/bench-start-bare")), str(o.icons), str(o.qss)}, {}, {}},
    };
    std::vector<size_t> order{0, 1, 2};
    for (int rep = -1; rep < o.reps * 2; ++rep) {
        for (size_t i : order) {
            Variant &v = variants[i];
            const long long t0 = nowNs();
            const std::string out = run(v.args, nullptr, wine);
            long long stamp = 0;
            long rss = 0;
            // The first line of the output must hold the clock reading and the resident size.
            // Without both numbers there is no sample.
            if (std::sscanf(out.c_str(), "%lld %ld", &stamp, &rss) != 2)
                fail(v.name + ": no stamp");
            // Takes the second line of the output, once, from the warm-up start of the first
            // variant. For "5 6", newline, "abc", newline, the newlines are at 3 and 7, so 3
            // characters from position 4 are taken: "abc".
            if (rep < 0 && i == 0)
                notes.push_back("startup: " + out.substr(out.find('\n') + 1,
                                                         out.find('\n', out.find('\n') + 1) - out.find('\n') - 1));
            if (rep >= 0) {
                // From just before the spawn to the program's own stamp. What the program does
                // after that, ending included, does not count, so run's own time is not asked for.
                v.times.push_back(double(stamp - t0) * 1e-9);
                v.rss.push_back(double(rss));
            }
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    addFigure("startup: to the first painted window", "bare Qt window, same widgets", variants[0].times,
              variants[1].times, 1.2);
    addFigure("startup: to the first painted window", "bare Qt window + the same style sheet", variants[0].times,
              variants[2].times, 0);
    // A scale of 1/1024 turns the program's number from KiB into MiB: 204800 is printed as 200.000
    // MiB.
    addFigure("memory: RSS after start-up", "bare Qt window, same widgets", variants[0].rss, variants[1].rss, 1.3,
              "MiB", 1.0 / 1024);
    addFigure("memory: RSS after start-up", "bare Qt window + the same style sheet", variants[0].rss, variants[2].rss,
              0, "MiB", 1.0 / 1024);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Options o;
    // Options come as name and value pairs, hence the step of two; the continue for a skipped
    // option still passes over its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const QString v = QString::fromLocal8Bit(argv[i + 1]);
        if (k == "--work")
            o.work = v;
        else if (k == "--dist")
            o.dist = v;
        else if (k == "--bin")
            o.bin = v;
        else if (k == "--prefix")
            o.prefix = v;
        else if (k == "--icons")
            o.icons = v;
        else if (k == "--qss")
            o.qss = v;
        else if (k == "--reps")
            o.reps = v.toInt();
        else if (k == "--only")
            o.only = v;
        else if (k == "--e2e-libs")
            o.e2eLibs = v.toInt();
        else if (k == "--cli-sizes")
            continue; // bench/run's own: the command line's figures (bench/cli_scale.py)
        else
            fail("unknown option " + k);
    }
    // A value for --reps that is not a number becomes 0 and is refused here too. At least one
    // counted round is needed for a median.
    if (o.work.isEmpty() || o.reps < 1)
        fail("usage: tarvix-bench --work DIR --dist DIR --bin DIR --prefix DIR --icons DIR --qss FILE [--reps N] "
             "[--only NAME]");
    // Without --only the benchmarks asked through this run one after another. The end-to-end ones
    // and logparts compare the name directly, so they run only when named.
    auto want = [&](const char *name) { return o.only.isEmpty() || o.only == QLatin1String(name); };
    if (o.only == QLatin1String("e2e") || o.only == QLatin1String("e2e-a11y"))
        benchEndToEnd(o);
    if (want("copy"))
        benchCopy(o);
    if (want("install"))
        benchInstall(o);
    if (want("log"))
        benchLog(o);
    if (want("detect"))
        benchDetect(o);
    if (o.only == QLatin1String("logparts"))
        benchLogParts(o);
    if (want("startup"))
        benchStartup(o);
    std::printf("%-62s %-40s %12s %12s %7s %15s %7s  %s\n", "figure", "baseline", "program", "baseline", "ratio",
                "paired min-max", "target", "");
    for (const Figure &f : figures) {
        const double ratio = f.baseline > 0 ? f.program / f.baseline : 0;
        // The unrounded ratio is compared: 30 ms against 20 ms is 1.50x and misses a target of
        // 1.25. A ratio of 1.504 is printed as 1.50x and still misses a target of 1.5.
        const std::string verdict = f.target <= 0 ? "(info)" : ratio <= f.target ? "met" : "MISSED";
        char target[16] = "-";
        if (f.target > 0)
            std::snprintf(target, sizeof target, "%.2fx", f.target);
        char prog[32], base[32], spread[32];
        std::snprintf(prog, sizeof prog, "%.3f %s", f.program * f.scale, f.unit.c_str());
        std::snprintf(base, sizeof base, "%.3f %s", f.baseline * f.scale, f.unit.c_str());
        std::snprintf(spread, sizeof spread, "%.2f-%.2f", f.spreadLo, f.spreadHi);
        std::printf("%-62s %-40s %12s %12s %6.2fx %15s %7s  %s\n", f.name.c_str(), f.baselineName.c_str(), prog, base,
                    ratio, spread, target, verdict.c_str());
    }
    for (const auto &n : notes)
        std::printf("note: %s\n", n.c_str());
    // Needed because _Exit does not write out buffered output; without it a report sent to a file
    // or pipe could be lost. The status is 0 even when a target was missed, so callers must read
    // the verdict column.
    std::fflush(stdout);
    std::_Exit(0); // the windows' teardown (and their settings files) are no part of the bench
}
