#!/usr/bin/env python3
"""Writes a realistic stand-in for the product's seven files into OUT_DIR.

usage: makePayload.py OUT_DIR [--scale=N]
       makePayload.py --check STREAM_DIR SOURCE_DIR


The files are made so that their zlib streams (level 6, as tools/payload/zpack.py
makes them) come within 0.5% of the product's stream sizes, and the programs
and libraries compress about 2.7 to 1, like real x86 code with its strings and
tables. --scale=N makes every file N times longer (the same bytes continued),
for the memory figure. Everything follows from fixed seeds, so two runs write
the same bytes; a stamp file makes a repeated call with the same arguments
and the same generator a no-op.

--check compares the streams that the build made (STREAM_DIR/<id>.z, as
zpack.py names them) with the targets, prints "payload.<file> <stream bytes>
<target> <file bytes>" lines, and fails when one is off by more than 2%.
"""
import hashlib
import os
import random
import struct
import sys
import zlib

# Installed name, stream size of the product's own file (bytes), kind, seed.
FILES = [
    ("tolva.dll", 118881, "program", 0x746F6C76),
    ("tolvaPrefs.dll", 2321115, "program", 0x70726566),
    ("Arvex.exe", 2622722, "program", 0x41727678),
    ("ArvexUninst.exe", 1660698, "program", 0x556E696E),
    ("support/kerfset.shx", 3541, "shapes", 0x6B657266),
    ("support/arvex.lin", 67, "linetypes", 0x6C696E65),
    ("TolvaDllDB.sqlite", 902, "database", 0x73716C74),
]
TOLERANCE = 0.005  # the generator's own aim; the benchmark accepts 2%

WORDS = ("file path folder install setup error warning value key section tolva "
         "kerf shape line layer drawing entity block insert attribute database "
         "record table index column row open close read write create delete "
         "update query result status option default user system program version "
         "module library handle window dialog button label text message string "
         "buffer memory size count length offset width height color style font "
         "invalid missing unable failed success cannot found access denied").split()


def stream_size(data):
    c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
    return len(c.compress(data) + c.flush(zlib.Z_FINISH))


# ---- programs and libraries ------------------------------------------------
# 4 KiB pages of three kinds, drawn at random: code (instructions from a
# table of common 32-bit encodings, with pointer-like and small operands),
# read-only data (identifiers and messages, ANSI and UTF-16) and tables
# (pointers into the image, small integers, zero padding).

PAGE = 4096
IDIOMS = 2000       # distinct recurring instruction sequences per image
IDIOM_SHARE = 0.7   # share of idioms among the instruction picks
CODE_SHARE = 0.62   # share of code pages; then read-only data, then tables
RDATA_SHARE = 0.22

# Opcode bytes, operand kind, weight. Operands: b = disp8/imm8 (small,
# aligned), d = imm32 (small value), p = pointer into the image, r = rel32.
INSTRUCTIONS = [
    (b"\x55", "", 30), (b"\x8b\xec", "", 30), (b"\x5d", "", 30), (b"\xc3", "", 30),
    (b"\x8b\x45", "b", 60), (b"\x89\x45", "b", 50), (b"\x8b\x4d", "b", 40),
    (b"\x8b\x55", "b", 30), (b"\x8d\x45", "b", 30), (b"\x8d\x4d", "b", 25),
    (b"\xe8", "r", 70), (b"\xff\x15", "p", 30), (b"\x68", "p", 25), (b"\x6a", "b", 40),
    (b"\x83\xc4", "b", 30), (b"\x83\xec", "b", 15), (b"\x85\xc0", "", 40),
    (b"\x74", "b", 40), (b"\x75", "b", 35), (b"\xeb", "b", 20), (b"\x0f\x84", "r", 15),
    (b"\x0f\x85", "r", 12), (b"\x33\xc0", "", 20), (b"\x50", "", 40), (b"\x51", "", 20),
    (b"\x52", "", 15), (b"\x56", "", 25), (b"\x57", "", 20), (b"\x5e", "", 25),
    (b"\x5f", "", 20), (b"\x8b\xf0", "", 15), (b"\x8b\xce", "", 15), (b"\xc7\x45", "bd", 25),
    (b"\xa1", "p", 15), (b"\xa3", "p", 10), (b"\x8b\x0d", "p", 10), (b"\x3b\xc3", "", 10),
    (b"\x83\xf8", "b", 20), (b"\x83\x7d", "bb", 20), (b"\x8b\x46", "b", 25),
    (b"\x89\x46", "b", 20), (b"\x8b\x06", "", 10), (b"\x8b\x01", "", 10),
    (b"\xff\x50", "b", 15), (b"\xff\x52", "b", 10), (b"\xc2", "w", 10), (b"\x90", "", 5),
    (b"\xcc", "", 8), (b"\x40", "", 10), (b"\x48", "", 8), (b"\x0f\xb6\x45", "b", 8),
]


class ProgramMaker:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.image_base = 0x10000000 + (seed & 0xFF) * 0x100000
        self.ops = [i[:2] for i in INSTRUCTIONS]
        self.op_weights = [i[2] for i in INSTRUCTIONS]
        self.disp8 = [4 * k for k in range(-16, 32)]
        # Call targets and imported functions repeat, as in a real image.
        self.imports = [self.image_base + 0x80000 + 4 * k for k in range(300)]
        self.globals_ = [self.image_base + 0x90000 + 4 * self.rng.randrange(8192)
                         for _ in range(600)]
        self.run_kind, self.run_left = None, 0
        self.pool = []
        for opcode, kinds in self.rng.choices(self.ops, self.op_weights, k=200000):
            self.pool.append(opcode + b"".join(self.operand(k) for k in kinds))
        self.idioms = [b"".join(self.rng.choices(self.pool, k=self.rng.randrange(3, 9)))
                       for _ in range(IDIOMS)]

    def operand(self, kind):
        rng = self.rng
        if kind == "b":
            return struct.pack("<b", rng.choice(self.disp8) if rng.random() < 0.8
                               else rng.randrange(-128, 128))
        if kind == "w":
            return struct.pack("<H", 4 * rng.randrange(8))
        if kind == "d":
            v = rng.choice((0, 1, 0xFFFFFFFF, rng.randrange(256), rng.randrange(65536)))
            return struct.pack("<I", v)
        if kind == "p":
            pool = self.imports if rng.random() < 0.5 else self.globals_
            return struct.pack("<I", rng.choice(pool))
        # rel32: a call or jump anywhere within 1 MiB
        return struct.pack("<i", rng.randrange(-0x100000, 0x100000))

    def code_page(self):
        # Instructions come from ready instances, which is far faster than
        # encoding each one: mostly from a set of idioms (prologues, calls with
        # their argument pushes, loops) that recur across the image as they do
        # in compiled code, the rest from a pool large enough that an instance
        # seldom repeats within deflate's 32 KiB window.
        rng = self.rng
        parts = [rng.choice(self.idioms) if rng.random() < IDIOM_SHARE else rng.choice(self.pool)
                 for _ in range(700)]
        return b"".join(parts)[:PAGE].ljust(PAGE, b"\xcc")

    def text(self):
        rng = self.rng
        words = rng.choices(WORDS, k=rng.randrange(2, 8))
        if rng.random() < 0.5:
            return "".join(w.capitalize() for w in words)  # an identifier
        return " ".join(words).capitalize() + rng.choice((".", ": %s", " (%d)", ""))

    def rdata_page(self):
        out = bytearray()
        while len(out) < PAGE:
            s = self.text()
            if self.rng.random() < 0.4:
                out += s.encode("utf-16-le") + b"\0\0"
            else:
                out += s.encode("ascii") + b"\0"
                out += b"\0" * (-len(out) % 4)
        return bytes(out[:PAGE])

    def table_page(self):
        rng = self.rng
        out = bytearray()
        while len(out) < PAGE:
            r = rng.random()
            if r < 0.4:  # a vtable or jump table: ascending pointers into the image
                at = self.image_base + 0x1000 * rng.randrange(1, 0x70)
                for _ in range(rng.randrange(4, 24)):
                    at += 4 * rng.choice((1, 1, 2, 4, 8, 16, 32))
                    out += struct.pack("<I", at)
            elif r < 0.75:  # a table of records: small numbers, flags, ids
                flags = rng.randrange(8)
                for k in range(rng.randrange(8, 64)):
                    out += struct.pack("<HHI", k, flags, rng.choice((0, 1, rng.randrange(256))))
            else:  # alignment padding
                out += b"\0" * rng.choice((16, 32, 64, 256, 512))
        return bytes(out[:PAGE])

    def page(self):
        # Pages of one kind come in runs, as sections do in an image, so code
        # meets the idioms of nearby code within deflate's window.
        if self.run_left == 0:
            r = self.rng.random()
            self.run_kind = (self.code_page if r < CODE_SHARE else
                             self.rdata_page if r < CODE_SHARE + RDATA_SHARE else self.table_page)
            self.run_left = self.rng.randrange(4, 33)
        self.run_left -= 1
        return self.run_kind()

    def make(self, length):
        head = bytearray(PAGE)
        head[:2] = b"MZ"
        head[0x3C:0x40] = struct.pack("<I", 0x80)
        head[0x40:0x80] = b"This program cannot be run in DOS mode.\r\r\n$".ljust(0x40, b"\0")
        head[0x80:0x84] = b"PE\0\0"
        out = [bytes(head)]
        size = PAGE
        while size < length:
            p = self.page()
            out.append(p)
            size += len(p)
        return b"".join(out)[:length]


# ---- the small data files --------------------------------------------------

def shapes(seed, length):
    """A shape font: a header, then shape records of small vector codes."""
    rng = random.Random(seed)
    out = bytearray(b"AutoCAD-86 shapes 1.0\r\n\x1a")
    n = 1
    while len(out) < length:
        name = ("KERF%03d" % n).encode("ascii") + b"\0"
        codes = bytearray()
        for _ in range(rng.randrange(6, 40)):
            if rng.random() < 0.6:  # a vector: length and direction in one byte
                codes.append(rng.randrange(1, 16) << 4 | rng.randrange(16))
            else:  # a special code with its operands
                codes += bytes((rng.choice((1, 2, 8, 9, 10, 12)), rng.randrange(256), rng.randrange(256)))
        codes.append(0)
        out += struct.pack("<HH", n, len(name) + len(codes)) + name + codes
        n += 1
    return bytes(out[:length])


def linetypes(seed, length):
    rng = random.Random(seed)
    out = bytearray(b";; Arvex line types\r\n")
    n = 1
    while len(out) < length:
        dashes = ",".join("%g" % (rng.choice((1, -1)) * rng.randrange(1, 20) / 8) for _ in range(4))
        out += b"*ARVEX_KERF%d,Kerf %d __ . __\r\nA,%s\r\n" % (n, n, dashes.encode("ascii"))
        n += 1
    return bytes(out[:length])


def database(seed, length):
    """SQLite-like: 4 KiB pages, each with a few rows at its end, zeros between."""
    rng = random.Random(seed)
    page0 = bytearray(PAGE)
    page0[:16] = b"SQLite format 3\x00"
    page0[16:18] = struct.pack(">H", PAGE)
    pages = [bytes(page0)]
    size = PAGE
    row = 1
    while size < length:
        body = bytearray()
        for _ in range(rng.randrange(6, 16)):
            body += b"%d|tolva-entry-%05d|%s|%d\n" % (row, row, rng.choice((b"kerf", b"line")),
                                                    rng.randrange(1000))
            row += 1
        page = bytearray(PAGE)
        page[0] = 13  # a table leaf
        page[PAGE - len(body):] = body
        pages.append(bytes(page))
        size += PAGE
    return b"".join(pages)[:length]


def generator(kind, seed):
    if kind == "program":
        return lambda n: ProgramMaker(seed).make(n)
    return lambda n: {"shapes": shapes, "linetypes": linetypes, "database": database}[kind](seed, n)


def fit_length(make, target):
    """A file length whose stream comes near `target`, found on the prefixes
    of a generous buffer: secant steps, for small files then a bisection."""
    length = 3 * target
    big = make(length)
    while stream_size(big) < target * 1.05:
        length *= 2
        big = make(length)
    def size_at(n):
        return stream_size(big[:n])
    n = length * target // stream_size(big)
    s = size_at(n)
    for _ in range(12):
        if abs(s - target) <= max(1, target * TOLERANCE / 4):
            break
        n = max(1, min(len(big), int(n * target / s)))
        s = size_at(n)
    best = (abs(s - target), n)
    if target < 20000:
        # Small files: the stream grows by steps and plateaus (runs of zeros),
        # so bisect for the first length that reaches the target, then take
        # the nearest of its neighbours.
        lo, hi = 1, len(big)
        while lo < hi:
            mid = (lo + hi) // 2
            if size_at(mid) < target:
                lo = mid + 1
            else:
                hi = mid
        for m in range(max(1, lo - 64), min(len(big), lo + 64) + 1):
            best = min(best, (abs(size_at(m) - target), m))
    if best[0] > target * TOLERANCE:
        sys.exit("makePayload: cannot come near %d bytes of stream" % target)
    return best[1]


def check(stream_dir, source_dir):
    bad = 0
    for rel, target, _, _ in FILES:
        ident = os.path.basename(rel).replace(".", "_")
        stream = os.path.getsize(os.path.join(stream_dir, ident + ".z"))
        size = os.path.getsize(os.path.join(source_dir, rel))
        print("payload.%s %d %d %d" % (rel.replace("/", "\\"), stream, target, size))
        if abs(stream - target) > 0.02 * target:
            print("makePayload: %s: stream of %d bytes, more than 2%% off %d" % (rel, stream, target),
                  file=sys.stderr)
            bad += 1
    return 1 if bad else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--check":
        sys.exit(check(argv[2], argv[3]))
    args = [a for a in argv[1:] if not a.startswith("--")]
    scale = 1
    for a in argv[1:]:
        if a.startswith("--scale="):
            scale = int(a[len("--scale="):])
        elif a.startswith("--"):
            sys.exit(__doc__)
    if len(args) != 1 or scale < 1:
        sys.exit(__doc__)
    out_dir = args[0]
    with open(__file__, "rb") as f:
        stamp_text = "%s scale=%d\n" % (hashlib.sha256(f.read()).hexdigest(), scale)
    stamp = os.path.join(out_dir, ".stamp")
    if os.path.exists(stamp) and open(stamp).read() == stamp_text and \
            all(os.path.exists(os.path.join(out_dir, f[0])) for f in FILES):
        return
    if os.path.exists(stamp):
        os.remove(stamp)
    for rel, target, kind, seed in FILES:
        make = generator(kind, seed)
        n = fit_length(make, target)
        data = make(n * scale)
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
        z = stream_size(data) if scale == 1 else None
        print("makePayload: %-20s %10d bytes%s" % (
            rel, len(data), "" if z is None else ", stream %d (target %d), %.2f:1" % (z, target, len(data) / z)))
    with open(stamp, "w") as f:
        f.write(stamp_text)


if __name__ == "__main__":
    main(sys.argv)
