#!/usr/bin/env python3
"""Builds the example application's databases and index files.

The tables, their records and their indexes are described at the top of this
file; running the script writes them into examples/ (or the directory given
as the first argument):

    CUSTOMER.DBF  CUSTOMER.DBT   dBASE III PLUS table with a memo field
    CUSTNAME.NDX                 dBASE III index on UPPER(CUSTNAME)
    CUSTNO.NTX                   Clipper index on CUSTNO
    INVOICE.DBF   INVOICE.MDX    dBASE IV table and its production index
    ITEMS.DBF     ITEMS.IDX      FoxBASE table and its index on ITEMNO

The output is the same on every run (fixed dates, no time stamps), so the
files are committed and the script is run by hand after a change here.
Standard library only.
"""

import datetime
import os
import struct
import sys

# ---------------------------------------------------------------------------
# The descriptions
# ---------------------------------------------------------------------------

# The date that every file gives as its last update.
UPDATED = datetime.date(1989, 3, 7)

# Fields: (name, type, width, decimals).  A field named in a table's "tags"
# carries the production index flag of dBASE IV.
CUSTOMER = {
    "name": "CUSTOMER",
    "version": 0x83,  # dBASE III PLUS with a memo file
    "fields": [
        ("CUSTNO", "N", 6, 0),
        ("CUSTNAME", "C", 30, 0),
        ("CITY", "C", 20, 0),
        ("BALANCE", "N", 10, 2),
        ("SINCE", "D", 8, 0),
        ("ACTIVE", "L", 1, 0),
        ("NOTES", "M", 10, 0),
    ],
    "records": [
        (1001, "Hartmann & Sons", "Bremen", 1250.5, "19850312", True, "Pays on the 15th of each month."),
        (1002, "Blue Ridge Supply", "Asheville", 0.0, "19860704", True, ""),
        (1003, "Okafor Trading", "Lagos", 310.75, "19870121", False, "Account closed at the\r\ncustomer's request."),
        (1004, "de Vries Bakery", "Utrecht", 88.0, "19880909", True, ""),
        (1005, "Amberley Print Works", "Leeds", 4020.1, "19890102", True, "Ask for Mrs. Pike."),
    ],
    "tags": [],
}

INVOICE = {
    "name": "INVOICE",
    "version": 0x03,  # dBASE IV without memo fields
    "fields": [
        ("INVNO", "C", 8, 0),
        ("CUSTNO", "N", 6, 0),
        ("INVDATE", "D", 8, 0),
        ("AMOUNT", "N", 10, 2),
        ("TAXRATE", "F", 6, 3),
        ("PAID", "L", 1, 0),
    ],
    "records": [
        ("A-89001", 1001, "19890103", 420.0, 0.14, True),
        ("A-89002", 1005, "19890104", 1200.5, 0.14, False),
        ("A-89003", 1002, "19890111", 75.25, 0.07, True),
        ("A-89004", 1001, "19890118", 830.5, 0.14, False),
        ("A-89005", 1004, "19890201", 88.0, 0.0, False),
        ("A-89006", 1005, "19890215", 2819.6, 0.14, False),
    ],
    "tags": ["INVNO", "CUSTNO", "INVDATE", "AMOUNT"],
}

ITEMS = {
    "name": "ITEMS",
    "version": 0x03,  # FoxBASE+
    "fields": [
        ("ITEMNO", "C", 6, 0),
        ("DESCR", "C", 25, 0),
        ("PRICE", "N", 8, 2),
        ("ONHAND", "N", 5, 0),
        ("TAXABLE", "L", 1, 0),
    ],
    "records": [
        ("W-100", "Wire, copper, 1 mm", 12.4, 140, True),
        ("B-220", "Bolt M8 x 40", 0.35, 5200, True),
        ("P-015", "Paper, A4, 500 sheets", 6.9, 75, True),
        ("T-001", "Training voucher", 150.0, 10, False),
        ("G-310", "Gasket, rubber", 1.15, 900, True),
    ],
    "tags": [],
}

# Single-key indexes: (file, kind, table, key expression, how a record's key
# is made from its fields).
SINGLE_INDEXES = [
    ("CUSTNAME.NDX", "dbase", CUSTOMER, "UPPER(CUSTNAME)", lambda r: r["CUSTNAME"].upper()),
    ("CUSTNO.NTX", "clipper", CUSTOMER, "CUSTNO", lambda r: "%6d" % r["CUSTNO"]),
    ("ITEMS.IDX", "foxbase", ITEMS, "ITEMNO", lambda r: r["ITEMNO"]),
]

# The tags of INVOICE.MDX: (tag name, key type, source code, key expression,
# key of a record).  Source code 2 is a tag, 1 an index.
INVOICE_TAGS = [
    ("INVNO", "C", 2, "INVNO", lambda r: r["INVNO"]),
    ("CUSTNO", "N", 2, "CUSTNO", lambda r: r["CUSTNO"]),
    ("INVDATE", "D", 2, "INVDATE", lambda r: r["INVDATE"]),
    ("AMOUNT", "N", 1, "AMOUNT", lambda r: r["AMOUNT"]),
    ("CUSTDATE", "C", 1, "STR(CUSTNO,6)+DTOS(INVDATE)", lambda r: "%6d%s" % (r["CUSTNO"], r["INVDATE"])),
]

# ---------------------------------------------------------------------------
# Databases
# ---------------------------------------------------------------------------

MEMO_BLOCK = 512


def field_text(ftype, width, decimals, value, memo_block):
    """The bytes a field value takes in a record."""
    if ftype == "C":
        return value.ljust(width)[:width]
    if ftype in "NF":
        text = "%*.*f" % (width, decimals, value) if decimals else "%*d" % (width, int(value))
        if len(text) > width:
            raise ValueError("%r does not fit width %d" % (value, width))
        return text
    if ftype == "D":
        return value
    if ftype == "L":
        return "T" if value else "F"
    if ftype == "M":
        return ("%10d" % memo_block) if memo_block else " " * 10
    raise ValueError("unknown field type " + ftype)


def as_dicts(table):
    names = [f[0] for f in table["fields"]]
    return [dict(zip(names, rec)) for rec in table["records"]]


def build_table(table):
    """The .DBF bytes and, for a table with memo fields, the .DBT bytes."""
    fields = table["fields"]
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    has_tags = bool(table["tags"])
    head = struct.pack(
        "<B3BIHH", table["version"], UPDATED.year - 1900, UPDATED.month, UPDATED.day,
        len(table["records"]), header_length, record_length)
    # Reserved bytes; byte 28 says whether a production .MDX belongs to the table.
    head += bytes(16) + bytes([1 if has_tags else 0]) + bytes(3)
    out = bytearray(head)
    for name, ftype, width, decimals in fields:
        desc = name.encode("ascii").ljust(11, b"\0") + ftype.encode("ascii") + bytes(4)
        desc += bytes([width, decimals]) + bytes(13) + bytes([1 if name in table["tags"] else 0])
        out += desc
    out += b"\r"

    memo = bytearray()
    next_block = 1
    for rec in table["records"]:
        row = " "  # not deleted
        for (name, ftype, width, decimals), value in zip(fields, rec):
            block = 0
            if ftype == "M" and value:
                block = next_block
                text = value.encode("cp437") + b"\x1a\x1a"
                blocks = (len(text) + MEMO_BLOCK - 1) // MEMO_BLOCK
                memo += text.ljust(blocks * MEMO_BLOCK, b"\0")
                next_block += blocks
            row += field_text(ftype, width, decimals, value, block)
        out += row.encode("cp437")
    out += b"\x1a"

    dbt = None
    if any(f[1] == "M" for f in fields):
        dbt = struct.pack("<I", next_block).ljust(16, b"\0") + b"\x03"
        dbt = dbt.ljust(MEMO_BLOCK, b"\0") + bytes(memo)
    return bytes(out), dbt


# ---------------------------------------------------------------------------
# Single-key indexes (one leaf node each: the tables are small)
# ---------------------------------------------------------------------------


def sorted_keys(table, keyfn):
    """(key, record number) pairs in key order."""
    pairs = [(keyfn(r), n) for n, r in enumerate(as_dicts(table), start=1)]
    return sorted(pairs, key=lambda p: (p[0], p[1]))


def build_ndx(table, expression, keyfn):
    keys = sorted_keys(table, keyfn)
    key_length = max(len(k) for k, _ in keys)
    item = 8 + (key_length + 3) // 4 * 4
    per_block = (512 - 4) // item
    head = struct.pack("<IIIHHHH", 1, 2, 0, key_length, per_block, 0, item)
    head += bytes(4) + expression.encode("ascii") + b"\0"
    node = struct.pack("<I", len(keys))
    for key, recno in keys:
        node += struct.pack("<II", 0, recno) + key.encode("cp437").ljust(item - 8, b" ")
    return head.ljust(512, b"\0") + node.ljust(512, b"\0")


NTX_PAGE = 1024


def build_ntx(table, expression, keyfn):
    keys = sorted_keys(table, keyfn)
    key_size = max(len(k) for k, _ in keys)
    item = key_size + 8
    max_items = (NTX_PAGE - 4) // (item + 2) - 1
    half = max_items // 2
    head = struct.pack("<HHIIHHHHH", 6, 1, NTX_PAGE, 0, item, key_size, 0, max_items, half)
    head += expression.encode("ascii").ljust(256, b"\0") + b"\0"
    # The page: the item count, the offsets of all item slots, then the items.
    slots = max_items + 1
    first = 2 + 2 * slots
    page = struct.pack("<H", len(keys))
    page += b"".join(struct.pack("<H", first + i * item) for i in range(slots))
    for key, recno in keys:
        page += struct.pack("<II", 0, recno) + key.encode("cp437")
    return head.ljust(NTX_PAGE, b"\0") + page.ljust(NTX_PAGE, b"\0")


def build_idx(table, expression, keyfn):
    keys = sorted_keys(table, keyfn)
    key_length = max(len(k) for k, _ in keys)
    head = struct.pack("<IiIHBB", 512, -1, 1024, key_length, 0, 0)
    head += expression.encode("ascii").ljust(220, b"\0") + bytes(220)
    # A root that is also a leaf; record numbers stand high byte first.
    node = struct.pack("<HHii", 3, len(keys), -1, -1)
    for key, recno in keys:
        node += key.encode("cp437").ljust(key_length) + struct.pack(">I", recno)
    return head.ljust(512, b"\0") + node.ljust(512, b"\0")


# ---------------------------------------------------------------------------
# The dBASE IV multiple index
# ---------------------------------------------------------------------------

PAGE = 512
BLOCK_PAGES = 2  # blocks of 1024 bytes
TAG_TABLE = 544
MAX_TAGS = 47  # the tag table fills the pages up to 2048
FIRST_TAG_PAGE = (TAG_TABLE + 32 * MAX_TAGS) // PAGE


def julian_day(yyyymmdd):
    d = datetime.date(int(yyyymmdd[:4]), int(yyyymmdd[4:6]), int(yyyymmdd[6:]))
    return d.toordinal() + 1721425


def bcd_number(value):
    """A numeric key in the 12-byte decimal form: exponent byte, sign and
    digit count, then the significant digits two to a byte."""
    text = ("%.10f" % abs(value)).rstrip("0").rstrip(".")
    whole, _, frac = text.partition(".")
    whole = whole.lstrip("0")
    digits = (whole + frac).lstrip("0") or "0"
    exponent = len(whole) if whole else -(len(frac) - len(frac.lstrip("0")))
    out = bytes([0x34 + exponent, (len(digits) << 2) | (0x80 if value < 0 else 0)])
    packed = digits.ljust(20, "0")
    out += bytes(int(packed[i]) << 4 | int(packed[i + 1]) for i in range(0, 20, 2))
    return out


def mdx_key(ktype, value, key_length):
    if ktype == "C":
        return value.encode("cp437").ljust(key_length)
    if ktype == "N":
        return bcd_number(value)
    return struct.pack("<d", float(julian_day(value)))


def build_mdx(table, tags):
    if len(tags) > MAX_TAGS:
        raise ValueError("too many tags")
    records = as_dicts(table)
    pages_per_tag = 2 * BLOCK_PAGES  # a header block and one leaf block
    total_pages = FIRST_TAG_PAGE + pages_per_tag * len(tags)
    out = bytearray(total_pages * PAGE)

    name = table["name"].encode("ascii").ljust(16, b"\0")
    head = struct.pack("<B3B", 2, UPDATED.year - 1900, UPDATED.month, UPDATED.day) + name
    head += struct.pack("<HHBBBBHH", BLOCK_PAGES, BLOCK_PAGES * PAGE, 1, MAX_TAGS, 32, 0, len(tags), 0)
    head += struct.pack("<III", total_pages, 0, 0)
    head += struct.pack("<3B", UPDATED.year - 1900, UPDATED.month, UPDATED.day)
    out[0:len(head)] = head

    for i, (tag, ktype, source, expression, keyfn) in enumerate(tags):
        header_page = FIRST_TAG_PAGE + pages_per_tag * i
        leaf_page = header_page + BLOCK_PAGES
        field_key = expression in [f[0] for f in table["fields"]]
        key_format = 0x10 if field_key else 0x00
        entry = struct.pack("<I", header_page) + tag.encode("ascii").ljust(11, b"\0")
        entry += bytes([key_format, 0, 0, 0, source]) + ktype.encode("ascii")
        at = TAG_TABLE + 32 * i
        out[at:at + 32] = entry.ljust(32, b"\0")

        keys = sorted(((keyfn(r), n) for n, r in enumerate(records, start=1)), key=lambda p: (p[0], p[1]))
        key_length = {"N": 12, "D": 8}.get(ktype) or max(len(k) for k, _ in keys)
        item = 4 + (key_length + 3) // 4 * 4
        per_block = (BLOCK_PAGES * PAGE - 8) // item
        header = struct.pack("<IIBcHHHH", leaf_page, pages_per_tag, key_format, ktype.encode("ascii"), 0,
                             key_length, per_block, 0)
        header += struct.pack("<H", item) + bytes(4) + expression.encode("ascii") + b"\0"
        at = header_page * PAGE
        out[at:at + len(header)] = header

        leaf = struct.pack("<II", len(keys), 0)
        for key, recno in keys:
            leaf += struct.pack("<I", recno) + mdx_key(ktype, key, key_length).ljust(item - 4, b"\0")
        at = leaf_page * PAGE
        out[at:at + len(leaf)] = leaf
    return bytes(out)


# ---------------------------------------------------------------------------


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples")
    os.makedirs(target, exist_ok=True)
    files = {}
    for table in (CUSTOMER, INVOICE, ITEMS):
        dbf, dbt = build_table(table)
        files[table["name"] + ".DBF"] = dbf
        if dbt is not None:
            files[table["name"] + ".DBT"] = dbt
    builders = {"dbase": build_ndx, "clipper": build_ntx, "foxbase": build_idx}
    for name, kind, table, expression, keyfn in SINGLE_INDEXES:
        files[name] = builders[kind](table, expression, keyfn)
    files["INVOICE.MDX"] = build_mdx(INVOICE, INVOICE_TAGS)
    for name, data in sorted(files.items()):
        with open(os.path.join(target, name), "wb") as f:
            f.write(data)
        print("%-14s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
