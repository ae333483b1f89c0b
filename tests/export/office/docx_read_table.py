"""Reads a .docx with python-docx and prints what a user would see, one fact
a line, tab-separated, UTF-8:

    body    <kinds of the body's blocks in order, e.g. "tbl p">
    font    <name of the Normal style's font>
    size    <its size in points>
    orient  <section orientation: portrait or landscape>
    table   <index> <rows> <columns>
    cell    <table> <row> <column> <text, with \\ \\t \\n escaped>
    para    <text of each body paragraph, escaped>

Exit code 3 when python-docx is missing.
"""
import sys

try:
    import docx
    from docx.enum.section import WD_ORIENT
except ImportError:
    sys.exit(3)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main(path):
    document = docx.Document(path)
    out = []
    kinds = [child.tag.rsplit("}", 1)[-1] for child in document.element.body]
    out.append("body\t" + " ".join(k for k in kinds if k in ("p", "tbl")))
    font = document.styles["Normal"].font
    out.append("font\t" + (font.name or ""))
    out.append("size\t" + ("%g" % font.size.pt if font.size else ""))
    orientation = document.sections[0].orientation
    out.append("orient\t" + ("landscape" if orientation == WD_ORIENT.LANDSCAPE else "portrait"))
    for t, table in enumerate(document.tables):
        out.append("table\t%d\t%d\t%d" % (t, len(table.rows), len(table.columns)))
        for r, row in enumerate(table.rows, start=1):
            for c, cell in enumerate(row.cells, start=1):
                out.append("cell\t%d\t%d\t%d\t%s" % (t, r, c, escape(cell.text)))
    for paragraph in document.paragraphs:
        out.append("para\t" + escape(paragraph.text))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
