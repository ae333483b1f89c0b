"""Reads a workbook back with a real reader and prints what it found.

Usage: /usr/bin/python3 spreadsheet_read.py xlsx|xls|xls-corners|xlsx-parts FILE

Output, one item a line, cells in row order:
  cell ROW COLUMN s TEXT      a text cell (TEXT as UTF-8)
  cell ROW COLUMN n NUMBER    a number cell (NUMBER as Python's repr of a float)
  int ROW COLUMN              the cell came back as an integer (xlsx only)
  width COLUMN WIDTH          a column with an explicit width, in characters
  orientation portrait|landscape
xls-corners prints "extent ROWS COLUMNS" and the first and the last cell only;
xlsx-parts prints "part NAME SHA1" for each part of the zip but docProps/core.xml.
xlsx-hex prints "cell ROW COLUMN HEX" for each text cell, HEX the UTF-8 bytes of
the text after the format's _xHHHH_ escapes are decoded (openpyxl hands inline
strings over as written, escapes included; a spreadsheet decodes them).
Rows and columns are 1-based. Exit status 3 when the reader module is missing.
"""
import sys


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xlsx":
        read_xlsx(path)
    elif kind == "xls-corners":
        read_xls_corners(path)
    elif kind == "xlsx-parts":
        read_xlsx_parts(path)
    elif kind == "xlsx-hex":
        read_xlsx_hex(path)
    else:
        read_xls(path)


def read_xlsx_hex(path):
    try:
        import openpyxl
    except ImportError:
        sys.exit(3)
    import re
    escape = re.compile("_x([0-9A-Fa-f]{4})_")
    sheet = openpyxl.load_workbook(path).active
    for row in sheet.iter_rows():
        for cell in row:
            if isinstance(cell.value, str):
                text = escape.sub(lambda m: chr(int(m.group(1), 16)), cell.value)
                print("cell %d %d %s" % (cell.row, cell.column, text.encode("utf-8").hex()))


def read_xlsx(path):
    try:
        import openpyxl
    except ImportError:
        sys.exit(3)
    book = openpyxl.load_workbook(path)
    sheet = book.active
    for row in sheet.iter_rows():
        for cell in row:
            value = cell.value
            if value is None:
                continue
            if isinstance(value, str):
                print("cell %d %d s %s" % (cell.row, cell.column, value))
            else:
                print("cell %d %d n %r" % (cell.row, cell.column, float(value)))
                if isinstance(value, int):
                    print("int %d %d" % (cell.row, cell.column))
    for letter, dimension in sorted(sheet.column_dimensions.items()):
        if dimension.customWidth:
            index = openpyxl.utils.column_index_from_string(letter)
            for column in range(dimension.min or index, (dimension.max or index) + 1):
                print("width %d %r" % (column, dimension.width))
    print("orientation %s" % (sheet.page_setup.orientation or "portrait"))


def read_xls(path):
    try:
        import xlrd
        from xlrd import compdoc
    except ImportError:
        sys.exit(3)
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                print("cell %d %d s %s" % (r + 1, c + 1, cell.value))
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                print("cell %d %d n %r" % (r + 1, c + 1, float(cell.value)))
            elif cell.ctype != xlrd.XL_CELL_EMPTY and cell.ctype != xlrd.XL_CELL_BLANK:
                print("cell %d %d ? %r" % (r + 1, c + 1, cell.value))
    for column, info in sorted(sheet.colinfo_map.items()):
        print("width %d %r" % (column + 1, info.width / 256.0))
    with open(path, "rb") as f:
        stream = compdoc.CompDoc(f.read()).get_named_stream("Workbook")
    print("orientation %s" % xls_orientation(stream))


def read_xlsx_parts(path):
    """A digest of every part but the one with the creation time."""
    import hashlib
    import zipfile
    with zipfile.ZipFile(path) as archive:
        for name in sorted(archive.namelist()):
            if name != "docProps/core.xml":
                digest = hashlib.sha1(archive.read(name)).hexdigest()
                print("part %s %s" % (name, digest))


def read_xls_corners(path):
    """Only the extent and the first and last cell: a full sheet is slow to walk."""
    try:
        import xlrd
    except ImportError:
        sys.exit(3)
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    print("extent %d %d" % (sheet.nrows, sheet.ncols))
    for r, c in ((0, 0), (sheet.nrows - 1, sheet.ncols - 1)):
        print("cell %d %d %r" % (r + 1, c + 1, sheet.cell_value(r, c)))


def xls_orientation(stream):
    """The orientation bit of the worksheet's SETUP record (0x00A1)."""
    position = 0
    while position + 4 <= len(stream):
        rid = stream[position] | stream[position + 1] << 8
        size = stream[position + 2] | stream[position + 3] << 8
        body = stream[position + 4:position + 4 + size]
        if rid == 0x00A1:
            flags = body[10] | body[11] << 8
            if flags & 0x04:
                return "unset"
            return "portrait" if flags & 0x02 else "landscape"
        position += 4 + size
    return "portrait"


if __name__ == "__main__":
    main()
