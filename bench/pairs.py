# pairs.py - commands timed in turn for the bench scripts: each round runs every command
# once, and a ratio is the first command's time over another's in the same round, so a
# machine whose speed drifts moves both alike. Each round runs them in an order of its own,
# shuffled from a fixed seed, so that each command follows each other about as often: what
# a run leaves behind (caches cooled by a command of several processes, a journal commit
# it owes) then weighs on every command alike, not on the one that always comes next.
# Figures are medians, with the smallest and largest ratio for the spread.
import os
import random
import statistics
import subprocess
import time


def run_once(argv, cwd, prepare=None):
    """Wall and cpu seconds (user + system) of one run of argv; prepare runs first, untimed."""
    if prepare:
        subprocess.run(prepare, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("%s: exit status %d" % (" ".join(argv), child.returncode))
    return wall, usage.ru_utime + usage.ru_stime


def spread(values):
    return "%5.2f [%4.2f-%4.2f]" % (statistics.median(values), min(values), max(values))


def row(name, commands, runs, cwd, prepare=None, warmup=2):
    """commands: (label, argv) pairs, the one measured first. Prints one line and returns
    the median wall ratios of the first to each other."""
    for _ in range(warmup):
        for _, argv in commands:
            run_once(argv, cwd, prepare)
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    order = list(range(len(commands)))
    shuffle = random.Random(len(commands) * 1000 + runs)
    for _ in range(runs):
        shuffle.shuffle(order)
        for i in order:
            wall, cpu = run_once(commands[i][1], cwd, prepare)
            walls[i].append(wall)
            cpus[i].append(cpu)
    times = "  ".join("%s %.2f ms" % (label, 1000 * statistics.median(walls[i]))
                      for i, (label, _) in enumerate(commands))
    ratios = []
    parts = []
    for i in range(1, len(commands)):
        wall = [a / b for a, b in zip(walls[0], walls[i])]
        cpu = [a / b for a, b in zip(cpus[0], cpus[i]) if b > 0]
        ratios.append(statistics.median(wall))
        parts.append("/ %s: wall %s, cpu %s" % (commands[i][0], spread(wall),
                                                 spread(cpu) if cpu else "n/a"))
    print("%s (%d rounds): %s" % (name, runs, times), flush=True)
    for part in parts:
        print("    " + part, flush=True)
    return ratios
