#!/usr/bin/env python3
"""Times our engine against find, fd, grep and ripgrep on the same trees, side by side.

For every search the same work is given to each tool: the same root, the same mask, the same text
and case rule, and exclusions that match what our engine does not enter (hidden directories; on a
real tree also names that the engine's Windows-form paths cannot carry). Every run of every tool
must report the same set of files as our engine, and on a generated tree the set that its
manifest lists; a difference fails the run loudly. Caches are warmed by one untimed pass, then
the tools run interleaved for several rounds. The table shows medians and our ratio to each peer,
with the middle half of the ratios taken round by round, which shows where a verdict lies within
the noise; the whole record, with each tool's peak memory, is written as JSON.

    bench/run.py                         medium tree, the 1 GiB file, the window, 5 rounds
    bench/run.py --tree smoke --rounds 2 a quick check
    bench/run.py --tree usr              /usr, read in place
    bench/run.py --tree small,medium,large --only name,memory
    bench/run.py --baseline OLD/build/bench/bench/HeadlessDriver   an earlier build beside ours
    bench/run.py --only wine-window      the Windows program's window and engine under Wine
"""

import argparse
import atexit
import importlib.util
import json
import os
import shutil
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
# Only when asked for: it installs Wine and cross-builds the Windows drivers.
WINE_GROUPS = ("wine-window",)
WINDOW_LABELS = ("ours (window)", "ours (Wine, window)")


def load_tree_maker():
    found = importlib.util.spec_from_file_location("make_tree", os.path.join(HERE, "make-tree.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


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


def records(stdout):
    return [r for r in stdout.split(b"\0") if r]


class Tool:
    """One command of a comparison, with the reading of its output as paths below the root."""

    def __init__(self, label, argv, parse, env=None, peer=True):
        self.label, self.argv, self.parse, self.env, self.peer = label, argv, parse, env, peer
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


def name_tools(driver, root):
    return [
        ours(driver, root, NAME_MASK),
        Tool("find", ["find", root, "-mindepth", "1", "-type", "d", "-name", ".*", "-prune", "-o",
                      "-iname", NAME_MASK, "-print0"], peer_paths),
        Tool("fd -j1", ["fdfind", "-j1", "--no-ignore", "--hidden", "--exclude", ".*/", "-i", "-g",
                        "-0", NAME_MASK, root], peer_paths),
        Tool("fd", ["fdfind", "--no-ignore", "--hidden", "--exclude", ".*/", "-i", "-g", "-0",
                    NAME_MASK, root], peer_paths),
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
    return [
        ours(driver, root, mask or "*", text, case),
        Tool(f"grep -r{tag[1:]}", ["grep", "-rlF", "--null", "--exclude-dir=.*"] + fold + grep_mask
             + ["--", text, root], peer_paths, env_c()),
        Tool(f"rg -j1 -uuu {tag}", ["rg", "-j1", "-uuu", "-lF", "--null", "-g", "!.*/"] + fold
             + folding_flags(text) + rg_mask + ["--", text, root], peer_paths),
        # For reference: our engine reads a batch of small files on up to four threads.
        Tool(f"rg -uuu {tag}", ["rg", "-uuu", "-lF", "--null", "-g", "!.*/"] + fold
             + folding_flags(text) + rg_mask + ["--", text, root], peer_paths),
    ]


def big_tools(driver, directory, name, text, case):
    fold = [] if case else ["-i"]
    tag = "-lF" if case else "-liF"
    path = os.path.join(directory, name)
    return [
        ours(driver, directory, name, text, case),
        Tool(f"rg -j1 {tag}", ["rg", "-j1", "-lF", "--null"] + fold + folding_flags(text)
             + ["--", text, path], peer_paths),
        Tool(f"grep {tag}", ["grep", "-lF", "--null"] + fold + ["--", text, path], peer_paths,
             env_c()),
    ]


def window_tools(driver, window, root, mask, text=None, case=False):
    headless = ours(driver, root, mask, text, case, label="ours (headless)")
    shown = ours(window, root, mask, text, case, label="ours (window)")
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    shown.env, shown.peer = env, True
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
    return tools


def wine_comparisons(tree, wine):
    """The window against the engine under Wine. Each is checked against the other only: the
    programs see names in the ANSI code page, which cannot spell every name of a tree."""
    if wine is None:
        return []
    needle = tree.manifest["needle"] if tree.manifest else USR_NEEDLE
    return [Comparison("wine-window-name", f"{tree.name}: Wine, window, name search {NAME_MASK}",
                       wine_tools(wine, tree.root, NAME_MASK), {"ours (Wine, window)": 1.2}),
            Comparison("wine-window-content", f"{tree.name}: Wine, window, content, case-blind",
                       wine_tools(wine, tree.root, "*", needle), {"ours (Wine, window)": 1.2})]


def ratio(peer_label, ours, peer):
    """Our time over the peer's; for the window, its time over the engine's, which it is timed
    against. None without both times."""
    if not ours or not peer:
        return None
    return peer / ours if peer_label in WINDOW_LABELS else ours / peer


class Comparison:
    def __init__(self, key, title, tools, targets, expected=None, reference_label=None):
        self.key, self.title, self.tools, self.targets = key, title, tools, targets
        self.expected = expected
        self.reference_label = reference_label or tools[0].label
        self.runs = {t.label: [] for t in tools}
        self.errors = []
        self.counts = {}
        self.dropped = {}
        self.rss = {}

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
            if found != want:
                missing, extra = sorted(want - found), sorted(found - want)
                message = (f"{self.title}: {tool.label} ({round_name}) found {len(found)} files, "
                           f"{what} {len(want)}; missing {len(missing)}, extra {len(extra)}")
                for p in missing[:8]:
                    message += f"\n    missing: {p.decode(errors='replace')}"
                for p in extra[:8]:
                    message += f"\n    extra:   {p.decode(errors='replace')}"
                self.errors.append(message)
                print("SET MISMATCH: " + message, file=sys.stderr)
        return found

    def measure(self, tool, root, reference, round_name):
        warm_up = round_name == "warm-up"
        seconds, cpu, rss, stdout, stderr, code = run_once(tool.argv, tool.env, warm_up)
        if warm_up:
            self.rss[tool.label] = rss
        if code not in (0, 1):  # grep and rg exit 1 when nothing matched.
            self.errors.append(f"{self.title}: {tool.label} exited {code}: "
                               f"{stderr.decode(errors='replace')[-400:]}")
            print("FAILED: " + self.errors[-1], file=sys.stderr)
            return None
        found = self.check(tool, tool.parse(stdout, root), reference, round_name)
        if tool.self_timed:
            seconds = json.loads(stderr.splitlines()[-1])["elapsed_s"]
        return Measured(seconds, cpu, found)

    def run(self, root, rounds):
        print(f"== {self.title}", file=sys.stderr)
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

    def median(self, label):
        runs = self.runs[label]
        return statistics.median(m.seconds for m in runs) if runs else None

    def median_cpu(self, label):
        runs = self.runs[label]
        return statistics.median(m.cpu for m in runs) if runs else None

    def peak_rss(self, label):
        return self.rss.get(label) or 0

    def round_ratios(self, label):
        """The ratio in each round that both ran: a round's two runs shared the machine's state of
        the moment."""
        ours = {m.round: m.seconds for m in self.runs[self.reference_label]}
        ratios = (ratio(label, ours.get(m.round), m.seconds) for m in self.runs[label])
        return [r for r in ratios if r is not None]

    def rows(self):
        ours_label = self.reference_label
        ours_median = self.median(ours_label)
        rows = []
        for tool in self.tools:
            if tool.label == ours_label:
                continue
            peer = self.median(tool.label)
            ratio_of_medians = ratio(tool.label, ours_median, peer)
            target = self.targets.get(tool.label)
            ratios = self.round_ratios(tool.label)
            quartiles = (statistics.quantiles(ratios, n=4, method="inclusive")
                         if len(ratios) >= 2 else None)
            rows.append({"peer": tool.label, "peer_median_s": peer,
                         "peer_median_cpu_s": self.median_cpu(tool.label), "ratio": ratio_of_medians,
                         "round_ratios": ratios,
                         "round_ratio_quartiles": quartiles and [quartiles[0], quartiles[2]],
                         "target": target,
                         "meets": None if target is None or ratio_of_medians is None
                         else ratio_of_medians <= target})
        return rows

    def record(self):
        return {
            "key": self.key, "title": self.title, "reference": self.reference_label,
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
    return Tree(name, manifest["root"], manifest)


def with_baseline(tools, baseline):
    """Our engine of another build (an earlier revision, say) beside ours, as a peer: given the
    same arguments as ours, its ratio tells the change between the two in this very run."""
    if not baseline:
        return tools
    before = Tool("before", [baseline] + tools[0].argv[1:], ours_paths)
    return tools + [before]


def comparisons(tree, groups, drivers, baseline=None):
    driver, window = drivers
    needle = tree.manifest["needle"] if tree.manifest else USR_NEEDLE
    targets_name = {"find": 0.8, "fd -j1": 1.0}
    out = []
    if "name" in groups:
        out.append(Comparison("name", f"{tree.name}: name search {NAME_MASK}",
                              with_baseline(name_tools(driver, tree.root), baseline), targets_name,
                              tree.expected("name_hits")))
    for case in (True, False):
        mode = "case-sensitive" if case else "case-blind"
        suffix = "exact" if case else "folded"
        tag = "-lF" if case else "-liF"
        grep_label, rg_label = f"grep -r{tag[1:]}", f"rg -j1 -uuu {tag}"
        targets = {grep_label: 0.6, rg_label: 0.6}
        if "content" in groups:
            out.append(Comparison(f"content-{suffix}", f"{tree.name}: content, {mode}, mask *",
                                  with_baseline(content_tools(driver, tree.root, needle, case),
                                                baseline), targets,
                                  tree.expected(f"content_{suffix}")))
        if "content-mask" in groups:
            out.append(Comparison(
                f"content-mask-{suffix}", f"{tree.name}: content, {mode}, mask {CONTENT_MASK}",
                with_baseline(content_tools(driver, tree.root, needle, case, CONTENT_MASK),
                              baseline), targets,
                tree.expected(f"content_{suffix}_txt")))
    if "window" in groups and window:
        out.append(Comparison("window-name", f"{tree.name}: window, name search {NAME_MASK}",
                              window_tools(driver, window, tree.root, NAME_MASK),
                              {"ours (window)": 1.2}, tree.expected("name_hits")))
        out.append(Comparison("window-content", f"{tree.name}: window, content, case-blind",
                              window_tools(driver, window, tree.root, "*", needle),
                              {"ours (window)": 1.2}, tree.expected("content_folded")))
    return out


def big_comparisons(driver, big, baseline=None):
    out = []
    for case in (True, False):
        mode = "case-sensitive" if case else "case-blind"
        tag = "-lF" if case else "-liF"
        out.append(Comparison(f"big-{'exact' if case else 'folded'}",
                              f"1 GiB file: content, {mode}",
                              with_baseline(big_tools(driver, big["root"], big["file"],
                                                      big["needle"], case), baseline),
                              {f"rg -j1 {tag}": 1.0},
                              {big["file"].encode()}))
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


def markdown(results, memory):
    lines = ["| search | ours (s) | ours CPU (s) | peer | peer (s) | peer CPU (s) | ratio "
             "| middle half by round | target | met |",
             "|---|---:|---:|---|---:|---:|---:|:-:|---:|:-:|"]
    for c in results:
        record = c.record()
        ours_median = record["tools"][record["reference"]]["median_s"]
        ours_cpu = record["tools"][record["reference"]]["median_cpu_s"]
        for row in record["rows"]:
            met = "–" if row["meets"] is None else ("yes" if row["meets"] else "**no**")
            target = "–" if row["target"] is None else f"≤ {row['target']}"
            middle = row["round_ratio_quartiles"]
            spread = "–" if middle is None else f"{fmt(middle[0], 2)}–{fmt(middle[1], 2)}"
            lines.append(f"| {c.title} | {fmt(ours_median)} | {fmt(ours_cpu, 2)} | {row['peer']} | "
                         f"{fmt(row['peer_median_s'])} | {fmt(row['peer_median_cpu_s'], 2)} | "
                         f"{fmt(row['ratio'], 2)} | {spread} | {target} | {met} |")
        if c.errors:
            lines.append(f"| {c.title} | | | **SET MISMATCH or failure: see log** | | | | | | |")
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
                        help="comma list of smoke|small|medium|large|usr|DIRECTORY")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default=",".join(GROUPS),
                        help="comma list of " + "|".join(GROUPS + WINE_GROUPS))
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--json", help="where to write the record (default: in the bench dir)")
    parser.add_argument("--baseline", help="the HeadlessDriver of another build, timed beside "
                        "ours as 'before' (build an earlier revision with the bench preset)")
    args = parser.parse_args()

    groups = set(args.only.split(","))
    unknown = groups - set(GROUPS + WINE_GROUPS)
    if unknown:
        parser.error(f"unknown groups: {', '.join(sorted(unknown))}")
    with_window = "window" in groups and os.path.isfile(os.path.join(REPO, "finder", "FinderForm.cpp"))
    driver, window = build(args.build_dir, with_window)
    for tool in ("find", "fdfind", "grep", "rg"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/deps.sh bench installs it)")
    maker = load_tree_maker()

    tree_groups = groups - {"big"}
    trees = [open_tree(name, args.seed, maker) for name in args.tree.split(",")] if tree_groups else []
    wine = Wine() if "wine-window" in groups else None
    results = []
    for tree in trees:
        for c in (comparisons(tree, groups, (driver, window), args.baseline)
                  + wine_comparisons(tree, wine)):
            c.run(tree.root, args.rounds)
            results.append(c)
    if "big" in groups:
        with open(maker.make_big(args.seed, maker.bench_dir())) as f:
            big = json.load(f)
        for c in big_comparisons(driver, big, args.baseline):
            c.run(big["root"], args.rounds)
            results.append(c)
    memory = []
    if "memory" in groups:
        # Every generated size, so that growth with the tree shows, and the trees of this run.
        sizes = [open_tree(size, args.seed, maker) for size in MEMORY_SIZES]
        others = [t for t in trees if t.name not in MEMORY_SIZES]
        memory = memory_rows(sizes + others, driver,
                             lambda t: t.manifest["needle"] if t.manifest else USR_NEEDLE)

    table = markdown(results, memory)
    print(table)
    errors = [e for c in results for e in c.errors]
    record = {"trees": [{"name": t.name, "root": t.root,
                         "manifest": {k: v for k, v in (t.manifest or {}).items()
                                      if not isinstance(v, list)}} for t in trees],
              "rounds": args.rounds, "comparisons": [c.record() for c in results],
              "memory": memory, "table_markdown": table, "errors": errors,
              "tools": {tool: subprocess.run([tool, "--version"], capture_output=True,
                                             text=True).stdout.splitlines()[0]
                        for tool in ("find", "fdfind", "grep", "rg")}}
    names = [t.name for t in trees] + (["big"] if "big" in groups else [])
    path = args.json or os.path.join(maker.bench_dir(), f"results-{'-'.join(names)}.json")
    with open(path, "w") as f:
        json.dump(record, f, indent=1)
    print(f"\nrecord: {path}", file=sys.stderr)
    if errors:
        print(f"\n{len(errors)} FAILURE(S): the tools did not find the same files; see above.",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
