#!/usr/bin/env python3
"""The win64 program under wine64 against wine64's own xcopy of the same tree.

For the large and the small set, two contenders in the same prefix and the
same rounds (linux_bench.run_rounds: one untimed warm-up, then rotating
timed rounds):

- install: the set's patch run unattended, `PATCH.exe -install_patch_data
  -install_folder Z:\\...`, into a fresh folder holding only tk.exe of the
  older version, as an installation does; it must end with exit code 0 and
  leave exactly the set's "new" tree.
- xcopy: `xcopy /E /I /Q /Y SOURCE TARGET` of the "new" tree into a fresh
  folder, by wine64's own xcopy.

Both are timed from the Linux side as `COMMAND && sync`, so each pays Wine's
process start and waits for its data to reach the disk (the installer syncs
what it wrote before it writes the record); every timed run starts after
os.sync(), so none pays for an earlier one's writeback. The patches are
packed by the Linux program onto the win64 program (-patch_base), which is
much faster than packing under Wine and gives the same patch.

One status update's cost: unattended installs of two sets of the same
files, one of 10000 bytes each (one block) and one of 10001 (two blocks),
so the second shows one more status update a file.

Start-up: from starting the installer until mkdriver finds its dialog.

With --profile: one install and one xcopy of each set under strace -f -c,
while a wineserver started with -d1 (one line per request) serves the
prefix; the requests of each run are counted by name and per file.

Run through scripts/with-wine.sh, which gives WINEPREFIX, a persistent
wineserver and a display (the dialog shows even when unattended); bench.py
does that.

Usage: wine_bench.py --mendkit-exe EXE --mendkit LINUX_PROGRAM --driver EXE
                     --data DIR --work DIR --runs N [--quick] [--profile DIR]
                     --out JSON
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import gen_data  # noqa: E402
from linux_bench import (INSTALLED_EXECUTABLE, UPDATE_VERSION, expect_output,  # noqa: E402
                         log, pack_command, pack_completion, run_rounds)
from measure import RunFailed, run_timed, same_tree  # noqa: E402
from trash import Trash  # noqa: E402

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TITLE = f"TK2009 {UPDATE_VERSION} Patch Installer"
RECORD = r"HKLM\Software\Larkmoor Ltd\Installs\TK2009"
# "COMMAND && sync": the status is the command's, and the sync is timed too.
SYNCED = ["sh", "-c", '"$@" && sync', "sh"]
# A request as wineserver -d1 traces it: "0024: open_file( access=... )";
# its reply reads "0024: open_file() = 0 { ... }".
REQUEST = re.compile(rb"^[0-9a-f]+: (\w+)\( ")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def install_command(patch, folder):
    return [WINE, str(patch), "-install_patch_data", "-install_folder", windows_path(folder)]


def xcopy_command(source, target):
    return [WINE, "xcopy", "/E", "/I", "/Q", "/Y", windows_path(source), windows_path(target)]


def count_requests(trace):
    """The requests in a wineserver -d1 trace, by name."""
    counts = collections.Counter()
    with open(trace, "rb") as lines:
        for line in lines:
            match = REQUEST.match(line)
            if match:
                counts[match.group(1).decode()] += 1
    return counts


class WineSandbox:
    def __init__(self, args):
        self.exe = Path(args.mendkit_exe)
        self.linux_mendkit = Path(args.mendkit)
        self.driver = Path(args.driver)
        self.work = Path(args.work)
        self.logs = self.work / "logs"
        self.patches = self.work / "patches"
        self.targets = self.work / "targets"
        self.trash = Trash(self.work / "trash")
        for folder in (self.logs, self.patches, self.targets):
            folder.mkdir(parents=True, exist_ok=True)
        prefix = Path(os.environ["WINEPREFIX"])
        self.installation = (prefix / "drive_c" / "Program Files (x86)" / "Larkmoor" /
                             "Tarnwick 2009")
        self.env = dict(os.environ, WINEDEBUG="-all")

    def wine(self, arguments, name):
        """Runs a Wine program to its end; output goes to a file, never a
        pipe (a Wine service started meanwhile would keep a pipe open)."""
        out = self.logs / f"{name}.out"
        with open(out, "wb") as sink:
            status = subprocess.run([WINE, *map(str, arguments)], stdin=subprocess.DEVNULL,
                                    stdout=sink, stderr=subprocess.STDOUT,
                                    env=self.env).returncode
        return status, out.read_bytes().replace(b"\r", b"").decode(errors="replace").strip()

    def drive(self, *arguments):
        status, text = self.wine([self.driver, *arguments], "driver")
        if status != 0:
            raise RunFailed(f"mkdriver {' '.join(map(str, arguments))}: status {status}: {text}")
        return text

    def pack(self, folder, spec):
        """The set's patch for the win64 program, packed by the Linux one."""
        patch = self.patches / f"{spec.name}.exe"
        self.trash.discard(patch)
        out = self.logs / f"pack-{spec.name}.out"
        command = pack_command(self.linux_mendkit, folder, patch, 0)
        run_timed([*command, "-patch_base", str(self.exe)], stdout=out, stderr=out)
        expect_output(pack_completion(gen_data.set_facts(spec)["files"]), out.read_bytes(), out)
        return patch

    def fresh(self, name):
        """TARGETS/NAME, absent: an earlier one goes to the trash."""
        folder = self.targets / name
        self.trash.discard(folder)
        return folder

    def installed_folder(self, name):
        """A fresh folder holding only the older tk.exe."""
        folder = self.fresh(name)
        folder.mkdir()
        subprocess.run(["cp", str(INSTALLED_EXECUTABLE), str(folder)], check=True)
        return folder

    def reset_installation(self):
        """The prefix's default installation holds tk.exe alone and has no
        record, so the dialog starts the same way every time."""
        self.trash.discard(self.installation)
        self.installation.mkdir(parents=True)
        subprocess.run(["cp", str(INSTALLED_EXECUTABLE), str(self.installation)], check=True)
        self.wine(["reg", "delete", RECORD, "/f", "/reg:32"], "reg")

    def startup(self, patch, name):
        """Seconds from starting the installer until the driver finds its
        dialog; the driver then closes it."""
        with open(self.logs / f"{name}.out", "wb") as sink:
            started = time.perf_counter()
            process = subprocess.Popen([WINE, str(patch)], stdin=subprocess.DEVNULL,
                                       stdout=sink, stderr=sink, env=self.env)
        try:
            self.drive("wait", TITLE, "60000")
            return time.perf_counter() - started
        finally:
            self.drive("close", TITLE)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise RunFailed("the installer did not close")


class SetBench:
    """The two contenders of one data set."""

    def __init__(self, box, folder, spec):
        self.box = box
        self.spec = spec
        self.new = folder / "new"
        self.facts = gen_data.set_facts(spec)
        self.patch = box.pack(self.new, spec)

    def log_file(self, contender, stream="out"):
        return self.box.logs / f"{self.spec.name}-{contender}.{stream}"

    def check(self, target, compare_bytes, contender):
        difference = same_tree(self.new, target, compare_bytes)
        if difference:
            raise RunFailed(f"{self.spec.name} {contender}: {difference}")

    def prepare_install(self):
        folder = self.box.installed_folder(f"{self.spec.name}-install")
        return folder, install_command(self.patch, folder)

    def prepare_xcopy(self):
        target = self.box.fresh(f"{self.spec.name}-xcopy")
        return target, xcopy_command(self.new, target)

    def contenders(self):
        verified = set()

        def timed(contender, prepare):
            def once():
                target, command = prepare()
                os.sync()
                seconds = run_timed(SYNCED + command, stdout=self.log_file(contender),
                                    stderr=self.log_file(contender, "err"), env=self.box.env)
                # The first run of each is compared byte for byte, later ones by size.
                self.check(target, contender not in verified, contender)
                verified.add(contender)
                return seconds
            return once
        return {"install": timed("install", self.prepare_install),
                "xcopy": timed("xcopy", self.prepare_xcopy)}

    def run(self, timed_runs):
        return {"facts": self.facts,
                "runs": run_rounds(f"wine {self.spec.name}", self.contenders(), timed_runs)}


def profile(box, benches, out_dir):
    """strace -f -c of one install and one xcopy of each set, served by a
    wineserver that traces every request (-d1) to a file; returns the
    request counts of each run. The prefix's own server is ended first and
    the tracing one afterwards, both by this prefix."""
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    trace = box.logs / "wineserver-requests.log"
    subprocess.run([WINESERVER, "-k"], env=box.env)
    subprocess.run([WINESERVER, "-w"], env=box.env)
    # Appending, so that emptying the file between runs leaves no gap.
    with open(trace, "ab") as sink:
        server = subprocess.Popen([WINESERVER, "-f", "-p", "-d1"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=sink, env=box.env)
    counts = {}
    try:
        box.wine(["cmd", "/c", "exit"], "profile-warm")  # Wine's services start here
        for bench in benches.values():
            for contender, prepare in (("install", bench.prepare_install),
                                       ("xcopy", bench.prepare_xcopy)):
                target, command = prepare()
                os.sync()
                os.truncate(trace, 0)
                report = out_dir / f"wine-{bench.spec.name}-{contender}.strace"
                run_timed(["strace", "-f", "-c", "-o", str(report), "--", *command],
                          stdout=bench.log_file(f"profile-{contender}"), env=box.env)
                bench.check(target, False, contender)
                by_name = count_requests(trace)
                total = sum(by_name.values())
                files = bench.facts["files"]
                (out_dir / f"wine-{bench.spec.name}-{contender}.requests").write_text(
                    f"{total} wine server requests, {total / files:.1f} a file "
                    f"({files} files)\n" +
                    "".join(f"{n:9d} {n / files:8.2f}  {name}\n"
                            for name, n in by_name.most_common()))
                counts.setdefault(bench.spec.name, {})[contender] = {
                    "total": total, "files": files,
                    "top": dict(by_name.most_common(12))}
                log(f"[wine profile] {bench.spec.name} {contender}: {total} requests, "
                    f"{total / files:.1f} a file; {report}")
    finally:
        subprocess.run([WINESERVER, "-k"], env=box.env)
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        os.truncate(trace, 0)
    return counts


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mendkit-exe", required=True, help="the win64 program")
    parser.add_argument("--mendkit", required=True, help="the Linux program, to pack")
    parser.add_argument("--driver", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--startup-runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--profile", help="also strace and count requests, reports here")
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)

    box = WineSandbox(args)
    specs = {name: gen_data.set_spec(name, args.quick)
             for name in ("large", "small", "one-block", "two-blocks", "tiny")}
    folders = {name: gen_data.ensure_set(args.data, spec, log) for name, spec in specs.items()}
    log("[wine] packing the patches")
    benches = {name: SetBench(box, folders[name], specs[name])
               for name in ("large", "small", "one-block", "two-blocks")}
    tiny = box.pack(folders["tiny"] / "new", specs["tiny"])

    result = {"sets": {name: benches[name].run(args.runs) for name in ("large", "small")}}
    # One more status update a file: the same files, one byte longer, so
    # every file takes a second block.
    update_cost = {name: benches[name].contenders()["install"]
                   for name in ("one-block", "two-blocks")}
    result["update_cost"] = {"files": specs["one-block"].files,
                             "runs": run_rounds("wine status updates", update_cost, args.runs)}
    box.reset_installation()
    startups = {"large": lambda: box.startup(benches["large"].patch, "startup-large"),
                "tiny": lambda: box.startup(tiny, "startup-tiny")}
    result["startup"] = run_rounds("wine start-up", startups, args.startup_runs)
    if args.profile:
        result["requests"] = profile(box, {name: benches[name] for name in ("large", "small")},
                                     args.profile)
    Path(args.out).write_text(json.dumps(result, indent=1))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (RunFailed, subprocess.CalledProcessError, OSError) as failure:
        log(f"wine benchmark failed: {failure}")
        sys.exit(1)
