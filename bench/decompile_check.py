#!/usr/bin/env python3
"""Valid sources, compiled, decompiled with zqkshow --source, and the decompiled source
checked with zqksetup --check --strict: how many of them pass, and which warnings the
others get. Every recovered source must also compile back to the same bytes.

Usage: bench/decompile_check.py [--build DIR] [--count N] [--seed N] [--mutated N] [--show N]

The sources come from two places:
- a generator of valid sources (--count of them): every section with random but valid
  values, and texts, words and names that now and then take the shape of another item
  (a number, a Y or N, a file name, a port line, an event, an empty text, a text the
  same as the one before), as a board's own values may;
- the random sources of bench/compare_builds.py (--mutated of them): the example and the
  fuzz seeds, changed at random, of which those that compile are kept.
A recovered source is checked in a folder that holds it alone, so the data-file step
meets no file. It is a measure, not a test: it never fails on its figures, only when a
round trip is not exact.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from random_sources import mutate_source, split_fuzz_input, without_file_ids

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WARNING = re.compile(r"^[^ :][^:]*:\d+(?::\d+)?: warning: (.*)$")

# Values a board may hold whose shape is another item's.
ODD_TEXTS = ["100", "0", "73", "Y", "N", "y", "USERS.DAT", "MODEM.CFG", "ATZ", "CONNECT",
             "1 1 2400 N 0 A 0", "0 3 0 10 X", "> ALL", "1 Y", "2 BUSY", "-", "----",
             "NO CARRIER", "GB7ZQK", "+++", "~", "12:30"]
PLAIN_TEXTS = ["Welcome to the ZQKNET BBS", "Sysop: Tamsel", "Locator IO91WM",
               "Send your comments to the sysop", "73 and good DX", "Ready|Send H for help",
               "VHF packet on 144.650 MHz", "Telephone line on COM1", "ATE0 V1 S0=0|",
               "Please enter your name", "Goodbye, 73", "No new mail", "Hayes modem",
               "TNC2 terminal", "*** CONNECTED to", "MYCALL GB7ZQK"]
WORDS = ["GB7ZQK", "GBR", "EU", "WW", "ZQKNET", "mail", "G4ABC", "NODE1"]
ODD_WORDS = ["100", "0", "Y", "N", "USERS.DAT", "X", "1", "A", "------"]
FILE_NAMES = ["USERS.DAT", "TEMP.DAT", "IDENT.DAT", "MSGS.DAT", "BULL.IDX", "WP.DAT",
              "HELP.TXT", "info.dat", "log", "DIR.LST", "FWD.DAT", "MAIL.IDX", "FILE1.DAT",
              "FILE2.DAT", "HEARD.LOG", "NODES.DAT"]


class generator:
    def __init__(self, rng):
        self.rng = rng
        self.last = None

    def chance(self, p):
        return self.rng.random() < p

    def text(self, odd=0.1):
        """A line_text value; None is an empty text, written as an end mark."""
        r = self.rng.random()
        if r < 0.04:
            value = None
        elif r < 0.07 and self.last:
            value = self.last  # the same as the value before
        elif r < 0.07 + odd:
            value = self.rng.choice(ODD_TEXTS)
        else:
            value = self.rng.choice(PLAIN_TEXTS)
        self.last = value
        return value

    def word(self):
        value = self.rng.choice(ODD_WORDS) if self.chance(0.1) else self.rng.choice(WORDS)
        self.last = value
        return value

    def lines(self):
        out = [";;"]
        rng = self.rng
        letters = rng.sample("ABCDEFGHIJKL", 4)
        comms = rng.sample(range(1, 27), 4)
        ports = rng.randint(1, 4)
        for i in range(ports):
            comm = 0 if self.chance(0.3) else comms[i]
            baud = rng.choice(["110", "150", "300", "600", "1200", "2400", "4800", "9600", "96", "12"])
            parity = rng.choice(["N", "O", "E", "n", "NONE", "EVEN"])
            kind = rng.randint(0, 6)
            letter = letters[i] if self.chance(0.8) else letters[i].lower()
            out.append("%d %d %s %s %d %s %d" % (comm, rng.randint(1, 2), baud, parity, kind,
                                                 letter, rng.randint(0, 255)))
            out.append(self.text_line(self.text()))
            if kind == 3:
                for _ in range(6):
                    out.append(self.text_line(self.text(odd=0.2)))
                out.append(str(rng.randint(0, 255)))
        out.append("------")
        out.append(rng.choice(letters[:ports]))
        for _ in range(3):
            out.append(self.word())
        for _ in range(6):
            out.append(self.text_line(self.text()))
        names = rng.sample(FILE_NAMES, 11)
        for k in range(11):
            if self.chance(0.04) and k > 0:
                names[k] = names[k - 1]
            out.append(names[k])
        out.append(str(rng.choice([100, 100, 150, 500, 1000])))
        for _ in range(3):
            out.append(str(rng.randint(2, 90)))
        out.append(str(rng.randint(0, 20)))
        for _ in range(3):
            out.append(str(rng.choice([300, 997, 1009, 600, 311, 1200])))
        out.append(str(rng.choice([0, 0, 1, 5, -1, 300])))
        out.append(self.text_line(self.text()))
        out.append(rng.choice(["GBR", "WW", "EU", "ALL", "GB7ZQK", "X"]))
        flags = rng.choice([0, 1, 4, 8, 16, 32, rng.randint(0, 32)])
        for _ in range(flags):
            out.append(rng.choice("YN"))
        if flags < 32:
            out.append("------")
        events = []
        for _ in range(rng.choice([0, 1, 3, rng.randint(0, 28)])):
            action = rng.choice([10, 20, 64, 65, 100, rng.randint(0, 255)])
            argument = rng.choice(["X", "A", "1"]) if action < 64 else \
                rng.choice(["CLEANUP", "\"NET STARTS\"", "FWD", "GB7ZQK"])
            events.append("%d %d %d %d %s" % (rng.randint(0, 9), rng.randint(0, 24),
                                              rng.randint(0, 59), action, argument))
        out += self.maybe_doubled(events, 28)
        out.append("------")
        swops = rng.sample(["> ALL", "@ < GBR EU", "- $ SALE FORSAL", "NORTH", "& $ NORTH SOUTH",
                            "< WW", "@ EU", "> GB7ZQK", "$ FORSAL"], rng.choice([0, 1, 3, rng.randint(0, 9)]))
        out += self.maybe_doubled(swops, 10)
        out.append("------")
        for _ in range(rng.choice([0, 1, 2, rng.randint(0, 5)])):
            out.append("%d %s" % (rng.randint(0, 255), rng.choice(["Y", "N", "y", "n"])))
            for _ in range(4):
                value = self.text(odd=0.2)
                # A device text keeps its line whole, so it is never empty but at an end mark.
                out.append("------" if value is None else value)
            out.append(self.text_line(self.text()))
            for _ in range(rng.randint(0, 5)):
                out.append("%d %s" % (rng.randint(0, 255), rng.choice(PLAIN_TEXTS + ODD_TEXTS)))
            out.append("------")
        out.append("------")
        numbers = rng.sample(range(1, 120), rng.choice([0, 1, 5, rng.randint(0, 30)]))
        for n in numbers:
            out.append("%d %s" % (n, rng.choice(PLAIN_TEXTS + ODD_TEXTS)))
        if self.chance(0.7):
            out.append("------")
        return out

    def maybe_doubled(self, lines, most):
        """A list's lines, now and then with one of them twice in a row, as a board may hold."""
        if lines and self.chance(0.02):
            i = self.rng.randrange(len(lines))
            lines.insert(i, lines[i])
        return lines[:most]

    @staticmethod
    def text_line(value):
        return "------" if value is None else value

    def source(self):
        return ("\n".join(self.lines()) + "\n").encode("latin-1")


def mutated_sources(count, seed):
    """compare_builds.py's random sources: the example and the seeds, changed at random."""
    rng = random.Random(seed)
    seeds = os.path.join(ROOT, "fuzz/corpus/compile")

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    bases = [{"ZQK.CNF": read(os.path.join(ROOT, "examples/ZQK.CNF")),
              "PORTS.CNF": read(os.path.join(ROOT, "examples/PORTS.CNF"))}]
    bases += [split_fuzz_input(read(os.path.join(seeds, n))) for n in sorted(os.listdir(seeds))]
    out = []
    for _ in range(count):
        files = dict(rng.choice(bases))
        files["ZQK.CNF"] = mutate_source(files["ZQK.CNF"], rng)
        out.append(files)
    return out


def try_one(files, tools):
    """None when the source does not compile; else (passes, warnings, round trip exact)."""
    zqksetup, zqkshow = tools
    scratch = tempfile.mkdtemp(prefix="zqk-decompile.", dir=os.environ.get("TMPDIR"))
    try:
        first = os.path.join(scratch, "first")
        os.mkdir(first)
        for name, data in files.items():
            with open(os.path.join(first, name), "wb") as f:
                f.write(data)
        main = next(iter(files))
        if subprocess.run([zqksetup, main], cwd=first, capture_output=True).returncode != 0:
            return None
        shown = subprocess.run([zqkshow, "--source"], cwd=first, capture_output=True)
        again = os.path.join(scratch, "again")
        os.mkdir(again)
        with open(os.path.join(again, "ZQK.CNF"), "wb") as f:
            f.write(shown.stdout)
        check = subprocess.run([zqksetup, "--check", "--strict"], cwd=again, capture_output=True)
        warnings = [m.group(1) for m in map(WARNING.match, check.stderr.decode("latin-1").splitlines())
                    if m]
        subprocess.run([zqksetup], cwd=again, capture_output=True)
        exact = False
        if os.path.exists(os.path.join(again, "ZQKCNF.BIN")):
            with open(os.path.join(first, "ZQKCNF.BIN"), "rb") as a, \
                    open(os.path.join(again, "ZQKCNF.BIN"), "rb") as b:
                exact = without_file_ids(a.read()) == without_file_ids(b.read())
        return check.returncode == 0, warnings, exact, shown.stdout, shown.returncode
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def kind_of(warning):
    """A warning's words with its values left out, to count warnings by kind."""
    text = re.sub(r'"[^"]*"', '"..."', warning)
    text = re.sub(r"\(line \d+\)", "(line N)", text)
    return re.sub(r"\d+", "N", text)


def report(label, sources, tools, show):
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = [r for r in pool.map(lambda s: try_one(s, tools), sources) if r is not None]
    unsourceable = [r for r in results if r[4] != 0]
    results = [r for r in results if r[4] == 0]
    passed = sum(1 for r in results if r[0])
    exact = sum(1 for r in results if r[2])
    whole = len(results)
    print("%s: %d compile and decompile; %d of %d (%.1f%%) pass --check --strict; round trip "
          "exact %d of %d%s" % (label, whole, passed, whole, 100.0 * passed / whole if whole else 0,
                                exact, whole,
                                "; %d hold values no source gives" % len(unsourceable)
                                if unsourceable else ""))
    kinds = collections.Counter(kind_of(w) for r in results if not r[0] for w in r[1])
    for kind, n in kinds.most_common(show):
        print("  %4d  %s" % (n, kind))
    return whole - exact


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=600)
    parser.add_argument("--mutated", type=int, default=600)
    parser.add_argument("--seed", type=int, default=29)
    parser.add_argument("--show", type=int, default=12)
    options = parser.parse_args()
    tools = (os.path.join(options.build, "zqksetup"), os.path.join(options.build, "zqkshow"))
    rng = random.Random(options.seed)
    generated = [{"ZQK.CNF": generator(rng).source()} for _ in range(options.count)]
    inexact = report("generated", generated, tools, options.show)
    if options.mutated:
        inexact += report("compare_builds' random sources", mutated_sources(options.mutated, 1),
                          tools, options.show)
    sys.exit(1 if inexact else 0)


if __name__ == "__main__":
    main()
