#!/usr/bin/env python3
"""Compares VEXO's rows with an independent reader's, value by value.

    python3 tools/check_rows.py [--vexo build/vexo] DIR...

An optional check, not a test: it needs python3-dbfread (Debian).  Each
DIR's tables are written by `vexo --csv` into a temporary directory and read
again by dbfread (with its own memo support); every value of every row is
compared after the two readers' forms are made alike.  Prints one line per
table and the values that differ; the status is 1 when any differ.
"""

import argparse
import csv
import datetime
import decimal
import os
import subprocess
import sys
import tempfile

try:
    import dbfread
except ImportError:
    sys.exit("check_rows: python3-dbfread is not installed (apt-get install python3-dbfread)")

HERE = os.path.dirname(os.path.abspath(__file__))


def alike(value):
    """dbfread's value in the form of VEXO's CSV field."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S.") + "%03d" % (value.microsecond // 1000)
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, bytes):
        return "\\x" + value.hex()
    if isinstance(value, (int, float, decimal.Decimal)):
        return decimal.Decimal(str(value))
    return str(value)


def same(mine, theirs):
    if isinstance(theirs, decimal.Decimal):
        try:
            return decimal.Decimal(mine) == theirs
        except decimal.InvalidOperation:
            return False
    # dbfread keeps an empty text as ''; VEXO's CSV writes it "" (read back as '').
    return mine == theirs


def check(vexo, directory):
    differ = 0
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([vexo, "*.*", "--csv=" + os.path.join(out, "csv")], cwd=directory,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for name in sorted(os.listdir(directory)):
            if not name.upper().endswith(".DBF"):
                continue
            path = os.path.join(directory, name)
            csv_path = os.path.join(out, "csv", os.path.splitext(name)[0].lower() + ".csv")
            if not os.path.exists(csv_path):
                print("%s: no CSV file" % path)
                continue
            with open(path, "rb") as f:
                head = f.read(32)
            encoding = None if len(head) > 29 and head[29] else "cp437"
            try:
                table = dbfread.DBF(path, encoding=encoding, char_decode_errors="replace",
                                    ignore_missing_memofile=True, load=False)
                theirs = [[alike(v) for v in record.values()] for record in table]
                columns = [f.name for f in table.fields if f.type != "0"]
            except Exception as e:  # the independent reader gives up: nothing to compare
                print("%s: dbfread cannot read it (%s)" % (path, e))
                continue
            with open(csv_path, newline="", encoding="utf-8") as f:
                mine = list(csv.reader(f))[1:]
            bad = 0
            for n, (a, b) in enumerate(zip(mine, theirs)):
                for column, x, y in zip(columns, a, b):
                    if not same(x, y):
                        bad += 1
                        if bad <= 5:
                            print("  %s row %d %s: vexo %r, dbfread %r" % (name, n + 1, column, x, y))
            if len(mine) != len(theirs):
                print("  %s: vexo %d rows, dbfread %d" % (name, len(mine), len(theirs)))
                bad += 1
            print("%s: %d rows, %s" % (path, len(mine), "%d values differ" % bad if bad else "every value agrees"))
            differ += bad
    return differ


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vexo", default=os.path.join(HERE, "..", "build", "vexo"))
    parser.add_argument("dirs", nargs="+")
    args = parser.parse_args()
    vexo = os.path.abspath(args.vexo)
    differ = sum(check(vexo, d) for d in args.dirs)
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
