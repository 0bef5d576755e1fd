#!/usr/bin/env python3
"""Compressed patches on a real data set: about 150 MB of wine64's own
64-bit DLLs and programs (bench/wine_dlls.txt). Measures the payload of
-compress_level 6 against gzip -6 of a tar of the same files, the pack time
against pigz -p 2 -6 of that tar, the Linux install of the compressed patch
against that of the raw patch, peak memory of pack and install (the whole
set and its first ten files, to show it flat), and with --wine the win64
install of the compressed patch under wine64 against wine64's xcopy /E of
the same tree. Medians of --runs timed runs, each after one untimed run.
Prints a Markdown table and writes it to WORK/results.md.

Usage: bench/compression.sh [--runs N] [--wine] [--work DIR] [--mendkit PATH]
                            [--mendkit-win64 EXE]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows")
WINE = "/usr/lib/wine/wine64"
INSTALLED_EXE = ROOT / "sample" / "installed" / "tk.exe"
UPDATE_EXE = ROOT / "sample" / "update" / "tk.exe"


def listed_files(limit=None):
    names = [line.strip() for line in (ROOT / "bench" / "wine_dlls.txt").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    return names[:limit] if limit else names


def make_set(folder, names):
    """The update: the listed files in bin/, and the sample's tk.exe."""
    if folder.exists():
        shutil.rmtree(folder)
    (folder / "bin").mkdir(parents=True)
    for name in names:
        if not (SOURCE / name).is_file():
            sys.exit(f"{SOURCE / name} is missing: install Debian's wine64 8.0")
        shutil.copyfile(SOURCE / name, folder / "bin" / name)
    shutil.copyfile(UPDATE_EXE, folder / "tk.exe")
    return folder


def timed(command, **kwargs):
    """Seconds of one run, its peak resident memory in KiB, its user CPU seconds."""
    os.sync()
    wrapped = ["/usr/bin/time", "-f", "%M %U"] + [str(part) for part in command]
    start = time.monotonic()
    done = subprocess.run(wrapped, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, **kwargs)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode()[-500:]}")
    kib, user = done.stderr.decode().strip().splitlines()[-1].split()
    return seconds, int(kib), float(user)


def median_of(runs, once):
    once()  # untimed: warm page cache
    results = [once() for _ in range(runs)]
    return (statistics.median(r[0] for r in results), max(r[1] for r in results),
            statistics.median(r[2] for r in results))


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = Path(args.work)
        self.work.mkdir(parents=True, exist_ok=True)
        self.mendkit = Path(args.mendkit)
        self.env = dict(os.environ, MENDKIT_PROGRAM_FILES=str(self.work / "programs"),
                        MENDKIT_REGISTRY_DIR=str(self.work / "registry"))
        self.installation = self.work / "programs" / "Larkmoor" / "Tarnwick 2009"

    def pack(self, tree, output, level, base=None):
        command = [self.mendkit, "-pack_patch_data", "-patch_folder", tree, "-patch_executable",
                   "tk.exe", "-application_patch_version", "9.1.0", "-block_pause_ms", "0",
                   "-compress_level", str(level), "-patcher_name", output]
        if base:
            command += ["-patch_base", base]
        return lambda: (output.unlink(missing_ok=True), timed(command))[1]

    def fresh_installation(self):
        for folder in (self.work / "programs", self.work / "registry"):
            shutil.rmtree(folder, ignore_errors=True)
        self.installation.mkdir(parents=True)
        shutil.copyfile(INSTALLED_EXE, self.installation / "tk.exe")

    def install(self, patch):
        def once():
            self.fresh_installation()
            return timed([patch, "-install_patch_data"], env=self.env)
        return once

    def same_tree(self, tree, name):
        for path in tree.rglob("*"):
            if path.is_file():
                installed = self.installation / path.relative_to(tree)
                if installed.read_bytes() != path.read_bytes():
                    sys.exit(f"{name}: {installed} differs")

    def linux(self):
        runs, work = self.args.runs, self.work
        tree = make_set(work / "set", listed_files())
        small = make_set(work / "small", listed_files(10))
        tar = work / "set.tar"
        with tarfile.open(tar, "w") as archive:
            archive.add(tree, arcname="set")
        gzip_bytes = len(subprocess.run(["gzip", "-6", "-c", tar], check=True,
                                        stdout=subprocess.PIPE).stdout)
        pigz = median_of(runs, lambda: timed(["sh", "-c", 'pigz -p 2 -6 -c "$1" >/dev/null',
                                              "sh", tar]))
        program = self.mendkit.stat().st_size
        compressed, raw = work / "compressed.patch", work / "raw.patch"
        pack6 = median_of(runs, self.pack(tree, compressed, 6))
        pack0 = median_of(1, self.pack(tree, raw, 0))
        install6 = median_of(runs, self.install(compressed))
        self.same_tree(tree, "compressed install")
        install0 = median_of(runs, self.install(raw))
        small6 = work / "small.patch"
        pack_small = median_of(1, self.pack(small, small6, 6))
        install_small = median_of(1, self.install(small6))
        return {
            "files": len(listed_files()), "set_bytes": sum(p.stat().st_size
                                                          for p in tree.rglob("*") if p.is_file()),
            "tar_bytes": tar.stat().st_size, "gzip_bytes": gzip_bytes,
            "payload6_bytes": compressed.stat().st_size - program,
            "payload0_bytes": raw.stat().st_size - program,
            "pigz_s": pigz[0], "pack6_s": pack6[0], "pack0_s": pack0[0],
            "install6_s": install6[0], "install0_s": install0[0],
            "install6_user_s": install6[2], "install0_user_s": install0[2],
            "pack6_kib": pack6[1], "pack_small_kib": pack_small[1],
            "install6_kib": install6[1], "install_small_kib": install_small[1],
            "small_bytes": sum(p.stat().st_size for p in small.rglob("*") if p.is_file()),
        }

    def wine(self):
        """Runs itself again inside scripts/with-wine.sh: prefix, server, display."""
        out = self.work / "wine.json"
        subprocess.run([ROOT / "scripts" / "with-wine.sh", self.work / "wineprefix", sys.executable,
                        __file__, "--wine-inside", "--runs", str(self.args.runs), "--work",
                        self.work, "--mendkit", self.mendkit, "--mendkit-win64",
                        self.args.mendkit_win64], check=True)
        return json.loads(out.read_text())

    def wine_inside(self):
        runs, work = self.args.runs, self.work
        tree = work / "set"
        patch, raw = work / "compressed.exe", work / "raw.exe"
        self.pack(tree, patch, 6, base=self.args.mendkit_win64)()
        self.pack(tree, raw, 0, base=self.args.mendkit_win64)()
        folder = work / "wine-installation"
        copy = work / "wine-copy"

        def windows(path):
            return "Z:" + str(path).replace("/", "\\")

        def install(patch):
            def once():
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir()
                shutil.copyfile(INSTALLED_EXE, folder / "tk.exe")
                return timed([WINE, patch, "-install_patch_data", "-install_folder",
                              windows(folder)])
            return once

        def xcopy():
            shutil.rmtree(copy, ignore_errors=True)
            return timed([WINE, "xcopy", "/E", "/I", "/Q", "/Y", windows(tree), windows(copy)])

        result = {"wine_raw_s": median_of(runs, install(raw))[0],
                  "wine_xcopy_s": median_of(runs, xcopy)[0],
                  "wine_install_s": median_of(runs, install(patch))[0]}
        for path in tree.rglob("*"):
            if path.is_file() and (folder / path.relative_to(tree)).read_bytes() != path.read_bytes():
                sys.exit(f"wine install: {path.relative_to(tree)} differs")
        (work / "wine.json").write_text(json.dumps(result))


def table(r):
    mib = 1024 * 1024
    rows = [
        ("payload, -compress_level 6", f"{r['payload6_bytes'] / mib:.1f} MiB",
         f"gzip -6 of the tar {r['gzip_bytes'] / mib:.1f} MiB", r["payload6_bytes"] / r["gzip_bytes"],
         "≤ 1.10"),
        ("pack, -compress_level 6 -block_pause_ms 0", f"{r['pack6_s']:.2f} s",
         f"pigz -p 2 -6 of the tar {r['pigz_s']:.2f} s", r["pack6_s"] / r["pigz_s"], "≤ 1.2"),
        ("Linux install, compressed patch", f"{r['install6_s']:.2f} s",
         f"raw patch {r['install0_s']:.2f} s", r["install6_s"] / r["install0_s"], "≤ 1.5"),
    ]
    if "wine_install_s" in r:
        rows.append(("wine64 install, compressed patch", f"{r['wine_install_s']:.2f} s",
                     f"wine64 xcopy /E {r['wine_xcopy_s']:.2f} s",
                     r["wine_install_s"] / r["wine_xcopy_s"], "≤ 1.5"))
    if "wine_raw_s" in r:
        rows.append(("wine64 install, raw patch (for comparison)", f"{r['wine_raw_s']:.2f} s",
                     f"wine64 xcopy /E {r['wine_xcopy_s']:.2f} s",
                     r["wine_raw_s"] / r["wine_xcopy_s"], ""))
    lines = ["| figure | measured | against | ratio | target | met |", "|---|---|---|---|---|---|"]
    for name, measured, against, ratio, target in rows:
        met = ("yes" if ratio <= float(target.split()[-1]) else "no") if target else ""
        lines.append(f"| {name} | {measured} | {against} | {ratio:.2f} | {target} | {met} |")
    for what, whole, small in (("pack", r["pack6_kib"], r["pack_small_kib"]),
                               ("install", r["install6_kib"], r["install_small_kib"])):
        lines.append(f"| peak memory, {what} (level 6) | {whole} KiB | first ten files "
                     f"({r['small_bytes'] / mib:.1f} MiB) {small} KiB | {whole / small:.2f} | "
                     f"< 8192 KiB, flat | {'yes' if whole < 8192 else 'no'} |")
    lines.append("")
    lines.append(f"Data set: {r['files']} files, {r['set_bytes'] / mib:.1f} MiB (tar "
                 f"{r['tar_bytes'] / mib:.1f} MiB); raw payload {r['payload0_bytes'] / mib:.1f} MiB "
                 f"(level 6 leaves {100 * r['payload6_bytes'] / r['payload0_bytes']:.1f} %, "
                 f"gzip -6 {100 * r['gzip_bytes'] / r['tar_bytes']:.1f} %); raw pack "
                 f"{r['pack0_s']:.2f} s; user CPU of the Linux installs "
                 f"{r.get('install6_user_s', 0):.2f} s compressed, "
                 f"{r.get('install0_user_s', 0):.2f} s raw.")
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--wine-inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--work", default=str(ROOT / "build" / "bench" / "compression"))
    parser.add_argument("--mendkit", default=str(ROOT / "build" / "linux" / "src" / "mendkit"))
    parser.add_argument("--mendkit-win64", default=str(ROOT / "build" / "win64" / "src" / "mendkit.exe"))
    args = parser.parse_args(argv)
    bench = Bench(args)
    if args.wine_inside:
        bench.wine_inside()
        return
    results = bench.linux()
    if args.wine:
        results.update(bench.wine())
    text = table(results)
    (bench.work / "results.md").write_text(text)
    (bench.work / "results.json").write_text(json.dumps(results, indent=1))
    print(text)


if __name__ == "__main__":
    main(sys.argv[1:])
