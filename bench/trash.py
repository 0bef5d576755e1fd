"""Trees the benchmark is done with go to a trash folder by one rename and
are deleted only when nothing is timed.

On ext4 without a journal (the disk of docs/performance.md) a freed inode
number is skipped, with one buffer-cache lookup each, by every inode
allocated in its block group during the next 60 seconds (6 minutes while its
inode-table block is still unwritten). Deleting a tree of 20,000 files before
a timed run would make that run pay for every one of them whenever it creates
files nearby, so resets only rename, and after a purge the benchmark waits
out that window before it times anything.
"""

import os
import subprocess
import time
from pathlib import Path

SETTLE_SECONDS = 60


class Trash:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.count = 0

    def discard(self, path):
        """Moves PATH (a file or a tree) out of the way, if it exists."""
        path = Path(path)
        if not path.exists() and not path.is_symlink():
            return
        self.folder.mkdir(parents=True, exist_ok=True)
        self.count += 1
        os.rename(path, self.folder / f"{os.getpid()}-{self.count}")

    def purge(self):
        """Deletes what was discarded; true when there was anything."""
        if not self.folder.exists():
            return False
        subprocess.run(["rm", "-rf", "--", str(self.folder)], check=True)
        return True


def purge(trashes, stamp):
    """Empties every trash, writes the freed inodes out and notes the time."""
    if any([trash.purge() for trash in trashes]):
        os.sync()
        Path(stamp).parent.mkdir(parents=True, exist_ok=True)
        Path(stamp).write_text(f"{time.time()}\n")


def settle(stamp, log):
    """Waits until SETTLE_SECONDS have passed since the last purge."""
    try:
        purged = float(Path(stamp).read_text())
    except (OSError, ValueError):
        return
    left = purged + SETTLE_SECONDS - time.time()
    if left > 0:
        log(f"waiting {left:.0f} s: files deleted just before would slow every file created")
        time.sleep(left)
