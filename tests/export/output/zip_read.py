"""Reads a ZIP archive with Python's zipfile and prints what it holds.

Usage: /usr/bin/python3 zip_read.py FILE

Output: "bad NAME" for the first entry whose CRC or size does not match
(zipfile's testzip), then one line per entry in the archive's order:
  entry NAME SIZE CRC32 ZIP64
SIZE the uncompressed bytes read, CRC32 (hex) computed over them, ZIP64
"zip64" when the central directory gave the entry ZIP64 fields, else "-".
Ends with "entries N" (N as the end record(s) gave it).

zipfile (like unzip -t) reads what the central directory says; a reader
that streams the archive reads the local headers instead. So each entry's
local header is checked against its central record: name, flags, method,
CRC and both sizes, the sizes in a ZIP64 extra field (both of them, with
0xFFFFFFFF in the header) exactly when the central record has a size in
ZIP64. A line "local NAME: WHAT" says where they disagree.
"""
import struct
import sys
import zipfile
import zlib

ZIP64_SIZE = 0xFFFFFFFF


def extra_fields(extra):
    fields = {}
    at = 0
    while at + 4 <= len(extra):
        kind, size = struct.unpack_from("<HH", extra, at)
        fields[kind] = extra[at + 4:at + 4 + size]
        at += 4 + size
    return fields


def central_marker(raw, info):
    """Whether the central record's size fields hold the ZIP64 marker."""
    at = raw.find(b"PK\x01\x02" + b"", 0)
    while at >= 0:
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", raw, at + 28)
        name = raw[at + 46:at + 46 + name_length]
        if name.decode("utf-8" if info.flag_bits & 0x800 else "cp437") == info.filename:
            compressed, uncompressed = struct.unpack_from("<II", raw, at + 20)
            return ZIP64_SIZE in (compressed, uncompressed)
        at = raw.find(b"PK\x01\x02", at + 46 + name_length + extra_length + comment_length)
    return False


def check_local_header(raw, info):
    at = info.header_offset
    (signature, _version, flags, method, _time, _date, crc, compressed, uncompressed,
     name_length, extra_length) = struct.unpack_from("<IHHHHHIIIHH", raw, at)
    if signature != 0x04034b50:
        return ["no local header at %d" % at]
    name = raw[at + 30:at + 30 + name_length].decode("utf-8" if flags & 0x800 else "cp437")
    extra = extra_fields(raw[at + 30 + name_length:at + 30 + name_length + extra_length])
    problems = []
    if name != info.filename:
        problems.append("name %r" % name)
    if flags != info.flag_bits or method != info.compress_type or crc != info.CRC:
        problems.append("flags, method or CRC differ")
    local_zip64 = compressed == ZIP64_SIZE or uncompressed == ZIP64_SIZE
    if local_zip64:
        if compressed != ZIP64_SIZE or uncompressed != ZIP64_SIZE or len(extra.get(1, b"")) < 16:
            problems.append("ZIP64 sizes not both in the extra field")
            return problems
        uncompressed, compressed = struct.unpack_from("<QQ", extra[1])
    if (compressed, uncompressed) != (info.compress_size, info.file_size):
        problems.append("sizes %d/%d, central %d/%d" % (compressed, uncompressed,
                                                        info.compress_size, info.file_size))
    central_zip64 = central_marker(raw, info)
    if local_zip64 != central_zip64:
        problems.append("ZIP64 sizes %s in the local header, %s in the central record" % (
            "used" if local_zip64 else "not used", "used" if central_zip64 else "not used"))
    return problems


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(sys.argv[1]) as archive:
        bad = archive.testzip()
        if bad is not None:
            print("bad %s" % bad)
        for info in archive.infolist():
            for problem in check_local_header(raw, info):
                print("local %s: %s" % (info.filename, problem))
            data = archive.read(info)
            zip64 = "zip64" if info.extra and b"\x01\x00" == info.extra[:2] else "-"
            print("entry %s %d %08x %s" % (info.filename, len(data), zlib.crc32(data), zip64))
        print("entries %d" % len(archive.infolist()))


if __name__ == "__main__":
    main()
