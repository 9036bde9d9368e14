#!/usr/bin/env python3
"""Writes the stand-ins for the product's data files into OUT_DIR.

usage: standinFiles.py OUT_DIR

Builds without the maker's files install these instead: small, never empty,
the same bytes on every run (fixed seeds), and shaped so that extraction
meets both of its loops: tolvaPrefs.dll compresses to more than one 16 KiB
read chunk, TolvaDllDB.sqlite inflates to many 16 KiB output chunks.
"""
import os
import sys


def noise(seed, count):
    """xorshift32 bytes: incompressible, but fixed by the seed."""
    x = seed & 0xFFFFFFFF
    out = bytearray()
    while len(out) < count:
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out += x.to_bytes(4, "little")
    return bytes(out[:count])


def fake_library(name, seed, noise_bytes):
    head = ("Stand-in for %s, the product's library. Not loadable.\r\n" % name).encode("ascii")
    table = b"".join(b"export %-24s ordinal %4d\r\n" % (b"tolvaEntry%03d" % i, i)
                     for i in range(64))
    return head + table + noise(seed, noise_bytes)


def shape_file():
    head = b"AutoCAD-86 shapes 1.0\r\n\x1a"
    body = bytearray()
    for n in range(1, 129):  # 128 small shape records
        body += n.to_bytes(2, "little") + bytes(((n * 7 + k) & 0xFF) for k in range(12))
    return head + bytes(body)


def line_types():
    return (b";; Stand-in line types for Arvex\r\n"
            b"*ARVEX_KERF,Arvex kerf __ . __ . __\r\n"
            b"A,.5,-.25,0,-.25\r\n")


def database():
    page = 4096
    header = bytearray(page)
    header[:16] = b"SQLite format 3\x00"
    header[16:18] = page.to_bytes(2, "big")
    rows = bytearray()
    for i in range(1, 13 * page // 48):
        rows += b"%05d|tolva-entry-%05d|%-18s\n" % (i, i, b"kerf" if i % 3 else b"line")
    body = bytes(rows[: 12 * page]).ljust(12 * page, b"\x00")
    return bytes(header) + body


FILES = {
    "tolva.dll": lambda: fake_library("tolva.dll", 0x746F6C76, 4096),
    "tolvaPrefs.dll": lambda: fake_library("tolvaPrefs.dll", 0x70726566, 24 * 1024),
    os.path.join("support", "kerfset.shx"): shape_file,
    os.path.join("support", "arvex.lin"): line_types,
    "TolvaDllDB.sqlite": database,
}


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    for rel, make in FILES.items():
        path = os.path.join(argv[1], rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "wb") as f:
            f.write(make())
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main(sys.argv)
