#!/usr/bin/env python3
"""Builds a deterministic benchmark tree from a seed and a size, and the one 1 GB file.

The tree looks like a developer's disk: source, build and documentation directories of mixed
depth, hidden directories (.git, .cache, ...) with whole subtrees below them, a few hidden files,
symbolic links, names with blanks and non-ASCII letters, text and binary files of mixed sizes.
Two more shapes hold as many entries otherwise: SIZE-many-dirs puts two fifths of them into
directories, each holding one to three other entries, and SIZE-huge-dirs puts them into twenty
directories of thousands each. A needle is planted in a known set of files: exactly, in another
letter case only, and as a near miss that no search may report; some plantings straddle the
32767-byte chunk boundary of the content search. A manifest beside the tree (never inside it)
lists what every search of the benchmark must find.

Trees go to $KVN_BENCH_DIR or /work/bench-trees, never into the repository. A tree that exists
with its manifest is reused; the 1 GB file is made once.
"""

import argparse
import json
import os
import random
import shutil
import sys

SIZES = {  # entries, directories
    "smoke": (3_000, 300),
    "small": (20_000, 2_000),
    "medium": (100_000, 10_000),
    "large": (300_000, 30_000),
}
# A shape is named as a suffix of the size: the size's entries, in this many directories (a share
# of the entries, or a number), with this many other entries in each (or spread at random).
SHAPES = {  # suffix: (directories, share or count; entries other than subdirectories per directory)
    "": (None, None),
    "-many-dirs": (0.4, (1, 3)),
    "-huge-dirs": (20, None),
}
TREES = [size + suffix for suffix in SHAPES for size in SIZES]

NEEDLE = "Ferrowind_Quaylt"  # No 'k' or 's': their Unicode case folds would differ between tools.
NEAR_MISS = NEEDLE[:-1] + "_"
NAME_MASK_SUFFIX = ".h"
CHUNK = 32767
MAX_DEPTH = 14
BIG_SIZE = 1 << 30

WORDS = """core util net parser lexer token buffer cache index store queue stream codec image audio
video font glyph layout render widget window dialog button panel menu theme style config option
setting plugin module package vendor third_party external common shared base kernel driver device
memory thread task job worker pool timer event signal socket client server proxy route request
reply header footer body table column row record field value query filter sort merge split join
graph node edge tree leaf branch path file folder drive mount volume block sector page frame
object class method member type trait array vector list map hash set bit byte word text string
number date time zone locale unicode ascii math matrix point line curve shape color pixel alpha
gamma beta delta omega test bench sample example demo tutorial doc manual guide readme changelog
license build release debug profile trace log report error warning notice status state machine
input output reader writer loader saver import export convert format print scan match search find
walk visit crawl fetch parse emit load save open close begin end start stop pause resume""".split()

DIR_WORDS = """src include lib bin share doc docs test tests examples tools scripts build out dist
vendor third_party modules packages assets resources data config cmake include internal detail
impl api core util platform posix win32 linux darwin gui cli server client common""".split()

HIDDEN_DIRS = [".git", ".cache", ".config", ".venv", ".idea", ".hg", ".svn", ".tox", ".github",
               ".pytest_cache", ".vscode", ".npm", ".local", ".ccache"]
HIDDEN_FILES = [".gitignore", ".editorconfig", ".clang-format", ".env", ".travis.yml",
                ".gitattributes", ".dockerignore", ".config.h", ".version.h", ".notes.txt"]
ODD_NAMES = ["résumé", "naïve façade", "Größe", "日本語", "данные", "mañana notes", "Ärger"]

# Extension, weight, kind (text or binary).
EXTENSIONS = [
    (".c", 12, "t"), (".h", 14, "t"), (".cpp", 8, "t"), (".hpp", 3, "t"), (".py", 6, "t"),
    (".js", 5, "t"), (".ts", 2, "t"), (".json", 4, "t"), (".md", 3, "t"), (".txt", 6, "t"),
    (".html", 3, "t"), (".css", 1, "t"), (".xml", 2, "t"), (".yml", 1, "t"), (".cfg", 1, "t"),
    (".ini", 1, "t"), (".log", 2, "t"), (".sh", 1, "t"), (".rs", 2, "t"), (".go", 2, "t"),
    (".java", 2, "t"), ("", 2, "t"), (".o", 5, "b"), (".so", 1, "b"), (".a", 1, "b"),
    (".png", 3, "b"), (".jpg", 1, "b"), (".gz", 1, "b"), (".bin", 1, "b"), (".H", 0.3, "t"),
    (".TXT", 0.3, "t"), (".C", 0.2, "t"),
]
BARE_NAMES = ["README", "Makefile", "LICENSE", "CHANGES", "AUTHORS", "Dockerfile", "NOTICE"]


def bench_dir():
    return os.environ.get("KVN_BENCH_DIR", "/work/bench-trees")


def make_corpus(rng, size):
    """Code-like text from the word list, so that byte frequencies are those of real sources."""
    pieces, length = [], 0
    while length < size:
        n = rng.randint(2, 12)
        words = [rng.choice(WORDS) for _ in range(n)]
        style = rng.random()
        if style < 0.3:
            line = "    " + "_".join(words[:3]) + "(" + ", ".join(words[3:]) + ");"
        elif style < 0.45:
            line = "// " + " ".join(words).capitalize() + "."
        elif style < 0.55:
            line = "#define " + "_".join(words[:2]).upper() + " " + str(rng.randint(0, 65535))
        else:
            line = " ".join(words)
        pieces.append(line + "\n")
        length += len(line) + 1
    return "".join(pieces).encode()[:size]


def tree_shape(tree_name):
    """Entries, directories and the bounds of each directory's other entries (None: at random) of
    a tree named SIZE or SIZE-SHAPE."""
    for suffix, (directories, per_directory) in SHAPES.items():
        size = tree_name[:len(tree_name) - len(suffix)] if suffix else tree_name
        if tree_name.endswith(suffix) and size in SIZES:
            entries, dirs = SIZES[size]
            if isinstance(directories, float):
                dirs = int(entries * directories)
            elif directories is not None:
                dirs = directories
            return entries, dirs, per_directory
    raise ValueError(f"no such tree: {tree_name} (one of {', '.join(TREES)})")


class TreeBuilder:
    def __init__(self, root, entries, dirs, seed, per_directory=None):
        self.root = root
        self.entries = entries
        self.ndirs = dirs
        self.per_directory = per_directory
        self.rng = random.Random(f"kvn-tree-{seed}")
        self.corpus = make_corpus(self.rng, 8 << 20)
        self.binary = self.rng.getrandbits(8 * (2 << 20)).to_bytes(2 << 20, "little")
        self.names = {}  # Relative directory -> names taken in it.
        self.dirs = []  # (relative path, depth, under a hidden directory)
        self.files = []  # (relative path, hidden subtree, kind)
        self.symlinks = []  # (relative path, hidden subtree)
        self.exact, self.folded, self.near = set(), set(), set()
        self.bytes = 0

    def unique(self, parent, name):
        taken = self.names.setdefault(parent, set())
        base, n = name, 1
        while name in taken:
            stem, dot, ext = base.rpartition(".") if "." in base[1:] else (base, "", "")
            name = f"{stem}_{n}{dot}{ext}" if dot else f"{base}_{n}"
            n += 1
        taken.add(name)
        return name

    def word_name(self):
        rng = self.rng
        r = rng.random()
        if r < 0.01:
            return rng.choice(ODD_NAMES)
        words = [rng.choice(WORDS) for _ in range(rng.randint(1, 3))]
        if r < 0.2:
            name = "".join(w.capitalize() for w in words)
        elif r < 0.25:
            name = " ".join(words)
        elif r < 0.6:
            name = "_".join(words)
        else:
            name = "-".join(words)
        if rng.random() < 0.1:
            name += str(rng.randint(0, 99))
        return name

    def make_dirs(self):
        rng = self.rng
        self.dirs.append(("", 0, False))
        for _ in range(self.ndirs - 1):
            while True:
                parent, depth, hidden = self.dirs[rng.randrange(len(self.dirs))]
                if depth < MAX_DEPTH:
                    break
            r = rng.random()
            if r < 0.03:
                name = rng.choice(HIDDEN_DIRS)
            elif r < 0.35:
                name = rng.choice(DIR_WORDS)
            else:
                name = self.word_name()
            name = self.unique(parent, name)
            rel = f"{parent}/{name}" if parent else name
            os.mkdir(os.path.join(self.root, rel))
            self.dirs.append((rel, depth + 1, hidden or name.startswith(".")))

    def file_size(self, kind):
        rng = self.rng
        r = rng.random()
        if r < 0.02:
            return 0
        if r < 0.0202:
            return rng.randint(1 << 20, 12 << 20)
        if r < 0.03:
            return rng.randint(CHUNK - 200, 3 * CHUNK)  # Around the chunk boundary.
        size = int(rng.lognormvariate(7.2, 1.4))
        return min(size, 1 << 20) if kind == "t" else min(size * 2, 2 << 20)

    def content(self, kind, size):
        pool = self.corpus if kind == "t" else self.binary
        data = bytearray()
        while len(data) < size:
            start = self.rng.randrange(len(pool) - 1)
            data += pool[start:start + size - len(data)]
        return data

    def plant(self, data, rel, hidden):
        """Plants the needle (exactly, in another case, or as a near miss) in some files."""
        rng = self.rng
        if len(data) < len(NEEDLE):
            return
        r = rng.random()
        if r < 0.005:
            text, bucket = NEEDLE, self.exact
        elif r < 0.008:
            text, bucket = rng.choice([NEEDLE.upper(), NEEDLE.lower(), "fErRoWiNd_qUaYlT"]), self.folded
        elif r < 0.011:
            text, bucket = NEAR_MISS, self.near
        else:
            return
        if len(data) > CHUNK + 64 and rng.random() < 0.3:
            at = CHUNK - len(text) // 2  # Straddles the first chunk boundary.
        else:
            at = rng.randrange(len(data) - len(text) + 1)
        data[at:at + len(text)] = text.encode()
        if not hidden:
            bucket.add(rel)

    def placement(self, count):
        """The directory of each of count entries: at random, or within the shape's bounds, each
        directory getting its least first and the rest going where there is room."""
        rng = self.rng
        if self.per_directory is None:
            for _ in range(count):
                yield self.dirs[rng.randrange(len(self.dirs))]
            return
        least, most = self.per_directory
        if not least * len(self.dirs) <= count <= most * len(self.dirs):
            raise ValueError(f"{count} entries do not fit {len(self.dirs)} directories "
                             f"of {least} to {most}")
        held = [least] * len(self.dirs)
        order = [i for i in range(len(self.dirs)) for _ in range(least)]
        for _ in range(count - len(order)):
            while held[i := rng.randrange(len(self.dirs))] >= most:
                pass
            held[i] += 1
            order.append(i)
        rng.shuffle(order)
        for i in order:
            yield self.dirs[i]

    def make_files(self):
        rng = self.rng
        exts = [e for e, _, _ in EXTENSIONS]
        weights = [w for _, w, _ in EXTENSIONS]
        kinds = {e: k for e, _, k in EXTENSIONS}
        nfiles = self.entries - self.ndirs
        for parent, _, hidden in self.placement(nfiles):
            r = rng.random()
            if r < 0.003 and len(self.files) > 10:
                self.make_symlink(parent, hidden)
                continue
            if r < 0.012:
                name, kind = rng.choice(HIDDEN_FILES), "t"
            elif r < 0.03:
                name, kind = rng.choice(BARE_NAMES), "t"
            else:
                ext = rng.choices(exts, weights)[0]
                name, kind = self.word_name() + ext, kinds[ext]
            name = self.unique(parent, name)
            rel = f"{parent}/{name}" if parent else name
            data = self.content(kind, self.file_size(kind))
            self.plant(data, rel, hidden)
            with open(os.path.join(self.root, rel), "wb") as f:
                f.write(data)
            self.files.append((rel, hidden, kind))
            self.bytes += len(data)

    def make_symlink(self, parent, hidden):
        """A link to a file or to a directory (an ancestor, making a loop); no tool follows it."""
        rng = self.rng
        if rng.random() < 0.5:
            target = rng.choice(self.files)[0]
            name = os.path.basename(target)
        else:
            target = rng.choice(self.dirs)[0]
            name = "link-" + (os.path.basename(target) or "root")
        name = self.unique(parent, name)
        rel = f"{parent}/{name}" if parent else name
        depth = parent.count("/") + 1 if parent else 0
        os.symlink(os.path.join(*([".."] * depth), target) if depth else target or ".",
                   os.path.join(self.root, rel))
        self.symlinks.append((rel, hidden))

    def manifest(self, size_name, seed):
        def visible(hidden):
            return not hidden
        name_hits = sorted(p for p, h, _ in self.files if visible(h)
                           and p.rsplit("/", 1)[-1].lower().endswith(NAME_MASK_SUFFIX))
        name_hits += sorted(p for p, h in self.symlinks if visible(h)
                            and p.rsplit("/", 1)[-1].lower().endswith(NAME_MASK_SUFFIX))
        txt = sorted(p for p in self.exact | self.folded if p.lower().endswith(".txt"))
        return {
            "size": size_name, "seed": seed, "root": self.root,
            "entries": len(self.dirs) - 1 + len(self.files) + len(self.symlinks),
            "directories": len(self.dirs) - 1,
            "hidden_directories": sum(1 for d in self.dirs if d[0] and os.path.basename(d[0]).startswith(".")),
            "files": len(self.files), "symlinks": len(self.symlinks), "bytes": self.bytes,
            "max_depth": max(d for _, d, _ in self.dirs),
            "needle": NEEDLE, "near_miss": NEAR_MISS,
            "name_mask": "*" + NAME_MASK_SUFFIX, "name_hits": sorted(name_hits),
            "content_exact": sorted(self.exact),
            "content_folded": sorted(self.exact | self.folded),
            "content_mask": "*.txt",
            "content_exact_txt": sorted(p for p in txt if p in self.exact),
            "content_folded_txt": txt,
        }


def make_tree(size_name, seed, dest):
    entries, dirs, per_directory = tree_shape(size_name)
    name = f"tree-{size_name}-s{seed}"
    root = os.path.join(dest, name)
    manifest_path = root + ".json"
    if os.path.isdir(root) and os.path.isfile(manifest_path):
        print(f"reusing {root}", file=sys.stderr)
        return manifest_path
    building = root + ".part"
    shutil.rmtree(building, ignore_errors=True)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(building)
    builder = TreeBuilder(building, entries, dirs, seed, per_directory)
    builder.make_dirs()
    builder.make_files()
    manifest = builder.manifest(size_name, seed)
    os.rename(building, root)
    manifest["root"] = root
    with open(manifest_path, "w") as f:
        json.dump(manifest, f, indent=1)
    print(f"made {root}: {manifest['entries']} entries, {manifest['directories']} directories, "
          f"{manifest['bytes'] >> 20} MiB", file=sys.stderr)
    return manifest_path


def make_big(seed, dest):
    """One text file of 1 GiB with the needle only in its last kilobyte, so that every tool reads
    it whole; its manifest says so."""
    directory = os.path.join(dest, "big")
    path = os.path.join(directory, "huge-1g.log")
    manifest_path = directory + ".json"
    if os.path.isfile(path) and os.path.isfile(manifest_path):
        print(f"reusing {path}", file=sys.stderr)
        return manifest_path
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(f"kvn-big-{seed}")
    corpus = make_corpus(rng, 16 << 20)
    with open(path + ".part", "wb") as f:
        written = 0
        while written < BIG_SIZE - 4096:
            start = rng.randrange(len(corpus) // 2)
            block = corpus[start:start + min(4 << 20, BIG_SIZE - 4096 - written)]
            f.write(block)
            written += len(block)
        f.write(corpus[:2048] + NEEDLE.encode() + b"\n" + corpus[2048:4096 - len(NEEDLE) - 1])
    os.rename(path + ".part", path)
    with open(manifest_path, "w") as f:
        json.dump({"root": directory, "file": "huge-1g.log", "bytes": os.path.getsize(path),
                   "needle": NEEDLE, "content_exact": ["huge-1g.log"],
                   "content_folded": ["huge-1g.log"]}, f, indent=1)
    print(f"made {path}", file=sys.stderr)
    return manifest_path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", choices=TREES, default="medium")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--dest", default=bench_dir())
    parser.add_argument("--big", action="store_true", help="also make the 1 GiB file")
    args = parser.parse_args()
    dest = os.path.abspath(args.dest)
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if os.path.commonpath([dest, repo]) == repo:
        sys.exit(f"refusing to put trees inside the repository: {dest}")
    os.makedirs(dest, exist_ok=True)
    print(make_tree(args.size, args.seed, dest))
    if args.big:
        print(make_big(args.seed, dest))


if __name__ == "__main__":
    main()
