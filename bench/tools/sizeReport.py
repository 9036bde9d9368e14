#!/usr/bin/env python3
"""Size of the setup program's stub, and where its bytes come from.

usage: sizeReport.py EXE PAYLOAD_DIR RESOURCE_DIR [MAP [TOP]]
       sizeReport.py --peer EXE

Prints "key value" lines for bench/report.py:
  size.exe          bytes of EXE
  size.embedded     bytes of EXE that are payload streams (PAYLOAD_DIR/*.z) or
                    pictures (RESOURCE_DIR/*.bmp), found in EXE byte for byte
  size.padding      zero bytes in front of the payload's section, which
                    tools/exe/postLink.py inserts to start it on a page
  size.stub         size.exe - size.embedded - size.padding
With a GNU ld map of a build of the same sources (MAP), it also prints the
largest contributors, as "contrib.<group> bytes" lines: the bytes that each
archive (libstdc++.a, libmingwex.a, ...) or each of our own objects puts into
sections that occupy file space (everything but .bss and debug sections).
With link-time optimisation (the shipped build) our objects count as one.

--peer: the NSIS peer, whose data (the compressed files and its compiled
script) follows the PE image: prints size.peer.exe and size.peer.stub, the
PE image alone (its program, its resources and icons).
"""
import glob
import os
import re
import struct
import sys
from collections import defaultdict


def embedded_bytes(exe, payload_dir, resource_dir):
    """Payload streams and bitmaps that EXE holds. A bitmap resource is the
    .bmp file without its 14-byte file header."""
    data = open(exe, "rb").read()
    total = 0
    for path in sorted(glob.glob(os.path.join(payload_dir, "*.z"))):
        blob = open(path, "rb").read()
        if data.find(blob[:256]) >= 0:
            total += len(blob)
    for path in sorted(glob.glob(os.path.join(resource_dir, "*.bmp"))):
        body = open(path, "rb").read()[14:]
        if data.find(body[:256]) >= 0:
            total += len(body)
    return len(data), total


SECTION = re.compile(r"^(\.[\w$.]+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")
INPUT = re.compile(r"^ (\.[\w$.@~*-]+|\*fill\*|COMMON)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)(?:\s+(\S.*))?)?$")
CONTINUED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def group_of(origin):
    """An archive member counts for its archive, except our own libraries,
    whose objects count one by one; a plain object counts by its source."""
    m = re.match(r"^(.*?)([^/]+\.a)\((.*)\)$", origin)
    if m:
        archive, member = m.group(2), m.group(3)
        if archive.startswith("libarvex_") or archive == "objects.a":
            return "ours: " + member.replace(".obj", "")
        return archive
    if origin == "dll stuff":  # the linker's own import tables
        return "(import tables)"
    if re.search(r"\.ltrans\d*\.ltrans\.o$", origin):
        # Link-time optimisation compiles all our objects (zlib included) into
        # temporary ones, which no longer say which source a byte came from.
        return "ours: (all files, link-time optimised)"
    name = os.path.basename(origin).replace(".obj", "")
    if "/CMakeFiles/" in "/" + origin or origin.startswith("CMakeFiles/"):
        return "ours: " + name
    return name


def contributors(map_path):
    groups = defaultdict(int)
    lines = open(map_path, encoding="utf-8", errors="replace").read().splitlines()
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        sys.exit("sizeReport: %s is not a GNU ld map" % map_path)
    out_section = None
    pending = None
    for line in lines[start + 1:]:
        s = SECTION.match(line)
        if s:
            out_section = s.group(1)
            pending = None
            continue
        counted = out_section and out_section != ".bss" and not out_section.startswith((".debug", ".stab"))
        if pending:
            c = CONTINUED.match(line)
            pending = None
            if c and counted:
                groups[group_of(c.group(3))] += int(c.group(2), 16)
            continue
        m = INPUT.match(line)
        if not m:
            continue
        if m.group(2) is None:  # a long section name; address, size and file follow
            pending = m.group(1)
            continue
        if not counted:
            continue
        size = int(m.group(3), 16)
        if m.group(1) == "*fill*":
            groups["(alignment)"] += size
        elif m.group(4):
            groups[group_of(m.group(4))] += size
    return groups


def section_table(data):
    """(name, virtual size, raw offset, raw size) of each section of the PE
    image `data`."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<HxxxxxxxxxxxxH", data, pe + 6)
    table = pe + 24 + optional
    for i in range(sections):
        at = table + 40 * i
        virtual, _, size, offset = struct.unpack_from("<IIII", data, at + 8)
        yield data[at:at + 8].rstrip(b"\0").decode("ascii", "replace"), virtual, offset, size


def payload_padding(path):
    """The zeros that tools/exe/postLink.py put in front of the
    payload's section to start it on a page: the tail of the section before
    it, beyond that section's size in memory; none of it is the program's."""
    data = open(path, "rb").read(4096)
    alignment = struct.unpack_from("<I", data, struct.unpack_from("<I", data, 0x3C)[0] + 24 + 36)[0]
    sections = list(section_table(data))
    payload = [offset for name, _, offset, size in sections if name == ".payload" and size]
    for _, virtual, offset, size in sections:
        if payload and size and offset + size == payload[0]:
            return max(0, size - (-(-virtual // alignment) * alignment))
    return 0


def pe_image_end(path):
    """Where the last section's file data ends: what follows is an overlay."""
    data = open(path, "rb").read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<HxxxxxxxxxxxxH", data, pe + 6)
    table = pe + 24 + optional
    end = 0
    for i in range(sections):
        size, offset = struct.unpack_from("<II", data, table + 40 * i + 16)
        end = max(end, offset + size)
    return end


def main(argv):
    if len(argv) == 3 and argv[1] == "--peer":
        print("size.peer.exe %d" % os.path.getsize(argv[2]))
        print("size.peer.stub %d" % pe_image_end(argv[2]))
        return
    if len(argv) < 4:
        sys.exit(__doc__)
    exe_size, embedded = embedded_bytes(argv[1], argv[2], argv[3])
    padding = payload_padding(argv[1])
    print("size.exe %d" % exe_size)
    print("size.embedded %d" % embedded)
    print("size.padding %d" % padding)
    print("size.stub %d" % (exe_size - embedded - padding))
    if len(argv) > 4:
        top = int(argv[5]) if len(argv) > 5 else 12
        groups = contributors(argv[4])
        # The streams are not stub; the resource object still holds the pictures.
        groups.pop("ours: payloadBlobs.s", None)
        ours = sum(v for k, v in groups.items() if k.startswith("ours: "))
        print("contrib.total-without-streams %d" % sum(groups.values()))
        print("contrib.ours-all %d" % ours)
        for name, size in sorted(groups.items(), key=lambda kv: -kv[1])[:top]:
            print("contrib.%s %d" % (name.replace(" ", "_"), size))


if __name__ == "__main__":
    main(sys.argv)
