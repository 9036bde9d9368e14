#!/usr/bin/env python3
"""Payload of a test build of the setup program, made from the good streams.

usage: testVariant.py STREAM_DIR OUT_DIR --symbol-prefix=PREFIX (--cut|--damage)=ID ID...

STREAM_DIR holds ID.z for every ID (zpack.py's output); the IDs come in the
order of the table. Writes OUT_DIR/payloadBlobs.s and OUT_DIR/payloadSizes.h
in zpack.py's form, every stream the good one except ID:
  --cut=ID     ID's stream is its first half, and the table describes those
               bytes: the program's check passes and the extraction fails the
               way a cut-off stream does.
  --damage=ID  ID's stream has its middle byte inverted, and the table still
               describes the good stream: the program's check must refuse it.
"""
import os
import sys

from zpack import write_blobs, write_file, write_table


def main(argv):
    if len(argv) < 6 or not argv[3].startswith("--symbol-prefix="):
        sys.exit(__doc__)
    stream_dir, out_dir = argv[1], argv[2]
    prefix = argv[3][len("--symbol-prefix="):]
    how, sep, target = argv[4].partition("=")
    idents = argv[5:]
    if not sep or how not in ("--cut", "--damage") or target not in idents:
        sys.exit(__doc__)
    os.makedirs(out_dir, exist_ok=True)
    blobs, table = [], []
    for ident in idents:
        blob = os.path.abspath(os.path.join(stream_dir, ident + ".z"))
        with open(blob, "rb") as f:
            stream = f.read()
        if ident == target:
            if how == "--cut":
                embedded = stream[:len(stream) // 2]
                described = embedded
            else:
                middle = len(stream) // 2
                embedded = stream[:middle] + bytes([stream[middle] ^ 0xFF]) + stream[middle + 1:]
                described = stream
            blob = os.path.abspath(os.path.join(out_dir, ident + ".z"))
            write_file(blob, embedded)
        else:
            described = stream
        blobs.append((ident, blob))
        table.append((ident, described))
    write_blobs(out_dir, prefix, blobs)
    write_table(out_dir, table)


if __name__ == "__main__":
    main(sys.argv)
