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
xlsx-looks and xls-looks print how the cells are shown: "look ROW COLUMN
BOLD FORMAT" for each cell with a value (BOLD 1 or 0, FORMAT the number-format
code), "frozen ROWS" (rows frozen above the split, 0 when none) and "width
COLUMN WIDTH" as above. fods-looks reads a flat OpenDocument spreadsheet that
LibreOffice wrote: "width COLUMN POINTS" for the first columns and "format
MIN MAX GROUPING" for each number style (decimal places at least and at most).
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
    elif kind == "xlsx-looks":
        read_xlsx_looks(path)
    elif kind == "xls-looks":
        read_xls_looks(path)
    elif kind == "fods-looks":
        read_fods_looks(path)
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


def read_xlsx_looks(path):
    try:
        import openpyxl
    except ImportError:
        sys.exit(3)
    sheet = openpyxl.load_workbook(path).active
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("look %d %d %d %s" % (cell.row, cell.column, 1 if cell.font.b else 0,
                                            cell.number_format))
    frozen = sheet.freeze_panes
    print("frozen %d" % (openpyxl.utils.cell.coordinate_to_tuple(frozen)[0] - 1 if frozen else 0))
    for letter, dimension in sorted(sheet.column_dimensions.items()):
        if dimension.customWidth:
            print("width %d %r" % (openpyxl.utils.column_index_from_string(letter),
                                   dimension.width))


def read_xls_looks(path):
    try:
        import xlrd
    except ImportError:
        sys.exit(3)
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = book.xf_list[cell.xf_index]
            print("look %d %d %d %s" % (r + 1, c + 1, 1 if book.font_list[xf.font_index].bold else 0,
                                        book.format_map[xf.format_key].format_str))
    print("frozen %d" % (sheet.horz_split_pos if sheet.panes_are_frozen else 0))
    for column, info in sorted(sheet.colinfo_map.items()):
        print("width %d %r" % (column + 1, info.width / 256.0))


def read_fods_looks(path):
    import xml.etree.ElementTree as tree
    ns = {
        "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
        "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
        "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
        "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
        "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    }
    root = tree.parse(path).getroot()

    def points(length):
        units = {"in": 72.0, "cm": 72 / 2.54, "mm": 72 / 25.4, "pt": 1.0}
        for unit, factor in units.items():
            if length.endswith(unit):
                return float(length[:-len(unit)]) * factor
        return float(length)

    widths = {}
    for style in root.iter("{%s}style" % ns["style"]):
        properties = style.find("style:table-column-properties", ns)
        if properties is not None:
            width = properties.get("{%s}column-width" % ns["style"])
            if width:
                widths[style.get("{%s}name" % ns["style"])] = points(width)
    table = root.find(".//table:table", ns)
    column = 1
    for element in table.findall("table:table-column", ns):
        repeated = int(element.get("{%s}number-columns-repeated" % ns["table"], "1"))
        width = widths.get(element.get("{%s}style-name" % ns["table"]))
        for _ in range(min(repeated, 64)):
            if width is not None:
                print("width %d %.2f" % (column, width))
            column += 1
    for style in root.iter("{%s}number-style" % ns["number"]):
        number = style.find("number:number", ns)
        if number is None:
            continue
        most = number.get("{%s}decimal-places" % ns["number"], "0")
        least = number.get("{%s}min-decimal-places" % ns["number"], most)
        grouping = number.get("{%s}grouping" % ns["number"], "false")
        print("format %s %s %s" % (least, most, grouping))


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
