#!/usr/bin/env python3
"""Checks of the benchmark's own parts: the data sets are what the table
says they are, the runners report failures and terminals truthfully, and
the table judges ratios the right way round.
Run: python3 bench/test_bench.py"""

import sys
import tempfile
import time
import unittest
from unittest import mock
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import floor_bench  # noqa: E402
import gen_data  # noqa: E402
import report  # noqa: E402
import trash  # noqa: E402
import wine_bench  # noqa: E402
from measure import RunFailed, run_timed, run_timed_on_pty, same_tree, startup_seconds  # noqa: E402

PYTHON = sys.executable


def tree_bytes(tree):
    return {str(path.relative_to(tree)): path.read_bytes()
            for path in sorted(Path(tree).rglob("*")) if path.is_file()}


class DataSetTest(unittest.TestCase):
    SPECS = [gen_data.SetSpec("few", "few", 3, total=100001),
             gen_data.SetSpec("many", "many", 250, min_size=10, max_size=300)]

    def test_sets_are_deterministic_and_old_differs_only_in_bytes(self):
        for spec in self.SPECS:
            with self.subTest(spec.name), tempfile.TemporaryDirectory() as a, \
                    tempfile.TemporaryDirectory() as b:
                first = gen_data.ensure_set(a, spec, log=lambda _: None)
                second = gen_data.ensure_set(b, spec, log=lambda _: None)
                new, old = tree_bytes(first / "new"), tree_bytes(first / "old")
                self.assertEqual(new, tree_bytes(second / "new"))
                self.assertEqual(sorted(new), sorted(old))
                for name in new:
                    self.assertEqual(len(new[name]), len(old[name]), name)
                    if name != "tk.exe":
                        self.assertNotEqual(new[name], old[name], name)
                self.assertEqual(sum(len(data) for data in new.values()),
                                 gen_data.set_facts(spec)["bytes"])

    def test_sizes_and_layout(self):
        few, many = self.SPECS
        self.assertEqual(sum(few.sizes()), few.total)
        self.assertTrue(all(10 <= size <= 300 for size in many.sizes()))
        folders = {Path(path).parent for path in many.relative_paths()}
        self.assertEqual(len(folders), 3)  # 100 files a folder, nested two deep
        self.assertTrue(all(len(folder.parts) == 2 for folder in folders))

    def test_block_count_follows_the_payload_block(self):
        tk_blocks = 1  # the 4096-byte tk.exe of the sample
        for size, blocks in ((1, 1), (10000, 1), (10001, 2), (20000, 2), (20001, 3)):
            with self.subTest(size=size):
                spec = gen_data.SetSpec("s", "many", 7, min_size=size, max_size=size)
                self.assertEqual(gen_data.set_facts(spec)["blocks"], 7 * blocks + tk_blocks)
        self.assertEqual(gen_data.set_facts(gen_data.SetSpec("e", "few", 1, total=0,
                                                             executable=False))["blocks"], 0)

    def test_a_changed_spec_regenerates_and_a_current_one_does_not(self):
        with tempfile.TemporaryDirectory() as data:
            spec = gen_data.SetSpec("s", "few", 1, total=100)
            written = []
            gen_data.ensure_set(data, spec, log=written.append)
            gen_data.ensure_set(data, spec, log=written.append)
            self.assertEqual(len(written), 1)
            grown = gen_data.SetSpec("s", "few", 1, total=200)
            folder = gen_data.ensure_set(data, grown, log=written.append)
            self.assertEqual(len(written), 2)
            self.assertEqual((folder / "new" / "data" / "part1.bin").stat().st_size, 200)


class RunnerTest(unittest.TestCase):
    def test_failing_program_fails_the_run(self):
        self.assertGreater(run_timed([PYTHON, "-c", "pass"]), 0)
        with self.assertRaises(RunFailed):
            run_timed([PYTHON, "-c", "raise SystemExit(3)"])

    def test_pty_run_is_seen_as_a_terminal_and_its_output_kept(self):
        with tempfile.TemporaryDirectory() as folder:
            stdin, stderr = Path(folder) / "in", Path(folder) / "err"
            stdin.write_bytes(b"")
            _, printed = run_timed_on_pty(
                [PYTHON, "-c", "import os; print(os.isatty(1)); print('x' * 100000)"],
                stdin, stderr)
            self.assertTrue(printed.startswith(b"True\n"))
            self.assertIn(b"x" * 100000, printed)

    def test_startup_ends_at_the_first_whole_frame(self):
        ready = ("import sys, time; print('title: t'); print('button: Exit (enabled)', "
                 "flush=True); sys.stdin.read()")
        self.assertLess(startup_seconds([PYTHON, "-c", ready]), 30)
        for program in ("print('title: t')", "raise SystemExit(1)"):
            with self.subTest(program), self.assertRaises(RunFailed):
                startup_seconds([PYTHON, "-c", program])

    def test_same_tree_finds_every_kind_of_difference(self):
        cases = [("missing", None), ("shorter", b"ab"), ("other bytes", b"abd"), ("same", b"abc"),
                 ("extra", b"abc")]
        for name, content in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as source, \
                    tempfile.TemporaryDirectory() as target:
                (Path(source) / "d").mkdir()
                (Path(source) / "d" / "f").write_bytes(b"abc")
                if content is not None:
                    (Path(target) / "d").mkdir()
                    (Path(target) / "d" / "f").write_bytes(content)
                if name == "extra":
                    (Path(target) / "d" / "f.tmp").write_bytes(b"")
                found = same_tree(source, target, compare_bytes=True)
                self.assertEqual(found is None, name == "same", found)
                if name == "other bytes":
                    self.assertIsNone(same_tree(source, target, compare_bytes=False))


class TrashTest(unittest.TestCase):
    def test_discarded_trees_leave_at_once_and_go_at_the_purge(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            (root / "tree" / "sub").mkdir(parents=True)
            (root / "file").write_bytes(b"x")
            bin_ = trash.Trash(root / "trash")
            for name in ("tree", "file", "absent"):
                bin_.discard(root / name)
                self.assertFalse((root / name).exists(), name)
            self.assertEqual(len(list((root / "trash").iterdir())), 2)
            stamp = root / "purged"
            trash.purge([bin_], stamp)
            self.assertFalse((root / "trash").exists())
            self.assertTrue(stamp.exists())
            stamp.unlink()
            trash.purge([bin_], stamp)  # nothing to purge: no new stamp
            self.assertFalse(stamp.exists())

    def test_settle_waits_only_after_a_recent_purge(self):
        with tempfile.TemporaryDirectory() as folder:
            stamp = Path(folder) / "purged"
            waits = []
            for written in (None, "0\n", "not a time\n"):
                if written is not None:
                    stamp.write_text(written)
                trash.settle(stamp, waits.append)
            self.assertEqual(waits, [])
            stamp.write_text(f"{time.time()}\n")
            with mock.patch.object(trash.time, "sleep") as sleep:
                trash.settle(stamp, waits.append)
            self.assertEqual(len(waits), 1)
            self.assertGreater(sleep.call_args.args[0], trash.SETTLE_SECONDS - 10)


class WineTraceTest(unittest.TestCase):
    def test_requests_are_counted_by_name_and_replies_are_not(self):
        with tempfile.TemporaryDirectory() as folder:
            trace = Path(folder) / "trace"
            trace.write_bytes(b"0024: create_file( access=80000000, rootdir=0000 )\n"
                              b"0024: create_file() = 0 { handle=0004 }\n"
                              b"0024: close_handle( handle=0004 )\n0024: close_handle() = 0\n"
                              b"0024: *killed* exit_code=0\n0030: get_key_value( )\n")
            self.assertEqual(wine_bench.count_requests(trace),
                             {"create_file": 1, "close_handle": 1, "get_key_value": 1})


def synthetic_results(with_wine):
    """Results shaped as bench.py writes them, with round numbers."""
    facts = {"large": {"files": 5, "bytes": 256 << 20, "blocks": 26845},
             "small": {"files": 20001, "bytes": 166 << 20, "blocks": 28348}}
    linux_runs = {"cp": [1.0], "cp-sync": [1.2], "cat": [0.5], "install-old": [1.2],
                  "install-empty": [1.1],
                  "install-pty": [1.1], "pack-0": [1.2], "pack-default": [30.0]}
    results = {"quick": False, "timed_runs": 1, "startup_runs": 1, "command": "bench/run.sh",
               "mendkit": "mendkit", "pause": {"us": 1000.0, "before": 1000.0,
                                               "after": 1000.0, "method": "m"},
               "machine": {"cpus": "2", "cpu": "c", "kernel": "k", "disk": "d",
                           "load_before": "0", "load_after": "0"},
               "sets": {name: {"facts": facts[name], "runs": linux_runs} for name in facts},
               "memory": {"mem": {"bytes": 16 << 20, "pack_kib": 4000, "install_kib": 4000},
                          "large": {"bytes": 256 << 20, "pack_kib": 4000, "install_kib": 4000}},
               "startup_sets": {"large": facts["large"], "tiny": {"files": 1, "bytes": 1024}},
               "startup": {"large": [0.003], "tiny": [0.003]}}
    if with_wine:
        wine_runs = {"install": [0.9], "xcopy": [1.0]}
        results["update_cost"] = {"files": 1000, "runs": {"one-block": [1.0],
                                                          "two-blocks": [1.001]}}
        requests = {"install": {"total": 3000, "files": 100},
                    "xcopy": {"total": 1500, "files": 100}}
        results["wine"] = {
            "mendkit_exe": "mendkit.exe", "startup": {"large": [0.2], "tiny": [0.2]},
            "sets": {name: {"facts": facts[name], "runs": wine_runs} for name in facts},
            "requests": {name: requests for name in facts},
            "update_cost": {"files": 1000, "runs": {"one-block": [1.0], "two-blocks": [2.0]}}}
    return results


class TableTest(unittest.TestCase):
    def test_every_figure_has_a_row(self):
        for with_wine, rows in ((False, 18 + 6 + 1), (True, 18 + 6 + 1 + 4 + 3)):
            with self.subTest(with_wine=with_wine):
                text = report.document(synthetic_results(with_wine))
                table = [line for line in text.splitlines() if line.startswith("| ")]
                self.assertEqual(len(table), 1 + rows)
                # The paused pack against cp -r plus 26845 pauses of 1 ms.
                self.assertIn("| 30.000 s | floor (cp -r + 26845 blocks × 1000 µs) 27.845 s "
                              "| 1.08 | ≤ 1.05 | no |", text)
                if with_wine:
                    self.assertIn("| 1000 µs | Linux console, same method: 1.0 µs |", text)
                    # The same ratio meets the large set's target and misses the small one's.
                    self.assertIn("| xcopy /E 1.000 s | 0.90 | ≤ 1 | yes |", text)
                    self.assertIn("| xcopy /E 1.000 s | 0.90 | ≤ 0.7 | no |", text)
                    self.assertIn("| 30.0 | xcopy /E 15.0 | 2.00 |", text)

    def test_ratio_is_measured_over_baseline_and_judged_against_target(self):
        cases = [(1.2, 1.0, 1.3, "1.20", "yes"), (1.4, 1.0, 1.3, "1.40", "no"),
                 (0.5, 1.0, None, "0.50", ""), (None, 1.0, 1.3, "—", "")]
        for measured, against, target, ratio, met in cases:
            with self.subTest(measured=measured, target=target):
                row = report.ratio_row("f", "s", measured, "cp -r", against, target)
                self.assertEqual(row[4:], [ratio, f"≤ {target:g}" if target else "", met])

    def test_update_cost_is_the_difference_per_file(self):
        entry = {"files": 2000, "runs": {"one-block": [1.0, 9.0, 2.0],
                                         "two-blocks": [3.0, 3.0, 1.5]}}
        self.assertAlmostEqual(report.update_cost_us(entry, "one-block", "two-blocks"), 500.0)

    def test_memory_that_grows_with_the_data_is_flagged(self):
        for large_kib, flat in ((4100, "yes"), (9000, "no")):
            with self.subTest(large_kib=large_kib):
                results = {"memory": {
                    "mem": {"bytes": 16 << 20, "pack_kib": 4000, "install_kib": 4000},
                    "large": {"bytes": 256 << 20, "pack_kib": large_kib, "install_kib": 4000}}}
                growth = [row for row in report.memory_rows(results)
                          if row[0] == "peak resident memory, pack: growth"]
                self.assertEqual(growth[0][-1], flat)


class FloorTableTest(unittest.TestCase):
    def test_strace_calls_are_read_with_and_without_errors(self):
        with tempfile.TemporaryDirectory() as folder:
            report_file = Path(folder) / "s"
            for line, calls in (("100.00    0.108721          10     10446         2 total", 10446),
                                ("100.00    0.000100           3        33 total", 33)):
                report_file.write_text("% time     seconds  usecs/call     calls    errors syscall\n"
                                       "------ ----------- ----------- --------- --------- ----\n"
                                       + line + "\n")
                self.assertEqual(floor_bench.strace_total(report_file), calls)

    def test_ratios_are_to_the_floor_and_the_third_contender_of_the_same_runs(self):
        runs = {"mendkit": [3.0, 1.1, 1.2], "floor": [1.0, 2.0, 0.9], "nsis": [2.0, 2.5, 1.5]}
        results = {"platform": "wine", "trees": {"small": {
            "empty": {"runs": runs, "profile": {"mendkit": {"requests_a_file": 9.25}}},
            "older": {"runs": runs}}}}
        rows = [row for row in floor_bench.table(results).splitlines() if "| mendkit |" in row]
        self.assertEqual(len(rows), 2)
        # medians 1.2, 1.0 and 2.0; the spread is the lowest to the highest run
        self.assertIn("| 1.200 | 1.100-3.000 | 1.20 | 0.60 | 9.2 |", rows[0])
        self.assertTrue(rows[1].endswith("| 1.20 | 0.60 |  |"))


class CompressionReportTest(unittest.TestCase):
    def test_every_figure_is_judged_the_right_way_round(self):
        import compression
        mib = 1 << 20
        results = {
            "sets": {"a": {"files": 2, "bytes": 100 * mib, "xz": 10 * mib, "zstd": 11 * mib,
                           "payload19": 10.7 * mib, "pack_s": 13.0, "zstd_s": 10.0,
                           "pack_kib": 1, "zstd_kib": 1},
                     "b": {"files": 1, "bytes": mib, "xz": mib, "zstd": mib, "payload19": 1.1 * mib}},
            "install": {"compressed": (1.3, 150 * 1024, 1.2, 1.4), "raw": (1.0, 1, 0.9, 1.1)},
            "wine": {"compressed": (1.1, 1, 1, 1), "raw": (1.0, 1, 1, 1)},
            "levels": [{"level": 3, "payload": mib, "pack_s": 1, "pack_kib": 1, "install_s": 1,
                        "install_kib": 25 * 1024},
                       {"level": 19, "payload": mib, "pack_s": 1, "pack_kib": 1, "install_s": 1,
                        "install_kib": 100 * 1024}]}
        rows = [line for line in compression.report(results).splitlines()
                if line.startswith("| ") and "---" not in line and "met |" not in line]
        met = [cell.strip() for row in rows for cell in row.split("|")
               if cell.strip() in ("yes", "no")]
        # payload a, payload b, pack a, Linux install, wine install, memory, levels 3 and 19
        self.assertEqual(met, ["yes", "no", "no", "no", "yes", "yes", "no", "yes"])


if __name__ == "__main__":
    unittest.main()
