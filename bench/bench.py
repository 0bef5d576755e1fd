#!/usr/bin/env python3
"""The whole benchmark (bench/run.sh): the Linux program against cp -r and
cat on the same disk, its memory and start-up, optionally the win64 program
under wine64. Prints one table and writes it to --out; the raw runs go to
results.json beside it. Exits non-zero only when a program failed or an
install did not complete; how fast anything ran never fails it.
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import time
from pathlib import Path

import floor_bench
import gen_data
import linux_bench
import report
import trash
from measure import RunFailed, pause_cost_us

ROOT = Path(__file__).resolve().parent.parent
BENCH = ROOT / "bench"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="bench/run.sh", description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="8 MiB and 500-file sets, one timed run: for CI")
    parser.add_argument("--out", help="the table's file (default build/bench/results.md)")
    parser.add_argument("--mendkit", default=str(ROOT / "build/linux/src/mendkit"))
    parser.add_argument("--runs", type=int, help="timed runs a contender (default 3, quick 1)")
    parser.add_argument("--work", default=str(ROOT / "build/bench"),
                        help="data, sandbox and logs (default build/bench)")
    parser.add_argument("--wine", action="store_true", help="also the win64 program under wine64")
    parser.add_argument("--mendkit-win64", default=str(ROOT / "build/win64/src/mendkit.exe"))
    parser.add_argument("--mkdriver",
                        default=str(ROOT / "build/win64/tests/e2e/driver/mkdriver.exe"))
    parser.add_argument("--floor", action="store_true",
                        help="only the installer against the floor program, cp -r and (with "
                        "--wine) NSIS on three trees, empty and older (bench/floor_bench.py)")
    parser.add_argument("--floor-linux", default=str(ROOT / "build/linux/bench/floor"))
    parser.add_argument("--floor-win64", default=str(ROOT / "build/win64/bench/floor.exe"))
    parser.add_argument("--profile", action="store_true",
                        help="also strace -c (and perf stat) of one run of each main contender; "
                        "with --wine, strace -f -c and wine server requests a file")
    args = parser.parse_args(argv)
    if args.runs is None:
        args.runs = 1 if args.quick else 7 if args.floor else 3
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    return args


def check_pause_option(box, mendkit, tiny):
    """A program built before -block_pause_ms existed ignores it and pauses
    1 ms a block, which would make "pack, -block_pause_ms 0" measure the
    default pack: one block with a 300 ms pause must take 300 ms."""
    output = box.patches / "pause-check"
    box.trash.discard(output)
    seconds = linux_bench.run_timed(
        linux_bench.pack_command(mendkit, tiny.new, output, 300), stdout=tiny.log_file("pause"))
    if seconds < 0.29:
        raise RunFailed(f"{mendkit} ignores -block_pause_ms: rebuild it or pass --mendkit")


def machine(work):
    def text(command):
        return subprocess.run(command, capture_output=True, text=True).stdout.strip()
    cpu = next((line.split(":", 1)[1].strip() for line in
                Path("/proc/cpuinfo").read_text().splitlines() if line.startswith("model name")),
               "unknown")
    df = text(["df", "-hT", str(work)]).splitlines()[-1].split()
    return {"cpus": text(["nproc"]), "cpu": cpu, "kernel": text(["uname", "-r"]),
            "disk": f"{df[0]} ({df[1]}, {df[2]}, {df[4]} free) holding {work}",
            "load_before": " ".join(Path("/proc/loadavg").read_text().split()[:3])}


def program_facts(program):
    """The program's file date and the checkout's commit, to tell which
    build a table belongs to."""
    built = time.strftime("%Y-%m-%d %H:%M", time.localtime(Path(program).stat().st_mtime))
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    return f"{program} (built {built}; checkout at {commit})"


def run_wine(args, results, data, work, mendkit):
    wine_work = work / "wine"
    out = wine_work / "results.json"
    out.parent.mkdir(parents=True, exist_ok=True)
    for program in (args.mendkit_win64, args.mkdriver):
        if not Path(program).is_file():
            raise RunFailed(f"{program} is missing: build the win64 preset or pass its path")
    command = [str(ROOT / "scripts/with-wine.sh"), str(wine_work / "prefix"), sys.executable,
               str(BENCH / "wine_bench.py"), "--mendkit-exe", args.mendkit_win64,
               "--mendkit", mendkit, "--driver", args.mkdriver, "--data", str(data),
               "--work", str(wine_work), "--runs", str(args.runs), "--out", str(out)]
    command += ["--quick"] if args.quick else []
    command += ["--profile", str(work / "profile")] if args.profile else []
    with open(wine_work / "with-wine.log", "wb") as sink:
        if subprocess.run(command, stdin=subprocess.DEVNULL, stdout=sink).returncode != 0:
            raise RunFailed(f"the wine64 part failed (see {wine_work / 'with-wine.log'})")
    results["wine"] = json.loads(out.read_text())
    results["wine"]["mendkit_exe"] = program_facts(args.mendkit_win64)


def prepare_data(data, specs, trashes, stamp, quick):
    """Writes every data set before anything is timed, empties the trash
    of an earlier run, and waits out the slow spell that deleting leaves
    behind (trash.py); quick sets are too small to need the wait."""
    regenerated = []

    def note(text):
        regenerated.append(text)
        linux_bench.log(text)
    for spec in specs.values():
        gen_data.ensure_set(data, spec, note)
    trash.purge(trashes, stamp)
    if regenerated:
        Path(stamp).write_text(f"{time.time()}\n")
    if not quick:
        trash.settle(stamp, linux_bench.log)


def run(args, box, trashes, stamp):
    work = Path(args.work).resolve()
    data = work / "data" / ("quick" if args.quick else "full")
    mendkit = str(Path(args.mendkit).resolve())
    if not os.access(mendkit, os.X_OK):
        raise RunFailed(f"{mendkit} is missing: build the linux preset or pass --mendkit")
    results = {"quick": args.quick, "timed_runs": args.runs, "mendkit": program_facts(mendkit),
               "command": " ".join(shlex.quote(part) for part in ["bench/run.sh", *sys.argv[1:]]),
               "machine": machine(work)}
    specs = {name: gen_data.set_spec(name, args.quick)
             for name in ("large", "small", "mem", "tiny", "one-block", "two-blocks")}
    prepare_data(data, specs, trashes, stamp, args.quick)
    tiny = linux_bench.SetBench(box, mendkit, data, specs["tiny"])
    check_pause_option(box, mendkit, tiny)
    pause_count = 200 if args.quick else 1000
    before, method = pause_cost_us(box.work, pause_count)

    benches = {name: linux_bench.SetBench(box, mendkit, data, specs[name])
               for name in ("large", "small")}
    results["sets"] = {name: bench.run(args.runs) for name, bench in benches.items()}
    results["memory"] = linux_bench.bench_memory(box, mendkit, data,
                                                 [specs["mem"], specs["large"]])
    results["startup_runs"] = 3 if args.quick else 7
    results["startup_sets"] = {"large": benches["large"].facts, "tiny": tiny.facts}
    results["startup"] = linux_bench.bench_startup(
        box, {"large": benches["large"].patch, "tiny": tiny.make_patch()},
        results["startup_runs"])
    after, _ = pause_cost_us(box.work, pause_count)
    results["pause"] = {"us": (before + after) / 2, "before": before, "after": after,
                        "method": method}

    if args.wine:
        results["update_cost"] = {
            "files": specs["one-block"].files,  # tk.exe has one block in both
            "runs": linux_bench.bench_update_cost(box, mendkit, data,
                                                  [specs["one-block"], specs["two-blocks"]],
                                                  args.runs)}
        run_wine(args, results, data, work, mendkit)
    if args.profile:
        profile = work / "profile"
        profile.mkdir(exist_ok=True)
        with_perf = linux_bench.perf_usable()
        for bench in benches.values():
            linux_bench.profile_set(bench, profile, with_perf)
    results["machine"]["load_after"] = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    return results


def run_floor(args, out):
    """bench/floor_bench.py on Linux and, with --wine, under wine64; the two
    tables one after the other."""
    work = Path(args.work).resolve() / "floor"
    data = Path(args.work).resolve() / "data" / ("quick" if args.quick else "full")
    common = ["--data", str(data), "--runs", str(args.runs),
              "--mendkit", str(Path(args.mendkit).resolve())]
    common += ["--quick"] if args.quick else []
    common += ["--profile"] if args.profile else []
    # A network namespace of its own, where one may be had: the Linux program
    # tells a running application by a name in the abstract socket namespace,
    # which another checkout's tests on the same machine may be holding.
    private = ["unshare", "-n"] if os.geteuid() == 0 and shutil.which("unshare") else []
    parts = [("linux", [*private, sys.executable, str(BENCH / "floor_bench.py"), "--platform", "linux",
                        "--floor", args.floor_linux, "--work", str(work / "linux"),
                        "--out", str(work / "linux.json"), *common])]
    if args.wine:
        parts.append(("wine", [str(ROOT / "scripts/with-wine.sh"), str(work / "wine" / "prefix"),
                               sys.executable, str(BENCH / "floor_bench.py"), "--platform", "wine",
                               "--floor", args.floor_win64, "--mendkit-exe", args.mendkit_win64,
                               "--work", str(work / "wine"), "--out", str(work / "wine.json"),
                               *common]))
    text = f"load before: {' '.join(Path('/proc/loadavg').read_text().split()[:3])}\n\n"
    for name, command in parts:
        (work / name).mkdir(parents=True, exist_ok=True)
        # Output to a file, never a pipe: a Wine service would keep it open.
        with open(work / f"{name}.log", "wb") as sink:
            status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=sink).returncode
        if status != 0:
            linux_bench.log(f"the {name} part of the floor benchmark failed ({work / name}.log)")
            return 1
        text += floor_bench.table(json.loads((work / f"{name}.json").read_text())) + "\n"
    text += f"load after: {' '.join(Path('/proc/loadavg').read_text().split()[:3])}\n"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)
    print(text, end="")
    return 0


def main(argv):
    args = parse_arguments(argv)
    if args.floor:
        return run_floor(args, Path(args.out).resolve() if args.out
                         else ROOT / "build/bench/floor.md")
    out = Path(args.out).resolve() if args.out else ROOT / "build/bench/results.md"
    work = Path(args.work).resolve()
    box = linux_bench.Sandbox(work / "work")
    trashes = [box.trash, trash.Trash(work / "wine" / "trash")]
    stamp = work / "purged"
    try:
        results = run(args, box, trashes, stamp)
    except (RunFailed, subprocess.CalledProcessError, OSError) as failure:
        linux_bench.log(f"benchmark failed: {failure}")
        return 1
    finally:
        trash.purge(trashes, stamp)
    text = report.document(results)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)
    (out.parent / (out.stem + ".json")).write_text(json.dumps(results, indent=1))
    print(text, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
