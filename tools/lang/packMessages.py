#!/usr/bin/env python3
"""Packs the message catalogue's texts into the program, deflated.

usage: packMessages.py MESSAGES_JSON OUT_CPP

MESSAGES_JSON lists the messages in order: {"name", "english", "german"},
where a long text may instead be named as a file beside the list
("englishFile", "germanFile": UTF-8, its lines joined with CR LF, since a
multi-line edit control breaks lines only there; the file's own last line
end is not part of the text, and an empty first line is a blank line above
the title).

OUT_CPP gets the message names in that order and one zlib stream of all texts
as UTF-8, each followed by a NUL: the English text of a message, then its
German text, message after message. Stored so, the texts take about two
fifths of the bytes that literals took in the exe.
"""
import json
import os
import sys
import zlib


def text_of(entry, language, folder):
    if language in entry:
        return entry[language]
    with open(os.path.join(folder, entry[language + "File"]), "rb") as f:
        lines = f.read().decode("utf-8").replace("\r\n", "\n")
    if lines.endswith("\n"):
        lines = lines[:-1]
    return lines.replace("\n", "\r\n")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source, out = argv[1], argv[2]
    folder = os.path.dirname(os.path.abspath(source))
    with open(source, "rb") as f:
        messages = json.loads(f.read().decode("utf-8"))
    names, blob = [], bytearray()
    for entry in messages:
        names.append(entry["name"])
        for language in ("english", "german"):
            text = text_of(entry, language, folder).encode("utf-8")
            if b"\0" in text:
                sys.exit("packMessages: %s (%s) holds a NUL" % (entry["name"], language))
            blob += text + b"\0"
    if len(set(names)) != len(names):
        sys.exit("packMessages: a message is listed twice")
    packed = zlib.compress(bytes(blob), 9)
    if zlib.decompress(packed) != blob:
        sys.exit("packMessages: the packed texts do not read back")
    rows = [", ".join("%d" % b for b in packed[i:i + 24]) for i in range(0, len(packed), 24)]
    text = [
        "// Made by tools/lang/packMessages.py from %s; edit that instead." % os.path.basename(source),
        '#include "lang/messageTexts.h"',
        "",
        "extern const std::uint16_t kMessageNames[] = {",
        "".join("    %s,\n" % n for n in names).rstrip("\n"),
        "};",
        "extern const unsigned kMessageCount = %d;" % len(names),
        "extern const unsigned char kMessageTexts[] = {",
        ",\n".join("    " + r for r in rows),
        "};",
        "extern const unsigned kMessageTextsSize = %d;" % len(packed),
        "extern const unsigned kMessageTextsInflatedSize = %d;" % len(blob),
        "",
    ]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main(sys.argv)
