"""Lists a zip archive as JSON with Python's own zip reader: one object per entry."""
import hashlib
import json
import struct
import sys
import zipfile


def has_zip64(extra):
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        if tag == 0x0001:
            return True
        at += 4 + size
    return False


def local_extra(raw, info):
    """The extra field of the entry's local header."""
    name_size, extra_size = struct.unpack_from("<HH", raw, info.header_offset + 26)
    start = info.header_offset + 30 + name_size
    return raw[start:start + extra_size]


with open(sys.argv[1], "rb") as whole:
    raw = whole.read()

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("damaged entry: " + bad)
    entries = []
    for info in archive.infolist():
        data = archive.read(info)
        entries.append({
            "name": info.filename,
            "method": {zipfile.ZIP_STORED: "stored", zipfile.ZIP_DEFLATED: "deflated"}.get(info.compress_type, "other"),
            "date": "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time,
            "size": info.file_size,
            "zip64": has_zip64(info.extra) or has_zip64(local_extra(raw, info)),
            "sha256": hashlib.sha256(data).hexdigest(),
        })
    print(json.dumps(entries))
