#!/usr/bin/env python3
"""Times our engine against find, fd, grep and ripgrep on the same trees, side by side.

For every search the same work is given to each tool: the same root, the same mask, the same text
and case rule, and exclusions that match what our engine does not enter (hidden directories; on a
real tree also names that the engine's Windows-form paths cannot carry). Every run of every tool
must report the same set of files as our engine, and on a generated tree the set that its
manifest lists; a difference fails the run loudly. Caches are warmed by one untimed pass, then
the tools run interleaved for several rounds, every one of them on the same processors. The
table shows medians and our ratio to each peer, with the middle half of the ratios taken round by
round, which shows where a verdict lies within the noise, and states for every target whether each
processor set met it; the whole record, with each tool's peak memory, is written as JSON.

    bench/run.py                         medium tree, the 1 GiB file, the window, 5 rounds
    bench/run.py --tree smoke --rounds 2 a quick check
    bench/run.py --tree usr              /usr, read in place
    bench/run.py --tree small,medium,large --only name,memory
    bench/run.py --tree medium,medium-many-dirs,medium-huge-dirs --seed 1,2
    bench/run.py --cpus 0-1,0-3,all      each comparison on 2, on 4 and on all processors
    bench/run.py --only name,content,fresh   and a copy of the tree, searched as soon as made
    bench/run.py --baseline OLD/build/bench/bench/HeadlessDriver   an earlier build beside ours
    bench/run.py --only wine-window      the Windows program's window and engine under Wine
"""

import argparse
import atexit
import importlib.util
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DRIVE_PREFIX = b"K:\\"
NAME_MASK = "*.h"
CONTENT_MASK = "*.txt"
NO_HIT_MASK = "*.kvn-no-such-name"
USR_NEEDLE = "Foundation"  # Many hits in /usr, in several cases; no 'k' or 's' (see below).

MEMORY_SIZES = ("small", "medium", "large")
GROUPS = ("name", "content", "content-mask", "big", "window", "memory")
# Only when asked for: fresh copies a tree once a round; wine-window installs Wine and
# cross-builds the Windows drivers.
OPT_IN_GROUPS = ("fresh", "wine-window")
WINDOW_LABELS = ("ours (window)", "ours (Wine, window)")
# The kernel's smallest descriptor table, the one that a process gets whose parent held only
# descriptors below this number when it forked.
SMALLEST_DESCRIPTOR_TABLE = 64
# Longer than the engine ever waits before it trusts what it read ahead of the walk.
SETTLE_SECONDS = 4


class Goal:
    """A target of the benchmark: our time over another's, at most limit(n) on n processors (None
    where the target does not hold on n)."""

    def __init__(self, key, text, limit):
        self.key, self.text, self.limit = key, text, limit


GOALS = {goal.key: goal for goal in (
    Goal("name-find", "name search ≤ 0.8 × find from 4 processors, ≤ 1.0 × find on fewer",
         lambda n: 0.8 if n >= 4 else 1.0),
    Goal("name-fd", "name search ≤ 0.9 × fd with all its threads, from 4 processors",
         lambda n: 0.9 if n >= 4 else None),
    Goal("content-grep", "content search ≤ 0.6 × grep -rlF", lambda n: 0.6),
    Goal("content-rg-j1", "content search ≤ 0.6 × rg -j1 -uuu", lambda n: 0.6),
    Goal("content-rg", "content search ≤ 1.0 × rg with all its threads, from 4 processors",
         lambda n: 1.0 if n >= 4 else None),
    Goal("big-rg", "1 GiB file ≤ 1.0 × rg with all its threads", lambda n: 1.0),
    Goal("simple", "the default options ≤ 1.0 × Simple()", lambda n: 1.0),
    Goal("cpu", "CPU time ≤ 1.5 × the single-threaded peer's (find; grep)", lambda n: 1.5),
    Goal("fresh", "a tree copied just now ≤ 1.2 × the same tree settled", lambda n: 1.2),
    Goal("window", "the window ≤ 1.2 × the headless engine", lambda n: 1.2),
    Goal("wine-window", "under Wine, the window ≤ 1.2 × the headless engine", lambda n: 1.2),
)}


def load_tree_maker():
    found = importlib.util.spec_from_file_location("make_tree", os.path.join(HERE, "make-tree.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def compact(cpus):
    """A processor set the way taskset -c writes it: 0-3,6."""
    spans, cpus = [], sorted(cpus)
    for cpu in cpus:
        if spans and spans[-1][1] == cpu - 1:
            spans[-1][1] = cpu
        else:
            spans.append([cpu, cpu])
    return ",".join(f"{a}-{b}" if a != b else str(a) for a, b in spans)


class ProcessorSet:
    def __init__(self, cpus):
        self.cpus = frozenset(cpus)
        self.label = compact(self.cpus)

    def __str__(self):
        return f"{self.label} ({len(self.cpus)})"


def processor_sets(text, own):
    """The sets of --cpus: separated by commas, each a number, a range or 'all' (every processor
    that this run may use), and several of those joined by '+' into one set (taskset's comma)."""
    sets = []
    for item in text.split(","):
        cpus = set()
        for part in item.split("+"):
            if part == "all":
                cpus |= own
                continue
            first, dash, last = part.partition("-")
            last = last if dash else first
            if not (first.isdigit() and last.isdigit()) or int(last) < int(first):
                raise ValueError(f"not a processor, a range or 'all': {part!r}")
            cpus.update(range(int(first), int(last) + 1))
        sets.append(ProcessorSet(cpus))
    return sets


def relaunch_without_inherited_descriptors():
    """A child's descriptor table is as large as its parent's highest open descriptor at the fork
    demands, and never shrinks. Whatever started this script may have left one open high up (an
    interactive shell keeps 255, a launcher what it likes), which would hand every tool a larger
    table than the kernel's first and hide the cost of growing it. So this script runs itself once
    more without them, untimed, and every tool it starts gets the smallest table."""
    high = [fd for fd in map(int, os.listdir("/proc/self/fd")) if fd >= SMALLEST_DESCRIPTOR_TABLE]
    if not high:
        return
    child = subprocess.Popen([sys.executable] + sys.argv)  # Closes every descriptor above 2.
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # The child takes it and cleans up.
    sys.exit(child.wait())


class Measured:
    def __init__(self, seconds, cpu, found):
        self.seconds, self.cpu, self.found = seconds, cpu, found
        self.round = None


def read_memfd(fd):
    os.lseek(fd, 0, os.SEEK_SET)
    with os.fdopen(os.dup(fd), "rb") as f:
        return f.read()


def run_once(argv, env, with_rss=False):
    """Runs argv with its output in memory; returns wall time, CPU time, peak RSS (KiB, or None),
    standard output and error, and the exit code.

    A child's ru_maxrss counts the memory of the process that it was forked from (Linux carries
    it over exec), which would give every tool this script's size. The peak is therefore taken
    through GNU time, whose own few pages are below any tool's peak, and only when asked for, so
    that the timed runs are not slowed by the extra process."""
    out, err, rss = (os.memfd_create(n) for n in ("kvn-out", "kvn-err", "kvn-rss"))
    if with_rss:
        argv = ["/usr/bin/time", "-f", "%M", "-o", f"/proc/self/fd/{rss}"] + argv
    try:
        started = time.perf_counter()
        process = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                   env=env, pass_fds=(rss,))
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - started
        stdout, stderr = read_memfd(out), read_memfd(err)
        peak = int(read_memfd(rss).split()[-1]) if with_rss else None
    finally:
        for fd in (out, err, rss):
            os.close(fd)
    return seconds, usage.ru_utime + usage.ru_stime, peak, stdout, stderr, \
        os.waitstatus_to_exitcode(status)


def descriptor_table_of_children():
    """The descriptor table's size that a tool started by this script has, as it reports it."""
    stdout = run_once(["grep", "^FDSize:", "/proc/self/status"], None)[3]
    return int(stdout.split()[1])


def records(stdout):
    return [r for r in stdout.split(b"\0") if r]


class Tool:
    """One command of a comparison, with the reading of its output as paths below the root, the
    target that our time over its time serves (a key of GOALS), and whether our CPU time is held
    against its CPU time too."""

    def __init__(self, label, argv, parse, env=None, peer=True, goal=None, cpu_goal=False):
        self.label, self.argv, self.parse, self.env, self.peer = label, argv, parse, env, peer
        self.goal, self.cpu_goal = goal, cpu_goal
        # Timed by the process's own report of its search (Start to OnCompleted) instead of
        # from launch to exit, so that the toolkit's start-up is not counted against the window.
        self.self_timed = False


def ours_paths(stdout, root):
    found = set()
    for hit in records(stdout):
        if not hit.startswith(DRIVE_PREFIX):
            raise ValueError(f"a hit outside drive K: {hit!r}")
        found.add(hit[len(DRIVE_PREFIX):].replace(b"\\", b"/"))
    return found


def peer_paths(stdout, root):
    prefix = root.encode() + b"/"
    found = set()
    for path in records(stdout):
        path = path.rstrip(b"/") if path != b"/" else path  # fd marks directories with a slash.
        if not path.startswith(prefix):
            raise ValueError(f"a path outside the root: {path!r}")
        found.add(path[len(prefix):])
    return found


def nameable(paths):
    """What our engine can report: a name with a backslash has no Windows-form path."""
    return {p for p in paths if b"\\" not in p}


def env_c():
    env = dict(os.environ)
    env["LC_ALL"] = "C"  # grep folds only A-Z then, as our engine does.
    return env


def ours(driver, root, mask, text=None, case=False, label="ours"):
    argv = [driver, root, mask] + ([text] if text is not None else []) + (["--case"] if case else [])
    return Tool(label, argv, ours_paths, peer=False)


def simple(tool):
    """Our engine with every mechanism of the walk switched off, given the same search."""
    return Tool("ours (simple)", tool.argv + ["--simple"], ours_paths, peer=False, goal="simple")


def name_tools(driver, root):
    engine = ours(driver, root, NAME_MASK)
    return [
        engine,
        Tool("find", ["find", root, "-mindepth", "1", "-type", "d", "-name", ".*", "-prune", "-o",
                      "-iname", NAME_MASK, "-print0"], peer_paths, goal="name-find", cpu_goal=True),
        Tool("fd -j1", ["fdfind", "-j1", "--no-ignore", "--hidden", "--exclude", ".*/", "-i", "-g",
                        "-0", NAME_MASK, root], peer_paths),
        Tool("fd", ["fdfind", "--no-ignore", "--hidden", "--exclude", ".*/", "-i", "-g", "-0",
                    NAME_MASK, root], peer_paths, goal="name-fd"),
        simple(engine),
    ]


def folding_flags(text):
    # ripgrep folds case by Unicode's simple rules, where 'k' also matches the Kelvin sign and 's'
    # the long s; our engine and grep in the C locale fold A-Z only.
    return ["--no-unicode"] if set(text.lower()) & {"k", "s"} else []


def grep_include(mask):
    # grep's --include is case-sensitive; our masks are not.
    return "".join(f"[{c.lower()}{c.upper()}]" if c.isalpha() else c for c in mask)


def content_tools(driver, root, text, case, mask=None):
    fold = [] if case else ["-i"]
    tag = "-lF" if case else "-liF"
    grep_mask = [f"--include={grep_include(mask)}"] if mask else []
    rg_mask = ["--iglob", mask] if mask else []
    engine = ours(driver, root, mask or "*", text, case)
    return [
        engine,
        Tool(f"grep -r{tag[1:]}", ["grep", "-rlF", "--null", "--exclude-dir=.*"] + fold + grep_mask
             + ["--", text, root], peer_paths, env_c(), goal="content-grep", cpu_goal=True),
        Tool(f"rg -j1 -uuu {tag}", ["rg", "-j1", "-uuu", "-lF", "--null", "-g", "!.*/"] + fold
             + folding_flags(text) + rg_mask + ["--", text, root], peer_paths,
             goal="content-rg-j1"),
        Tool(f"rg -uuu {tag}", ["rg", "-uuu", "-lF", "--null", "-g", "!.*/"] + fold
             + folding_flags(text) + rg_mask + ["--", text, root], peer_paths, goal="content-rg"),
        simple(engine),
    ]


def big_tools(driver, directory, name, text, case):
    fold = [] if case else ["-i"]
    tag = "-lF" if case else "-liF"
    path = os.path.join(directory, name)
    return [
        ours(driver, directory, name, text, case),
        Tool(f"rg {tag}", ["rg", "-lF", "--null"] + fold + folding_flags(text)
             + ["--", text, path], peer_paths, goal="big-rg"),
        Tool(f"grep {tag}", ["grep", "-lF", "--null"] + fold + ["--", text, path], peer_paths,
             env_c(), cpu_goal=True),
    ]


def window_tools(driver, window, root, mask, text=None, case=False):
    headless = ours(driver, root, mask, text, case, label="ours (headless)")
    shown = ours(window, root, mask, text, case, label="ours (window)")
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    shown.env, shown.peer, shown.goal = env, True, "window"
    headless.self_timed = shown.self_timed = True
    return [headless, shown]


class Wine:
    """The Windows drivers under the 32-bit Wine, with a virtual display of their own and one
    wineserver for every run; the packages, the prefix and the cross-build are made ready first."""

    def __init__(self):
        setup = subprocess.run(["bash", os.path.join(REPO, "scripts", "wine-setup.sh")],
                               check=True, stdout=subprocess.PIPE, text=True)
        prefix = setup.stdout.split()[-1]
        subprocess.run(["bash", os.path.join(REPO, "scripts", "build-windows.sh"),
                        "HeadlessDriver", "WindowDriver"], check=True, stdout=subprocess.DEVNULL)
        built = os.path.join(REPO, "build", "win32", "bench")
        self.drivers = (os.path.join(built, "HeadlessDriver.exe"),
                        os.path.join(built, "WindowDriver.exe"))
        ready, told = os.pipe()
        self.display = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0",
                                         "1024x768x24", "-nolisten", "tcp"],
                                        pass_fds=(told,), stderr=subprocess.DEVNULL)
        os.close(told)
        with os.fdopen(ready) as f:
            number = f.readline().strip()
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=f":{number}")
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        subprocess.run(["wineboot"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        atexit.register(self.close)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env)
        self.display.terminate()
        self.display.wait()


def wine_tools(wine, root, mask, text=None, case=False):
    """The engine without a window and the window with it shown, both under Wine, which maps
    drive Z: onto the Linux root."""
    windows_root = "Z:" + root.replace("/", "\\")
    tools = []
    for label, driver in zip(("ours (Wine, headless)", "ours (Wine, window)"), wine.drivers):
        tool = ours(driver, windows_root, mask, text, case, label=label)
        tool.argv = ["wine"] + tool.argv
        tool.env, tool.self_timed = wine.env, True
        tools.append(tool)
    tools[1].goal = "wine-window"
    return tools


def wine_comparisons(tree, wine, processors):
    """The window against the engine under Wine. Each is checked against the other only: the
    programs see names in the ANSI code page, which cannot spell every name of a tree."""
    if wine is None:
        return []
    needle = tree.manifest["needle"] if tree.manifest else USR_NEEDLE
    return [Comparison("wine-window-name", f"{tree.name}: Wine, window, name search {NAME_MASK}",
                       wine_tools(wine, tree.root, NAME_MASK), processors),
            Comparison("wine-window-content", f"{tree.name}: Wine, window, content, case-blind",
                       wine_tools(wine, tree.root, "*", needle), processors)]


def ratio(peer_label, ours, peer):
    """Our time over the peer's; for the window, its time over the engine's, which it is timed
    against. None without both times."""
    if not ours or not peer:
        return None
    return peer / ours if peer_label in WINDOW_LABELS else ours / peer


def quartiles(ratios):
    """The middle half of a row's ratios taken round by round, or None with fewer than two."""
    if len(ratios) < 2:
        return None
    q = statistics.quantiles(ratios, n=4, method="inclusive")
    return [q[0], q[2]]


def mismatch(title, label, round_name, found, what, want):
    """The message for a set of files that differs from the one wanted, or None."""
    if found == want:
        return None
    missing, extra = sorted(want - found), sorted(found - want)
    message = (f"{title}: {label} ({round_name}) found {len(found)} files, "
               f"{what} {len(want)}; missing {len(missing)}, extra {len(extra)}")
    for p in missing[:8]:
        message += f"\n    missing: {p.decode(errors='replace')}"
    for p in extra[:8]:
        message += f"\n    extra:   {p.decode(errors='replace')}"
    return message


class Comparison:
    """Tools given the same search, our engine first, run interleaved on one processor set."""

    def __init__(self, key, title, tools, processors, expected=None):
        self.key, self.title, self.tools, self.processors = key, title, tools, processors
        self.expected = expected
        self.reference_label = tools[0].label
        self.runs = {t.label: [] for t in tools}
        self.errors = []
        self.counts = {}
        self.dropped = {}
        self.rss = {}

    def fail(self, message, kind="SET MISMATCH"):
        self.errors.append(message)
        print(f"{kind}: {message}", file=sys.stderr)

    def check(self, tool, found, reference, round_name):
        if tool.peer:
            kept = nameable(found)
            self.dropped[tool.label] = len(found) - len(kept)
            found = kept
        self.counts[tool.label] = len(found)
        wanted = [("our engine", reference)] if reference is not None else []
        if self.expected is not None:
            wanted.append(("the manifest", self.expected))
        for what, want in wanted:
            message = mismatch(self.title, tool.label, round_name, found, what, want)
            if message:
                self.fail(message)
        return found

    def measure(self, tool, root, reference, round_name):
        warm_up = round_name == "warm-up"
        seconds, cpu, rss, stdout, stderr, code = run_once(tool.argv, tool.env, warm_up)
        if warm_up:
            self.rss[tool.label] = rss
        if code not in (0, 1):  # grep and rg exit 1 when nothing matched.
            self.fail(f"{self.title}: {tool.label} exited {code}: "
                      f"{stderr.decode(errors='replace')[-400:]}", "FAILED")
            return None
        found = self.check(tool, tool.parse(stdout, root), reference, round_name)
        if tool.self_timed:
            seconds = json.loads(stderr.splitlines()[-1])["elapsed_s"]
        return Measured(seconds, cpu, found)

    def run(self, root, rounds):
        print(f"== {self.title}, processors {self.processors}", file=sys.stderr)
        reference = None
        for tool in self.tools:  # Warm-up; our engine's set becomes the reference.
            m = self.measure(tool, root, reference, "warm-up")
            if tool.label == self.reference_label and m is not None:
                reference = m.found
        for r in range(rounds):
            shift = r % len(self.tools)
            for tool in self.tools[shift:] + self.tools[:shift]:
                m = self.measure(tool, root, reference, f"round {r + 1}")
                if m is not None:
                    m.round = r
                    self.runs[tool.label].append(m)
        for tool in self.tools:
            med = self.median(tool.label)
            if med is not None:
                print(f"   {tool.label:22} {med:9.3f} s  {self.median_cpu(tool.label):7.3f} s CPU"
                      f"  {self.peak_rss(tool.label) / 1024:8.1f} MiB"
                      f"  {self.counts.get(tool.label, 0)} files", file=sys.stderr)

    def median(self, label, of="seconds"):
        runs = self.runs[label]
        return statistics.median(getattr(m, of) for m in runs) if runs else None

    def median_cpu(self, label):
        return self.median(label, "cpu")

    def peak_rss(self, label):
        return self.rss.get(label) or 0

    def round_ratios(self, label, of="seconds"):
        """The ratio in each round that both ran: a round's two runs shared the machine's state of
        the moment."""
        ours = {m.round: getattr(m, of) for m in self.runs[self.reference_label]}
        ratios = (ratio(label, ours.get(m.round), getattr(m, of)) for m in self.runs[label])
        return [r for r in ratios if r is not None]

    def target(self, goal):
        return None if goal is None else GOALS[goal].limit(len(self.processors.cpus))

    def row(self, tool, of, goal):
        ratio_of_medians = ratio(tool.label, self.median(self.reference_label, of),
                                 self.median(tool.label, of))
        ratios = self.round_ratios(tool.label, of)
        target = self.target(goal)
        return {"peer": tool.label + (", CPU time" if of == "cpu" else ""), "measure": of,
                "peer_median_s": self.median(tool.label),
                "peer_median_cpu_s": self.median_cpu(tool.label), "ratio": ratio_of_medians,
                "round_ratios": ratios, "round_ratio_quartiles": quartiles(ratios),
                "goal": goal, "target": target,
                "meets": None if target is None or ratio_of_medians is None
                else ratio_of_medians <= target}

    def rows(self):
        rows = []
        for tool in self.tools[1:]:
            rows.append(self.row(tool, "seconds", tool.goal))
            if tool.cpu_goal:
                rows.append(self.row(tool, "cpu", "cpu"))
        return rows

    def record(self):
        return {
            "key": self.key, "title": self.title, "reference": self.reference_label,
            "taskset": self.processors.label, "processors": len(self.processors.cpus),
            "errors": self.errors,
            "tools": {t.label: {
                "argv": t.argv, "seconds": [m.seconds for m in self.runs[t.label]],
                "cpu_seconds": [m.cpu for m in self.runs[t.label]],
                "median_s": self.median(t.label), "median_cpu_s": self.median_cpu(t.label),
                "peak_rss_kib": self.peak_rss(t.label),
                "files": self.counts.get(t.label), "dropped_unnameable": self.dropped.get(t.label, 0),
            } for t in self.tools},
            "rows": self.rows(),
        }


class FreshComparison(Comparison):
    """A copy of the tree (cp -a, in the bench directory beside it) searched as soon as it is made
    and again once it has settled, a new copy each round: our engine trusts what it read ahead of
    the walk only once an entry's times are old enough. find and grep, whom the age of an entry
    does not concern, show what the copy's state alone does to a search."""

    def __init__(self, tree, driver, copy, processors):
        needle = tree.manifest["needle"] if tree.manifest else USR_NEEDLE
        name, content = name_tools(driver, copy), content_tools(driver, copy, needle, False)
        # Ours first, while the copy is youngest.
        tools = [name[0], content[0], name[1], content[1]]
        tools[0].label, tools[1].label = "ours, name", "ours, content"
        tools[0].goal = tools[1].goal = "fresh"
        tools[2].goal = tools[3].goal = None
        self.source, self.copy = tree.root, copy
        # Ours against the manifest, each peer against ours in the same round and phase.
        self.listed = {tools[0].label: tree.expected("name_hits"),
                       tools[1].label: tree.expected("content_folded")}
        self.reference_of = {tools[2].label: tools[0].label, tools[3].label: tools[1].label}
        super().__init__("fresh", f"{tree.name}: copied just now, name {NAME_MASK} and content "
                         "case-blind", tools, processors)
        self.settled = {t.label: [] for t in tools}

    def run(self, root, rounds):
        print(f"== {self.title}, processors {self.processors}", file=sys.stderr)
        found = {}
        for r in range(rounds):
            shutil.rmtree(self.copy, ignore_errors=True)
            subprocess.run(["cp", "-a", self.source, self.copy], check=True)
            copied = time.monotonic()
            for phase, runs in (("fresh", self.runs), ("settled", self.settled)):
                if phase == "settled":
                    time.sleep(max(0.0, copied + SETTLE_SECONDS - time.monotonic()))
                for tool in self.tools:
                    m = self.search_copy(tool, found, f"round {r + 1}, {phase}")
                    if m is not None:
                        m.round = r
                        runs[tool.label].append(m)
                        found[tool.label] = m.found
            shutil.rmtree(self.copy)
        for tool in self.tools:
            if self.runs[tool.label] and self.settled[tool.label]:
                print(f"   {tool.label:22} {self.median(tool.label):9.3f} s fresh, "
                      f"{statistics.median(m.seconds for m in self.settled[tool.label]):9.3f} s "
                      "settled", file=sys.stderr)

    def search_copy(self, tool, found, round_name):
        seconds, cpu, _, stdout, stderr, code = run_once(tool.argv, tool.env)
        if code not in (0, 1):
            self.fail(f"{self.title}: {tool.label} exited {code}: "
                      f"{stderr.decode(errors='replace')[-400:]}", "FAILED")
            return None
        paths = tool.parse(stdout, self.copy)
        paths = nameable(paths) if tool.peer else paths
        reference = self.reference_of.get(tool.label)
        for what, want in (("the manifest", self.listed.get(tool.label)),
                           (reference, found.get(reference))):
            message = want is not None and mismatch(self.title, tool.label, round_name, paths,
                                                    what, want)
            if message:
                self.fail(message)
        self.counts[tool.label] = len(paths)
        return Measured(seconds, cpu, paths)

    def rows(self):
        rows = []
        for tool in self.tools:
            fresh, settled = self.runs[tool.label], self.settled[tool.label]
            fresh_s = statistics.median(m.seconds for m in fresh) if fresh else None
            settled_s = statistics.median(m.seconds for m in settled) if settled else None
            at = {m.round: m.seconds for m in settled}
            ratios = [m.seconds / at[m.round] for m in fresh if at.get(m.round)]
            target = self.target(tool.goal)
            whole = fresh_s / settled_s if fresh_s and settled_s else None
            rows.append({"peer": tool.label, "measure": "seconds", "fresh_median_s": fresh_s,
                         "settled_median_s": settled_s, "ratio": whole, "round_ratios": ratios,
                         "round_ratio_quartiles": quartiles(ratios), "goal": tool.goal,
                         "target": target,
                         "meets": None if target is None or whole is None else whole <= target})
        return rows

    def record(self):
        record = super().record()
        for label, runs in self.settled.items():
            record["tools"][label]["settled_seconds"] = [m.seconds for m in runs]
        return record


class Tree:
    def __init__(self, name, root, manifest=None):
        self.name, self.root, self.manifest = name, root, manifest

    def expected(self, key):
        if self.manifest is None:
            return None
        return {p.encode() for p in self.manifest[key]}


def open_tree(name, seed, maker):
    if name == "usr":
        return Tree("usr", "/usr")
    if os.path.isdir(name):
        root = os.path.abspath(name).rstrip("/")
        # grep's --exclude-dir also skips a root of that name, which our engine walks.
        if os.path.basename(root).startswith("."):
            sys.exit(f"a hidden directory cannot be the root of the comparison: {root}")
        return Tree(os.path.basename(root), root)
    with open(maker.make_tree(name, seed, maker.bench_dir())) as f:
        manifest = json.load(f)
    return Tree(f"{name} s{seed}", manifest["root"], manifest)


def open_trees(names, seeds, maker):
    """Every generated tree once for each seed; a tree read in place once."""
    trees = []
    for name in names:
        generated = name != "usr" and not os.path.isdir(name)
        for seed in seeds if generated else seeds[:1]:
            trees.append(open_tree(name, seed, maker))
    return trees


def with_baseline(tools, baseline):
    """Our engine of another build (an earlier revision, say) beside ours, as a peer: given the
    same arguments as ours, its ratio tells the change between the two in this very run."""
    if not baseline:
        return tools
    before = Tool("before", [baseline] + tools[0].argv[1:], ours_paths)
    return tools + [before]


def comparisons(tree, groups, drivers, processors, baseline=None):
    driver, window = drivers
    needle = tree.manifest["needle"] if tree.manifest else USR_NEEDLE
    out = []
    if "name" in groups:
        out.append(Comparison("name", f"{tree.name}: name search {NAME_MASK}",
                              with_baseline(name_tools(driver, tree.root), baseline), processors,
                              tree.expected("name_hits")))
    for case in (True, False):
        mode = "case-sensitive" if case else "case-blind"
        suffix = "exact" if case else "folded"
        if "content" in groups:
            out.append(Comparison(f"content-{suffix}", f"{tree.name}: content, {mode}, mask *",
                                  with_baseline(content_tools(driver, tree.root, needle, case),
                                                baseline), processors,
                                  tree.expected(f"content_{suffix}")))
        if "content-mask" in groups:
            out.append(Comparison(
                f"content-mask-{suffix}", f"{tree.name}: content, {mode}, mask {CONTENT_MASK}",
                with_baseline(content_tools(driver, tree.root, needle, case, CONTENT_MASK),
                              baseline), processors,
                tree.expected(f"content_{suffix}_txt")))
    if "window" in groups and window:
        out.append(Comparison("window-name", f"{tree.name}: window, name search {NAME_MASK}",
                              window_tools(driver, window, tree.root, NAME_MASK), processors,
                              tree.expected("name_hits")))
        out.append(Comparison("window-content", f"{tree.name}: window, content, case-blind",
                              window_tools(driver, window, tree.root, "*", needle), processors,
                              tree.expected("content_folded")))
    return out


def fresh_copy_path(tree, maker):
    """Beside the trees, outside the repository, named after the tree it copies."""
    return os.path.join(maker.bench_dir(), os.path.basename(tree.root) + ".fresh-copy")


def big_comparisons(driver, big, processors, baseline=None):
    out = []
    for case in (True, False):
        mode = "case-sensitive" if case else "case-blind"
        out.append(Comparison(f"big-{'exact' if case else 'folded'}",
                              f"1 GiB file: content, {mode}",
                              with_baseline(big_tools(driver, big["root"], big["file"],
                                                      big["needle"], case), baseline),
                              processors, {big["file"].encode()}))
    return out


def memory_rows(trees, driver, needle_of):
    """Our engine's peak memory on each tree, for a search that keeps no hit (a mask that matches
    nothing), for the content search (few hits) and for the name search (many hits, which the
    handler keeps): only the last may grow with the tree."""
    rows = []
    for tree in trees:
        for label, argv in (("name, no hit", [driver, tree.root, NO_HIT_MASK]),
                            ("content, case-blind", [driver, tree.root, "*", needle_of(tree)]),
                            (f"name {NAME_MASK}, hits kept", [driver, tree.root, NAME_MASK])):
            _, _, rss, stdout, stderr, code = run_once(argv, None, with_rss=True)
            entries = tree.manifest["entries"] if tree.manifest else None
            rows.append({"tree": tree.name, "entries": entries, "search": label,
                         "peak_rss_kib": rss, "hits": len(records(stdout)), "exit": code})
    return rows


def build(build_dir, with_window):
    subprocess.run(["bash", os.path.join(REPO, "scripts", "deps.sh"), "build", "bench"]
                   + (["window"] if with_window else []), check=True)
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DKVN_BUILD_BENCH=ON", "-DKVN_BUILD_TESTS=OFF",
                    f"-DKVN_BUILD_WINDOW={'ON' if with_window else 'OFF'}"],
                   check=True, stdout=subprocess.DEVNULL)
    targets = ["HeadlessDriver"] + (["WindowDriver"] if with_window else [])
    subprocess.run(["cmake", "--build", build_dir, "-j8", "--target"] + targets, check=True)
    driver = os.path.join(build_dir, "bench", "HeadlessDriver")
    window = os.path.join(build_dir, "bench", "WindowDriver") if with_window else None
    return driver, window


def fmt(value, digits=3):
    return "–" if value is None else f"{value:.{digits}f}"


def verdict(row):
    met = "–" if row["meets"] is None else ("yes" if row["meets"] else "**no**")
    target = "–" if row["target"] is None else f"≤ {row['target']}"
    middle = row["round_ratio_quartiles"]
    spread = "–" if middle is None else f"{fmt(middle[0], 2)}–{fmt(middle[1], 2)}"
    return f"{fmt(row['ratio'], 2)} | {spread} | {target} | {met}"


def comparison_table(results):
    lines = ["| search | ours (s) | ours CPU (s) | peer | peer (s) | peer CPU (s) | ratio "
             "| middle half by round | target | met |",
             "|---|---:|---:|---|---:|---:|---:|:-:|---:|:-:|"]
    for c in results:
        record = c.record()
        ours_median = record["tools"][record["reference"]]["median_s"]
        ours_cpu = record["tools"][record["reference"]]["median_cpu_s"]
        for row in record["rows"]:
            lines.append(f"| {c.title} | {fmt(ours_median)} | {fmt(ours_cpu, 2)} | {row['peer']} | "
                         f"{fmt(row['peer_median_s'])} | {fmt(row['peer_median_cpu_s'], 2)} | "
                         f"{verdict(row)} |")
        if c.errors:
            lines.append(f"| {c.title} | | | **SET MISMATCH or failure: see log** | | | | | | |")
    return lines


def fresh_table(results):
    lines = ["| search | tool | fresh (s) | settled (s) | ratio | middle half by round | target "
             "| met |", "|---|---|---:|---:|---:|:-:|---:|:-:|"]
    for c in results:
        for row in c.rows():
            lines.append(f"| {c.title} | {row['peer']} | {fmt(row['fresh_median_s'])} | "
                         f"{fmt(row['settled_median_s'])} | {verdict(row)} |")
        if c.errors:
            lines.append(f"| {c.title} | **SET MISMATCH or failure: see log** | | | | | | |")
    return lines


def targets_table(results, sets):
    """Every target against every processor set: met where every row that serves it met it, with
    the worst ratio of those rows."""
    lines = ["| target | " + " | ".join(str(s) for s in sets) + " |",
             "|---|" + ":-:|" * len(sets)]
    for goal in GOALS.values():
        cells = []
        for processors in sets:
            rows = [row for c in results if c.processors is processors for row in c.rows()
                    if row["goal"] == goal.key and row["ratio"] is not None]
            if not rows:
                cells.append("–")
                continue
            worst = max(row["ratio"] for row in rows)
            if goal.limit(len(processors.cpus)) is None:
                cells.append(f"no target ({fmt(worst, 2)})")
                continue
            met = sum(1 for row in rows if row["meets"])
            cells.append(f"yes ({fmt(worst, 2)} at worst)" if met == len(rows) else
                         f"**no** ({fmt(worst, 2)} at worst; {met} of {len(rows)} met)")
        if any(cell != "–" for cell in cells):
            lines.append(f"| {goal.text} | " + " | ".join(cells) + " |")
    return lines


def markdown(results, sets, memory):
    lines = []
    for processors in sets:
        on_set = [c for c in results if c.processors is processors]
        compared = [c for c in on_set if not isinstance(c, FreshComparison)]
        fresh = [c for c in on_set if isinstance(c, FreshComparison)]
        lines += [f"### processors {processors}", ""]
        if compared:
            lines += comparison_table(compared) + [""]
        if fresh:
            lines += fresh_table(fresh) + [""]
    lines += ["### targets by processor set (taskset -c, processors)", ""]
    lines += targets_table(results, sets)
    if memory:
        lines += ["", "| tree | entries | search | our peak RSS (MiB) | hits |",
                  "|---|---:|---|---:|---:|"]
        for row in memory:
            lines.append(f"| {row['tree']} | {row['entries'] or '–'} | {row['search']} | "
                         f"{row['peak_rss_kib'] / 1024:.1f} | {row['hits']} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog="\n".join(__doc__.splitlines()[1:]))
    parser.add_argument("--tree", default="medium",
                        help="comma list of SIZE[-many-dirs|-huge-dirs] (sizes smoke|small|medium|"
                        "large), usr, or a DIRECTORY")
    parser.add_argument("--seed", default="1", help="comma list of seeds of the generated trees")
    parser.add_argument("--cpus", help="comma list of processor sets, each a number, a range or "
                        "'all', joined by '+' into one set (0-1,0-3,0+2-3,all); every tool of a "
                        "comparison runs on the set, the comparisons once on each set (default: "
                        "the processors this run may use)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default=",".join(GROUPS),
                        help="comma list of " + "|".join(GROUPS + OPT_IN_GROUPS))
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--json", help="where to write the record (default: in the bench dir)")
    parser.add_argument("--baseline", help="the HeadlessDriver of another build, timed beside "
                        "ours as 'before' (build an earlier revision with the bench preset)")
    args = parser.parse_args()

    groups = set(args.only.split(","))
    unknown = groups - set(GROUPS + OPT_IN_GROUPS)
    if unknown:
        parser.error(f"unknown groups: {', '.join(sorted(unknown))}")
    try:
        seeds = [int(seed) for seed in args.seed.split(",")]
    except ValueError:
        parser.error(f"--seed takes a comma list of numbers: {args.seed}")
    own = os.sched_getaffinity(0)
    try:
        sets = processor_sets(args.cpus, own) if args.cpus else [ProcessorSet(own)]
    except ValueError as e:
        parser.error(f"--cpus: {e}")
    relaunch_without_inherited_descriptors()
    with_window = "window" in groups and os.path.isfile(os.path.join(REPO, "finder", "FinderForm.cpp"))
    driver, window = build(args.build_dir, with_window)
    for tool in ("find", "fdfind", "grep", "rg"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/deps.sh bench installs it)")
    maker = load_tree_maker()
    descriptors = descriptor_table_of_children()
    print(f"every tool starts with a table of {descriptors} descriptors", file=sys.stderr)

    tree_groups = groups - {"big"}
    trees = open_trees(args.tree.split(","), seeds, maker) if tree_groups else []
    big = None
    if "big" in groups:
        with open(maker.make_big(seeds[0], maker.bench_dir())) as f:
            big = json.load(f)
    wine = Wine() if "wine-window" in groups else None
    results = []
    for processors in sets:
        try:
            os.sched_setaffinity(0, processors.cpus)  # Every tool started from here inherits it.
        except OSError as e:
            sys.exit(f"--cpus {processors.label}: {e}")
        for tree in trees:
            runs = (comparisons(tree, groups, (driver, window), processors, args.baseline)
                    + wine_comparisons(tree, wine, processors))
            if "fresh" in groups:
                copy = fresh_copy_path(tree, maker)
                atexit.register(shutil.rmtree, copy, ignore_errors=True)
                runs.append(FreshComparison(tree, driver, copy, processors))
            for c in runs:
                c.run(tree.root, args.rounds)
                results.append(c)
        if big:
            for c in big_comparisons(driver, big, processors, args.baseline):
                c.run(big["root"], args.rounds)
                results.append(c)
    os.sched_setaffinity(0, own)
    memory = []
    if "memory" in groups:
        # Every generated size, so that growth with the tree shows, and the trees of this run.
        sizes = [open_tree(size, seeds[0], maker) for size in MEMORY_SIZES]
        roots = {t.root for t in sizes}
        memory = memory_rows(sizes + [t for t in trees if t.root not in roots], driver,
                             lambda t: t.manifest["needle"] if t.manifest else USR_NEEDLE)

    table = markdown(results, sets, memory)
    print(table)
    errors = [e for c in results for e in c.errors]
    record = {"trees": [{"name": t.name, "root": t.root,
                         "manifest": {k: v for k, v in (t.manifest or {}).items()
                                      if not isinstance(v, list)}} for t in trees],
              "processor_sets": [sorted(s.cpus) for s in sets],
              "descriptor_table_of_children": descriptors,
              "rounds": args.rounds, "comparisons": [c.record() for c in results],
              "memory": memory, "table_markdown": table, "errors": errors,
              "tools": {tool: subprocess.run([tool, "--version"], capture_output=True,
                                             text=True).stdout.splitlines()[0]
                        for tool in ("find", "fdfind", "grep", "rg")}}
    names = [t.name.replace(" ", "-") for t in trees] + (["big"] if big else [])
    cpus = [s.label.replace(",", "+") for s in sets] if args.cpus else []
    path = args.json or os.path.join(maker.bench_dir(),
                                     f"results-{'-'.join(names)}"
                                     + "".join(f"-cpus{c}" for c in cpus) + ".json")
    with open(path, "w") as f:
        json.dump(record, f, indent=1)
    print(f"\nrecord: {path}", file=sys.stderr)
    if errors:
        print(f"\n{len(errors)} FAILURE(S): the tools did not find the same files; see above.",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
