#!/usr/bin/env python3
"""pe_sign_ready.py EXE: pads EXE with zero bytes to a multiple of 8 and
rewrites its PE checksum, in place.

An Authenticode signer pads an unaligned file before it appends the
signature and updates the checksum; done here first, signing only appends,
and removing the signature gives back exactly the reproducible unsigned
bytes. Running it twice changes nothing.
"""
import struct
import sys


def checksum(data, field):
    total = 0
    padded = data + b"\0" * (len(data) & 1)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    # The checksum field itself counts as zero.
    for (word,) in struct.iter_unpack("<H", data[field:field + 4]):
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise SystemExit("pe_sign_ready: %s is not a PE file" % path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("pe_sign_ready: %s has no PE signature" % path)
    data += b"\0" * (-len(data) % 8)
    field = pe + 4 + 20 + 64  # CheckSum in the optional header (PE32 and PE32+)
    data = data[:field] + struct.pack("<I", checksum(data, field)) + data[field + 4:]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
