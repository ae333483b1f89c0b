"""Reads a ZIP archive with Python's zipfile and prints what it holds.

Usage: /usr/bin/python3 zip_read.py FILE

Output: "bad NAME" for the first entry whose CRC or size does not match
(zipfile's testzip), then one line per entry in the archive's order:
  entry NAME SIZE CRC32 ZIP64
SIZE the uncompressed bytes read, CRC32 (hex) computed over them, ZIP64
"zip64" when the central directory gave the entry ZIP64 fields, else "-".
Ends with "entries N" (N as the end record(s) gave it).
"""
import sys
import zipfile
import zlib


def main():
    with zipfile.ZipFile(sys.argv[1]) as archive:
        bad = archive.testzip()
        if bad is not None:
            print("bad %s" % bad)
        for info in archive.infolist():
            data = archive.read(info)
            zip64 = "zip64" if info.extra and b"\x01\x00" == info.extra[:2] else "-"
            print("entry %s %d %08x %s" % (info.filename, len(data), zlib.crc32(data), zip64))
        print("entries %d" % len(archive.infolist()))


if __name__ == "__main__":
    main()
