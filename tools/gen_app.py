#!/usr/bin/env python3
"""Generates a deterministic xBase application for benchmarks.

    python3 tools/gen_app.py DIR [--programs N] [--seed S]

Writes into DIR (created when missing) N programs (default 2,000, about
12 KB each, CR LF lines) named P00001.PRG ..., a MAIN.PRG that starts the
application, and the files the programs use: databases with their fields and
records, dBASE (.NDX) and Clipper (.NTX) indexes, report forms (.FRM), label
forms (.LBL) and screen format files (.FMT).  The same seed and N give the
same bytes on every machine.

What the programs hold, so that every kind of run has work to do:
  - DO calls to other programs chosen at random (callees are shared; a few
    calls go back up, so the call graph has cycles), DO ... WITH arguments;
  - PROCEDURE and FUNCTION definitions at the end of each program, called
    from other programs with DO and as Name(...);
  - SET KEY, SET PROCEDURE TO, SET FORMAT TO, USE ... INDEX ..., REPORT FORM,
    LABEL FORM;
  - PUBLIC, PRIVATE and LOCAL variables, STORE and assignments;
  - nested IF, DO WHILE, DO CASE and FOR blocks, TEXT ... ENDTEXT blocks,
    * and NOTE comment lines, && end-of-line comments, and now and then a
    line longer than 254 bytes.

With --harbour it writes a Harbour application of classes instead: N
programs C00001.PRG ..., each declaring a class (CREATE CLASS ... INHERIT
another, VAR, METHOD, ACCESS, INLINE lines) and implementing its methods
(METHOD name() CLASS cls) with ::calls, calls of other classes' functions
(Cxxxxx():New()), hb_ functions, hash literals, FOR EACH and SWITCH, and a
MAIN.PRG; no data files.

Standard library only; the binary file writers are those of gen_tables.py and
gen_forms.py.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_forms  # noqa: E402
import gen_tables  # noqa: E402

CRLF = "\r\n"

WORDS = ("customer invoice amount total balance credit order item stock price "
         "discount tax region branch account ledger period monthly report label "
         "screen entry update delete append browse print check close").split()

FIELD_NAMES = ("CUSTNO NAME CITY STREET ZIP PHONE BALANCE CREDIT SINCE ACTIVE "
               "ITEMNO DESCR PRICE ONHAND REGION REP AMOUNT PAID INVNO INVDATE "
               "QTY DISC TAXRATE CODE").split()


def program_name(n):
    return "P%05d" % n


def procedure_name(n, k):
    return "Q%05d%d" % (n, k)


def function_name(n, k):
    return "F%05d%d" % (n, k)


class App:
    def __init__(self, programs, seed):
        self.n = programs
        self.rnd = random.Random(seed)
        self.databases = max(1, programs // 20)
        self.forms = max(1, programs // 40)
        self.screens = max(1, programs // 20)

    # -- helpers ---------------------------------------------------------
    def pick(self, seq):
        return seq[self.rnd.randrange(len(seq))]

    def words(self, lo, hi):
        return " ".join(self.pick(WORDS) for _ in range(self.rnd.randint(lo, hi)))

    def var(self):
        return self.pick(("m", "g", "l")) + self.pick(FIELD_NAMES).capitalize() + str(self.rnd.randrange(8))

    def callee(self, me):
        """Another program: mostly one further down, now and then one above."""
        if me < self.n and self.rnd.random() < 0.93:
            return self.rnd.randint(me + 1, min(self.n, me + 1 + self.n // 10))
        return self.rnd.randint(1, self.n)

    def db(self):
        return "D%04d" % self.rnd.randint(1, self.databases)

    # -- program text ----------------------------------------------------
    def statement(self, me, out, indent):
        r = self.rnd.random()
        pad = "   " * indent
        if r < 0.10:
            out.append(pad + "DO %s" % program_name(self.callee(me)))
        elif r < 0.14:
            out.append(pad + "DO %s WITH %s, %d" % (program_name(self.callee(me)), self.var(), self.rnd.randrange(99)))
        elif r < 0.19:
            other = self.callee(me)
            out.append(pad + "%s = %s(%s, %d)" % (self.var(), function_name(other, self.rnd.randrange(2)),
                                                  self.var(), self.rnd.randrange(500)))
        elif r < 0.22:
            other = self.callee(me)
            out.append(pad + "DO %s WITH %s" % (procedure_name(other, self.rnd.randrange(2)), self.var()))
        elif r < 0.30:
            d = self.db()
            out.append(pad + "USE %s INDEX %s, %sN" % (d, d, d))
        elif r < 0.33:
            out.append(pad + "SELECT %d" % self.rnd.randint(1, 9))
        elif r < 0.45:
            out.append(pad + "%s = %s + %d  && %s" % (self.var(), self.var(), self.rnd.randrange(1000),
                                                     self.words(2, 6)))
        elif r < 0.52:
            out.append(pad + "STORE %s TO %s" % (self.rnd.randrange(100), self.var()))
        elif r < 0.62:
            out.append(pad + '@ %d,%d SAY "%s" GET %s PICTURE "999.99"' % (
                self.rnd.randrange(24), self.rnd.randrange(70), self.words(1, 3).title(), self.var()))
        elif r < 0.66:
            out.append(pad + "REPLACE %s WITH %s" % (self.pick(FIELD_NAMES), self.var()))
        elif r < 0.69:
            out.append(pad + "SET FORMAT TO S%04d" % self.rnd.randint(1, self.screens))
        elif r < 0.71:
            out.append(pad + "REPORT FORM R%04d TO PRINT" % self.rnd.randint(1, self.forms))
        elif r < 0.73:
            out.append(pad + "LABEL FORM L%04d SAMPLE" % self.rnd.randint(1, self.forms))
        elif r < 0.76:
            out.append(pad + "SET KEY %d TO %s" % (self.rnd.randint(-9, 28), procedure_name(me, 0)))
        elif r < 0.80:
            out.append(pad + "* " + self.words(4, 10))
        elif r < 0.82:
            out.append(pad + "NOTE " + self.words(3, 8))
        elif r < 0.84:
            # A statement continued over several lines, and sometimes a line
            # longer than a 254-byte piece.
            long = self.rnd.random() < 0.3
            parts = [self.var() for _ in range(self.rnd.randint(3, 6 if not long else 40))]
            if long:
                out.append(pad + "? " + " + ".join(parts))
            else:
                out.append(pad + "? " + " + ;")
                out.append(pad + "  " + " + ".join(parts))
        else:
            out.append(pad + "SKIP")

    def block(self, me, out, indent, depth):
        r = self.rnd.random()
        pad = "   " * indent
        body = lambda k: [self.body_item(me, out, indent + 1, depth + 1) for _ in range(k)]
        if depth > 2 or r < 0.45:
            self.statement(me, out, indent)
        elif r < 0.60:
            out.append(pad + "IF %s > %d" % (self.var(), self.rnd.randrange(100)))
            body(self.rnd.randint(1, 4))
            if self.rnd.random() < 0.5:
                out.append(pad + "ELSE")
                body(self.rnd.randint(1, 3))
            out.append(pad + "ENDIF")
        elif r < 0.72:
            out.append(pad + "DO WHILE .NOT. EOF()")
            body(self.rnd.randint(2, 5))
            out.append(pad + "   SKIP")
            out.append(pad + "ENDDO")
        elif r < 0.82:
            out.append(pad + "DO CASE")
            for k in range(self.rnd.randint(2, 4)):
                out.append(pad + "CASE %s = %d" % (self.var(), k))
                body(self.rnd.randint(1, 2))
            out.append(pad + "OTHERWISE")
            body(1)
            out.append(pad + "ENDCASE")
        elif r < 0.92:
            v = self.var()
            out.append(pad + "FOR %s = 1 TO %d" % (v, self.rnd.randint(2, 50)))
            body(self.rnd.randint(1, 3))
            out.append(pad + "NEXT")
        else:
            out.append(pad + "TEXT")
            for _ in range(self.rnd.randint(2, 6)):
                out.append(self.words(3, 10).capitalize())
            out.append(pad + "ENDTEXT")

    def body_item(self, me, out, indent, depth):
        self.block(me, out, indent, depth)

    def program(self, me):
        rnd = self.rnd
        name = program_name(me)
        out = [
            "*" * 68,
            "* Program.....: %s.PRG" % name,
            "* Purpose.....: %s" % self.words(3, 8),
            "* Called by...: the menu and other programs",
            "*" * 68,
            "",
            "PUBLIC " + ", ".join(self.var() for _ in range(rnd.randint(1, 4))),
            "PRIVATE " + ", ".join(self.var() for _ in range(rnd.randint(1, 4))),
            "LOCAL " + ", ".join(self.var() for _ in range(rnd.randint(1, 3))),
            "SET PROCEDURE TO %s" % program_name(self.callee(me)),
            "",
        ]
        while sum(len(line) + 2 for line in out) < 6500:
            self.block(me, out, 0, 0)
        out.append("RETURN")
        for k in range(2):
            out += ["", "PROCEDURE %s" % procedure_name(me, k), "PARAMETERS pValue"]
            for _ in range(rnd.randint(2, 6)):
                self.block(me, out, 1, 1)
            out.append("RETURN")
        for k in range(2):
            out += ["", "FUNCTION %s" % function_name(me, k), "PARAMETERS pFirst, pSecond"]
            for _ in range(rnd.randint(2, 6)):
                self.block(me, out, 1, 1)
            out.append("RETURN pFirst + pSecond")
        return out

    def main_program(self):
        out = ["* MAIN.PRG - starts the application", "SET TALK OFF", "PUBLIC gCompany, gPrinter"]
        for k in range(1, min(self.n, 20) + 1):
            out.append("DO %s" % program_name(k))
        out += ["CLOSE DATABASES", "RETURN"]
        return out

    def screen(self, k):
        out = ["* S%04d.FMT - entry screen" % k]
        for row in range(2, 2 + self.rnd.randint(5, 15)):
            col = self.rnd.randrange(40)
            out.append('@ %d,%d SAY "%s"' % (row, col, self.words(1, 3).title()))
            out.append('@ %d,%d GET %s PICTURE "@!"' % (row, col + 25, self.pick(FIELD_NAMES)))
        return out

    # -- binary files ----------------------------------------------------
    def table(self, k):
        names = self.rnd.sample(FIELD_NAMES, self.rnd.randint(4, 12))
        fields = [("KEY", "C", 8, 0)]
        for name in names:
            kind = self.pick("CCNNDL")
            width = {"C": self.rnd.randint(4, 30), "N": self.rnd.randint(4, 10), "D": 8, "L": 1}[kind]
            fields.append((name, kind, width, 2 if kind == "N" and width > 5 else 0))
        records = []
        for r in range(self.rnd.randint(5, 30)):
            rec = ["K%07d" % (k * 1000 + r)]
            for name, kind, width, decimals in fields[1:]:
                if kind == "C":
                    rec.append(self.words(1, 3)[:width])
                elif kind == "N":
                    rec.append(float(self.rnd.randrange(10 ** (width - decimals - 2))))
                elif kind == "D":
                    rec.append("1989%02d%02d" % (self.rnd.randint(1, 12), self.rnd.randint(1, 28)))
                else:
                    rec.append(self.rnd.random() < 0.5)
            records.append(tuple(rec))
        return {"name": "D%04d" % k, "version": 0x03, "fields": fields, "records": records, "tags": []}

    def report_form(self, k):
        gen_forms.REPORT_FORM = dict(gen_forms.REPORT_FORM, title="Report %d;%s" % (k, self.words(2, 4)))
        return gen_forms.build_report_form()

    def label_form(self, k):
        gen_forms.LABEL_FORM = dict(gen_forms.LABEL_FORM, remarks="Labels %d" % k)
        return gen_forms.build_label_form()

    # -- all files -------------------------------------------------------
    def files(self):
        """(name, bytes) of every file, in a fixed order."""
        for me in range(1, self.n + 1):
            yield program_name(me) + ".PRG", text_bytes(self.program(me))
        yield "MAIN.PRG", text_bytes(self.main_program())
        for k in range(1, self.screens + 1):
            yield "S%04d.FMT" % k, text_bytes(self.screen(k))
        for k in range(1, self.databases + 1):
            table = self.table(k)
            dbf, _ = gen_tables.build_table(table)
            yield table["name"] + ".DBF", dbf
            yield table["name"] + ".NDX", gen_tables.build_ndx(table, "KEY", lambda r: r["KEY"])
            yield table["name"] + "N.NTX", gen_tables.build_ntx(table, "UPPER(KEY)", lambda r: r["KEY"].upper())
        for k in range(1, self.forms + 1):
            yield "R%04d.FRM" % k, self.report_form(k)
            yield "L%04d.LBL" % k, self.label_form(k)


class HarbourApp:
    """A Harbour application of N classes, one a file."""

    METHODS = ("New", "Paint", "Refresh", "Load", "Save", "Close", "Resize", "Validate")

    def __init__(self, programs, seed):
        self.n = programs
        self.rnd = random.Random(seed)

    def pick(self, seq):
        return seq[self.rnd.randrange(len(seq))]

    def other(self, me):
        return self.rnd.randint(1, self.n) if self.n > 1 else me

    def body(self, me, out):
        for _ in range(self.rnd.randint(6, 14)):
            r = self.rnd.random()
            if r < 0.25:
                out.append("   ::%s()" % self.pick(self.METHODS))
            elif r < 0.40:
                out.append("   oItem := C%05d():New( ::nTop, \"%s\" )" % (self.other(me), self.pick(WORDS)))
            elif r < 0.55:
                out.append("   cText := hb_ntos( ::nTop ) + AllTrim( Str( nCount ) )  // %s" % self.pick(WORDS))
            elif r < 0.65:
                out.append("   hData := { \"%s\" => ::nTop, \"%s\" => Len( ::aItems ) }"
                           % (self.pick(WORDS), self.pick(WORDS)))
            elif r < 0.78:
                out.append("   FOR EACH xItem IN ::aItems")
                out.append("      IF hb_IsObject( xItem )")
                out.append("         xItem:%s()" % self.pick(self.METHODS))
                out.append("      ENDIF")
                out.append("   NEXT")
            elif r < 0.90:
                out.append("   SWITCH ::nTop")
                out.append("   CASE %d" % self.rnd.randrange(9))
                out.append("      ::%s()" % self.pick(self.METHODS))
                out.append("      EXIT")
                out.append("   OTHERWISE")
                out.append("      nCount++")
                out.append("   ENDSWITCH")
            else:
                out.append("   /* %s */ ::nTop += %d" % (self.pick(WORDS), self.rnd.randrange(99)))

    def program(self, me):
        cls = "C%05d" % me
        out = ["#include \"hbclass.ch\"", "", "CREATE CLASS %s INHERIT C%05d" % (cls, self.other(me)),
               "   VAR nTop INIT 0", "   VAR aItems INIT {}", "   CLASSDATA nCount"]
        methods = self.METHODS[:self.rnd.randint(4, len(self.METHODS))]
        for m in methods:
            out.append("   METHOD %s( xArg )%s" % (m, " CONSTRUCTOR" if m == "New" else ""))
        out.append("   ACCESS Count INLINE Len( ::aItems )")
        out.append("ENDCLASS")
        for m in methods:
            out += ["", "METHOD %s( xArg ) CLASS %s" % (m, cls), "   LOCAL oItem, cText, hData, xItem, nCount := 0"]
            self.body(me, out)
            out.append("   RETURN Self")
        return out

    def main_program(self):
        return ["PROCEDURE Main()", "   LOCAL oApp := C%05d():New( 1 )" % 1, "   oApp:Paint()", "   RETURN"]

    def files(self):
        for me in range(1, self.n + 1):
            yield "C%05d.PRG" % me, text_bytes(self.program(me))
        yield "MAIN.PRG", text_bytes(self.main_program())


def text_bytes(lines):
    return (CRLF.join(lines) + CRLF).encode("cp437")


def main():
    parser = argparse.ArgumentParser(description="Generates a deterministic xBase application.")
    parser.add_argument("directory")
    parser.add_argument("--programs", type=int, default=2000, help="number of programs (default 2000)")
    parser.add_argument("--seed", type=int, default=1989, help="random seed (default 1989)")
    parser.add_argument("--harbour", action="store_true", help="a Harbour application of classes")
    args = parser.parse_args()
    if not 1 <= args.programs <= 99999:
        parser.error("--programs must be between 1 and 99999")
    os.makedirs(args.directory, exist_ok=True)
    total = 0
    count = 0
    app = HarbourApp(args.programs, args.seed) if args.harbour else App(args.programs, args.seed)
    for name, data in app.files():
        with open(os.path.join(args.directory, name), "wb") as f:
            f.write(data)
        total += len(data)
        count += 1
    print("%s: %d files, %d bytes" % (args.directory, count, total))


if __name__ == "__main__":
    main()
