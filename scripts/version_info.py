#!/usr/bin/env python3
"""Reads the string table of a PE file's version resource and checks that the
shipped exes describe the product the same way.

  version_info.py [--expect-version V] EXE...   check; print the fields as JSON

Fails (exit 1) when a field is missing or empty, when the exes disagree, or
when ProductVersion is not V.
"""
import json
import struct
import sys

# The fields a file's properties page and the package managers show; they
# must be the same in every shipped exe.
SHARED = ("CompanyName", "FileDescription", "LegalCopyright", "OriginalFilename",
          "ProductName", "ProductVersion", "FileVersion")
RT_VERSION = 16


class PeError(Exception):
    pass


def _u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def _u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def resource_bytes(data, type_id):
    """The first resource of type_id (first name, first language)."""
    if data[:2] != b"MZ":
        raise PeError("not an MZ file")
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    coff = pe + 4
    nsect = _u16(data, coff + 2)
    opt = coff + 20
    opt_size = _u16(data, coff + 16)
    magic = _u16(data, opt)
    dirs = opt + {0x10B: 96, 0x20B: 112}.get(magic, -1 - opt)
    if dirs < opt:
        raise PeError("unknown optional header")
    res_rva = _u32(data, dirs + 2 * 8)
    if res_rva == 0:
        raise PeError("no resources")
    sections = []
    for i in range(nsect):
        s = opt + opt_size + 40 * i
        vsize, va, raw_size, raw_ptr = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, raw_size), raw_ptr))

    def at(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise PeError("address 0x%x is in no section" % rva)

    base = at(res_rva)

    def entries(off):
        n = _u16(data, off + 12) + _u16(data, off + 14)
        for i in range(n):
            e = off + 16 + 8 * i
            yield _u32(data, e), _u32(data, e + 4)

    def first(off, want=None):
        for name, target in entries(off):
            if want is None or name == want:
                return target
        raise PeError("no resource of type %d" % type_id)

    level = first(base, type_id)
    for _ in range(2):  # name, then language
        if not level & 0x80000000:
            raise PeError("broken resource directory")
        level = first(base + (level & 0x7FFFFFFF))
    rva, size = struct.unpack_from("<II", data, base + level)
    off = at(rva)
    return data[off:off + size]


def _node(b, o):
    """One version-resource node at o: (key, value, children, end)."""
    length, value_len, vtype = struct.unpack_from("<HHH", b, o)
    end = o + length
    k = o + 6
    key_end = k
    while b[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = b[k:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    if vtype == 1:  # text: the length counts UTF-16 units, the terminator included
        value = b[p:p + 2 * value_len].decode("utf-16-le").rstrip("\0")
        p += 2 * value_len
    else:
        value = b[p:p + value_len]
        p += value_len
    p = (p + 3) & ~3
    children = []
    while p + 6 <= end:
        child = _node(b, p)
        children.append(child)
        if child[3] <= p:
            break
        p = (child[3] + 3) & ~3
    return key, value, children, end


def strings(path):
    with open(path, "rb") as f:
        data = f.read()
    key, _, children, _ = _node(resource_bytes(data, RT_VERSION), 0)
    if key != "VS_VERSION_INFO":
        raise PeError("the version resource starts with %r" % key)
    out = {}
    for ckey, _, tables, _ in children:
        if ckey == "StringFileInfo":
            for _, _, items, _ in tables:
                for name, value, _, _ in items:
                    out.setdefault(name, value)
    return out


def main(argv):
    expect = None
    if argv[:1] == ["--expect-version"]:
        expect, argv = argv[1], argv[2:]
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bad = []
    found = {}
    for exe in argv:
        try:
            found[exe] = strings(exe)
        except (PeError, struct.error, UnicodeDecodeError, OSError) as e:
            bad.append("%s: no readable version resource (%s)" % (exe, e))
    for exe, fields in found.items():
        for name in SHARED:
            if not fields.get(name, "").strip():
                bad.append("%s: version resource has no %s" % (exe, name))
        if expect is not None and fields.get("ProductVersion") != expect:
            bad.append("%s: ProductVersion is %r, not %r" % (exe, fields.get("ProductVersion"), expect))
    exes = list(found)
    for exe in exes[1:]:
        for name in SHARED:
            if found[exe].get(name) != found[exes[0]].get(name):
                bad.append("%s and %s differ in %s: %r, %r" % (exes[0], exe, name,
                           found[exes[0]].get(name), found[exe].get(name)))
    for line in bad:
        print("version-info: " + line, file=sys.stderr)
    if bad:
        return 1
    print(json.dumps({name: found[exes[0]][name] for name in SHARED}, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
