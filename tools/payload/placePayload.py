#!/usr/bin/env python3
"""Places the payload's section of a linked exe at a page-aligned file offset.

usage: placePayload.py EXE [SECTION]

The linker lays the sections out one after the other at its file alignment
(512 bytes), so where the payload's section (SECTION, default .payload) starts
in the file depends on the size of everything before it. Wine maps a section
of an image from the file only when its data starts on a page (4096 bytes);
otherwise it reads the whole section at load, and the start-up grows with the
payload. Windows maps every section either way.

This inserts zero bytes in front of the section's data, so that it starts on
a page, and moves the file offsets that point at or past it (the later
sections, a symbol table, debug data) by as much. The zeros become the tail
of the section before it in the file, beyond that section's size in memory
(which the loader does not map): the sections stay contiguous, as the
signature's digest, which covers the sections' data in file order, expects.
Nothing that the loader maps moves: addresses in memory stay as the linker
made them. The header
checksum, when the linker set one, is made anew. An exe whose section
already starts on a page is left as it is, so the step can run after every
link. A signed exe is refused: its signature covers the file's layout.
Prints the number of bytes inserted.
"""
import os
import struct
import sys

PAGE = 4096
DEBUG_DIRECTORY, SECURITY_DIRECTORY = 6, 4


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.count, = struct.unpack_from("<H", data, self.pe + 6)
        optional_size, = struct.unpack_from("<H", data, self.pe + 20)
        self.optional = self.pe + 24
        magic, = struct.unpack_from("<H", data, self.optional)
        if magic not in (0x10B, 0x20B):
            raise ValueError("unknown optional header magic %#x" % magic)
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


def place(data, section_name):
    """Returns (new bytes, bytes inserted)."""
    image = Image(data)
    if image.directory(SECURITY_DIRECTORY)[1]:
        raise ValueError("the exe is signed; place the payload before signing")
    found = [s for s in image.sections() if s[1] == section_name]
    if not found or not found[0][3]:
        raise ValueError("no section %s with data" % section_name)
    start = found[0][4]
    pad = -start % PAGE
    if pad == 0:
        return data, 0
    before = [s for s in image.sections() if s[3] and s[4] + s[3] == start]
    if not before:
        raise ValueError("no section's data ends where %s begins" % section_name)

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
    checksum_at = image.optional + 64
    if struct.unpack_from("<I", data, checksum_at)[0]:
        struct.pack_into("<I", data, checksum_at, checksum(data, checksum_at))
    return data, pad


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    path = argv[1]
    section = argv[2] if len(argv) == 3 else ".payload"
    with open(path, "rb") as f:
        data = bytearray(f.read())
    try:
        data, pad = place(data, section)
    except (ValueError, struct.error) as e:
        sys.exit("placePayload: %s: %s" % (path, e))
    if pad:
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.chmod(tmp, os.stat(path).st_mode)
        os.replace(tmp, path)
    print("placePayload: %s: %d bytes inserted before %s" % (os.path.basename(path), pad, section))


if __name__ == "__main__":
    main(sys.argv)
