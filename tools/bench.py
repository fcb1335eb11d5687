#!/usr/bin/env python3
"""Times VEXO's runs against the plain tools on the same files.

    python3 tools/bench.py [--vexo build/vexo] [--programs N] [--runs 7]
    python3 tools/bench.py --scale [--scale-from 1000] [--scale-to 32000]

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

In the same run it times the I/O floor of each run with tools/io_floor
(built beside VEXO): the same inputs read and the same bytes written with no
work between (the same files into a new directory and over existing ones
for the site; for R each program read, written durably to a new file, the
old one linked as the backup and the new one renamed over it), and prints
each run's ratio to its floor beside its ratio to cat, then the goals the
documents are held to.

--scale runs every run kind on applications of 1,000 to 32,000 programs
(doubling; each run repeated up to 5 times within 3 s, R once), each document piped into a byte counter and each site
removed after its run, and prints every run's time, its growth per doubling
and its peak memory; it checks the free disk space first.

The site of a generated application of --site-check-programs programs (600;
CI checks one of 200) goes through tools/site_check.py with its
accessibility checks: pages, time and problems are printed.

Last, the migration (--sql --rows) of a generated table of --records
records against pgdbf: rows per second, peak memory and the load time of
each script into a private PostgreSQL.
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

# ---- I/O floors ---------------------------------------------------------------


def io_floor(vexo):
    """tools/io_floor, built beside VEXO."""
    tool = os.path.join(os.path.dirname(vexo), "io_floor")
    if not os.access(tool, os.X_OK):
        sys.exit("bench: %s is not built (make build)" % tool)
    return tool


def output_size(work, app, command):
    """The size of what the run writes (its report file, or its site), from
    one more run (the reference's run wrote the report file last)."""
    sh(command, app)
    if "--html=../site" in command:
        return tree_size(os.path.join(work, "site"))[1]
    report = os.path.join(work, "report.txt")
    return os.path.getsize(report) if os.path.exists(report) else 0


def tree_size(top):
    """(files, bytes) under `top`."""
    files = total = 0
    for d, _, names in os.walk(top):
        for n in names:
            files += 1
            total += os.path.getsize(os.path.join(d, n))
    return files, total


def write_tree_list(top, listing):
    """"SIZE PATH" lines of every file under `top`, for io_floor tree."""
    with open(listing, "w") as f:
        for d, _, names in sorted(os.walk(top)):
            for n in sorted(names):
                path = os.path.join(d, n)
                f.write("%d %s\n" % (os.path.getsize(path), os.path.relpath(path, top)))


def inputs_of(command):
    """The shell glob of the files a run reads."""
    return "*.PRG" if "'*.PRG'" in command else "*"


def fresh_copies(app, work, prefix, count):
    copies = []
    for k in range(count):
        c = os.path.join(work, "%s%d" % (prefix, k))
        shutil.rmtree(c, ignore_errors=True)
        shutil.copytree(app, c)
        copies.append(c)
    subprocess.run(["sync"])
    return copies


def time_in_copies(command, copies):
    """Median of `command` run once in each fresh copy."""
    import time
    times = []
    for c in copies:
        start = time.perf_counter()
        sh(pinned(command), c)
        times.append(time.perf_counter() - start)
        shutil.rmtree(c, ignore_errors=True)
    return statistics.median(times)


def measure_floors(vexo, app, work, runs, medians, references, sizes, repeats):
    """Each run's I/O floor, and the runs the document goals compare (the
    site into a new directory, R), timed here beside them."""
    tool = io_floor(vexo)
    floors = {}
    for name, mine, _, _ in runs:
        if "--html=" in mine:
            continue
        command = "%s copy %d %s > ../floor.txt" % (tool, sizes[name], inputs_of(mine))
        (floors[name],) = median_seconds([command], app, repeats)

    site = os.path.join(work, "site")
    if os.path.isdir(site):
        listing = os.path.join(work, "site.list")
        write_tree_list(site, listing)
        new = "%s tree new ../site.list ../floor-site *" % tool
        (floors["--html, new directory"],) = median_seconds([new], app, repeats, "rm -rf ../floor-site")
        (floors["--html, over the site"],) = median_seconds(["%s tree over ../site.list ../floor-site *" % tool],
                                                            app, repeats)
        shutil.rmtree(os.path.join(work, "floor-site"), ignore_errors=True)
        fresh = "%s '*.*' --html=../site-new >/dev/null 2>&1" % vexo
        (medians["--html, new directory"],) = median_seconds([fresh], app, repeats, "rm -rf ../site-new")
        shutil.rmtree(os.path.join(work, "site-new"), ignore_errors=True)
        medians["--html, over the site"] = medians["--html"]
        references["--html, new directory"] = references["--html, over the site"] = references["--html"]

    # R's file operations on fresh copies, as the R run has them.
    floors["R (fresh copies)"] = time_in_copies("%s replace *.PRG" % tool, fresh_copies(app, work, "floor", repeats))
    return floors


def print_floors(floors, medians, references, r_median, l_median):
    """Every run's ratio to its floor beside its ratio to cat, then the
    goals of the documents."""
    print()
    print("I/O floors (the same reads and writes with no work, tools/io_floor):")
    print("%-22s %10s %10s %8s %8s" % ("run", "vexo", "floor", "÷floor", "÷cat"))
    medians = dict(medians, **{"R (fresh copies)": r_median})
    for name, floor in floors.items():
        m = medians.get(name)
        if m is None:
            continue
        ref = references.get(name)
        to_cat = "%7.2fx" % (m / ref) if ref else "%8s" % "-"
        print("%-22s %9.3fs %9.3fs %7.2fx %s" % (name, m, floor, m / floor if floor else 0, to_cat))

    def goal(text, value, limit):
        print("  %-52s %6.2f  (goal <= %.2f)" % (text, value, limit))

    print("goals:")
    if "--json" in medians and "--symbols" in medians:
        goal("--json / --symbols", medians["--json"] / medians["--symbols"], 1.5)
    if "--html, new directory" in medians:
        model = medians.get("model build", 0)
        goal("--html new / (model + the same files written new)",
             medians["--html, new directory"] / (model + floors["--html, new directory"]), 2.0)
        goal("--html over the site / --html new", medians["--html"] / medians["--html, new directory"], 0.5)
    goal("R / (L + R's file operations)", r_median / (l_median + floors["R (fresh copies)"]), 1.0)


# ---- growth to 32,000 programs ------------------------------------------------


def scale_runs(vexo):
    """(name, command, writes a site) of every run kind; documents and
    reports go into a byte counter."""
    count = "| wc -c > /dev/null"
    return [
        ("documentation", "%s '*.*' 2>/dev/null %s" % (vexo, count), False),
        ("S=use", "%s '*.*' S=use 2>/dev/null %s" % (vexo, count), False),
        ("L", "%s '*.PRG' L 2>/dev/null %s" % (vexo, count), False),
        ("X", "%s '*.PRG' X 2>/dev/null %s" % (vexo, count), False),
        ("T MAIN.PRG", "%s MAIN.PRG T 2>/dev/null %s" % (vexo, count), False),
        ("--calls", "%s '*.*' --calls 2>/dev/null %s" % (vexo, count), False),
        ("--unused", "%s '*.*' --unused 2>/dev/null %s" % (vexo, count), False),
        ("--symbols", "%s '*.*' --symbols 2>/dev/null %s" % (vexo, count), False),
        ("--json", "%s '*.*' --json 2>/dev/null %s" % (vexo, count), False),
        ("--sql", "%s '*.*' --sql 2>/dev/null %s" % (vexo, count), False),
        ("--html", "%s '*.*' --html=../site >/dev/null 2>&1" % vexo, True),
        # Last: it reformats the application's programs.
        ("R", "%s '*.PRG' R >/dev/null 2>&1" % vexo, False),
    ]


def timed_once(command, cwd):
    """(seconds, peak MB) of one run, by GNU time (the pipeline's largest
    process for the memory)."""
    import time
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    lines = [line for line in p.stderr.splitlines() if line.strip().isdigit()]
    return seconds, (int(lines[-1]) / 1024 if lines else 0)


def timed_median(command, cwd, work, repeat):
    """(median seconds, largest peak MB) of up to 5 runs, as many as fit in
    3 s (short runs vary most); a site is removed after each run."""
    times, peak = [], 0
    while True:
        t, mb = timed_once(command, cwd)
        if work:
            shutil.rmtree(os.path.join(work, "site"), ignore_errors=True)
        times.append(t)
        peak = max(peak, mb)
        if not repeat or len(times) >= 5 or sum(times) >= 3:
            return statistics.median(times), peak


def scale(vexo, first, last):
    if not os.path.exists("/usr/bin/time"):
        sys.exit("bench: --scale needs GNU time (/usr/bin/time)")
    sizes = []
    n = first
    while n <= last:
        sizes.append(n)
        n *= 2
    work = tempfile.mkdtemp(prefix="vexo-scale-")
    try:
        # About 12.5 KB of programs and 120 KB of site per program; the
        # largest application and its site stand on the disk at once.
        need = sizes[-1] * (12500 + 120000) * 1.2
        free = shutil.disk_usage(work).free
        if free < need:
            sys.exit("bench: --scale to %d programs needs about %.1f GB free in %s, there are %.1f GB"
                     % (sizes[-1], need / 1e9, work, free / 1e9))
        kinds = scale_runs(vexo)
        seconds = {name: [] for name, _, _ in kinds}
        peaks = {name: [] for name, _, _ in kinds}
        for n in sizes:
            app = os.path.join(work, "app")
            generate(app, n)
            for name, command, site in kinds:
                t, mb = timed_median(pinned(command), app, work if site else None, name != "R")
                seconds[name].append(t)
                peaks[name].append(mb)
            shutil.rmtree(app, ignore_errors=True)
            print("%d programs done" % n, file=sys.stderr)
        print_scale(sizes, kinds, seconds, peaks)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def print_scale(sizes, kinds, seconds, peaks):
    print("seconds (median of up to 5 runs within 3 s; R once; pinned):")
    print("%-14s" % "run" + "".join("%10d" % n for n in sizes))
    for name, _, _ in kinds:
        print("%-14s" % name + "".join("%10.3f" % t for t in seconds[name]))
    print("growth per doubling (goal <= 2.1):")
    print("%-14s" % "run" + "".join("%10s" % ("%d" % n) for n in sizes[1:]))
    for name, _, _ in kinds:
        t = seconds[name]
        print("%-14s" % name + "".join("%10.2f" % (t[k] / t[k - 1] if t[k - 1] > 0 else 0)
                                      for k in range(1, len(t))))
    print("peak memory, MB:")
    print("%-14s" % "run" + "".join("%10d" % n for n in sizes))
    for name, _, _ in kinds:
        print("%-14s" % name + "".join("%10.1f" % mb for mb in peaks[name]))


# ---------------------------------------------------------------------------
# The migration: --sql --rows against pgdbf on one generated table.

def write_migration_table(directory, records):
    """CUST.DBF (dBASE III with memo) of `records` records: character,
    numeric, date, logical and memo fields; every tenth record has a memo
    in CUST.DBT, one in a hundred is deleted."""
    import struct
    fields = [(b"NAME", b"C", 30, 0), (b"AMOUNT", b"N", 12, 2), (b"SINCE", b"D", 8, 0), (b"OK", b"L", 1, 0),
              (b"NOTES", b"M", 10, 0)]
    length = 1 + sum(f[2] for f in fields)
    header = struct.pack("<BBBBIHH20x", 0x83, 89, 3, 7, records, 32 + 32 * len(fields) + 1, length)
    for name, kind, width, decimals in fields:
        header += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([width, decimals]) + b"\0" * 14
    header += b"\r"
    with open(os.path.join(directory, "CUST.DBF"), "wb") as dbf, open(os.path.join(directory, "CUST.DBT"), "wb") as dbt:
        dbf.write(header)
        memos = records // 10 + 1
        dbt.write(struct.pack("<I", memos + 1) + b"\0" * 508)
        block = 1
        chunk = []
        for i in range(records):
            notes = b" " * 10
            if i % 10 == 0:
                text = b"Customer %d: call before delivery.\r\nSecond line of the note." % i
                dbt.write((text + b"\x1a\x1a").ljust(512, b"\0"))
                notes = b"%10d" % block
                block += 1
            flag = b"*" if i % 100 == 99 else b" "
            name = (b"Customer number %d" % i).ljust(30)
            amount = b"%12.2f" % ((i * 37 % 100000) / 100.0 - 300)
            since = b"%04d%02d%02d" % (1980 + i % 40, 1 + i % 12, 1 + i % 28)
            chunk.append(flag + name + amount + since + (b"T" if i % 3 else b"F") + notes)
            if len(chunk) == 10000:
                dbf.write(b"".join(chunk))
                chunk = []
        dbf.write(b"".join(chunk) + b"\x1a")


def postgres_load_seconds(work, scripts):
    """Loads each script into a database of a private server (Unix socket
    only) and returns the seconds of each, or None when PostgreSQL is not
    installed or does not start."""
    import glob
    import time
    bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not bins or not shutil.which("psql"):
        return None
    bin_dir = os.path.dirname(bins[-1])
    data = os.path.join(work, "pg")
    os.makedirs(data)
    run_as = []
    if os.geteuid() == 0:
        shutil.chown(data, "postgres")
        for s in scripts:
            os.chmod(s, 0o644)
        os.chmod(work, 0o755)
        run_as = ["runuser", "-u", "postgres", "--"]
    q = subprocess.DEVNULL
    if subprocess.run(run_as + [bin_dir + "/initdb", "-D", data + "/d", "-A", "trust", "-U", "postgres", "-E", "UTF8",
                                "--locale=C", "--no-sync"], stdout=q, stderr=q).returncode != 0:
        return None
    opts = "-c listen_addresses='' -k %s -c fsync=off" % data
    if subprocess.run(run_as + [bin_dir + "/pg_ctl", "-D", data + "/d", "-w", "-l", data + "/log", "-o", opts, "start"],
                      stdout=q, stderr=q).returncode != 0:
        return None
    seconds = []
    try:
        for k, script in enumerate(scripts):
            db = "bench%d" % k
            subprocess.run(["psql", "-X", "-q", "-h", data, "-U", "postgres", "-c", "CREATE DATABASE " + db],
                           stdout=q, stderr=q, check=True)
            start = time.perf_counter()
            r = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", data, "-U", "postgres", "-d", db,
                                "-f", script], stdout=q, stderr=subprocess.PIPE, text=True)
            seconds.append(time.perf_counter() - start if r.returncode == 0 else None)
    finally:
        subprocess.run(run_as + [bin_dir + "/pg_ctl", "-D", data + "/d", "-m", "immediate", "-w", "stop"],
                       stdout=q, stderr=q)
    return seconds


def migration_bench(vexo, work, records, runs):
    """Rows written per second by vexo --sql --rows and by pgdbf on the same
    table, their peak memory, and the load time of each script."""
    table = os.path.join(work, "migration")
    os.makedirs(table)
    write_migration_table(table, records)
    mb = sum(os.path.getsize(os.path.join(table, n)) for n in os.listdir(table)) / 1e6
    print()
    print("migration: one table of %d records (%.0f MB with its memos)" % (records, mb))
    mine = "%s CUST.DBF --sql --rows > ../vexo.sql 2>/dev/null" % vexo
    commands = [mine, "%s CUST.DBF --sql=sqlite --rows > ../vexo-sqlite.sql 2>/dev/null" % vexo]
    names = ["vexo --sql --rows", "vexo --sql=sqlite --rows"]
    if shutil.which("pgdbf"):
        commands.append("pgdbf -m CUST.DBT CUST.DBF > ../pgdbf.sql 2>/dev/null")
        names.append("pgdbf")
    else:
        print("  (pgdbf is not installed: no reference)")
    medians = median_seconds(commands, table, runs)
    for name, command, m in zip(names, commands, medians):
        kb = peak_kb(command, table)
        print("  %-24s %8.3fs %10.0f rows/s  peak %6.1f MB" % (name, m, records / m if m else 0,
                                                               (kb or 0) / 1024))
    # Memory against the table's size: a table of a tenth of the records.
    small = os.path.join(work, "migration-small")
    os.makedirs(small)
    write_migration_table(small, records // 10)
    kb = peak_kb("%s CUST.DBF --sql --rows > /dev/null 2>&1" % vexo, small)
    if kb:
        print("  %-24s %10s peak %6.1f MB (a tenth of the records)" % ("vexo --sql --rows", "", kb / 1024))
    scripts = [os.path.join(work, "vexo.sql")]
    if shutil.which("pgdbf"):
        scripts.append(os.path.join(work, "pgdbf.sql"))
    loads = postgres_load_seconds(work, scripts)
    if loads is None:
        print("  (PostgreSQL is not installed or did not start: no load times)")
    else:
        for name, s in zip(["vexo", "pgdbf"], loads):
            print("  load into PostgreSQL, %-6s %s" % (name, "failed" if s is None else "%.3fs" % s))


def site_check(vexo, work, programs):
    """Makes the site of a generated application of `programs` programs
    and runs the site's check over it: pages, time, problems."""
    app = os.path.join(work, "site-check-app")
    generate(app, programs)
    site = os.path.join(work, "site-check")
    sh("%s '*.*' --html=%s >/dev/null 2>&1" % (vexo, site), app)
    import time
    start = time.perf_counter()
    done = subprocess.run([sys.executable, os.path.join(HERE, "site_check.py"), site, "--accessibility",
                           "--timeout", "3600", "--page-timeout", "60"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, universal_newlines=True)
    seconds = time.perf_counter() - start
    lines = done.stdout.strip().splitlines()
    summary = lines[-1] if lines else "no output"
    print("%-22s %d programs, %.0f s: %s" % ("site check", programs, seconds, summary))
    for line in lines[:-1][:10]:
        print("  " + line)
    shutil.rmtree(site, ignore_errors=True)
    shutil.rmtree(app, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vexo", default=os.path.join(HERE, "..", "build", "vexo"))
    parser.add_argument("--programs", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--records", type=int, default=1000000, help="records of the migration's table")
    parser.add_argument("--site-check-programs", type=int, default=600,
                        help="the programs of the application whose site is checked in Chromium (0: none)")
    parser.add_argument("--scale", action="store_true", help="growth from --scale-from to --scale-to programs")
    parser.add_argument("--scale-from", type=int, default=1000)
    parser.add_argument("--scale-to", type=int, default=32000)
    args = parser.parse_args()
    vexo = os.path.abspath(args.vexo)
    if not os.access(vexo, os.X_OK):
        sys.exit("bench: %s is not built (make build)" % vexo)
    if args.scale:
        scale(vexo, args.scale_from, args.scale_to)
        return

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
        references = {}
        sizes = {}
        for name, mine, ref, prep in runs:
            m, r = median_seconds([mine, ref], app, args.runs, prep)
            medians[name] = m
            references[name] = r
            sizes[name] = output_size(work, app, mine)
            print("%-22s %9.3fs %9.3fs %6.2fx" % (name, m, r, m / r if r else 0))

        site = os.path.join(work, "site")
        if os.path.isdir(site):
            pages = os.listdir(site)
            print("%-22s %d files, %.1f MB" % ("  the site", len(pages),
                                             sum(os.path.getsize(os.path.join(site, p)) for p in pages) / 1e6))
            shards = sum(os.path.getsize(os.path.join(site, p)) for p in pages if p.startswith("code-"))
            programs = sum(os.path.getsize(os.path.join(app, n)) for n in os.listdir(app)
                           if n.upper().endswith(".PRG"))
            words = os.path.getsize(os.path.join(site, "search-words.js"))
            print("%-22s %.1f MB (the programs %.1f MB), the lines' texts %.1f MB" %
                  ("  the word index", words / 1e6, programs / 1e6, shards / 1e6))

        # The site of a generated application checked whole in Chromium
        # (tools/site_check.py, accessibility included): CI checks one of
        # 200 programs.
        if args.site_check_programs > 0:
            site_check(vexo, work, args.site_check_programs)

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

        floors = measure_floors(vexo, app, work, runs, medians, references, sizes, args.runs)
        print_floors(floors, medians, references, m, r)

        # The tree chart of the whole application.
        t_run = "%s MAIN.PRG T > ../tree.txt 2>/dev/null" % vexo
        (t,) = median_seconds([t_run], app, args.runs)
        print("%-22s %9.3fs %10s  report %.1f MB" % ("T MAIN.PRG", t, "", os.path.getsize(os.path.join(work, "tree.txt")) / 1e6))

        print()
        print("language server (tools/lsp_bench.py):")
        sys.stdout.flush()
        subprocess.run([sys.executable, os.path.join(HERE, "lsp_bench.py"), vexo, app], check=False)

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

        migration_bench(vexo, work, args.records, min(args.runs, 3))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
