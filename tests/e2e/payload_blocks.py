#!/usr/bin/env python3
"""The data blocks of a patch executable's payload, for the end-to-end tests
of compressed blocks: how many are compressed, and copies of the patch with
one compressed block (a file's first one that is not its last) damaged.
Usage: payload_blocks.py count PATCH
       payload_blocks.py damage PATCH OUT flip-data|clear-flag|past-end|inflate-10001|cut"""
import os
import re
import shutil
import struct
import sys
import zlib

FLAG = 0x80000000


def blocks(data):
    """(field position, stored length, compressed, is a file's last) of every data block."""
    offset = int(re.search(rb"patch update dataz([ 0-9A-F]{8})", data).group(1), 16)
    at = offset

    def block():
        nonlocal at
        (field,) = struct.unpack_from("<I", data, at)
        start, length = at, field & ~FLAG
        at += 4 + length
        return start, length, bool(field & FLAG)

    for _ in range(6):
        block()
    start, _, _ = block()
    (files,) = struct.unpack_from("<I", data, start + 4)
    found = []
    for _ in range(files):
        block()
        start, _, _ = block()
        (count,) = struct.unpack_from("<I", data, start + 4)
        for index in range(count):
            found.append(block() + (index + 1 == count,))
    return found


def damaged(data, kind):
    start, length, _, _ = next(b for b in blocks(data) if b[2] and not b[3])
    data = bytearray(data)
    if kind == "flip-data":
        data[start + 4 + length // 2] ^= 0x10
    elif kind == "clear-flag":
        data[start + 3] &= 0x7F
    elif kind == "past-end":
        struct.pack_into("<I", data, start, 0x7FFFFFF0 | FLAG)
    elif kind == "inflate-10001":
        stored = zlib.compress(b"a" * 10001, 6)
        data[start:start + 4 + length] = struct.pack("<I", len(stored) | FLAG) + stored
    elif kind == "cut":
        del data[start + 4 + length // 2:]
    else:
        raise SystemExit(f"unknown damage {kind}")
    return bytes(data)


def main(argv):
    data = open(argv[2], "rb").read()
    if argv[1] == "count":
        print(sum(1 for b in blocks(data) if b[2]))
    elif argv[1] == "damage":
        open(argv[3], "wb").write(damaged(data, argv[4]))
        shutil.copymode(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
