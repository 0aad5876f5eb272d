#!/usr/bin/env python3
# The command line's figures at several package sizes, each against its floor measured in the same run:
#   status   vs stat(1) of the files it looks at (the family folder, the replacement and backup folders)
#   verify   vs sha256sum(1) of the files it checks (the saved mE libs and the libraries in force)
#   activate vs cp --preserve=timestamps of the replacement libs into the family folder
#   restore  vs cp --preserve=timestamps of the saved mE libs into the family folder
#   remove   vs cp of the saved mE libs back and rm -r of the package folder
# and the growth of each between sizes (the exponent k of time ~ size^k); for information also activate
# vs cp of the replacement libs over files of the same names that are on the disk (each old file's
# blocks freed as it is replaced, as the activation's are: on a file system mounted to discard what it
# frees, the floor of replacing files rather than making new ones), and activate, restore and remove
# vs the safe replacement (bench-replace: each file written under a temporary name beside the file it
# replaces, given its time and mode, renamed over it: the program's rule for every library it
# replaces, with nothing else; for the removal followed by rm -r). Medians of --reps runs; wall
# and processor time (user + system of the child). The package: N libraries of one group (Floating
# Point Math, "__Lib_TrigonK.mcl") in P18, as stock entries of the compiler and replacement entries of
# the package, 1-6 KiB each, every file with its own time to the millisecond.
#   bench/cli_scale.py --cli DIST_WITH_TARVIX_CLI --work DIR --make-prefix SCRIPT [--replace BENCH_REPLACE]
#                      [--sizes 1000,10000] [--reps 3]
import argparse
import ctypes
import math
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

TREE = "drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def timed(args, env=None, stdin=None):
    """Wall and processor seconds of one command (its children's user + system time)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    p = subprocess.run(args, env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if p.returncode != 0:
        sys.exit("cli_scale: %s failed (%d): %s" % (" ".join(args[:3]), p.returncode, p.stderr.decode()[-2000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def xargs(cmd, files, scratch):
    """The command over the files, as few processes as the argument list allows (xargs -0)."""
    path = os.path.join(scratch, "files.list")
    with open(path, "wb") as f:
        f.write(b"".join(x.encode() + b"\0" for x in files))
    with open(path, "rb") as f:
        return timed(["xargs", "-0"] + cmd, stdin=f)


def replace_over(tool, folder, files, scratch):
    """bench-replace of the files over those of their names in the folder."""
    path = os.path.join(scratch, "files.lines")
    with open(path, "wb") as f:
        f.write(b"".join(x.encode() + b"\n" for x in files))
    with open(path, "rb") as f:
        return timed([tool, folder], stdin=f)


def filled(folder, files):
    """A fresh folder holding copies of the files, written to the disk: the files a replacement replaces."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for b in files:
        shutil.copy2(b, folder)
    settle(folder)


def settle(folder):
    """The files of the folder's file system written to the disk (syncfs), so that they are old files."""
    fd = os.open(folder, os.O_RDONLY)
    try:
        ctypes.CDLL(None, use_errno=True).syncfs(fd)
    finally:
        os.close(fd)


def make_world(root, dist, make_prefix, n):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    prog = os.path.join(root, "program")
    shutil.copytree(dist, prog, symlinks=True)
    prefix = os.path.join(root, "prefix")
    subprocess.run([make_prefix, prefix], check=True, stdout=subprocess.DEVNULL)
    tree = os.path.join(prefix, TREE)
    uses = os.path.join(tree, "Uses", "P18")
    libs = os.path.join(prog, "Libs", "mP", "P18")
    os.makedirs(libs, exist_ok=True)
    rnd = random.Random(n)
    names = ["__Lib_Trigon%d.mcl" % i for i in range(n)]
    base = 1_600_000_000_000  # ms
    for i, name in enumerate(names):
        size = rnd.randint(1024, 6144)
        body = ("%s %d " % (name, i)).encode()
        stock = (b"stock " + body) * (size // (len(body) + 6) + 1)
        repl = (b"repl " + body) * (size // (len(body) + 5) + 1)
        for folder, data, t in ((uses, stock[:size], base + i * 1001 + 7), (libs, repl[:size + 17], base + i * 997 + 3)):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, ns=(t * 1_000_000, t * 1_000_000))
    cfg = os.path.join(prog, "Morvane_mP.cfg")
    with open(cfg, "rb") as f:
        lines = f.read().split(b"\r\n")
    v = next(i for i, l in enumerate(lines) if l.lower().startswith(b"repllibsver="))
    stock_lines = [nm.encode() for nm in names]
    repl_lines = [("Libs\\mP\\P18\\" + nm).encode() for nm in names]
    out = lines[:v] + stock_lines + [lines[v]] + [l for l in lines[v + 1:] if l] + repl_lines + [b""]
    with open(cfg, "wb") as f:
        f.write(b"\r\n".join(out))
    home = os.path.join(root, "home")
    os.makedirs(os.path.join(home, "Desktop"))
    env = dict(os.environ, WINEPREFIX=prefix, HOME=home, XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="offscreen")
    cli = [os.path.join(prog, "tarvix-cli"), "--compiler", "mikroPascal", "--path", tree]
    return tree, prog, names, env, cli


def files_in(folder):
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if os.path.isfile(os.path.join(folder, n))]


def measure(n, args):
    root = os.path.join(args.work, "cli-%d" % n)
    print("cli: %d libraries: making the tree (load %s)" % (n, load()), file=sys.stderr, flush=True)
    tree, prog, names, env, cli = make_world(root, args.cli, args.make_prefix, n)
    uses = os.path.join(tree, "Uses", "P18")
    t = timed(cli + ["setup", "-y"], env=env)
    print("cli: %d libraries: set up in %.1f s (load %s)" % (n, t[0], load()), file=sys.stderr, flush=True)
    pkg = os.path.join(tree, "Packages", "Morvane")
    repl = os.path.join(pkg, "Uses", "Morvane")
    backup = os.path.join(pkg, "Uses", "mELibs")
    lib_files = [os.path.join(uses, nm) for nm in names]
    repl_files = [os.path.join(repl, nm) for nm in names]
    backup_files = [os.path.join(backup, nm) for nm in names]
    looked_at = files_in(uses) + files_in(repl) + files_in(backup)
    checked = files_in(backup) + files_in(uses)
    scratch = os.path.join(root, "cp")

    samples = {k: [] for k in ("status", "stat", "verify", "sha256sum", "activate", "cp-activate", "restore",
                               "cp-restore", "remove", "cp-rm-remove", "cp-over-activate", "replace-activate",
                               "replace-restore", "replace-rm-remove")}
    over = os.path.join(root, "cp-over")

    def add(k, v):
        samples[k].append(v)

    for _ in range(args.reps):
        add("stat", xargs(["stat", "--format=%s %Y"], looked_at, root))
        add("status", timed(cli + ["status"], env=env))
        add("sha256sum", xargs(["sha256sum"], checked, root))
        add("verify", timed(cli + ["verify"], env=env))
        add("activate", timed(cli + ["activate", "P18", "fpmath", "-y"], env=env))
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        add("cp-activate", xargs(["cp", "--preserve=timestamps", "-t", scratch], repl_files, root))
        # The information floor: the stock libs' names on the disk, then the replacement libs copied over.
        shutil.rmtree(over, ignore_errors=True)
        os.makedirs(over)
        for b in backup_files:
            shutil.copy2(b, over)
        settle(over)
        add("cp-over-activate", xargs(["cp", "--preserve=timestamps", "-t", over], repl_files, root))
        if args.replace:
            filled(over, backup_files)
            add("replace-activate", replace_over(args.replace, over, repl_files, root))
        add("restore", timed(cli + ["restore", "P18", "-y"], env=env))
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        add("cp-restore", xargs(["cp", "--preserve=timestamps", "-t", scratch], backup_files, root))
        if args.replace:
            filled(over, repl_files)
            add("replace-restore", replace_over(args.replace, over, backup_files, root))
    # The removal once per size: it takes the package away. Its floor: the saved mE libs copied back and
    # the package's files deleted.
    timed(cli + ["activate", "P18", "fpmath", "-y"], env=env)
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.copytree(pkg, scratch)
    pkg_kept = os.path.join(root, "pkg-kept")
    repl_files_kept = [os.path.join(scratch, os.path.relpath(x, pkg)) for x in repl_files]
    if args.replace:
        shutil.copytree(pkg, pkg_kept)
        repl_files_kept = [os.path.join(pkg_kept, os.path.relpath(x, pkg)) for x in repl_files]
    settle(scratch)
    add("remove", timed(cli + ["remove", "-y"], env=env))
    cpdir = os.path.join(root, "cp2")
    os.makedirs(cpdir)
    c = xargs(["cp", "--preserve=timestamps", "-t", cpdir],
              [os.path.join(scratch, os.path.relpath(b, pkg)) for b in backup_files], root)
    r = timed(["rm", "-rf", scratch])
    add("cp-rm-remove", (c[0] + r[0], c[1] + r[1]))
    if args.replace:
        # The safe floor of the removal: the saved mE libs replacing the replacement libs, then the
        # package's files deleted.
        shutil.copytree(os.path.join(root, "cp2"), scratch)
        filled(over, repl_files_kept)
        c = replace_over(args.replace, over, [os.path.join(scratch, os.path.basename(b)) for b in backup_files], root)
        shutil.rmtree(scratch)
        shutil.copytree(pkg_kept, scratch)
        settle(scratch)
        r = timed(["rm", "-rf", scratch])
        add("replace-rm-remove", (c[0] + r[0], c[1] + r[1]))
    shutil.rmtree(root, ignore_errors=True)
    samples = {k: v for k, v in samples.items() if v}
    med = {k: (statistics.median(x[0] for x in v), statistics.median(x[1] for x in v)) for k, v in samples.items()}
    med["load"] = load()  # at the end of this size's runs
    return med


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True, help="the distribution folder holding tarvix-cli")
    ap.add_argument("--work", required=True)
    ap.add_argument("--make-prefix", required=True)
    ap.add_argument("--sizes", default="1000,10000,50000")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--replace", help="bench-replace, the floor of a safe replacement")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    pairs = [("status", "stat", 1.5), ("verify", "sha256sum", 1.3), ("activate", "cp-activate", 1.5),
             ("restore", "cp-restore", 1.5), ("remove", "cp-rm-remove", 1.5)]
    results = {}
    for n in sizes:
        results[n] = measure(n, args)
        print("cli: %d libraries measured (load %s)" % (n, load()), file=sys.stderr, flush=True)
    print("| figure | libs | wall | floor wall | wall ratio | cpu | floor cpu | cpu ratio | target | load |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for n in sizes:
        m = results[n]
        for cmd, floor, target in pairs:
            (w, c), (fw, fc) = m[cmd], m[floor]
            # In wall and in processor time alike.
            met = "met" if w / fw <= target and (fc <= 0 or c / fc <= target) else "**missed**"
            print("| `tarvix-cli %s` vs %s | %d | %.0f ms | %.0f ms | %.2fx | %.0f ms | %.0f ms | %.2fx | %gx (%s) | %s |" %
                  (cmd, floor, n, w * 1e3, fw * 1e3, w / fw, c * 1e3, fc * 1e3, c / fc if fc > 0 else float("nan"),
                   target, met, m["load"]))
        if "cp-over-activate" in m:
            (w, c), (fw, fc) = m["activate"], m["cp-over-activate"]
            print("| `tarvix-cli activate` vs cp-over-activate (info) | %d | %.0f ms | %.0f ms | %.2fx | %.0f ms | %.0f ms | "
                  "%.2fx | - | %s |" % (n, w * 1e3, fw * 1e3, w / fw, c * 1e3, fc * 1e3,
                                       c / fc if fc > 0 else float("nan"), m["load"]))
        for cmd in ("activate", "restore", "remove"):
            floor = ("replace-rm-" if cmd == "remove" else "replace-") + cmd
            if floor not in m:
                continue
            (w, c), (fw, fc) = m[cmd], m[floor]
            met = "met" if w / fw <= 1.5 and c / fc <= 1.5 else "**missed**"
            print("| `tarvix-cli %s` vs %s | %d | %.0f ms | %.0f ms | %.2fx | %.0f ms | %.0f ms | %.2fx | 1.5x (%s) | %s |" %
                  (cmd, floor, n, w * 1e3, fw * 1e3, w / fw, c * 1e3, fc * 1e3, c / fc if fc > 0 else float("nan"),
                   met, m["load"]))
    print()
    print("| growth (wall, exponent k of time ~ libs^k) | " + " | ".join("%d to %d" % (a, b) for a, b in zip(sizes, sizes[1:])) + " |")
    print("|---|" + "---|" * (len(sizes) - 1))
    keys = [k for cmd, floor, _ in pairs for k in (cmd, floor)]
    for extra in ("cp-over-activate", "replace-activate", "replace-restore", "replace-rm-remove"):
        if all(extra in results[n] for n in sizes):
            keys.append(extra)
    for k in keys:
        cells = []
        for a, b in zip(sizes, sizes[1:]):
            ta, tb = results[a][k][0], results[b][k][0]
            cells.append("%.2f" % (math.log(tb / ta) / math.log(b / a)))
        print("| %s | %s |" % (k, " | ".join(cells)))


if __name__ == "__main__":
    main()
