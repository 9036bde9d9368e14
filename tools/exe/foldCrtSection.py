#!/usr/bin/env python3
"""The linker's own script with the C runtime's start-up tables (.CRT) placed
at the end of .data instead of in a section of their own.

usage: foldCrtSection.py LD OUTPUT

.CRT holds a few dozen bytes of pointers (the initialisers, the thread-local
callbacks, the terminators); as a section of its own it costs a whole
512-byte block of the file. At the end of .data, which is writable as .CRT
is, it shares that section's last block. Everything else is the script that
LD prints with --verbose, so a newer binutils brings its own changes along;
where the script does not have the expected form this stops, and the build
with it.
"""
import re
import subprocess
import sys


def default_script(ld):
    text = subprocess.run([ld, "--verbose"], check=True, capture_output=True, text=True).stdout
    parts = text.split("=" * 50)
    if len(parts) < 3:
        sys.exit("foldCrtSection: %s --verbose printed no script" % ld)
    body = parts[1]
    return body[body.index("\n") + 1:]


def output_section(script, name):
    """The span of the statement of output section NAME, from its name to its
    closing brace (the statements hold no nested braces), and its body."""
    m = re.search(r"^  %s BLOCK\(__section_alignment__\) :\s*\{" % re.escape(name), script, re.M)
    if not m:
        sys.exit("foldCrtSection: no %s section in the linker's script" % name)
    end = script.index("}", m.end())
    if "{" in script[m.end():end]:
        sys.exit("foldCrtSection: %s has nested braces" % name)
    return m.start(), end + 1, script[m.end():end]


def main():
    ld, output = sys.argv[1], sys.argv[2]
    script = default_script(ld)
    crt_start, crt_end, crt_body = output_section(script, ".CRT")
    script = script[:crt_start] + script[crt_end:]
    _, data_end, _ = output_section(script, ".data")
    closing = data_end - 1
    # Aligned before the first table's start symbol: the tables are read
    # from that symbol on, so no padding may come between.
    # The tables that the script leaves to the linker's own placement (the
    # thread-local initialisers, .CRT$XD*) would make a .CRT section again:
    # they follow the named ones, as they did in their section.
    script = (script[:closing] + "    /* The C runtime's start-up tables. */\n    . = ALIGN(8);" + crt_body
              + "    KEEP (*(SORT(.CRT$*)))\n" + script[closing:])
    with open(output, "w") as f:
        f.write(script)


if __name__ == "__main__":
    main()
