#!/usr/bin/env python3
"""Makes the benchmark table from the samples that bench/run collected.

usage: report.py RESULT_FILE...

Each file holds lines "<key> <value>"; a key may repeat (one line per run).
Lines "payload.<file> <stream> <target> <file bytes>" describe the payload.
Prints the table (Markdown): figure, ours, floor, ratio, target, met; each
value is the median of its runs, each ratio the median of ours over the median
of its floor. Then the largest contributors to the stub, when the size report
gave them.
"""
import statistics
import sys
from collections import defaultdict

KIB = 1024.0


def load(paths):
    samples = defaultdict(list)
    for path in paths:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[0].startswith("payload."):
                    samples[parts[0]] = [float(p) for p in parts[1:]]
                elif len(parts) == 2:
                    try:
                        samples[parts[0]].append(float(parts[1]))
                    except ValueError:
                        pass
    return samples


def med(samples, key):
    values = samples.get(key)
    return statistics.median(values) if values else None


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "ms":
        return "%.0f ms" % value
    if unit == "s":
        return "%.2f s" % value
    if unit == "KiB":
        return "%.0f KiB" % (value / KIB)
    return "%g" % value


def row(figure, ours, floor, unit, target, met, runs, peer=None, ours_vs_peer=None):
    """ours_vs_peer: our figure measured the peer's way, when it differs."""
    ratio = "%.2fx" % (ours / floor) if ours is not None and floor else "-"
    mine = ours if ours_vs_peer is None else ours_vs_peer
    peer_ratio = "%.2fx" % (mine / peer) if mine is not None and peer else "-"
    verdict = "-" if met is None else ("yes" if met else "NO")
    return "| %s | %s | %s | %s | %s | %s | %s | %s |" % (
        figure + ("" if runs is None else " (n=%d)" % runs), fmt(ours, unit), fmt(floor, unit), ratio,
        fmt(peer, unit) if peer is not None else "-", peer_ratio, target, verdict)


def main(argv):
    s = load(argv[1:])
    n = lambda key: len(s.get(key, [])) or None
    lines = ["| figure | ours | floor | ours/floor | peer (NSIS) | ours/peer | target | met |",
             "|---|---|---|---|---|---|---|---|"]

    ours, floor = med(s, "x1.install.ours"), med(s, "x1.install.floor")
    ok = s.get("x1.install.ok", [])
    met = None if ours is None or not floor else ours / floor <= 1.25
    lines.append(row("installation run, click to summary box", ours, floor, "ms", "<= 1.25x floor", met,
                     n("x1.install.ours")))
    ours10, floor10 = med(s, "x10.install.ours"), med(s, "x10.install.floor")
    if ours10 is not None:
        lines.append(row("installation run, 10x payload", ours10, floor10, "ms", "(info)", None,
                         n("x10.install.ours")))

    peer = med(s, "unattended.peer")
    if peer is not None:
        ours = med(s, "unattended.ours")
        line = row("unattended installation, /S, process start to end", ours, None, "ms", "<= 0.90x peer",
                   None if ours is None else ours <= 0.90 * peer, n("unattended.peer"), peer)
        # No samples of ours: it did not install by itself within the time-out.
        lines.append(line if ours is not None else line.replace("| - |", "| n/a |", 1))

    ours, floor = med(s, "startup.ours"), med(s, "startup.floor")
    peer, ours_sent = med(s, "startup.peer"), med(s, "startup.ours.sent")
    met = None if ours is None or not floor else ours / floor <= 1.10 and (peer is None or ours_sent < peer)
    lines.append(row("start-up to idle first page", ours, floor, "ms", "<= 1.10x floor, faster than the peer",
                     met, n("startup.ours"), peer, ours_sent))
    if "startup.ours10x" in s:
        lines.append(row("start-up, exe with 10x payload", med(s, "startup.ours10x"), floor, "ms", "(info)",
                         None, n("startup.ours10x")))

    stub, floor_size = med(s, "size.stub"), med(s, "size.floor")
    lines.append(row("stub size (shipped 32-bit exe minus streams and pictures)", stub, floor_size, "KiB",
                     "<= 256 KiB", None if stub is None else stub <= 256 * KIB, None, med(s, "size.peer.stub")))
    lines.append(row("exe size, 32-bit, realistic payload", med(s, "size.bench32.exe"), None, "KiB", "(info)",
                     None, None, med(s, "size.peer.exe")))

    # What the run allocates is the target; the working set also counts the
    # payload's image pages that the run reads, wherever the system maps the
    # image lazily (Wine, Windows), so it is information.
    for tag, label in (("x1", "realistic payload"), ("x10", "10x payload")):
        private = med(s, tag + ".memory.ours.private.growth")
        if private is not None:
            lines.append(row("private-bytes growth during install (memory the run allocates), " + label, private,
                             med(s, tag + ".memory.floor.private.growth"), "KiB", "< 1024 KiB",
                             private < KIB * KIB, n(tag + ".memory.ours.private.growth")))
        growth = med(s, tag + ".memory.ours.growth")
        if growth is None:
            continue
        lines.append(row("working-set growth during install (with the payload pages read), " + label, growth,
                         med(s, tag + ".memory.floor.growth"), "KiB", "(info)", None,
                         n(tag + ".memory.ours.growth")))
        lines.append(row("peak working set during install, " + label, med(s, tag + ".memory.ours.peak"),
                         None, "KiB", "(info; idle first page: %s)" % fmt(med(s, tag + ".memory.ours.idle"), "KiB"),
                         None, None))

    ours, floor = med(s, "build.ours"), med(s, "build.floor")
    lines.append(row("rebuild after one payload file changed", ours, floor, "s", "<= 1.2x floor",
                     None if ours is None or not floor else ours / floor <= 1.2, n("build.ours")))
    print("\n".join(lines))
    if "startup.peer" in s:
        print("\nStart-up against the peer: ours until a sent message comes back from its visible first page "
              "(%s), the peer's way, since the peer answers no settle ping." % fmt(med(s, "startup.ours.sent"), "ms"))

    if ok and min(ok) < 1:
        print("\nWARNING: %d of %d installation runs did not end with the success message or did not "
              "write the floor's files" % (sum(1 for v in ok if v < 1), len(ok)))
    phases = [("first", "click to tolva.dll written: checks, folders, first file"),
              ("payload", "the other six payload files"),
              ("settings", "arvex.ini twice, arvex.lsp"),
              ("links", "three shortcuts, unInstall.ini"),
              ("box", "summary box up")]
    if any("x1.phase." + p in s for p, _ in phases):
        print("\nWhere the installation run goes (realistic payload; medians, from the files' write times):\n")
        print("| phase | ours | floor |")
        print("|---|---|---|")
        for p, label in phases:
            print("| %s | %s | %s |" % (label, fmt(med(s, "x1.phase." + p), "ms"),
                                       fmt(med(s, "x1.floorphase." + p), "ms")))
        print("| (whole span, click to summary box) | %s | %s |" % (fmt(med(s, "x1.install.ours"), "ms"),
                                                                   fmt(med(s, "x1.install.floor"), "ms")))
    payload = [(k[len("payload."):], v) for k, v in s.items() if k.startswith("payload.")]
    if payload:
        print("\nPayload of the benchmark build (zlib level 6):\n")
        print("| file | stream bytes | target | off by | file bytes | compressed |")
        print("|---|---|---|---|---|---|")
        for name, (stream, target, size) in payload:
            print("| %s | %d | %d | %+.2f%% | %d | %.2f:1 |" % (name, stream, target,
                                                           100.0 * (stream - target) / target, size,
                                                           size / stream))
    contrib = sorted(((k[len("contrib."):], v[0]) for k, v in s.items()
                      if k.startswith("contrib.") and not k.startswith("contrib.total")), key=lambda kv: -kv[1])
    if contrib:
        print("\nThe largest contributors to the 32-bit exe without its streams (linker map of build-bench32, "
              "bytes in file sections; the resource object includes the pictures):\n")
        print("| contributor | KiB |")
        print("|---|---|")
        for name, size in contrib:
            # sizeReport.py writes the blanks of its own group names as "_";
            # an archive's name keeps its own (libgcc_eh.a).
            if name.startswith(("ours:", "(")):
                name = name.replace("_", " ")
            print("| %s | %.1f |" % (name.replace("ours-all", "our code, all objects"), size / KIB))


if __name__ == "__main__":
    main(sys.argv)
