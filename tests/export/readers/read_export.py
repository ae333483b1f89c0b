"""Reads an exported file with a real reader and compares it with the grid.

Usage: /usr/bin/python3 read_export.py KIND EXPECTED FILE [SEPARATOR]

EXPECTED holds one line per record, the title record first: the cells as
the hexadecimal bytes of the grid's texts (Windows-1252), "-" for an empty
cell, separated by blanks. KIND:
  csv     FILE read by Python's csv module (SEPARATOR the delimiter, given in
          hexadecimal); every record holds the cells and one empty field
          (each line ends with a separator).
  xml     FILE parsed by expat; the ROW elements' attribute values are the
          rows' cells decoded as Windows-1252, a control byte that XML 1.0
          cannot carry read as U+FFFD.
  office-csv  FILE is the CSV (UTF-8, comma) that LibreOffice converted a
          workbook to; text cells compare as Windows-1252 decoded, number
          cells are skipped. Calc keeps the line break CR LF as LF alone, so
          CR LF compares as LF.
  rtf-html  FILE is the HTML that unrtf made of a Word document (.doc, RTF);
          the table's records are its rows, a cell's text the text before
          its </td> (unrtf writes a cell's first special characters before
          the <td>). Runs of white space (a line break <br>, a tab as
          no-break spaces) compare as one blank; control bytes, which the
          document cannot carry, are left out; number cells are skipped.
          The paragraph after the table (the date line) is a last row.
Prints "ok RECORDS" or the first differences; exit status 1 on a difference.
"""
import csv
import html.parser
import re
import sys
import xml.parsers.expat

UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def decode1252(data, xml_rules=False):
    out = []
    for b in data:
        if xml_rules and b < 0x20 and b not in (9, 10, 13):
            out.append("\ufffd")
        elif b in UNDEFINED:
            out.append(chr(b))
        else:
            out.append(bytes([b]).decode("cp1252"))
    return "".join(out)


def expected_records(path):
    records = []
    with open(path, encoding="ascii") as f:
        for line in f:
            cells = line.rstrip("\n").split(" ") if line.strip() else []
            records.append([b"" if c == "-" else bytes.fromhex(c) for c in cells])
    return records


def report(differences, count):
    if differences:
        for d in differences[:5]:
            print(d)
        sys.exit(1)
    print("ok %d" % count)


def read_csv(expected, path, separator):
    with open(path, newline="", encoding="latin-1") as f:
        got = [[c.encode("latin-1") for c in row] for row in csv.reader(f, delimiter=separator)]
    differences = []
    if len(got) != len(expected):
        differences.append("%d records for %d" % (len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        if g != e + [b""]:
            differences.append("record %d: %r != %r" % (i, g, e))
    report(differences, len(got))


def read_xml(expected, path):
    rows = []

    def start(name, attributes):
        if name == "ROW":
            rows.append(list(attributes.values()))

    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = False
    parser.StartElementHandler = start
    with open(path, "rb") as f:
        parser.ParseFile(f)
    want = [[decode1252(c, True) for c in row] for row in expected[1:]]
    differences = []
    if len(rows) != len(want):
        differences.append("%d rows for %d" % (len(rows), len(want)))
    for i, (g, e) in enumerate(zip(rows, want)):
        if g != e:
            differences.append("row %d: %r != %r" % (i, g, e))
    report(differences, len(rows))


def is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def read_office_csv(expected, path):
    with open(path, newline="", encoding="utf-8") as f:
        got = list(csv.reader(f))
    differences = []
    if len(got) != len(expected):
        differences.append("%d records for %d" % (len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        for j, cell in enumerate(e):
            want = decode1252(cell).replace("\r\n", "\n")
            have = g[j] if j < len(g) else ""
            if have != want and not (is_number(want) and is_number(have)):
                differences.append("record %d cell %d: %r != %r" % (i, j, have, want))
    report(differences, len(got))


class UnrtfTable(html.parser.HTMLParser):
    """The rows of unrtf's HTML: each a list of the texts ended by </td>."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.row = []
        self.text = ""

    def handle_starttag(self, tag, attributes):
        if tag == "br":
            self.text += "\n"
        elif tag == "tr":
            self.row, self.text = [], ""

    def handle_endtag(self, tag):
        if tag == "td":
            self.row.append(self.text)
            self.text = ""
        elif tag == "tr":
            self.rows.append(self.row)

    def handle_data(self, data):
        # unrtf breaks its own lines; a break in the text is a <br>.
        self.text += data.replace("\n", "")


def blanks_as_one(text):
    return re.sub(r"[\s\u00a0]+", " ", text)


def read_rtf_html(expected, path):
    table = UnrtfTable()
    with open(path, encoding="utf-8") as f:
        table.feed(f.read())
    table.close()
    # A table longer than a page is one table a page, each beginning with
    # the title record: the records are read once, titles first.
    def shape(row):
        return [blanks_as_one(cell).strip() for cell in row]

    titles = shape(table.rows[0]) if table.rows else []
    got = table.rows[:1] + [row for row in table.rows[1:] if shape(row) != titles]
    differences = []
    if len(got) != len(expected) + 1:
        differences.append("%d rows for %d and the date line" % (len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        if len(g) != len(e):
            differences.append("record %d: %d cells for %d" % (i, len(g), len(e)))
        for j, (have, cell) in enumerate(zip(g, e)):
            kept = bytes(b for b in cell if b >= 0x20 and b != 0x7F or b in (9, 10, 13))
            want = blanks_as_one(decode1252(kept))
            have = blanks_as_one(have)
            if have != want and not (is_number(want) and is_number(have)):
                differences.append("record %d cell %d: %r != %r" % (i, j, have, want))
    if len(got) == len(expected) + 1 and not "".join(got[-1]).startswith("Date "):
        differences.append("no date line after the table: %r" % got[-1])
    report(differences, len(got) - 1)


def main():
    kind, expected_path, path = sys.argv[1], sys.argv[2], sys.argv[3]
    expected = expected_records(expected_path)
    if kind == "csv":
        read_csv(expected, path, chr(int(sys.argv[4], 16)))
    elif kind == "xml":
        read_xml(expected, path)
    elif kind == "rtf-html":
        read_rtf_html(expected, path)
    else:
        read_office_csv(expected, path)


main()
