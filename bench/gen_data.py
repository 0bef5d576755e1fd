#!/usr/bin/env python3
"""Deterministic data sets for the benchmark.

Every set is a source tree ("new": what is packed) and an older installation
("old": the same names and sizes, other bytes), each with tk.exe of its
version taken from sample/. File bytes come from random.Random seeded with the
set's seed and the tree's version, so a set is the same on every machine and
every run; the bytes do not compress, so no layer can take a shortcut.

Usage: gen_data.py [--quick] DATA_DIR SET...
"""

import argparse
import json
import os
import random
import shutil
import sys
from dataclasses import asdict, dataclass
from pathlib import Path

KIB = 1024
MIB = 1024 * KIB
DATA_BLOCK = 10000  # the payload's data block, src/package/patch_format.h
CHUNK = 1 * MIB
FILES_PER_FOLDER = 100
FOLDERS_PER_AREA = 10
SAMPLE = Path(__file__).resolve().parent.parent / "sample"


@dataclass(frozen=True)
class SetSpec:
    """few: `files` files sharing `total` bytes in data/; many: `files`
    files of min_size..max_size bytes (uniform) in nested folders. With
    `executable`, tk.exe of the tree's version is added."""
    name: str
    kind: str
    files: int
    total: int = 0
    min_size: int = 0
    max_size: int = 0
    executable: bool = True
    seed: int = 2009

    def sizes(self):
        if self.kind == "few":
            share, rest = divmod(self.total, self.files)
            return [share + (1 if i < rest else 0) for i in range(self.files)]
        picker = random.Random(self.seed)
        return [picker.randint(self.min_size, self.max_size) for _ in range(self.files)]

    def relative_paths(self):
        if self.kind == "few":
            return [f"data/part{i + 1}.bin" for i in range(self.files)]
        paths = []
        for i in range(self.files):
            area, rest = divmod(i, FILES_PER_FOLDER * FOLDERS_PER_AREA)
            zone, item = divmod(rest, FILES_PER_FOLDER)
            paths.append(f"area{area:02d}/zone{zone}/item{item:03d}.dat")
        return paths


def _sets(quick):
    """The sets by name; --quick shrinks them so a CI run takes seconds."""
    if quick:
        specs = [SetSpec("large", "few", 4, total=8 * MIB),
                 SetSpec("small", "many", 500, min_size=1 * KIB, max_size=16 * KIB),
                 SetSpec("mem", "few", 4, total=1 * MIB),
                 SetSpec("tiny", "few", 1, total=1 * KIB, executable=False),
                 SetSpec("one-block", "many", 200, min_size=DATA_BLOCK, max_size=DATA_BLOCK),
                 SetSpec("two-blocks", "many", 200, min_size=DATA_BLOCK + 1,
                         max_size=DATA_BLOCK + 1)]
    else:
        specs = [SetSpec("large", "few", 4, total=256 * MIB),
                 SetSpec("small", "many", 20000, min_size=1 * KIB, max_size=16 * KIB),
                 SetSpec("mem", "few", 4, total=16 * MIB),
                 SetSpec("tiny", "few", 1, total=1 * KIB, executable=False),
                 SetSpec("one-block", "many", 2500, min_size=DATA_BLOCK, max_size=DATA_BLOCK),
                 SetSpec("two-blocks", "many", 2500, min_size=DATA_BLOCK + 1,
                         max_size=DATA_BLOCK + 1)]
    return {spec.name: spec for spec in specs}


def set_spec(name, quick):
    return _sets(quick)[name]


def _write_random_file(path, size, generator):
    with open(path, "wb") as out:
        left = size
        while left > 0:
            piece = min(left, CHUNK)
            out.write(generator.randbytes(piece))
            left -= piece


def _write_tree(spec, tree, version):
    """One tree; `version` (0 new, 1 old) picks the bytes, never the names or sizes."""
    if tree.exists():
        shutil.rmtree(tree)
    tree.mkdir(parents=True)
    generator = random.Random(spec.seed * 2 + version)
    for relative, size in zip(spec.relative_paths(), spec.sizes()):
        path = tree / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        _write_random_file(path, size, generator)
    if spec.executable:
        executable = SAMPLE / ("update" if version == 0 else "installed") / "tk.exe"
        shutil.copyfile(executable, tree / "tk.exe")


def set_facts(spec):
    """What the benchmark needs to know of a source tree: files, bytes and
    data blocks, tk.exe included."""
    sizes = spec.sizes()
    if spec.executable:
        sizes.append((SAMPLE / "update" / "tk.exe").stat().st_size)
    return {"files": len(sizes), "bytes": sum(sizes),
            "blocks": sum((size + DATA_BLOCK - 1) // DATA_BLOCK for size in sizes)}


def ensure_set(data_dir, spec, log=print):
    """Writes DATA_DIR/NAME/{new,old} unless a stamp shows they are current.
    Returns the set's folder."""
    folder = Path(data_dir) / spec.name
    stamp = Path(data_dir) / f"{spec.name}.stamp"
    wanted = json.dumps(asdict(spec), sort_keys=True)
    if stamp.exists() and stamp.read_text() == wanted and (folder / "new").is_dir() \
            and (folder / "old").is_dir():
        return folder
    log(f"generating data set {spec.name} in {folder}")
    stamp.unlink(missing_ok=True)
    _write_tree(spec, folder / "new", 0)
    _write_tree(spec, folder / "old", 1)
    stamp.write_text(wanted)
    return folder


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("data_dir")
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args(argv)
    for name in args.sets:
        spec = set_spec(name, args.quick)
        folder = ensure_set(args.data_dir, spec)
        print(f"{name}: {folder} {json.dumps(set_facts(spec))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
