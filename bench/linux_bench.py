"""The Linux program against cp -r and cat on the same disk.

Each data set gets its contenders: the baselines (cp -r of the source tree
into a fresh folder, cat of every file to /dev/null), installs into an older
installation (output to a file) and into an empty one (output to /dev/null,
and again on a pseudo-terminal), and packs with -block_pause_ms 0 and with
the default pause. Round 0 runs every contender once untimed, to warm the page cache;
then every round runs each contender once, each round starting one contender
further along, so slow spells of a busy machine spread over all of them.
Before every timed run the contender's folders are reset (untimed: the old
ones go to the trash, see trash.py) and the file systems synced, so no run
pays for an earlier one's writeback.

The older installation's files are hard links to the set's "old" tree: the
installer replaces each by a rename, which then unlinks a name but frees no
inode and no block, so one run's deletions cannot slow the next run (see
trash.py). What freeing the old files costs is measured on its own by
bench/replace_cost.py.
"""

import os
import subprocess
import sys
from pathlib import Path

import gen_data
from measure import (RunFailed, peak_resident_kib, run_timed, run_timed_on_pty, same_tree,
                     startup_seconds)
from trash import Trash

ROOT = Path(__file__).resolve().parent.parent
INSTALLED_EXECUTABLE = ROOT / "sample" / "installed" / "tk.exe"
UPDATE_VERSION = "9.1.0"


def log(text):
    print(text, file=sys.stderr, flush=True)


def install_completion(files):
    """The first status line after an install of FILES files."""
    return f"Completed - {files} {'file' if files == 1 else 'files'} updated."


def pack_completion(files):
    noun = "file" if files == 1 else "files"
    return f"Completed - {files} {noun} added to patch executable"


def pack_command(mendkit, folder, output, pause_ms):
    command = [str(mendkit), "-pack_patch_data", "-patch_folder", str(folder),
               "-patch_executable", "tk.exe", "-application_patch_version", UPDATE_VERSION,
               "-patcher_name", str(output)]
    if pause_ms is not None:
        command += ["-block_pause_ms", str(pause_ms)]
    return command


def expect_output(text, printed, where):
    """The console printed TEXT as its first status line."""
    if f"status 1: {text}\n".encode() not in printed:
        raise RunFailed(f'"status 1: {text}" not found in the output of {where}')


class Sandbox:
    """build/bench/work: the installer's own Program Files and registry
    store, the copies, patches and logs."""

    def __init__(self, work):
        self.work = Path(work)
        self.programs = self.work / "programs"
        self.registry = self.work / "registry"
        self.installation = self.programs / "Larkmoor" / "Tarnwick 2009"
        self.patches = self.work / "patches"
        self.logs = self.work / "logs"
        self.copy = self.work / "copy"
        self.newline = self.work / "newline"
        self.trash = Trash(self.work / "trash")
        for folder in (self.work, self.patches, self.logs):
            folder.mkdir(parents=True, exist_ok=True)
        self.newline.write_bytes(b"\n")  # one empty line presses Update
        self.env = dict(os.environ, MENDKIT_PROGRAM_FILES=str(self.programs),
                        MENDKIT_REGISTRY_DIR=str(self.registry))
        self.env.pop("MENDKIT_DEBUG_SOCKET", None)

    def reset_installation(self, old_tree=None):
        """Version 9.0.4 as installed: the older tree (hard links), or tk.exe
        alone."""
        self.trash.discard(self.programs)
        self.trash.discard(self.registry)
        self.installation.parent.mkdir(parents=True)
        if old_tree is not None:
            subprocess.run(["cp", "-al", str(old_tree), str(self.installation)], check=True)
        else:
            self.installation.mkdir()
            subprocess.run(["cp", str(INSTALLED_EXECUTABLE), str(self.installation)], check=True)


class SetBench:
    """The contenders of one data set."""

    def __init__(self, sandbox, mendkit, data_dir, spec):
        self.box = sandbox
        self.mendkit = mendkit
        self.spec = spec
        self.folder = gen_data.ensure_set(data_dir, spec, log)
        self.new = self.folder / "new"
        self.old = self.folder / "old"
        self.facts = gen_data.set_facts(spec)
        self.patch = self.box.patches / spec.name
        self.packed = self.box.patches / f"{spec.name}-packed"
        self.file_list = self.box.work / f"{spec.name}.files"

    def log_file(self, contender, stream="out"):
        return self.box.logs / f"{self.spec.name}-{contender}.{stream}"

    def make_patch(self):
        """The patch every install contender installs, packed at full speed."""
        self.box.trash.discard(self.patch)
        out = self.log_file("setup-pack")
        run_timed(pack_command(self.mendkit, self.new, self.patch, 0), stdout=out, stderr=out)
        expect_output(pack_completion(self.facts["files"]), out.read_bytes(), out)
        return self.patch

    def contenders(self):
        files = self.facts["files"]
        box = self.box

        def cp():
            box.trash.discard(box.copy)
            os.sync()
            return run_timed(["cp", "-r", str(self.new), str(box.copy)])

        def cp_sync():
            # What an install does too before it records the new version:
            # everything written is on disk.
            box.trash.discard(box.copy)
            os.sync()
            return run_timed(["sh", "-c", 'cp -r "$1" "$2" && sync', "sh", str(self.new),
                              str(box.copy)])

        def cat():
            os.sync()
            return run_timed(["xargs", "-0", "-a", str(self.file_list), "cat"])

        def install(name, old_tree, output):
            verified = []

            def once():
                box.reset_installation(old_tree)
                os.sync()
                out, err = self.log_file(name), self.log_file(name, "err")
                if output == "pty":
                    seconds, printed = run_timed_on_pty([str(self.patch)], box.newline, err,
                                                        box.env)
                    out.write_bytes(printed)
                else:
                    seconds = run_timed([str(self.patch)], box.newline,
                                        out if output == "file" else None, err, box.env)
                if output != "null":
                    expect_output(install_completion(files), out.read_bytes(), out)
                # The first run is compared byte for byte, later ones by size.
                difference = same_tree(self.new, box.installation, compare_bytes=not verified)
                if difference:
                    raise RunFailed(f"{self.spec.name} {name}: {difference}")
                verified.append(True)
                return seconds
            return once

        def pack(name, pause_ms):
            def once():
                box.trash.discard(self.packed)
                os.sync()
                out = self.log_file(name)
                seconds = run_timed(pack_command(self.mendkit, self.new, self.packed, pause_ms),
                                    stdout=out, stderr=out)
                expect_output(pack_completion(files), out.read_bytes(), out)
                return seconds
            return once

        return {
            "cp": cp,
            "cp-sync": cp_sync,
            "cat": cat,
            "install-old": install("install-old", self.old, "file"),
            "install-empty": install("install-empty", None, "null"),
            "install-pty": install("install-pty", None, "pty"),
            "pack-0": pack("pack-0", 0),
            "pack-default": pack("pack-default", None),
        }

    def check_after_runs(self):
        """The timed packs made the very patch the install contenders used,
        and no install wrote through a hard link into the "old" tree."""
        if self.packed.read_bytes() != self.patch.read_bytes():
            raise RunFailed(f"{self.packed} differs from {self.patch}")
        for path in self.old.rglob("*"):
            if path.is_file() and path.name != "tk.exe":
                if path.read_bytes() == (self.new / path.relative_to(self.old)).read_bytes():
                    raise RunFailed(f"an install changed {path} through a hard link")
                break

    def run(self, timed_runs):
        self.make_patch()
        names = sorted(str(path.relative_to(self.new)) for path in self.new.rglob("*")
                       if path.is_file())
        self.file_list.write_bytes(b"".join(os.fsencode(self.new / name) + b"\0"
                                            for name in names))
        runs = run_rounds(self.spec.name, self.contenders(), timed_runs)
        self.check_after_runs()
        return {"facts": self.facts, "runs": runs}


def run_rounds(title, contenders, timed_runs):
    """Round 0 warms up; the timed rounds rotate the order. Returns the timed
    seconds of every contender."""
    names = list(contenders)
    runs = {name: [] for name in names}
    for round_number in range(timed_runs + 1):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            seconds = contenders[name]()
            label = "warm-up" if round_number == 0 else f"run {round_number}/{timed_runs}"
            log(f"[{title}] {label}: {name} {seconds:.3f} s")
            if round_number > 0:
                runs[name].append(seconds)
    return runs


def bench_memory(sandbox, mendkit, data_dir, specs):
    """Peak resident memory of a pack (by the unstamped program, at full
    speed: the pause changes time, not memory) and of an install into an
    empty installation, for each set."""
    result = {}
    for spec in specs:
        bench = SetBench(sandbox, mendkit, data_dir, spec)
        out = bench.log_file("memory")
        sandbox.trash.discard(bench.packed)
        pack_kib = peak_resident_kib(pack_command(mendkit, bench.new, bench.packed, 0),
                                     stdout=out)
        expect_output(pack_completion(bench.facts["files"]), out.read_bytes(), out)
        sandbox.reset_installation(None)
        install_kib = peak_resident_kib([str(bench.packed)], stdin=sandbox.newline, stdout=out,
                                        env=sandbox.env)
        expect_output(install_completion(bench.facts["files"]), out.read_bytes(), out)
        sandbox.trash.discard(bench.packed)
        result[spec.name] = {"bytes": bench.facts["bytes"], "pack_kib": pack_kib,
                             "install_kib": install_kib}
        log(f"[memory] {spec.name}: pack {pack_kib} KiB, install {install_kib} KiB")
    return result


def bench_startup(sandbox, patches, timed_runs):
    """Start-up to the first whole frame for each patch, alternating."""
    sandbox.reset_installation(None)
    contenders = {name: (lambda patch=patch: startup_seconds([str(patch)], sandbox.env))
                  for name, patch in patches.items()}
    return run_rounds("start-up", contenders, timed_runs)


def bench_update_cost(sandbox, mendkit, data_dir, specs, timed_runs):
    """Installs into an empty installation of sets whose files differ by one
    block each, and so by one status update each."""
    contenders = {}
    for spec in specs:
        bench = SetBench(sandbox, mendkit, data_dir, spec)
        bench.make_patch()
        contenders[spec.name] = bench.contenders()["install-empty"]
    return run_rounds("status updates", contenders, timed_runs)


PERF_EVENTS = "ext4:ext4_alloc_da_blocks,ext4:ext4_writepages,block:block_bio_queue"


def perf_usable():
    try:
        return subprocess.run(["perf", "stat", "-e", PERF_EVENTS, "true"], capture_output=True,
                              timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def profile_set(bench, out_dir, with_perf):
    """strace -c -f of one run of the main contenders and, where perf may read
    them, the kernel events that show data being flushed while a program runs:
    ext4_alloc_da_blocks (ext4 starting writeback of a file at its close or
    rename), ext4_writepages and block_bio_queue, counted in the program's own
    context."""
    box = bench.box
    runs = {
        "cp": (lambda: box.trash.discard(box.copy), ["cp", "-r", str(bench.new), str(box.copy)],
               None),
        "install-old": (lambda: box.reset_installation(bench.old), [str(bench.patch)],
                        box.newline),
        "install-empty": (lambda: box.reset_installation(None), [str(bench.patch)], box.newline),
        "pack-0": (lambda: box.trash.discard(bench.packed),
                   pack_command(bench.mendkit, bench.new, bench.packed, 0), None),
    }
    tools = [("strace", ["strace", "-f", "-c", "-o"])]
    if with_perf:
        tools.append(("perf", ["perf", "stat", "-e", PERF_EVENTS, "-o"]))
    for name, (prepare, command, stdin) in runs.items():
        for tool, prefix in tools:
            prepare()
            os.sync()
            report = Path(out_dir) / f"{bench.spec.name}-{name}.{tool}"
            run_timed([*prefix, str(report), "--", *command], stdin=stdin, env=box.env)
            log(f"[profile] {report}")
