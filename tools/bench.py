#!/usr/bin/env python3
"""Times VEXO's runs against the plain tools on the same files.

    python3 tools/bench.py [--vexo build/vexo] [--programs N] [--runs 7]

Generates a deterministic application of N programs (tools/gen_app.py,
default 2,000) and one of 2N, then times each run kind against a reference
command that reads the same files, pinned to one CPU (taskset -c 0, or the
CPU in BENCH_CPU) so that the figures hold on a small machine as on a large
one.  hyperfine does the
timing when it is installed, else a plain repeat and median.  Each run writes
its report to a fresh file.  Prints one line per run: VEXO's median, the
reference's median and their ratio; then the peak memory of each run kind
(GNU time), the T run's report size, the R run's memory on a 100 MB line,
and the ratio of the documentation run on 2N programs to N.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def sh(command, cwd):
    return subprocess.run(["sh", "-c", command], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pinned(command):
    cpu = os.environ.get("BENCH_CPU", "0")
    if not cpu.isdigit():
        sys.exit("bench: BENCH_CPU must be a CPU number")
    return "taskset -c " + cpu + " " + command if shutil.which("taskset") else command


def median_seconds(commands, cwd, runs, prepare=None):
    """Medians of each command, in seconds."""
    if shutil.which("hyperfine"):
        fd, out = tempfile.mkstemp(suffix=".json")
        os.close(fd)
        args = ["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs), "--export-json", out]
        if prepare:
            for _ in commands:
                args += ["--prepare", prepare]
        args += [pinned(c) for c in commands]
        subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            medians = [r["median"] for r in json.load(f)["results"]]
        os.unlink(out)
        return medians
    import time
    result = []
    for c in commands:
        times = []
        for _ in range(runs + 1):
            if prepare:
                sh(prepare, cwd)
            start = time.perf_counter()
            sh(pinned(c), cwd)
            times.append(time.perf_counter() - start)
        result.append(statistics.median(times[1:]))
    return result


def peak_kb(command, cwd, prepare=None):
    if not os.path.exists("/usr/bin/time"):
        return None
    if prepare:
        sh(prepare, cwd)
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines = [l for l in p.stderr.splitlines() if l.strip().isdigit()]
    return int(lines[-1]) if lines else None


def generate(directory, programs):
    subprocess.run([sys.executable, os.path.join(HERE, "gen_app.py"), directory, "--programs", str(programs)],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vexo", default=os.path.join(HERE, "..", "build", "vexo"))
    parser.add_argument("--programs", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    vexo = os.path.abspath(args.vexo)
    if not os.access(vexo, os.X_OK):
        sys.exit("bench: %s is not built (make build)" % vexo)

    work = tempfile.mkdtemp(prefix="vexo-bench-")
    try:
        app = os.path.join(work, "app")
        generate(app, args.programs)
        size = sum(os.path.getsize(os.path.join(app, n)) for n in os.listdir(app))
        print("application: %d programs, %.1f MB, %s" % (args.programs, size / 1e6,
                                                          "hyperfine" if shutil.which("hyperfine") else "median of repeats"))
        out = "> ../report.txt 2>/dev/null"
        runs = [
            ("documentation \"*.*\"", "%s '*.*' %s" % (vexo, out), "cat *.PRG %s" % out, None),
            ("S=use", "%s '*.*' S=use %s" % (vexo, out), "grep -i -n use *.PRG %s" % out, None),
            ("L", "%s '*.PRG' L %s" % (vexo, out), "cat -n *.PRG %s" % out, None),
            ("X", "%s '*.PRG' X %s" % (vexo, out), "cat *.PRG %s" % out, None),
            # The application model: built (a view of a few lines), and viewed.
            ("model build", "%s '*.PRG' --callers=MAIN.PRG %s" % (vexo, out), "cat *.PRG %s" % out, None),
            ("model --unused", "%s '*.*' --unused %s" % (vexo, out), "cat *.PRG %s" % out, None),
            ("model --calls", "%s '*.*' --calls %s" % (vexo, out), "cat *.PRG %s" % out, None),
            # The names of every program, tied to the databases.
            ("--symbols", "%s '*.*' --symbols %s" % (vexo, out), "cat *.PRG %s" % out, None),
            ("--json", "%s '*.*' --json %s" % (vexo, out), "cat *.PRG %s" % out, None),
            # The site: later runs replace the pages of the first.
            ("--html", "%s '*.*' --html=../site >/dev/null 2>&1" % vexo, "cat *.PRG %s" % out, None),
        ]
        print("%-22s %10s %10s %7s" % ("run", "vexo", "reference", "ratio"))
        medians = {}
        for name, mine, ref, prep in runs:
            m, r = median_seconds([mine, ref], app, args.runs, prep)
            medians[name] = m
            print("%-22s %9.3fs %9.3fs %6.2fx" % (name, m, r, m / r if r else 0))

        site = os.path.join(work, "site")
        if os.path.isdir(site):
            pages = os.listdir(site)
            print("%-22s %d files, %.1f MB" % ("  the site", len(pages),
                                             sum(os.path.getsize(os.path.join(site, p)) for p in pages) / 1e6))

        # The model of a generated Harbour application of classes.
        harbour = os.path.join(work, "harbour")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_app.py"), harbour, "--harbour", "--programs",
                        str(args.programs)], check=True, stdout=subprocess.DEVNULL)
        h_mine = "%s '*.PRG' --callers=MAIN.PRG %s" % (vexo, out)
        m, r = median_seconds([h_mine, "cat *.PRG %s" % out], harbour, args.runs)
        print("%-22s %9.3fs %9.3fs %6.2fx" % ("model build (Harbour)", m, r, m / r if r else 0))

        # The R run changes its files: each run reformats a fresh copy made
        # beforehand (copies made and removed just before a run would time
        # the file system's inode reuse, not the run), and is compared with
        # the L run over the same files, its report to a file.
        import time
        copies = []
        for k in range(args.runs):
            c = os.path.join(work, "copy%d" % k)
            shutil.copytree(app, c)
            copies.append(c)
        subprocess.run(["sync"])
        r_times = []
        for c in copies:
            start = time.perf_counter()
            sh(pinned("%s '*.PRG' R > /dev/null 2>&1" % vexo), c)
            r_times.append(time.perf_counter() - start)
        l_run = "%s '*.PRG' L > ../report.txt 2>/dev/null" % vexo
        (r,) = median_seconds([l_run], app, args.runs)
        m = statistics.median(r_times)
        print("%-22s %9.3fs %9.3fs %6.2fx  (reference: the L run)" % ("R (fresh copies)", m, r, m / r if r else 0))
        for c in copies[1:]:
            shutil.rmtree(c, ignore_errors=True)
        copy = copies[0]
        prepare = "rm -rf %s && cp -r %s %s" % (copy, app, copy)
        r_run = "sh -c 'cd %s && %s \"*.PRG\" R > /dev/null 2>&1'" % (copy, vexo)

        # The tree chart of the whole application.
        t_run = "%s MAIN.PRG T > ../tree.txt 2>/dev/null" % vexo
        (t,) = median_seconds([t_run], app, args.runs)
        print("%-22s %9.3fs %10s  report %.1f MB" % ("T MAIN.PRG", t, "", os.path.getsize(os.path.join(work, "tree.txt")) / 1e6))

        print()
        print("peak memory:")
        for name, mine, _, _ in runs:
            kb = peak_kb(mine, app)
            if kb:
                print("  %-20s %6.1f MB" % (name, kb / 1024))
        kb = peak_kb(r_run, work, prepare)
        if kb:
            print("  %-20s %6.1f MB" % ("R", kb / 1024))
        kb = peak_kb(t_run, app)
        if kb:
            print("  %-20s %6.1f MB" % ("T", kb / 1024))
        big = os.path.join(work, "big")
        os.makedirs(big)
        with open(os.path.join(big, "BIG.PRG"), "w") as f:
            f.write("x = " + "Abc " * 25000000 + "\r\n")
        kb = peak_kb("%s BIG.PRG R > /dev/null 2>&1" % vexo, big)
        if kb:
            print("  %-20s %6.1f MB" % ("R, one 100 MB line", kb / 1024))

        double = os.path.join(work, "app2")
        generate(double, 2 * args.programs)
        (m2,) = median_seconds(["%s '*.*' %s" % (vexo, out)], double, args.runs)
        base = medians["documentation \"*.*\""]
        print()
        print("documentation run, %d programs against %d: %.2fx" % (2 * args.programs, args.programs, m2 / base))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
