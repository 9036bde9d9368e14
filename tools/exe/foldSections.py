#!/usr/bin/env python3
"""The linker's own script with two small sections of the C runtime placed
in .data instead of in sections of their own.

usage: foldSections.py LD OUTPUT

Each section of the exe takes whole 512-byte blocks of the file, however
little it holds. Two of them hold a few bytes:

- .CRT, the C runtime's start-up tables (a few dozen bytes of pointers: the
  initialisers, the thread-local callbacks, the terminators), goes at the
  end of .data, which is writable as .CRT is.
- .tls, the template that the loader copies for each thread's thread-local
  block (8 bytes: the runtime's start and end marks), goes at the start of
  .data. The TLS directory names the template by its addresses only, so it
  may lie in any section; at the section's start every byte of it keeps the
  offset from the section's start that it had in a section of its own, which
  is what code with native thread-local variables addresses them by
  (SECREL32).

Everything else is the script that LD prints with --verbose, so a newer
binutils brings its own changes along; where the script does not have the
expected form this stops, and the build with it.
"""
import re
import subprocess
import sys


def default_script(ld):
    text = subprocess.run([ld, "--verbose"], check=True, capture_output=True, text=True).stdout
    parts = text.split("=" * 50)
    if len(parts) < 3:
        sys.exit("foldSections: %s --verbose printed no script" % ld)
    body = parts[1]
    return body[body.index("\n") + 1:]


def output_section(script, name):
    """The span of the statement of output section NAME, from its name to its
    closing brace (the statements hold no nested braces), where its body
    starts, and its body."""
    m = re.search(r"^  %s BLOCK\(__section_alignment__\) :\s*\{" % re.escape(name), script, re.M)
    if not m:
        sys.exit("foldSections: no %s section in the linker's script" % name)
    end = script.index("}", m.end())
    if "{" in script[m.end():end]:
        sys.exit("foldSections: %s has nested braces" % name)
    return m.start(), end + 1, m.end(), script[m.end():end]


def without_section(script, name):
    """SCRIPT without the statement of output section NAME, nor the comment
    right before it, which speaks of that statement; and the statement's
    body."""
    start, end, _, body = output_section(script, name)
    comment = re.search(r"/\*(?:[^*]|\*(?!/))*\*/\s*$", script[:start])
    if comment:
        start = comment.start()
    return script[:start] + script[end:], body


def main():
    ld, output = sys.argv[1], sys.argv[2]
    script = default_script(ld)
    script, crt_body = without_section(script, ".CRT")
    script, tls_body = without_section(script, ".tls")
    if "___tls_start__" not in tls_body or "___tls_end__" not in tls_body:
        sys.exit("foldSections: the .tls section has no start and end symbols")
    _, data_end, data_body_start, _ = output_section(script, ".data")
    closing = data_end - 1
    # Aligned before the first table's start symbol: the tables are read
    # from that symbol on, so no padding may come between.
    # The tables that the script leaves to the linker's own placement (the
    # thread-local initialisers, .CRT$XD*) would make a .CRT section again:
    # they follow the named ones, as they did in their section.
    script = (script[:closing] + "    /* The C runtime's start-up tables. */\n    . = ALIGN(8);" + crt_body
              + "    KEEP (*(SORT(.CRT$*)))\n" + script[closing:])
    # First in the section, which starts on a page as .tls did.
    script = (script[:data_body_start] + "\n    /* The thread-local template, where the section starts. */"
              + tls_body + script[data_body_start:])
    with open(output, "w") as f:
        f.write(script)


if __name__ == "__main__":
    main()
