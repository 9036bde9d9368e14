#!/usr/bin/env python3
"""Builds the benchmark's peer setup program with NSIS (bench/peer.nsi).

usage: makePeer.py OUT_EXE PAYLOAD_DIR TARGET

TARGET is an NSIS target, x86-unicode (the 32-bit exe, as ours ships) or
amd64-unicode (for a Wine that runs only 64-bit programs). The licence page
shows the English licence text of our own licence pane, taken from
src/lang/licence.en.txt, so both first pages hold the same text.
"""
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def licence_text():
    # Read as the build reads it for our own licence pane.
    sys.path.insert(0, os.path.join(ROOT, "tools", "lang"))
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    import packMessages
    text = packMessages.text_of({"englishFile": "licence.en.txt"}, "english", os.path.join(ROOT, "src", "lang"))
    if not text.strip():
        sys.exit("makePeer: no English licence text in src/lang/licence.en.txt")
    return text


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    out, payload, target = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    licence = os.path.splitext(out)[0] + "-licence.txt"
    # UTF-16 with its byte-order mark: NSIS reads it as Unicode text.
    with open(licence, "wb") as f:
        f.write("\ufeff".encode("utf-16-le") + licence_text().encode("utf-16-le"))
    cmd = ["makensis", "-V2", "-DPAYLOAD=" + payload, "-DLICENCE=" + licence, "-DOUTFILE=" + out,
           "-DTARGET=" + target, os.path.join(ROOT, "bench", "peer.nsi")]
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit("makePeer: makensis failed:\n" + result.stdout)


if __name__ == "__main__":
    main(sys.argv)
