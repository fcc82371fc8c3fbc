#!/usr/bin/env python3
"""Seeded single-line mutations of the example configuration, each checked with
zqksetup --check in a scratch folder, to measure how well the diagnostics point
at the mistake.

Usage: bench/mutation_measure.py [--build DIR] [--examples DIR] [--seed N] [--worst N]

For every significant line of examples/ZQK.CNF and its includes, one mutation of
each kind that fits the line (for up to three of its numbers each): a number made
a letter, a number out of range, the line deleted, the line duplicated, an end
mark deleted or shortened, the line cut in half, a stray token after it, an
include broken. The seed picks the details
(which digit, where the cut falls), so a run is repeatable.

It prints two figures:
- located: of the mutations that fail to compile, how many have the error or a
  note naming the mutated file and line (also within 3 lines);
- warned: of the mutations that compile and change a non-text item (as
  zqkshow --diff names it), how many give a warning;
and whether --check stayed sound (status and standard output as a plain run's,
nothing written), then the worst cases of each. It is a measure, not a test:
it never fails on its figures.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# FILE:LINE: or FILE:LINE:COL:, then the kind; the file may carry a -C folder.
DIAGNOSTIC = re.compile(r"^(?P<file>[^ :][^:]*):(?P<line>\d+)(?::\d+)?: (?P<kind>error|warning|note): ")
INCLUDE = "#include "


def significant(line, comment_char):
    stripped = line.lstrip(" ")
    return stripped not in ("", "\n") and stripped[0] != comment_char


def is_end_mark(line):
    return line.lstrip(" ").startswith("------")


def numbers_in(line):
    return [m for m in re.finditer(r"\d+", line)]


def mutations_of(name, lines, index, rng):
    """The mutations of line index (from 0) of the file name, as
    (kind, new lines, the line of the new file that holds the mistake, from 1)."""
    line = lines[index]
    text = line.rstrip("\n")
    before, after = lines[:index], lines[index + 1:]
    out = []
    if line.startswith(INCLUDE):
        target = text[len(INCLUDE):]
        broken = [
            INCLUDE + target[:-1],  # the name misspelt
            " " + text,  # indented, so no directive
            "#Include " + target,  # another case, so no directive
        ]
        out.append(("include broken", before + [rng.choice(broken) + "\n"] + after, index + 1))
        return out
    numbers = numbers_in(text)
    # Up to three numbers of a line, so that each field of a port line has its turn.
    for m in rng.sample(numbers, min(3, len(numbers))) if not is_end_mark(line) else []:
        at = rng.randrange(m.start(), m.end())
        letter = "O" if text[at] == "0" else rng.choice("OlIZ")
        out.append(("number made a letter",
                    before + [text[:at] + letter + text[at + 1:] + "\n"] + after, index + 1))
        big = rng.choice(["99999", "65536", "256", "-1"])
        out.append(("number out of range",
                    before + [text[:m.start()] + big + text[m.end():] + "\n"] + after, index + 1))
    # A deleted line is named where the gap is: the line that moved up into its place.
    kind = "end mark deleted" if is_end_mark(line) else "line deleted"
    out.append((kind, before + after, index + 1))
    out.append(("line duplicated", before + [line, line] + after, index + 2))
    if is_end_mark(line):
        out.append(("end mark shortened", before + [text.replace("------", "-----", 1) + "\n"] + after,
                    index + 1))
    elif len(text.strip()) >= 2:
        cut = len(text) // 2
        out.append(("line cut in half", before + [text[:cut] + "\n"] + after, index + 1))
    out.append(("stray token", before + [text + " ZZ\n"] + after, index + 1))
    return out


def run(program, args, cwd):
    result = subprocess.run([program] + args, cwd=cwd, capture_output=True)
    return result.returncode, result.stdout, result.stderr.decode("latin-1")


def folder_files(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def measure(case, tools, sources, original_bin):
    name, kind, new_lines, wrong_line, was = case
    zqksetup, zqkshow = tools
    scratch = tempfile.mkdtemp(prefix="zqk-mutation.")
    try:
        checked = os.path.join(scratch, "checked")
        plain = os.path.join(scratch, "plain")
        for folder in (checked, plain):
            os.mkdir(folder)
            for source, lines in sources.items():
                with open(os.path.join(folder, source), "w", encoding="latin-1", newline="") as f:
                    f.writelines(new_lines if source == name else lines)
        before = folder_files(checked)
        status, out, err = run(zqksetup, ["--check"], checked)
        plain_status, plain_out, _ = run(zqksetup, [], plain)
        sound = (status == plain_status and folder_files(checked) == before and
                 (out == plain_out if status != 0 else plain_out.startswith(out)))
        places = []
        warned = False
        for diagnostic in err.splitlines():
            m = DIAGNOSTIC.match(diagnostic)
            if not m:
                continue
            if m["kind"] == "warning":
                warned = True
            else:
                places.append((os.path.basename(m["file"]), int(m["line"]), m["kind"]))
        result = {"name": name, "kind": kind, "line": wrong_line, "was": was, "status": status,
                  "sound": sound, "warned": warned, "err": err}
        if status != 0:
            in_file = [line for file, line, _ in places if file == name]
            distance = min((abs(line - wrong_line) for line in in_file), default=None)
            # A duplicated line is named by either copy.
            if kind == "line duplicated" and in_file and (wrong_line - 1) in in_file:
                distance = 0
            result["distance"] = distance
            first_error = next((p for p in places if p[2] == "error"), None)
            result["named"] = "%s:%d" % first_error[:2] if first_error else "nothing"
        else:
            new_bin = os.path.join(plain, "ZQKCNF.BIN")
            _, diff, _ = run(zqkshow, ["--diff", original_bin, new_bin], plain)
            changed = [l for l in diff.decode("latin-1").splitlines() if l and not l.startswith("note:")]
            # A text item's change shows as quoted text on both sides.
            result["non_text"] = [l for l in changed if not re.search(r': ".*" -> ".*"$', l)]
        return result
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def percent(part, whole):
    return "%d of %d (%.0f%%)" % (part, whole, 100.0 * part / whole if whole else 0.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--examples", default=os.path.join(root, "examples"))
    parser.add_argument("--seed", type=int, default=21)
    parser.add_argument("--worst", type=int, default=12)
    options = parser.parse_args()
    zqksetup = os.path.join(options.build, "zqksetup")
    zqkshow = os.path.join(options.build, "zqkshow")

    with open(os.path.join(options.examples, "ZQK.CNF"), encoding="latin-1", newline="") as f:
        main_lines = f.readlines()
    comment_char = main_lines[0][0]
    sources = {"ZQK.CNF": main_lines}
    for line in main_lines:
        if line.startswith(INCLUDE):
            include = line[len(INCLUDE):].split()[0]
            with open(os.path.join(options.examples, include), encoding="latin-1", newline="") as f:
                sources[include] = f.readlines()

    rng = random.Random(options.seed)
    cases = []
    for name, lines in sources.items():
        for index, line in enumerate(lines):
            if name == "ZQK.CNF" and index == 0:
                continue  # its first byte is the comment character
            if not line.startswith(INCLUDE) and not significant(line, comment_char):
                continue
            for kind, new_lines, wrong_line in mutations_of(name, lines, index, rng):
                cases.append((name, kind, new_lines, wrong_line, line.rstrip("\n")))

    original = tempfile.mkdtemp(prefix="zqk-mutation-original.")
    try:
        for source, lines in sources.items():
            with open(os.path.join(original, source), "w", encoding="latin-1", newline="") as f:
                f.writelines(lines)
        status, out, err = run(zqksetup, [], original)
        if status != 0:
            sys.exit("the example itself does not compile: %s%s" % (out.decode("latin-1"), err))
        original_bin = os.path.join(original, "ZQKCNF.BIN")
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            results = list(pool.map(lambda c: measure(c, (zqksetup, zqkshow), sources, original_bin),
                                    cases))
    finally:
        shutil.rmtree(original, ignore_errors=True)

    failing = [r for r in results if r["status"] != 0]
    compiling = [r for r in results if r["status"] == 0]
    changed = [r for r in compiling if r["non_text"]]
    exact = [r for r in failing if r["distance"] == 0]
    near = [r for r in failing if r["distance"] is not None and r["distance"] <= 3]
    print("zqksetup: %s, seed %d: %d mutations of %s" %
          (zqksetup, options.seed, len(results), ", ".join(sources)))
    print("sound (status and output as a plain run's, nothing written): %s" %
          percent(sum(r["sound"] for r in results), len(results)))
    print("located: the error or a note names the mutated line: %s; within 3 lines: %s" %
          (percent(len(exact), len(failing)), percent(len(near), len(failing))))
    print("warned: a compiling mutation that changed a non-text item warns: %s" %
          percent(sum(r["warned"] for r in changed), len(changed)))
    print("  (%d compile and change no non-text item)" % (len(compiling) - len(changed)))

    print("\nlocated, by kind (exact / failing):")
    for kind in sorted({r["kind"] for r in failing}):
        of_kind = [r for r in failing if r["kind"] == kind]
        print("  %-22s %s" % (kind, percent(sum(r["distance"] == 0 for r in of_kind), len(of_kind))))
    print("warned, by kind (warned / changed):")
    for kind in sorted({r["kind"] for r in changed}):
        of_kind = [r for r in changed if r["kind"] == kind]
        print("  %-22s %s" % (kind, percent(sum(r["warned"] for r in of_kind), len(of_kind))))

    def far(r):
        return 10**6 if r["distance"] is None else r["distance"]

    print("\nworst located (mutated line, kind, line as it was -> the error named):")
    for r in sorted((r for r in failing if r["distance"] != 0), key=far, reverse=True)[:options.worst]:
        print("  %s:%d %s: %r -> %s (%s)" % (r["name"], r["line"], r["kind"], r["was"], r["named"],
                                             "not named" if r["distance"] is None
                                             else "%d lines off" % r["distance"]))
    print("silent changes (mutated line, kind, line as it was: what changed):")
    for r in [r for r in changed if not r["warned"]][:options.worst]:
        print("  %s:%d %s: %r: %s" % (r["name"], r["line"], r["kind"], r["was"], r["non_text"][0]))
    unsound = [r for r in results if not r["sound"]]
    for r in unsound[:options.worst]:
        print("UNSOUND %s:%d %s: %r" % (r["name"], r["line"], r["kind"], r["was"]))


if __name__ == "__main__":
    main()
