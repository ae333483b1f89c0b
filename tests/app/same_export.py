"""Compares two exports of the same list: the window's and the batch mode's.

Usage: /usr/bin/python3 same_export.py FIRST SECOND

Both must be the same bytes but for the moment of the export, which two
fields carry: the Word document's date line ("Date " + date + " " + time, in
the RTF of a .doc or in word/document.xml of a .docx) and the creation and
change times in docProps/core.xml of an .xlsx; and but for the XML data
packet's column widths (WIDTH of each FIELD), which are the grid's columns'
widths as the window shows them (fitted to their texts, or as the user
dragged them) and the grid's default widths in the batch mode, which shows
nothing. Those are set to one text in both before the comparison.

A ZIP archive (.docx, .xlsx) is compared entry by entry, in order, as
Python's zipfile reads it: the name, the entry's fields (time, method,
flags, attributes) and the content with the times set aside; an entry that
holds no time must also be stored as the same compressed bytes. Any other
file is compared byte by byte.

Prints "same, N fields set aside" (N counted in the first file) or the first
differences; exit status 1 on a difference.
"""
import re
import sys
import zipfile

SET_ASIDE = [
    (re.compile(rb"Date \d[\d./-]*\d \d\d?:\d\d:\d\d(?: [AP]M)?"), b"Date (the moment)"),
    (re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"), b"(the moment)"),
    (re.compile(rb'(<FIELD [^>]*WIDTH=")\d+"'), rb'\1(as shown)"'),
]


set_aside_count = 0


def set_aside(data, count=False):
    """The data with the fields above set to one text; counts them if asked."""
    global set_aside_count
    for pattern, replacement in SET_ASIDE:
        data, n = pattern.subn(replacement, data)
        if count:
            set_aside_count += n
    return data


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "at byte %d: %r != %r" % (i, a[max(0, i - 40):i + 40], b[max(0, i - 40):i + 40])
    return "one is %d bytes, the other %d" % (len(a), len(b))


def stored(raw, info):
    """The entry's local header, name, extra field and compressed bytes."""
    at = info.header_offset
    name_length = int.from_bytes(raw[at + 26:at + 28], "little")
    extra_length = int.from_bytes(raw[at + 28:at + 30], "little")
    return raw[at:at + 30 + name_length + extra_length + info.compress_size]


def compare_zips(first, second):
    differences = []
    with zipfile.ZipFile(first) as a, zipfile.ZipFile(second) as b:
        ia, ib = a.infolist(), b.infolist()
        if [i.filename for i in ia] != [i.filename for i in ib]:
            return ["entries %r != %r" % ([i.filename for i in ia], [i.filename for i in ib])]
        raw_a = open(first, "rb").read()
        raw_b = open(second, "rb").read()
        for x, y in zip(ia, ib):
            fields = ("date_time", "compress_type", "flag_bits", "external_attr",
                      "internal_attr", "create_system", "extract_version")
            for field in fields:
                if getattr(x, field) != getattr(y, field):
                    differences.append("%s: %s %r != %r" % (x.filename, field,
                                       getattr(x, field), getattr(y, field)))
            data_a, data_b = a.read(x), b.read(y)
            kept_a, kept_b = set_aside(data_a, True), set_aside(data_b)
            if kept_a != kept_b:
                differences.append("%s: %s" % (x.filename, first_difference(kept_a, kept_b)))
            elif kept_a == data_a:
                stored_a, stored_b = stored(raw_a, x), stored(raw_b, y)
                if stored_a != stored_b:
                    differences.append("%s: stored differently, %s" % (
                        x.filename, first_difference(stored_a, stored_b)))
    return differences


def main():
    first, second = sys.argv[1], sys.argv[2]
    if zipfile.is_zipfile(first) and zipfile.is_zipfile(second):
        differences = compare_zips(first, second)
    else:
        a = set_aside(open(first, "rb").read(), True)
        b = set_aside(open(second, "rb").read())
        differences = [] if a == b else [first_difference(a, b)]
    if differences:
        for d in differences[:5]:
            print(d)
        sys.exit(1)
    print("same, %d fields set aside" % set_aside_count)


main()
