#!/usr/bin/env python3
"""Finishes a linked exe of the setup program, in place.

usage: postLink.py EXE [--no-payload]

Every program built from the setup program's sources (the shipped exe and
each test build of it) goes through the same steps after its link, so that
a test build lies in the file as the shipped exe does:

1. The payload's section (.payload) is moved to a page-aligned file offset.
   The linker lays the sections out one after the other at its file
   alignment (512 bytes), so where the section starts in the file depends on
   the size of everything before it. Wine maps a section of an image from
   the file only when its data starts on a page (4096 bytes); otherwise it
   reads the whole section at load, and the start-up grows with the payload.
   Windows maps every section either way.
   Zero bytes are inserted in front of the section's data, and the file
   offsets that point at or past it (the later sections, a symbol table,
   debug data) move by as much. The zeros become the tail of the section
   before it in the file, beyond that section's size in memory (which the
   loader does not map): the sections stay contiguous, as the signature's
   digest, which covers the sections' data in file order, expects. Nothing
   that the loader maps moves: addresses in memory stay as the linker made
   them. A section that already starts on a page stays where it is.
   --no-payload: the exe carries none (a probe of the packaging checks).

2. IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP and IMAGE_FILE_NET_RUN_FROM_SWAP are
   set in the COFF header: the loader then copies the whole image to the
   swap file before it runs, so a share or a USB stick that drops away
   mid-run cannot fault the program while it pages in code. GNU ld has no
   option for these two flags.

3. The header checksum is made anew for the finished bytes, as imagehlp's
   CheckSumMappedFile computes it: signing tools keep a valid one.

The steps run before signing, since the signature covers the header and the
file's layout: a signed exe is refused. Running them twice changes nothing.
Prints what it did.
"""
import os
import struct
import sys

PAGE = 4096
PAYLOAD_SECTION = ".payload"
DEBUG_DIRECTORY, SECURITY_DIRECTORY = 6, 4
RUN_FROM_SWAP = 0x0400 | 0x0800  # removable media, network


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.count, = struct.unpack_from("<H", data, self.pe + 6)
        # The COFF header's Characteristics, after "PE\0\0" and 18 bytes.
        self.characteristics = self.pe + 22
        optional_size, = struct.unpack_from("<H", data, self.pe + 20)
        self.optional = self.pe + 24
        magic, = struct.unpack_from("<H", data, self.optional)
        if magic not in (0x10B, 0x20B):
            raise ValueError("unknown optional header magic %#x" % magic)
        self.checksum_at = self.optional + 64
        # The data directories follow the fields that differ between PE32 and PE32+.
        self.directories = self.optional + (96 if magic == 0x10B else 112)
        self.table = self.optional + optional_size

    def sections(self):
        """(header offset, name, virtual address, raw size, raw offset) of each section."""
        for i in range(self.count):
            at = self.table + 40 * i
            name = self.data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
            _, address, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, at + 8)
            yield at, name, address, raw_size, raw_offset

    def directory(self, index):
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def file_offset(self, rva):
        for _, _, address, raw_size, raw_offset in self.sections():
            if address <= rva < address + raw_size:
                return raw_offset + rva - address
        return None


def checksum(data, checksum_at):
    """The PE header checksum (as imagehlp's CheckSumMappedFile computes it)."""
    padded = bytes(data) + b"\0" * (len(data) % 2)
    total = 0
    for i, (word,) in enumerate(struct.iter_unpack("<H", padded)):
        if i * 2 in (checksum_at, checksum_at + 2):
            continue
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) & 0xFFFF) + len(data)


def place_payload(data, image):
    """Moves the payload's section to a page of the file; returns the bytes inserted."""
    found = [s for s in image.sections() if s[1] == PAYLOAD_SECTION]
    if not found or not found[0][3]:
        raise ValueError("no section %s with data" % PAYLOAD_SECTION)
    start = found[0][4]
    pad = -start % PAGE
    if pad == 0:
        return 0
    before = [s for s in image.sections() if s[3] and s[4] + s[3] == start]
    if not before:
        raise ValueError("no section's data ends where %s begins" % PAYLOAD_SECTION)

    def move(offset_at):
        value, = struct.unpack_from("<I", data, offset_at)
        if value >= start:
            struct.pack_into("<I", data, offset_at, value + pad)

    # Debug directory entries name their data by file offset as well.
    debug_rva, debug_size = image.directory(DEBUG_DIRECTORY)
    debug_at = image.file_offset(debug_rva) if debug_size else None
    for header_at, _, _, raw_size, raw_offset in image.sections():
        if raw_size and raw_offset:
            move(header_at + 20)
    struct.pack_into("<I", data, before[0][0] + 16, before[0][3] + pad)
    if struct.unpack_from("<I", data, image.pe + 12)[0]:  # the COFF symbol table
        move(image.pe + 12)
    if debug_at is not None:
        for entry in range(debug_at, debug_at + debug_size, 28):
            move(entry + 24)
    data[start:start] = bytes(pad)
    return pad


def finish(data, with_payload=True):
    """Returns (finished bytes, bytes inserted before the payload)."""
    data = bytearray(data)
    image = Image(data)
    if image.directory(SECURITY_DIRECTORY)[1]:
        raise ValueError("the exe is signed; finish it before signing")
    pad = place_payload(data, image) if with_payload else 0
    flags, = struct.unpack_from("<H", data, image.characteristics)
    struct.pack_into("<H", data, image.characteristics, flags | RUN_FROM_SWAP)
    struct.pack_into("<I", data, image.checksum_at, checksum(data, image.checksum_at))
    return data, pad


def main(argv):
    arguments = argv[1:]
    with_payload = "--no-payload" not in arguments
    arguments = [a for a in arguments if a != "--no-payload"]
    if len(arguments) != 1 or arguments[0].startswith("-"):
        sys.exit(__doc__)
    path = arguments[0]
    with open(path, "rb") as f:
        original = f.read()
    try:
        data, pad = finish(original, with_payload)
    except (ValueError, struct.error) as e:
        sys.exit("postLink: %s: %s" % (path, e))
    if data != original:
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.chmod(tmp, os.stat(path).st_mode)
        os.replace(tmp, path)
    done = "run-from-swap flags, checksum"
    if with_payload:
        done = "%d bytes inserted before %s, %s" % (pad, PAYLOAD_SECTION, done)
    print("postLink: %s: %s" % (os.path.basename(path), done))


if __name__ == "__main__":
    main(sys.argv)
