#!/usr/bin/env python3
"""The win64 program under wine64: installs and start-up through the real
dialog, driven by mkdriver. Run through scripts/with-wine.sh, which gives it
WINEPREFIX, a persistent wineserver and a display; bench.py does that.

An install is timed from the Linux side, from the driver's click on Update
until the driver reads the completion text: that adds the start of the
click's driver process (about 0.1 s) and up to 50 ms of its polling. Beside
it the installer's own time is kept: with WINEDEBUG=+timestamp,+debugstr
Wine stamps each debug-log record, and the run lies between "Starting patch
update..." and "Finished patch update.". Those stamps come from Wine's tick
count, which lags by up to a few hundred milliseconds on a busy machine, so
they are only a cross-check. The debug channel costs one trace line per
installed file.

Usage: wine_bench.py --mendkit-exe EXE --driver EXE --data DIR --work DIR
                     --runs N [--quick] --out JSON
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import gen_data  # noqa: E402
from linux_bench import (INSTALLED_EXECUTABLE, UPDATE_VERSION,  # noqa: E402
                         install_completion, log, run_rounds)
from measure import RunFailed  # noqa: E402
from trash import Trash  # noqa: E402

WINE = "/usr/lib/wine/wine64"
TITLE = f"TK2009 {UPDATE_VERSION} Patch Installer"
RECORD = r"HKLM\Software\Larkmoor Ltd\Installs\TK2009"
STAMP = re.compile(r"^\s*(\d+\.\d+):.*OutputDebugStringA \"(.*)\"$")
INSTALL_TIMEOUT_MS = 900000


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class WineSandbox:
    def __init__(self, args):
        self.exe = Path(args.mendkit_exe)
        self.driver = Path(args.driver)
        self.work = Path(args.work)
        self.logs = self.work / "logs"
        self.patches = self.work / "patches"
        self.trash = Trash(self.work / "trash")
        for folder in (self.logs, self.patches):
            folder.mkdir(parents=True, exist_ok=True)
        prefix = Path(os.environ["WINEPREFIX"])
        self.installation = (prefix / "drive_c" / "Program Files (x86)" / "Larkmoor" /
                             "Tarnwick 2009")
        self.env = dict(os.environ, WINEDEBUG="-all")
        self.traced_env = dict(os.environ, WINEDEBUG="+timestamp,+debugstr")

    def wine(self, arguments, name, env=None):
        """Runs a Wine program to its end; output goes to a file, never a
        pipe (a Wine service started meanwhile would keep a pipe open)."""
        out = self.logs / f"{name}.out"
        with open(out, "wb") as sink:
            status = subprocess.run([WINE, *map(str, arguments)], stdin=subprocess.DEVNULL,
                                    stdout=sink, stderr=subprocess.STDOUT,
                                    env=env or self.env).returncode
        return status, out.read_bytes().replace(b"\r", b"").decode(errors="replace").strip()

    def drive(self, *arguments):
        status, text = self.wine([self.driver, *arguments], "driver")
        if status != 0:
            raise RunFailed(f"mkdriver {' '.join(map(str, arguments))}: status {status}: {text}")
        return text

    def reset_installation(self, old_tree=None):
        """As linux_bench.Sandbox.reset_installation, in the prefix's 32-bit
        Program Files; the record goes too."""
        self.trash.discard(self.installation)
        self.installation.parent.mkdir(parents=True, exist_ok=True)
        if old_tree is not None:
            subprocess.run(["cp", "-al", str(old_tree), str(self.installation)], check=True)
        else:
            self.installation.mkdir()
            subprocess.run(["cp", str(INSTALLED_EXECUTABLE), str(self.installation)], check=True)
        self.wine(["reg", "delete", RECORD, "/f", "/reg:32"], "reg")

    def pack(self, folder, name):
        patch = self.patches / f"{name}.exe"
        self.trash.discard(patch)
        status, text = self.wine([self.exe, "-pack_patch_data",
                                  "-patch_folder", windows_path(folder),
                                  "-patch_executable", "tk.exe",
                                  "-application_patch_version", UPDATE_VERSION,
                                  "-patcher_name", windows_path(patch),
                                  "-block_pause_ms", "0"], f"pack-{name}")
        if status != 0 or not patch.is_file():
            raise RunFailed(f"packing {name} under wine failed: {text}")
        return patch

    def start(self, patch, env, trace):
        with open(trace, "wb") as sink:
            return subprocess.Popen([WINE, str(patch)], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=sink, env=env)

    def close(self, process):
        self.drive("close", TITLE)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise RunFailed("the installer did not close")

    def install(self, patch, files, old_tree, name, in_process_seconds):
        """One install through the dialog; returns the seconds from the click
        on Update until the completion text shows."""
        self.reset_installation(old_tree)
        os.sync()
        trace = self.logs / f"{name}.trace"
        process = self.start(patch, self.traced_env, trace)
        try:
            self.drive("wait", TITLE, "60000")
            clicked = time.perf_counter()
            self.drive("click", TITLE, "1")
            self.drive("text", TITLE, "1003", "--expect", install_completion(files),
                       "--timeout", str(INSTALL_TIMEOUT_MS))
            seconds = time.perf_counter() - clicked
        finally:
            self.close(process)
        in_process_seconds.append(run_seconds(trace))
        return seconds

    def startup(self, patch, name):
        """Seconds from starting the installer until the driver finds its
        dialog."""
        started = time.perf_counter()
        process = self.start(patch, self.env, self.logs / f"{name}.trace")
        try:
            self.drive("wait", TITLE, "60000")
            return time.perf_counter() - started
        finally:
            self.close(process)


def run_seconds(trace):
    """The installer's own time from "Starting patch update" to "Finished
    patch update", from Wine's timestamps on the debug-log records."""
    stamps = {}
    for line in Path(trace).read_text(errors="replace").splitlines():
        match = STAMP.match(line)
        if not match:
            continue
        for key, text in (("start", "Starting patch update"), ("end", "Finished patch update")):
            if text in match.group(2):
                stamps[key] = float(match.group(1))
    if len(stamps) != 2:
        raise RunFailed(f"no start or end record of the install in {trace}")
    return stamps["end"] - stamps["start"]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mendkit-exe", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--startup-runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)

    box = WineSandbox(args)
    result = {"sets": {}, "in_process_seconds": {}}
    specs = {name: gen_data.set_spec(name, args.quick)
             for name in ("large", "small", "one-block", "two-blocks", "tiny")}
    patches, facts, folders = {}, {}, {}
    for name, spec in specs.items():
        folders[name] = gen_data.ensure_set(args.data, spec, log)
        facts[name] = gen_data.set_facts(spec)
        log(f"[wine] packing {name}")
        patches[name] = box.pack(folders[name] / "new", name)

    def installs(name, modes):
        contenders = {}
        for mode in modes:
            key = f"install-{mode}"
            stamps = result["in_process_seconds"].setdefault(f"{name}/{key}", [])
            old = folders[name] / "old" if mode == "old" else None
            contenders[key] = (lambda old=old, key=key, stamps=stamps:
                               box.install(patches[name], facts[name]["files"], old,
                                           f"{name}-{key}", stamps))
        return contenders

    for name in ("large", "small"):
        contenders = installs(name, ("old", "empty"))
        copy = box.work / "copy"

        def cp(name=name):
            box.trash.discard(copy)
            os.sync()
            started = time.perf_counter()
            subprocess.run(["cp", "-r", str(folders[name] / "new"), str(copy)], check=True)
            return time.perf_counter() - started
        contenders["cp"] = cp
        result["sets"][name] = {"facts": facts[name],
                                "runs": run_rounds(f"wine {name}", contenders, args.runs)}

    # One more status update a file: the same files, one byte longer, so
    # every file takes a second block.
    update_cost = {}
    for name in ("one-block", "two-blocks"):
        update_cost.update({name: installs(name, ("empty",))["install-empty"]})
    result["update_cost"] = {"files": specs["one-block"].files,
                             "runs": run_rounds("wine status updates", update_cost, args.runs)}

    box.reset_installation(None)
    startups = {name: (lambda name=name: box.startup(patches[name], f"startup-{name}"))
                for name in ("large", "tiny")}
    result["startup"] = run_rounds("wine start-up", startups, args.startup_runs)
    Path(args.out).write_text(json.dumps(result, indent=1))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except RunFailed as failure:
        log(f"wine benchmark failed: {failure}")
        sys.exit(1)
