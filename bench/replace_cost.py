#!/usr/bin/env python3
"""What one small file costs to put in place, in the ways an installer can
write it: the system calls the Linux installer makes per file, with and
without emptying the freshly created temporary file, into an empty folder
and over older files, against a plain create-and-write as cp makes it.

On ext4 (default auto_da_alloc) emptying a file with ftruncate, even one
that is empty already, marks it so that its close starts writeback of its
data, and a rename over an existing file does the same; either way every
file goes to the block layer while the program runs instead of later, in
the background. With perf available the kernel's ext4_alloc_da_blocks
events are counted per variant.

Replacing frees the older files' inodes; on ext4 without a journal the
files created in the next minute skip each of them (trash.py), which the
"over older files" variants pay within their own run, as an install does.
The script waits a minute after each such variant and deletes its folders
at the end.

Usage: replace_cost.py FOLDER [FILES] [SIZE]   (default 5000 files of 8 KiB)
"""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from trash import SETTLE_SECONDS

VARIANTS = {
    # name: (empty the temporary with ftruncate, older targets: None, "own"
    # files, or "linked" files that have a second name, as in the benchmark)
    "cp-like: create, write, close": None,
    "installer now, empty folder: ftruncate + rename": (True, None),
    "without ftruncate, empty folder: rename": (False, None),
    "installer now, over older linked files: ftruncate + rename": (True, "linked"),
    "without ftruncate, over older linked files: rename": (False, "linked"),
    "installer now, over older files: ftruncate + rename": (True, "own"),
    "without ftruncate, over older files: rename": (False, "own"),
}


def write_files(folder, count, data, variant):
    for index in range(count):
        target = f"{folder}/f{index}"
        if variant is None:
            fd = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            os.write(fd, data)
            os.close(fd)
            continue
        truncate, _ = variant
        fd = os.open(target + ".mk~", os.O_WRONLY | os.O_CREAT, 0o666)
        if truncate:
            os.ftruncate(fd, 0)
        os.write(fd, data)
        os.close(fd)
        os.rename(target + ".mk~", target)


def prepare(folder, count, size, variant):
    """A fresh folder, with the older files when the variant wants them;
    nothing is deleted, so no variant pays for an earlier one (trash.py)."""
    os.makedirs(folder)
    if variant is not None and variant[1]:
        old = os.urandom(size)
        for index in range(count):
            Path(f"{folder}/f{index}").write_bytes(old)
            if variant[1] == "linked":
                os.link(f"{folder}/f{index}", f"{folder}/keep{index}")
    os.sync()


def main(argv):
    if argv and argv[0] == "--one":  # one timed variant, run under perf
        _, folder, count, size, name = argv
        data = os.urandom(int(size))
        started = time.perf_counter()
        write_files(folder, int(count), data, VARIANTS[name])
        print(f"{time.perf_counter() - started:.3f}")
        return 0
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(argv[0]) / "replace-cost"
    count = int(argv[1]) if len(argv) > 1 else 5000
    size = int(argv[2]) if len(argv) > 2 else 8192
    perf = shutil.which("perf") and subprocess.run(
        ["perf", "stat", "-e", "ext4:ext4_alloc_da_blocks", "true"],
        capture_output=True).returncode == 0
    if root.exists():
        print(f"{root} exists; remove it and wait a minute", file=sys.stderr)
        return 2
    print(f"{count} files of {size} bytes in {root}")
    freed = False
    for number, (name, variant) in enumerate(VARIANTS.items()):
        if freed:  # the last variant freed the older files' inodes
            time.sleep(SETTLE_SECONDS)
        freed = variant is not None and variant[1] == "own"
        folder = root / str(number)
        prepare(folder, count, size, variant)
        command = [sys.executable, __file__, "--one", str(folder), str(count), str(size), name]
        flushes = "n/a"
        if perf:
            report = root.parent / "replace-cost.perf"
            command = ["perf", "stat", "-x,", "-e", "ext4:ext4_alloc_da_blocks", "-o",
                       str(report), "--", *command]
        seconds = float(subprocess.run(command, check=True, capture_output=True,
                                       text=True).stdout.split()[-1])
        if perf:
            counts = [line for line in report.read_text().splitlines()
                      if "ext4_alloc_da_blocks" in line]
            flushes = counts[0].split(",")[0] if counts else "n/a"
        print(f"{seconds / count * 1e6:8.1f} µs a file  {flushes:>6} flushes  {name}")
    shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
