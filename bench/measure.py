"""Running and timing the programs the benchmark compares.

Every timed figure is the wall time of one process from its start to its end
(time.perf_counter around the whole run), so the programs under test and the
baselines pay the same start-up. Nothing here looks at how fast a run was:
a run fails only when its program fails or does not finish its work.
"""

import os
import pty
import shutil
import statistics
import subprocess
import tempfile
import threading
import time
from pathlib import Path

BENCH = Path(__file__).resolve().parent
EXIT_LINE = b"button: Exit (enabled)"
STARTUP_TIMEOUT = 60


class RunFailed(Exception):
    """A contender's program failed or did not finish its work."""


def median(values):
    return statistics.median(values) if values else None


def _check_exit(command, status, log):
    if status != 0:
        detail = f" (see {log})" if log else ""
        raise RunFailed(f"{Path(command[0]).name} ended with status {status}{detail}")


def run_timed(command, stdin=None, stdout=None, stderr=None, env=None):
    """Runs COMMAND with stdin from the file STDIN (default /dev/null) and
    stdout/stderr to the files given (default /dev/null); returns seconds."""
    with open(stdin or os.devnull, "rb") as source, \
            open(stdout or os.devnull, "wb") as out, \
            open(stderr or os.devnull, "wb") as err:
        start = time.perf_counter()
        status = subprocess.run(command, stdin=source, stdout=out, stderr=err, env=env).returncode
        elapsed = time.perf_counter() - start
    _check_exit(command, status, stdout or stderr)
    return elapsed


def run_timed_on_pty(command, stdin, stderr, env=None):
    """Runs COMMAND with its stdout on a pseudo-terminal that a thread drains
    as a terminal would; returns (seconds, everything it printed)."""
    master, slave = pty.openpty()
    printed = bytearray()

    def drain():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the last writer closed the terminal
                return
            if not chunk:
                return
            printed.extend(chunk)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        with open(stdin, "rb") as source, open(stderr, "wb") as err:
            start = time.perf_counter()
            process = subprocess.Popen(command, stdin=source, stdout=slave, stderr=err, env=env)
            os.close(slave)
            slave = None
            status = process.wait()
            elapsed = time.perf_counter() - start
        reader.join(timeout=10)
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)
    _check_exit(command, status, stderr)
    return elapsed, bytes(printed).replace(b"\r\n", b"\n")


def startup_seconds(command, env=None):
    """Seconds from starting an installer until its first whole console frame
    (the line "button: Exit (enabled)") while its input stays open; the
    installer is then killed, so it never reaches Update."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=env)
    guard = threading.Timer(STARTUP_TIMEOUT, process.kill)
    guard.start()
    try:
        for line in process.stdout:
            if line.rstrip(b"\r\n") == EXIT_LINE:
                return time.perf_counter() - start
        raise RunFailed(f"{Path(command[0]).name} showed no ready dialog")
    finally:
        guard.cancel()
        process.kill()
        process.wait()
        process.stdin.close()
        process.stdout.close()


def peak_resident_kib(command, stdin=None, stdout=None, env=None):
    """Peak resident set of one run in KiB, as /usr/bin/time -f %M reports it."""
    time_program = "/usr/bin/time"
    if not os.access(time_program, os.X_OK):
        raise RunFailed("/usr/bin/time is missing (Debian package: time)")
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        run_timed([time_program, "-f", "%M", "-o", report.name, *command], stdin=stdin,
                  stdout=stdout, env=env)
        return int(Path(report.name).read_text().split()[-1])


def pause_cost_us(work, count):
    """Mean wall time of one 1-ms nanosleep, the packer's pause between
    blocks, from pause_cost.c; without a C compiler, from Python's
    time.sleep(0.001). Returns (microseconds, how it was measured)."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler:
        program = Path(work) / "pause_cost"
        subprocess.run([compiler, "-O2", "-o", str(program), str(BENCH / "pause_cost.c")],
                       check=True)
        output = subprocess.run([str(program), str(count)], check=True, capture_output=True,
                                text=True).stdout
        return float(output), f"nanosleep(1 ms) x {count}, bench/pause_cost.c"
    start = time.perf_counter()
    for _ in range(count):
        time.sleep(0.001)
    return (time.perf_counter() - start) / count * 1e6, f"Python time.sleep(0.001) x {count}"


def same_tree(source, target, compare_bytes):
    """TARGET holds the files of SOURCE with the same sizes (and bytes) and
    no others; returns the first difference, or None."""
    source, target = Path(source), Path(target)
    for path in sorted(source.rglob("*")):
        if not path.is_file():
            continue
        other = target / path.relative_to(source)
        if not other.is_file() or other.stat().st_size != path.stat().st_size:
            return f"{other} is missing or of another size"
        if compare_bytes and other.read_bytes() != path.read_bytes():
            return f"{other} differs from {path}"
    for path in sorted(target.rglob("*")):
        if path.is_file() and not (source / path.relative_to(target)).is_file():
            return f"{path} is not in {source}"
    return None
