#!/usr/bin/env python3
"""Builds the example memory file, report form, label form and view file.

    python3 tools/gen_forms.py [output directory, default examples/]

Writes SETTINGS.MEM, SALES.FRM, MAILING.LBL and CUSTOMER.VUE from the
descriptions below.  The files are small and committed; run this by hand
after changing a description.
"""

import datetime
import os
import struct
import sys

# ---------------------------------------------------------------------------
# SETTINGS.MEM: the variables a program saved.  Each entry is
# (name, type, value, private); arrays are (name, "A", (rows, columns),
# private, [element values]); a date is a datetime.date.
MEMORY_VARIABLES = [
    ("COMPANY", "C", "Acme Garden Supplies Ltd.", False),
    ("TAXRATE", "N", (7.25, 2), False),
    ("LASTRUN", "D", datetime.date(1989, 3, 7), False),
    ("PRINTING", "L", True, True),
    ("PAGENO", "N", (12, 0), True),
    ("BLANKLINE", "C", " " * 20, True),
    ("FOOTER", "C", "Prices include delivery within the county. Orders over "
                    "100.00 are sent free of charge; smaller orders pay the "
                    "carrier's rate.", False),
    ("MONTHS", "A", (3, 0), False, ["January", "February", "March"]),
    ("TOTALS", "A", (2, 2), False, [(1250.5, 2), (980.0, 2), (1410.75, 2), (0.0, 2)]),
    ("NOTHING", "C", "", True),
]

# ---------------------------------------------------------------------------
# SALES.FRM: a report form.  Expressions are numbered in the order they are
# listed here; the title lines are separated by ';'.
REPORT_FORM = {
    "title": "Monthly Sales;by Region and Representative",
    "group": "REGION",
    "group_header": "Region",
    "subgroup": "SALESREP",
    "subgroup_header": "Representative",
    "page_width": 80,
    "page_length": 58,
    "left_margin": 8,
    "right_margin": 0,
    "double_space": "N",
    "summary_only": "N",
    "group_page": "Y",
    # Eject before when bit 0 is clear, eject after when bit 1 is set, plain
    # page when bit 2 is set.
    "options": 2,
    "columns": [
        {"header": "Date", "contents": "DTOC(SALEDATE)", "width": 8},
        {"header": "Customer",
         "contents": "TRIM(CUSTOMER->FIRSTNAME)+' '+TRIM(CUSTOMER->LASTNAME)+', '+CUSTOMER->CITY",
         "width": 30},
        {"header": None, "contents": "QUANTITY", "width": 6, "total": 0},
        {"header": "Amount", "contents": "QUANTITY*PRICE", "width": 12, "total": 2},
    ],
}

# ---------------------------------------------------------------------------
# MAILING.LBL: a label form.
LABEL_FORM = {
    "remarks": "Customer mailing labels, 3 1/2 x 15/16",
    "height": 5,
    "width": 35,
    "left_margin": 0,
    "lines_between": 1,
    "spaces_between": 0,
    "across": 1,
    "lines": [
        "TRIM(FIRSTNAME)+' '+LASTNAME",
        "COMPANY",
        "ADDRESS",
        "TRIM(CITY)+', '+STATE+'  '+ZIP",
        "",
    ],
}

# ---------------------------------------------------------------------------
# CUSTOMER.VUE: a view.  Areas are numbered from 0.
VIEW = {
    "areas": [
        (0, "CUSTOMER.DBF ALIAS CUST INDEX CUSTNO.NDX,CUSTNAME.NDX,CUSTZIP.NDX"),
        (1, "ORDERS.DBF INDEX ORDCUST.NDX"),
    ],
    "formats": [(0, "CUSTOMER.FMT")],
    "relations": [(0, 1, "CUSTNO")],
    "fields": "CUSTNO,LASTNAME,CITY,ORDERS->AMOUNT",
    "filters": [(0, "STATE = 'CA'")],
    "selected": 0,
}


def word(value):
    return struct.pack("<h", value)


def padded(text, width):
    data = text.encode("cp437")
    if len(data) > width:
        raise ValueError("%r is longer than %d bytes" % (text, width))
    return data + b"\0" * (width - len(data))


def day_number(date):
    """The Julian day number of a date."""
    return date.toordinal() + 1721425


# ---------------------------------------------------------------------------

def memory_record(name, kind, value, private):
    head = bytearray(32)
    head[0:11] = padded(name, 11)
    head[11] = ord(kind)
    head[18] = 1 if private else 0
    if kind == "C":
        data = value.encode("cp437") + b"\0"
        head[16:18] = struct.pack("<H", len(data))
        return bytes(head) + data
    if kind == "N":
        number, decimals = value
        head[16] = 10
        head[17] = decimals
        return bytes(head) + struct.pack("<d", number)
    if kind == "D":
        head[16] = 8
        return bytes(head) + struct.pack("<d", float(day_number(value)))
    if kind == "L":
        head[16] = 1
        return bytes(head) + (b"\1" if value else b"\0")
    if kind == "A":
        rows, columns = value
        return bytes(head) + struct.pack("<HH", rows, columns)
    raise ValueError(kind)


def element_kind(value):
    if isinstance(value, str):
        return "C"
    if isinstance(value, bool):
        return "L"
    if isinstance(value, datetime.date):
        return "D"
    return "N"


def build_memory_file():
    out = b""
    for entry in MEMORY_VARIABLES:
        name, kind, value, private = entry[:4]
        out += memory_record(name, kind, value, private)
        if kind == "A":
            rows, columns = value
            elements = entry[4]
            if len(elements) != rows * max(columns, 1):
                raise ValueError("array %s needs %d elements" % (name, rows * max(columns, 1)))
            for element in elements:
                out += memory_record(name, element_kind(element), element, private)
    return out + b"\x1a"


# ---------------------------------------------------------------------------

def build_report_form():
    form = REPORT_FORM
    expressions = []

    def expression(text):
        if text is None:
            return -1
        expressions.append(text)
        return len(expressions) - 1

    title = expression(form["title"])
    group = expression(form["group"])
    group_header = expression(form["group_header"])
    subgroup = expression(form["subgroup"])
    subgroup_header = expression(form["subgroup_header"])
    columns = []
    for column in form["columns"]:
        header = expression(column["header"])
        contents = expression(column["contents"])
        columns.append((column, header, contents))
    if len(expressions) > 55 or len(columns) > 24:
        raise ValueError("too many expressions or columns")

    data = bytearray(1990)
    data[0] = 2
    area = b""
    for n, text in enumerate(expressions):
        encoded = text.encode("cp437") + b"\0"
        struct.pack_into("<H", data, 4 + 2 * n, len(encoded))
        struct.pack_into("<H", data, 114 + 2 * n, len(area))
        area += encoded
    if 224 + len(area) > 1664:
        raise ValueError("expressions do not fit")
    struct.pack_into("<H", data, 2, len(area))
    data[224:224 + len(area)] = area

    for i, (column, header, contents) in enumerate(columns):
        at = 1676 + 12 * i
        struct.pack_into("<H", data, at, column["width"])
        if "total" in column:
            data[at + 5] = ord("Y")
            struct.pack_into("<H", data, at + 6, column["total"])
        else:
            data[at + 5] = ord("N")
        struct.pack_into("<hh", data, at + 8, contents, header)

    struct.pack_into("<hhhhhhhhhh", data, 1964, title, group, subgroup, group_header, subgroup_header,
                     form["page_width"], form["page_length"], form["left_margin"],
                     form["right_margin"], len(columns))
    data[1984] = ord(form["double_space"])
    data[1985] = ord(form["summary_only"])
    data[1986] = ord(form["group_page"])
    data[1987] = form["options"]
    data[1989] = 2
    return bytes(data)


# ---------------------------------------------------------------------------

def build_label_form():
    form = LABEL_FORM
    if len(form["lines"]) > 16:
        raise ValueError("a label has at most 16 lines")
    data = bytearray(1034)
    data[0] = 2
    data[1:61] = padded(form["remarks"], 60)
    struct.pack_into("<hhhhhh", data, 61, form["height"], form["width"], form["left_margin"],
                     form["lines_between"], form["spaces_between"], form["across"])
    for k, line in enumerate(form["lines"]):
        data[73 + 60 * k:73 + 60 * (k + 1)] = padded(line, 60)
    data[1033] = 2
    return bytes(data)


# ---------------------------------------------------------------------------

def text(value):
    return value.encode("cp437") + b"\0"


def build_view_file():
    view = VIEW
    head = bytearray(24)
    head[0] = 2
    struct.pack_into("<hhhhhh", head, 4, len(view["areas"]), len(view["formats"]),
                     len(view["relations"]), 1 if view["fields"] else 0,
                     len(view["filters"]), view["selected"])
    out = bytes(head)
    for number, area_text in view["areas"]:
        out += word(number) + text(area_text)
    for number, format_text in view["formats"]:
        out += word(number) + text(format_text)
    for related, into, expression in view["relations"]:
        out += word(related) + word(into) + text(expression)
    if view["fields"]:
        out += text(view["fields"])
    for number, filter_text in view["filters"]:
        out += word(number) + text(filter_text)
    return out


FILES = {
    "SETTINGS.MEM": build_memory_file,
    "SALES.FRM": build_report_form,
    "MAILING.LBL": build_label_form,
    "CUSTOMER.VUE": build_view_file,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples")
    os.makedirs(target, exist_ok=True)
    for name, build in FILES.items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(build())
        print("wrote", os.path.join(target, name))


if __name__ == "__main__":
    main()
