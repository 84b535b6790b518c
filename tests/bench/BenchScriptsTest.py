#!/usr/bin/env python3
"""The benchmark's own scripts. Every search of bench/run.py is checked against the manifest
that make-tree.py writes beside its tree, so a manifest that lists a file wrongly would fail the
tools that are right, or pass one that is wrong: each shape's tree is read back here and held
against its manifest, its counts, its shape and the files that hold the needle. And run.py's
processor sets read as taskset reads its lists."""

import importlib.util
import json
import os
import shutil
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")


def load(name, file):
    found = importlib.util.spec_from_file_location(name, os.path.join(BENCH, file))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


make_tree = load("make_tree", "make-tree.py")
run = load("run", "run.py")


class TreeOnDisk:
    """What a tree holds, read back from the disk: what its manifest should say."""

    def __init__(self, root):
        self.directories, self.files, self.symlinks = 0, [], []
        self.others_per_directory = []  # Entries other than subdirectories, for each directory.
        for parent, dirs, names in os.walk(root):
            rel = os.path.relpath(parent, root)
            hidden = rel != "." and any(part.startswith(".") for part in rel.split(os.sep))
            links = [d for d in dirs if os.path.islink(os.path.join(parent, d))]
            dirs[:] = [d for d in dirs if d not in links]
            self.directories += len(dirs)
            self.others_per_directory.append(len(names) + len(links))
            for name in names + links:
                path = os.path.join(parent, name)
                entry = (os.path.relpath(path, root), hidden)
                (self.symlinks if os.path.islink(path) else self.files).append(entry)

    def visible_containing(self, root, needle, folded):
        found = set()
        for rel, hidden in self.files:
            with open(os.path.join(root, rel), "rb") as f:
                data = f.read()
            if not hidden and (needle.lower() in data.lower() if folded else needle in data):
                found.add(rel)
        return found

    def visible_named(self, suffix):
        return {rel for rel, hidden in self.files + self.symlinks
                if not hidden and rel.lower().endswith(suffix)}


class MadeTrees(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dest = tempfile.mkdtemp(prefix="kvn-bench-trees-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dest)

    def make(self, name, seed=1, dest=None):
        with open(make_tree.make_tree(name, seed, dest or self.dest)) as f:
            return json.load(f)

    def test_every_shape_holds_what_its_manifest_lists(self):
        for name in ("smoke", "smoke-many-dirs", "smoke-huge-dirs"):
            with self.subTest(tree=name):
                manifest = self.make(name)
                root = manifest["root"]
                tree = TreeOnDisk(root)
                self.assertEqual(manifest["directories"], tree.directories)
                self.assertEqual(manifest["files"], len(tree.files))
                self.assertEqual(manifest["symlinks"], len(tree.symlinks))
                self.assertEqual(manifest["entries"],
                                 tree.directories + len(tree.files) + len(tree.symlinks))
                needle = manifest["needle"].encode()
                exact = tree.visible_containing(root, needle, folded=False)
                folded = tree.visible_containing(root, needle, folded=True)
                self.assertTrue(exact and folded - exact, "the needle is planted in both cases")
                self.assertEqual(set(manifest["content_exact"]), exact)
                self.assertEqual(set(manifest["content_folded"]), folded)
                self.assertEqual(set(manifest["content_folded_txt"]),
                                 {p for p in folded if p.lower().endswith(".txt")})
                self.assertEqual(set(manifest["name_hits"]), tree.visible_named(".h"))

    def test_shapes_are_those_their_names_promise(self):
        entries = make_tree.SIZES["smoke"][0]
        many = TreeOnDisk(self.make("smoke-many-dirs")["root"])
        self.assertEqual(many.directories + 1, int(entries * 0.4))  # With the root.
        self.assertTrue(all(1 <= n <= 3 for n in many.others_per_directory),
                        sorted(set(many.others_per_directory)))
        huge = TreeOnDisk(self.make("smoke-huge-dirs")["root"])
        self.assertEqual(huge.directories + 1, 20)
        self.assertGreater(min(huge.others_per_directory), entries // 20 // 2)

    def test_a_tree_depends_on_its_seed_only(self):
        again = tempfile.mkdtemp(prefix="kvn-bench-trees-")
        try:
            for name in ("smoke", "smoke-many-dirs"):
                with self.subTest(tree=name):
                    first, second = self.make(name), self.make(name, dest=again)
                    other = self.make(name, seed=2)
                    for manifest in (first, second, other):
                        del manifest["root"]
                    self.assertEqual(first, second)
                    self.assertNotEqual(first["content_folded"], other["content_folded"])
        finally:
            shutil.rmtree(again)


class ProcessorSets(unittest.TestCase):
    def test_lists_read_as_taskset_reads_each_set(self):
        own = {8, 9, 10, 11, 12}
        for text, wanted in (("0-1,0-3,all", [{0, 1}, {0, 1, 2, 3}, own]),
                             ("8+10-11", [{8, 10, 11}]),
                             ("3", [{3}]),
                             ("all+2", [own | {2}])):
            with self.subTest(text=text):
                self.assertEqual([set(s.cpus) for s in run.processor_sets(text, own)], wanted)
        self.assertEqual(run.ProcessorSet({0, 2, 3, 4, 9}).label, "0,2-4,9")

    def test_what_is_no_set_is_refused(self):
        for text in ("", "3-1", "a", "1-", "0-1,", "-2", "1,2-x"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                run.processor_sets(text, {0, 1})


if __name__ == "__main__":
    unittest.main()
