#!/usr/bin/env python3
"""The installer against the floor (bench/floor.cpp) and what people compare
it with, on three trees, each into an empty and into an older installation.

Trees: large (256 MiB in 5 files), dll (bench/wine_dlls.txt: wine64's own
DLLs and tk.exe, about 150 MB in 120 files; its older installation holds the
same names with each file's bytes reversed) and small (20,000 files of 1 to
16 KiB and tk.exe). "empty" is a folder holding only the older tk.exe, as an
installation must; "older" is a full copy (not hard links: the floor and
cp write in place) of the older tree, made untimed before each run.

Contenders, every one timed as `COMMAND && sync`, after an untimed
os.sync(), and checked afterwards (the first run byte for byte, later ones
by size; a file the tree lacks fails it too):

- linux: mendkit (the patch, unattended), floor (build/linux/bench/floor),
  cp (`cp -r NEW/. FOLDER`);
- wine: mendkit (the win64 patch, unattended), floor (floor.exe), nsis (an
  uncompressed silent NSIS installer of the tree, `SetCompress off`, `/S`).

Rounds as linux_bench.run_rounds: one untimed, then N timed ones whose order
rotates. With --profile, one more run of each contender under strace -f -c
(linux) or served by a wineserver -d1 whose requests are counted (wine).

Usage: floor_bench.py --platform linux|wine --data DIR --work DIR --out JSON
       --mendkit LINUX_PROGRAM --floor FLOOR [--mendkit-exe EXE] [--runs N]
       [--quick] [--profile] [--trees large,dll,small]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import gen_data  # noqa: E402
import trash  # noqa: E402
from linux_bench import INSTALLED_EXECUTABLE, log, pack_command, run_rounds  # noqa: E402
from measure import RunFailed, run_timed, same_tree  # noqa: E402
from wine_bench import count_requests  # noqa: E402

BENCH = Path(__file__).resolve().parent
DLL_SOURCE = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows")
UPDATE_EXE = BENCH.parent / "sample" / "update" / "tk.exe"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SYNCED = ["sh", "-c", '"$@" && sync', "sh"]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def dll_tree(data, quick):
    """DATA/dll/{new,old}: the listed DLLs and tk.exe; old holds each file's
    bytes reversed (same names and sizes, other content)."""
    folder = Path(data) / "dll"
    names = [line.strip() for line in (BENCH / "wine_dlls.txt").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    names = names[:8] if quick else names
    stamp = folder / "stamp"
    wanted = "\n".join(names)
    if stamp.exists() and stamp.read_text() == wanted:
        return folder
    log(f"making the dll tree in {folder}")
    shutil.rmtree(folder, ignore_errors=True)
    for tree in ("new", "old"):
        (folder / tree / "bin").mkdir(parents=True)
    for name in names:
        if name == "tk.exe":
            continue
        data_bytes = (DLL_SOURCE / name).read_bytes()
        (folder / "new" / "bin" / name).write_bytes(data_bytes)
        (folder / "old" / "bin" / name).write_bytes(data_bytes[::-1])
    shutil.copyfile(UPDATE_EXE, folder / "new" / "tk.exe")
    shutil.copyfile(INSTALLED_EXECUTABLE, folder / "old" / "tk.exe")
    stamp.write_text(wanted)
    return folder


def tree_folders(data, quick, names):
    trees = {}
    for name in names:
        if name == "dll":
            trees[name] = dll_tree(data, quick)
        else:
            trees[name] = gen_data.ensure_set(data, gen_data.set_spec(name, quick), log)
    return trees


def file_count(tree):
    return sum(1 for path in Path(tree).rglob("*") if path.is_file())


def nsis_installer(new, output, logs):
    """An uncompressed silent NSIS installer of NEW, built with makensis."""
    script = output.with_suffix(".nsi")
    script.write_text(
        "Unicode true\nTarget amd64-unicode\nSetCompress off\nSilentInstall silent\n"
        "RequestExecutionLevel user\nName \"floor bench\"\n"
        f"OutFile \"{output}\"\nInstallDir \"C:\\nsis-default\"\n"
        f"Section\n  SetOutPath \"$INSTDIR\"\n  File /r \"{new}/*\"\nSectionEnd\n")
    with open(logs / f"{output.stem}.makensis", "wb") as sink:
        subprocess.run(["makensis", "-V2", str(script)], check=True, stdout=sink,
                       stderr=subprocess.STDOUT)
    return output


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = Path(args.work)
        self.logs = self.work / "logs"
        self.patches = self.work / "patches"
        self.targets = self.work / "targets"
        self.trash = trash.Trash(self.work / "trash")
        for folder in (self.logs, self.patches, self.targets):
            folder.mkdir(parents=True, exist_ok=True)
        self.wine = args.platform == "wine"
        self.env = dict(os.environ, MENDKIT_PROGRAM_FILES=str(self.work / "programs"),
                        MENDKIT_REGISTRY_DIR=str(self.work / "registry"),
                        WINEDEBUG="-all")
        self.env.pop("MENDKIT_DEBUG_SOCKET", None)

    def pack(self, name, new):
        patch = self.patches / (f"{name}.exe" if self.wine else name)
        self.trash.discard(patch)
        command = pack_command(self.args.mendkit, new, patch, 0)
        if self.wine:
            command += ["-patch_base", self.args.mendkit_exe]
        out = self.logs / f"pack-{name}.out"
        run_timed(command, stdout=out, stderr=out)
        return patch

    def target(self, name, old):
        """A fresh TARGETS/NAME: the older tk.exe alone, or a copy of OLD."""
        folder = self.targets / name
        self.trash.discard(folder)
        if old is None:
            folder.mkdir()
            shutil.copyfile(INSTALLED_EXECUTABLE, folder / "tk.exe")
        else:
            subprocess.run(["cp", "-r", str(old), str(folder)], check=True)
        return folder

    def commands(self, patch, installer, new, folder):
        wine_folder = windows_path(folder)
        if self.wine:
            return {"mendkit": [WINE, str(patch), "-install_patch_data", "-install_folder",
                                wine_folder],
                    "floor": [WINE, self.args.floor, str(patch), wine_folder],
                    "nsis": [WINE, str(installer), "/S", f"/D={wine_folder}"]}
        return {"mendkit": [str(patch), "-install_patch_data", "-install_folder", str(folder)],
                "floor": [self.args.floor, str(patch), str(folder)],
                "cp": ["cp", "-r", f"{new}/.", str(folder)]}

    def contenders(self, tree, into, new, old, patch, installer):
        verified = set()
        names = list(self.commands(patch, installer, new, Path("/")))

        def timed(contender):
            def once():
                folder = self.target(f"{tree}-{into}-{contender}", old)
                command = self.commands(patch, installer, new, folder)[contender]
                os.sync()
                seconds = run_timed(SYNCED + command, stdout=self.logs / f"{tree}-{contender}.out",
                                    stderr=self.logs / f"{tree}-{contender}.err", env=self.env)
                difference = same_tree(new, folder, contender not in verified)
                if difference:
                    raise RunFailed(f"{tree} {into} {contender}: {difference}")
                verified.add(contender)
                return seconds
            return once
        return {name: timed(name) for name in names}

    def profile(self, tree, into, new, old, patch, installer, files):
        """Per contender: system calls a file (linux, strace -f -c) or wine
        server requests a file (wine, a wineserver -d1 trace counted)."""
        result = {}
        out_dir = self.work / "profile"
        out_dir.mkdir(exist_ok=True)
        for contender in self.commands(patch, installer, new, Path("/")):
            folder = self.target(f"{tree}-{into}-{contender}-profile", old)
            command = self.commands(patch, installer, new, folder)[contender]
            os.sync()
            report = out_dir / f"{self.args.platform}-{tree}-{into}-{contender}.strace"
            if self.wine:
                os.truncate(self.trace, 0)
            run_timed(["strace", "-f", "-c", "-o", str(report), "--", *command], env=self.env,
                      stdout=self.logs / "profile.out", stderr=self.logs / "profile.err")
            calls = strace_total(report)
            entry = {"syscalls": calls, "syscalls_a_file": calls / files}
            if self.wine:
                counts = count_requests(self.trace)
                total = sum(counts.values())
                entry.update(requests=total, requests_a_file=total / files,
                             top=dict(counts.most_common(10)))
            result[contender] = entry
            log(f"[profile] {tree} {into} {contender}: {entry}")
        return result

    def start_tracing_server(self):
        self.trace = self.logs / "wineserver-requests.log"
        subprocess.run([WINESERVER, "-k"], env=self.env)
        subprocess.run([WINESERVER, "-w"], env=self.env)
        with open(self.trace, "ab") as sink:
            self.server = subprocess.Popen([WINESERVER, "-f", "-p", "-d1"],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=sink, env=self.env)
        subprocess.run([WINE, "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_tracing_server(self):
        subprocess.run([WINESERVER, "-k"], env=self.env)
        try:
            self.server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        os.truncate(self.trace, 0)
        # The prefix's ordinary server again, for whatever follows.
        subprocess.Popen(["setsid", WINESERVER, "-p"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)

    def run(self):
        trees = tree_folders(self.args.data, self.args.quick, self.args.trees.split(","))
        results = {"platform": self.args.platform, "runs": self.args.runs, "trees": {}}
        stamp = self.work / "purged"
        for tree, folder in trees.items():
            new, old = folder / "new", folder / "old"
            files = file_count(new)
            patch = self.pack(tree, new)
            installer = (nsis_installer(new, self.patches / f"{tree}-nsis.exe", self.logs)
                         if self.wine else None)
            entry = {"files": files, "bytes": sum(p.stat().st_size for p in new.rglob("*")
                                                  if p.is_file())}
            if not self.args.quick:
                trash.settle(stamp, log)
            for into, old_tree in (("empty", None), ("older", old)):
                runs = run_rounds(f"{self.args.platform} {tree} {into}",
                                  self.contenders(tree, into, new, old_tree, patch, installer),
                                  self.args.runs)
                entry[into] = {"runs": runs}
                if self.args.profile:
                    if self.wine:
                        self.start_tracing_server()
                    try:
                        entry[into]["profile"] = self.profile(tree, into, new, old_tree, patch,
                                                              installer, files)
                    finally:
                        if self.wine:
                            self.stop_tracing_server()
            trash.purge([self.trash], stamp)
            results["trees"][tree] = entry
        return results


def strace_total(report):
    """The calls on the "total" line of an strace -c summary."""
    for line in Path(report).read_text().splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            # % time, seconds, usecs/call, calls, [errors], "total"
            numbers = [field for field in fields[:-1] if re.fullmatch(r"[0-9.]+", field)]
            return int(numbers[3]) if len(numbers) >= 4 else 0
    return 0


TREE_TITLES = {"large": "256 MiB in 5 files", "dll": "DLL set, 120 files",
               "small": "20,000 files of 1-16 KiB"}


def table(results):
    """The markdown table of one platform's results: medians, spreads (min to
    max), ratios to the floor and to the third contender of the same runs,
    and the per-file counts of the profile run."""
    import statistics
    platform = results["platform"]
    third = "nsis" if platform == "wine" else "cp"
    count = "wine server requests a file" if platform == "wine" else "system calls a file"
    lines = [f"| {platform} | tree | into | contender | median s | spread s | vs floor | "
             f"vs {third} | {count} |", "|---|---|---|---|---|---|---|---|---|"]
    for tree, entry in results["trees"].items():
        for into in ("empty", "older"):
            runs = entry[into]["runs"]
            medians = {name: statistics.median(values) for name, values in runs.items()}
            profile = entry[into].get("profile", {})
            for name, values in runs.items():
                per_file = profile.get(name, {})
                per_file = per_file.get("requests_a_file" if platform == "wine"
                                        else "syscalls_a_file")
                lines.append(
                    f"| | {TREE_TITLES.get(tree, tree)} | {into} | {name} | {medians[name]:.3f} | "
                    f"{min(values):.3f}-{max(values):.3f} | "
                    f"{medians[name] / medians['floor']:.2f} | "
                    f"{medians[name] / medians[third]:.2f} | "
                    f"{'' if per_file is None else f'{per_file:.1f}'} |")
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=("linux", "wine"), required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--mendkit", required=True, help="the Linux program (packs every patch)")
    parser.add_argument("--mendkit-exe", help="the win64 program (wine)")
    parser.add_argument("--floor", required=True, help="the floor program of the platform")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--profile", action="store_true")
    parser.add_argument("--trees", default="large,dll,small")
    parser.add_argument("--table", help="print the table of this results file and end")
    args = parser.parse_args(argv) if "--table" not in argv else None
    if args is None:
        print(table(json.loads(Path(argv[argv.index("--table") + 1]).read_text())), end="")
        return 0
    # Absolute: the programs run in other folders, and makensis and wine take paths.
    for name in ("data", "work", "out", "mendkit", "mendkit_exe", "floor"):
        if getattr(args, name):
            setattr(args, name, str(Path(getattr(args, name)).resolve()))
    try:
        results = Bench(args).run()
    except (RunFailed, subprocess.CalledProcessError, OSError) as failure:
        log(f"floor benchmark failed: {failure}")
        return 1
    Path(args.out).write_text(json.dumps(results, indent=1))
    print(table(results), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
