#!/usr/bin/env python3
"""Slips a sysop coming from the DOS board makes in examples/ZQK.CNF and PORTS.CNF,
each run through zqksetup --check in a scratch folder, to measure what the
diagnostics make of them.

Usage: bench/sysop_slips.py [--build DIR] [--examples DIR] [--show NAME]

For each slip it reports where the first diagnostic points against the line the
slip is on (exact, within 3 lines, elsewhere, none), whether the sysop is given a
fix to act on (a diagnostic names the slip's line and says what to do there: a
help line, the value against its limits, the cause of a shift, how the line is
read), and whether a slip that changes the compiled file compiles without a word
(silent). It checks, too, that a plain run prints on standard output what --check
does. It is a measure, not a test: it never fails on its figures.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from random_sources import without_file_ids

DIAGNOSTIC = re.compile(r"^(?P<file>[^ :][^:]*):(?P<line>\d+)(?::(?P<col>\d+))?: (?P<kind>error|warning|note): (?P<text>.*)$")
# What says what to do at the line: a fix, the value against its limits, a cause, a reading.
ACTIONABLE = re.compile(
    r"= help: |is out of range|under the least|over the most|none of|a tab before|"
    r"longer than 254|Ctrl-Z|is extra|are extra|is missing|did you mean|first byte|"
    r"is read as|is taken as|is cut|replaces it|is part of it|cannot be made|no folder|"
    r"cannot be opened|one line of \d+ fields|has \d+ characters|byte-order mark|"
    r"may be missing here|may be doubled|repeats the one before|needs a line of its own|"
    r"wraps at 16 bits|does not fit the 8-bit field|the ports' letters are|message numbers are")

# name, file, line (from 1), action, text. replace: the line becomes text; insert: text
# comes before the line; delete: the line goes; the slip is then on that line (for a
# deletion: the line that takes its place). A file of "" names the whole folder.
SLIPS = [
    # The first byte.
    ("first line a lone comment", "ZQK.CNF", 1, "replace", "; ZQK.CNF - sample configuration"),
    ("blank first line", "ZQK.CNF", 1, "insert", ""),
    ("byte-order mark", "ZQK.CNF", 1, "replace", "\ufeff;; ZQK.CNF"),
    ("first line indented", "ZQK.CNF", 1, "replace", "  ;; ZQK.CNF"),
    ("hash comments", "ZQK.CNF", 1, "replace", "# ZQK.CNF"),
    # Ports.
    ("COM1 as the default port", "PORTS.CNF", 43, "replace", "COM1"),
    ("default port in small letters", "PORTS.CNF", 43, "replace", "c"),
    ("default port not in the list", "PORTS.CNF", 43, "replace", "D"),
    ("baud 19200", "PORTS.CNF", 37, "replace", "2 1 19200 N 2 C 0"),
    ("baud 115200", "PORTS.CNF", 21, "replace", "1 1 115200 N 3 B 0"),
    ("parity word", "PORTS.CNF", 21, "replace", "1 1 2400 NONE 3 B 0"),
    ("parity M", "PORTS.CNF", 21, "replace", "1 1 2400 M 3 B 0"),
    ("three stop bits", "PORTS.CNF", 21, "replace", "1 3 2400 N 3 B 0"),
    ("port letter past L", "PORTS.CNF", 37, "replace", "2 1 9600 N 2 M 0"),
    ("letter used twice", "PORTS.CNF", 37, "replace", "2 1 9600 N 2 B 0"),
    ("COM port used twice", "PORTS.CNF", 37, "replace", "1 1 9600 N 2 C 0"),
    ("port line without its seventh value", "PORTS.CNF", 21, "replace", "1 1 2400 N 3 B"),
    ("a seventh modem text", "PORTS.CNF", 33, "insert", "RING"),
    ("a modem text missing", "PORTS.CNF", 32, "delete", ""),
    ("description forgotten", "PORTS.CNF", 22, "delete", ""),
    ("port list end mark forgotten", "PORTS.CNF", 41, "delete", ""),
    ("a tab before a comment in the ports", "PORTS.CNF", 23, "insert", "\t; the modem texts follow"),
    ("comment after a port line", "PORTS.CNF", 37, "replace", "2 1 9600 N 2 C 0 ; the TNC"),
    # General settings.
    ("comment after a word", "ZQK.CNF", 15, "replace", "GB7ZQK ; my call"),
    ("comment after a text", "ZQK.CNF", 22, "replace", "ZQKNET BBS at GB7ZQK ; text 1"),
    ("a text forgotten", "ZQK.CNF", 26, "delete", ""),
    ("a text doubled", "ZQK.CNF", 28, "insert", "Locator IO91WM"),
    ("user file in small letters beside USERS.DAT", "ZQK.CNF", 37, "replace", "users.dat"),
    ("data folder not made", "ZQK.CNF", 44, "replace", "data/TEMP.DAT"),
    ("DOS path for the user file", "ZQK.CNF", 37, "replace", "C:\\BBS\\USERS.DAT"),
    ("a file name forgotten", "ZQK.CNF", 41, "delete", ""),
    ("a file name too many", "ZQK.CNF", 41, "insert", "FILE5.DAT"),
    ("a tab before a comment in the file table", "ZQK.CNF", 43, "replace", "\t; 6th: the temp file"),
    ("ident size in bytes", "ZQK.CNF", 54, "replace", "100000"),
    ("ident size too small", "ZQK.CNF", 54, "replace", "64"),
    ("kill days 120", "ZQK.CNF", 56, "replace", "120"),
    ("kill days 1", "ZQK.CNF", 58, "replace", "1"),
    ("private keep days 30", "ZQK.CNF", 62, "replace", "30"),
    ("prime1 below 300", "ZQK.CNF", 64, "replace", "200"),
    ("number with a unit", "ZQK.CNF", 60, "replace", "60 days"),
    ("number spelt O for 0", "ZQK.CNF", 69, "replace", "6OO"),
    ("at-bulletin replacement too long", "ZQK.CNF", 75, "replace", "GB7ZQK-1"),
    ("master flag as yes", "ZQK.CNF", 81, "replace", "yes"),
    ("master flag with a hash comment", "ZQK.CNF", 82, "replace", "# master flag 1"),
    ("master flags end mark forgotten", "ZQK.CNF", 88, "delete", ""),
    ("a short end mark", "ZQK.CNF", 88, "replace", "-----"),
    ("an end mark of equals signs", "ZQK.CNF", 88, "replace", "======"),
    ("a tab before an end mark", "ZQK.CNF", 88, "replace", "\t------"),
    # Time events.
    ("time as 8:30", "ZQK.CNF", 96, "replace", "0 8:30 10 X"),
    ("hour 25", "ZQK.CNF", 98, "replace", "1 25 30 64 \"Net starts in five minutes\""),
    ("minute 60", "ZQK.CNF", 98, "replace", "1 12 60 64 \"Net starts in five minutes\""),
    ("day 10", "ZQK.CNF", 100, "replace", "10 24 0 65 CLEANUP"),
    ("argument of one character written long", "ZQK.CNF", 96, "replace", "0 3 0 10 XMAS"),
    ("text argument not quoted", "ZQK.CNF", 98, "replace", "1 12 30 64 Net starts in five minutes"),
    # Swop table and device types.
    ("swop field of 7 characters", "ZQK.CNF", 109, "replace", "@ < GBR EUROPE1"),
    ("swop mark stuck to its field", "ZQK.CNF", 111, "replace", "-$ SALE FORSAL"),
    ("device flag as yes", "ZQK.CNF", 119, "replace", "1 yes"),
    ("a device response without its number", "ZQK.CNF", 131, "insert", "RING"),
    ("device end mark forgotten", "ZQK.CNF", 131, "delete", ""),
    # Messages.
    ("message number given twice", "ZQK.CNF", 153, "replace", "2 Goodbye, 73"),
    ("message number 120", "ZQK.CNF", 155, "replace", "120 Unknown command, type H for help"),
    ("comment after a message", "ZQK.CNF", 151, "replace", "1 Welcome to the ZQKNET BBS ; greeting"),
    ("Ctrl-Z left by a DOS editor", "ZQK.CNF", 140, "replace", "TNC2 terminal\x1a"),
    ("a 300-byte text", "ZQK.CNF", 30, "replace", "Send your comments to the sysop " + "x" * 270),
    # Files.
    ("include in small letters", "ZQK.CNF", 10, "replace", "#include ports.cnf"),
    ("include indented", "ZQK.CNF", 10, "replace", " #include PORTS.CNF"),
]


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").split("\n")


def apply(folder, slip):
    name, file, line, action, text = slip
    path = os.path.join(folder, file)
    lines = read_lines(path)
    if action == "replace":
        lines[line - 1] = text
    elif action == "insert":
        lines.insert(line - 1, text)
    else:
        del lines[line - 1]
    data = "\n".join(lines).encode("latin-1", errors="strict") if "\ufeff" not in text else \
        "\n".join(lines).replace("\ufeff", "\xef\xbb\xbf").encode("latin-1")
    with open(path, "wb") as f:
        f.write(data)
    if name.endswith("beside USERS.DAT"):
        with open(os.path.join(folder, "USERS.DAT"), "wb") as f:
            f.write(b"\3\0\6" + b"\0" * 509)


def compiled(build, folder):
    subprocess.run([os.path.join(build, "zqksetup")], cwd=folder, capture_output=True)
    path = os.path.join(folder, "ZQKCNF.BIN")
    return without_file_ids(open(path, "rb").read()) if os.path.exists(path) else None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--examples", default=os.path.join(root, "examples"))
    parser.add_argument("--show", help="print the stderr of the slip of this name")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zqk-slips-", dir=os.environ.get("TMPDIR"))
    try:
        base = os.path.join(work, "base")
        shutil.copytree(args.examples, base)
        original = compiled(args.build, base)
        counts = {"exact": 0, "near": 0, "elsewhere": 0, "none": 0}
        actionable = silent = unsound = 0
        rows = []
        no_effect = 0
        for slip in SLIPS:
            name, file = slip[0], slip[1]
            if args.show and args.show != name:
                continue
            folder = os.path.join(work, "slip")
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(args.examples, folder)
            apply(folder, slip)
            check = subprocess.run([os.path.join(args.build, "zqksetup"), "--check"], cwd=folder,
                                   capture_output=True)
            errors = check.stderr.decode("latin-1")
            if args.show == name:
                sys.stdout.write(errors)
            lines = errors.split("\n")
            first = next((DIAGNOSTIC.match(l) for l in lines if DIAGNOSTIC.match(l)), None)
            where = "none"
            if first is not None:
                distance = abs(int(first.group("line")) - slip[2])
                if first.group("file") != file:
                    where = "elsewhere"
                else:
                    where = "exact" if distance == 0 else "near" if distance <= 3 else "elsewhere"
            elif errors.startswith("zqksetup: error: "):
                where = "exact" if slip[3] == "replace" and slip[2] == 10 else "none"
            counts[where] += 1
            # The fix: a line that names the slip's line (or a help line under such a one)
            # and says what to do there.
            fix = False
            named = False
            for l in lines:
                m = DIAGNOSTIC.match(l)
                if m:
                    named = m.group("file") == file and abs(int(m.group("line")) - slip[2]) <= 1
                    if named and ACTIONABLE.search(m.group("text")):
                        fix = True
                elif named and l.startswith("      = help: "):
                    fix = True
            if "did you mean" in errors:
                fix = True
            actionable += fix
            warned = "warning:" in errors or "error:" in errors
            plain_folder = os.path.join(work, "plain")
            shutil.rmtree(plain_folder, ignore_errors=True)
            shutil.copytree(folder, plain_folder)
            plain = subprocess.run([os.path.join(args.build, "zqksetup")], cwd=plain_folder,
                                   capture_output=True)
            # A check that foresees the data-file step's failure stops before the step.
            if not plain.stdout.startswith(check.stdout):
                unsound += 1
            made = os.path.join(plain_folder, "ZQKCNF.BIN")
            changed = check.returncode == 0 and os.path.exists(made) and \
                without_file_ids(open(made, "rb").read()) != original
            is_silent = check.returncode == 0 and not warned and changed
            silent += is_silent
            if check.returncode == 0 and not warned and not changed:
                # Read as meant (a letter in small case, a parity word): nothing to tell.
                no_effect += 1
                counts[where] -= 1
                actionable -= fix
                rows.append((name, "no effect", "-", False, False))
                continue
            rows.append((name, where, first.group(0)[:60] if first else "-", fix, is_silent))
        if args.show:
            return
        total = len(SLIPS) - no_effect
        print("%d slips, and %d more that the compiler reads as meant" % (total, no_effect))
        print("first diagnostic on the slip's line: %d exact, %d within 3 lines, %d elsewhere, %d none"
              % (counts["exact"], counts["near"], counts["elsewhere"], counts["none"]))
        print("a fix the sysop can act on: %d of %d" % (actionable, total))
        print("silent (compiles without a word, file changed): %d" % silent)
        print("--check's standard output not a plain run's: %d" % unsound)
        print()
        for name, where, first, fix, is_silent in rows:
            print("%-44s %-9s %-4s %s%s" % (name, where, "fix" if fix else "-", first,
                                          "  SILENT" if is_silent else ""))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
