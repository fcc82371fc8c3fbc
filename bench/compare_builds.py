#!/usr/bin/env python3
# compare_builds.py - runs two builds side by side over the example, the fuzz seeds and
# random sources and files, and reports every difference in what a plain run prints or writes.
#
#   bench/compare_builds.py [--same-words] [--diagnostics] OLD_BUILD NEW_BUILD [RANDOM_COUNT] [SEED]
#
# OLD_BUILD's zqkshow output is read in today's words (the renamed items, the swop and
# --diff forms) unless --same-words says it prints them already. --diagnostics compares
# zqksetup's standard error too, and its --check, --check --strict and --explain runs
# (status, standard output and standard error) on every source.
#
# The file ids and the users' creation times come from the clock, so they are masked; zqkshow
# reads the same file in both runs.
import os, random, re, shutil, subprocess, sys, tempfile
from random_sources import mutate_source, split_fuzz_input, without_file_ids

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
translate = sys.argv[1] != "--same-words"
if not translate:
    del sys.argv[1]
diagnostics = sys.argv[1] == "--diagnostics"
if diagnostics:
    del sys.argv[1]
old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
work = tempfile.mkdtemp(prefix="zqk-compare-", dir=os.environ.get("TMPDIR"))
differences = 0
runs = 0

# Item names that changed on purpose, to the one name every tool prints: the old build's
# output is read with these renamed.
renamed = [(b"Ident file size in kilobytes.", b"Ident file kilobytes."),
           (b"ident file size in kilobytes", b"ident file kilobytes"),
           (b"Number after the mail mat.", b"Number after mail mat."),
           (b"number after the mail mat", b"number after mail mat"),
           (b"ext after the numbers", b"ext after numbers")]
renamed += [(b"file name %d%s" % (k, end), b"file table %d%s" % (k, end)) for k in range(11) for end in (b" ", b":")]
# The ports', swop entries' and device types' items in --source, by the same names.
rx = [(rb"description of port (\d+)", rb"port \1 description"),
      (rb"modem block of port (\d+)", rb"port \1 modem block"),
      (rb"modem text (\d+) of port (\d+)", rb"port \2 modem text \1"),
      (rb"modem number of port (\d+)", rb"port \1 modem number"),
      (rb"swop line (\d+)", rb"swop entry \1"),
      (rb"(text \d+|line text|response \d+) of device type (\d+)", rb"device type \2 \1")]

# zqkshow's own changes on purpose, made to the old build's output: the listing says when a
# swop entry's @ is implied; --diff names the master flags one by one and a port's type once.
swop_line = re.compile(rb"^  +\d+: flags ([0-9A-F]{2}) .*, marks.*$")
master_flags = re.compile(rb"^master flags: \$([0-9A-F]{8}) -> \$([0-9A-F]{8})$")
type_follows = re.compile(rb"^(port \d+) type (word|byte): ")

def as_shown_now(args, out):
    lines = out.split(b"\n")
    if args[0] != "--diff":
        for i, line in enumerate(lines):
            m = swop_line.match(line)
            if m and int(m.group(1), 16) & 1 and not int(m.group(1), 16) & 6:
                lines[i] = line + b" (@ is set on any line without > or <)"
        return b"\n".join(lines)
    typed = {line.split(b" type: ")[0] for line in lines if b" type: " in line}
    kept = []
    for line in lines:
        m = master_flags.match(line)
        t = type_follows.match(line)
        if m:
            a, b = int(m.group(1), 16), int(m.group(2), 16)
            kept += [b"master flag %d: %s -> %s" % (k, b"YN"[not a >> k & 1:][:1], b"YN"[not b >> k & 1:][:1])
                     for k in range(32) if (a ^ b) >> k & 1]
        elif not (t and t.group(1) in typed):
            kept.append(line)
    return b"\n".join(kept)

last_stderr = b""  # of the last run, for --diagnostics

def run(build, program, args, cwd):
    global last_stderr
    p = subprocess.run([os.path.join(build, program)] + args, cwd=cwd, capture_output=True)
    last_stderr = p.stderr
    out = p.stdout
    if build == old and translate:
        for before, after in renamed:
            out = out.replace(before, after)
        for before, after in rx:
            out = re.sub(before, after, out)
        if program == "zqkshow" and args and args[0] != "--source" and args[0] != "--budget":
            out = as_shown_now(args, out)
    return p.returncode, out

def masked(name, data):
    if name.endswith(".BIN") and len(data) >= 1078:
        data = without_file_ids(data)
    data = bytearray(data)
    if len(data) == 4 * 128 and data[:3] == b"\3\0\6":  # a new user file
        for r in range(1, len(data) // 128):
            data[r * 128 + 32:r * 128 + 36] = b"\0\0\0\0"
    return bytes(data)

def folder_files(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = masked(name, f.read())
    return found

def differ(what, a, b):
    global differences
    if a != b:
        differences += 1
        if differences <= 20:
            print("DIFFERENT:", what)
            if os.environ.get("SHOW_DIFF"):
                import difflib
                for line in list(difflib.unified_diff(repr(a).split("\\n"), repr(b).split("\\n"), lineterm="", n=0))[2:8]:
                    print("   ", line[:200])

def compare_setup(label, files):
    """Compiles files (name -> bytes, the first the main file) with both builds."""
    global runs
    made = {}
    for build in (old, new):
        folder = os.path.join(work, label.replace("/", "_") + ("-old" if build == old else "-new"))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, text in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text)
        checks = []
        if diagnostics:
            for options in (["--check"], ["--check", "--strict"], ["--explain"]):
                p = subprocess.run([os.path.join(build, "zqksetup")] + options + [next(iter(files))],
                                   cwd=folder, capture_output=True)
                checks.append((p.returncode, p.stdout, p.stderr))
        # --check writes nothing, so the plain run still starts in a folder of sources only.
        status, out = run(build, "zqksetup", [next(iter(files))], folder)
        made[build] = (status, out, folder_files(folder), folder, last_stderr, checks)
    runs += 1
    differ(label + " zqksetup status/output", made[old][:2], made[new][:2])
    if diagnostics:
        differ(label + " zqksetup stderr", made[old][4], made[new][4])
        differ(label + " zqksetup --check/--explain", made[old][5], made[new][5])
    for name in sorted(set(made[old][2]) | set(made[new][2])):
        differ(label + " zqksetup file " + name, made[old][2].get(name), made[new][2].get(name))
    bin_name = os.path.join(made[old][3], "ZQKCNF.BIN")
    return bin_name if os.path.exists(bin_name) else None

def compare_show(label, args):
    global runs
    runs += 1
    differ(label + " zqkshow " + " ".join(args), run(old, "zqkshow", args, work),
           run(new, "zqkshow", args, work))

def read(path):
    with open(path, "rb") as f:
        return f.read()

compiled = []
example = {"ZQK.CNF": read(os.path.join(root, "examples/ZQK.CNF")),
           "PORTS.CNF": read(os.path.join(root, "examples/PORTS.CNF"))}
made = compare_setup("example", example)
if made: compiled.append(made)
seeds = os.path.join(root, "fuzz/corpus/compile")
for name in sorted(os.listdir(seeds)):
    made = compare_setup("corpus/" + name, split_fuzz_input(read(os.path.join(seeds, name))))
    if made: compiled.append(made)
bases = [example] + [split_fuzz_input(read(os.path.join(seeds, n))) for n in sorted(os.listdir(seeds))]
for n in range(count):
    files = dict(rng.choice(bases))
    main = next(iter(files))
    files[main] = mutate_source(files[main], rng)
    made = compare_setup("random%d" % n, files)
    if made: compiled.append(made)

shows = sorted(os.path.join(root, "fuzz/corpus/show", n) for n in os.listdir(os.path.join(root, "fuzz/corpus/show")))
for i in range(count):
    data = bytearray(read(rng.choice(compiled)))
    for _ in range(rng.randint(1, 6)):
        data[rng.randrange(len(data))] = rng.randrange(256)
    path = os.path.join(work, "damaged%d.BIN" % i)
    with open(path, "wb") as f:
        f.write(data)
    shows.append(path)
for path in compiled + shows:
    for args in ([path], ["--source", path], ["--budget", path]):
        compare_show(os.path.basename(path), args)
pairs = compiled + shows
for i in range(1, len(pairs)):
    compare_show("diff", ["--diff", pairs[i - 1], pairs[i]])

for folder in (os.path.join(root, "fuzz/corpus/dump"), os.path.join(root, "examples/messages")):
    runs += 1
    differ("zqkdump " + folder, run(old, "zqkdump", ["*.MSG"], folder), run(new, "zqkdump", ["*.MSG"], folder))

# zqkdump's command lines: options, "--", patterns and names that begin with '-', in any
# order. An option or "--" after a name changed on purpose (it is an option now, not a
# name), and --help says so; every other command line must print and end as before.
messages = os.path.join(work, "messages")
shutil.copytree(os.path.join(root, "examples/messages"), messages)
shutil.copy(os.path.join(messages, "1.MSG"), os.path.join(messages, "-1.MSG"))
words = ["1.MSG", "2.msg", "*.MSG", "?.MSG", "-1.MSG", "-", "--stirct", "-x", "NONE.MSG",
         "--help", "--version", "--crlf", "--strict", "--strip-kludges", "--"]
options = {"--crlf", "--strict", "--strip-kludges", "--"}
def changed_on_purpose(args):
    if args == ["--help"]:
        return True
    named = False
    for arg in args:
        if arg in options and named:
            return True
        if arg == "--":
            return False
        named = named or arg not in options
    return False
lines = [[], ["--"], ["--crlf"], ["--version"], ["--help", "--version"]]
while len(lines) < count:
    args = [rng.choice(words) for _ in range(rng.randint(1, 5))]
    if not changed_on_purpose(args):
        lines.append(args)
for args in lines:
    runs += 1
    differ("zqkdump " + " ".join(args), run(old, "zqkdump", args, messages),
           run(new, "zqkdump", args, messages))

if not os.environ.get("KEEP"):
    shutil.rmtree(work)
print("%d runs compared, %d with differences" % (runs, differences))
sys.exit(1 if differences else 0)
