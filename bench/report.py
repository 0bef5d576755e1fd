"""The benchmark's table: every figure as a ratio to its baseline of the same
run, with the target it is held against. Medians of the timed runs."""

from measure import median

MIB = 1024 * 1024
MEMORY_LIMIT_KIB = 8 * 1024
INSTALL_TARGETS = {"large": 1.3, "small": 1.5}
WINE_INSTALL_TARGETS = {"large": 1.0, "small": 0.7}
PACK_TARGET = 1.3
PAUSED_PACK_TARGET = 1.05
CONSOLE_TARGET = 1.05
STARTUP_EXPECTATION = 1.2


def seconds(value):
    return f"{value:.3f} s" if value is not None else "—"


def describe(facts):
    return f"{size(facts)}, {facts['files']} files"


def ratio_row(figure, data_set, measured, against_label, against, target, extra=""):
    ratio = measured / against if measured is not None and against else None
    met = "" if target is None or ratio is None else ("yes" if ratio <= target else "no")
    return [figure, data_set, seconds(measured) + extra, f"{against_label} {seconds(against)}",
            f"{ratio:.2f}" if ratio is not None else "—",
            f"≤ {target:g}" if target is not None else "", met]


def linux_rows(results):
    pause_us = results["pause"]["us"]
    for name in ("large", "small"):
        entry = results["sets"][name]
        facts = entry["facts"]
        m = {key: median(values) for key, values in entry["runs"].items()}
        label = f"{name} ({describe(facts)})"
        cp = m["cp"]
        yield ["cp -r of the source tree (baseline)", label, seconds(cp), "", "1.00", "", ""]
        yield ratio_row("cat of every file to /dev/null (baseline)", label, m["cat"], "cp -r", cp,
                        None)
        yield ratio_row("install into an older installation", label, m["install-old"], "cp -r",
                        cp, INSTALL_TARGETS[name])
        yield ratio_row("install into an empty installation", label, m["install-empty"],
                        "cp -r", cp, INSTALL_TARGETS[name])
        if "cp-sync" in m:
            # The installer syncs what it wrote before the record says so.
            for mode, title in (("old", "older"), ("empty", "empty")):
                yield ratio_row(f"install into an {title} installation, with its sync", label,
                                m[f"install-{mode}"], "cp -r + sync", m["cp-sync"],
                                INSTALL_TARGETS[name])
        yield ratio_row("pack, -block_pause_ms 0", label, m["pack-0"], "cp -r", cp, PACK_TARGET)
        floor = cp + facts["blocks"] * pause_us / 1e6
        yield ratio_row("pack, default pause", label, m["pack-default"],
                        f"floor (cp -r + {facts['blocks']} blocks × {pause_us:.0f} µs)", floor,
                        PAUSED_PACK_TARGET)
        yield ratio_row("install, output on a pty (vs /dev/null)", label, m["install-pty"],
                        "/dev/null", m["install-empty"], CONSOLE_TARGET)


def memory_rows(results):
    memory = results["memory"]
    sets = sorted(memory.values(), key=lambda entry: entry["bytes"])
    for kind, title in (("pack_kib", "peak resident memory, pack"),
                        ("install_kib", "peak resident memory, install")):
        for entry in sets:
            kib = entry[kind]
            yield [title, f"{entry['bytes'] / MIB:.0f} MiB", f"{kib} KiB", "", "",
                   f"< {MEMORY_LIMIT_KIB} KiB", "yes" if kib < MEMORY_LIMIT_KIB else "no"]
        small, large = sets[0][kind], sets[-1][kind]
        yield [f"{title}: growth", f"{sets[-1]['bytes'] / MIB:.0f} vs "
               f"{sets[0]['bytes'] / MIB:.0f} MiB", f"{large - small:+d} KiB", f"{small} KiB",
               f"{large / small:.2f}", "flat", "yes" if large - small < 512 else "no"]


def size(facts):
    return f"{facts['bytes'] / MIB:.0f} MiB" if facts["bytes"] >= MIB else \
        f"{facts['bytes'] / 1024:.0f} KiB"


def startup_row(figure, startup, sets):
    big, tiny = median(startup["large"]), median(startup["tiny"])
    return ratio_row(figure, f"{size(sets['large'])} vs {size(sets['tiny'])} payload", big,
                     f"{size(sets['tiny'])} payload", tiny, STARTUP_EXPECTATION)


def update_cost_us(entry, one, two):
    runs = entry["runs"]
    return (median(runs[two]) - median(runs[one])) / entry["files"] * 1e6


def wine_rows(results):
    wine = results["wine"]
    for name in ("large", "small"):
        entry = wine["sets"][name]
        label = f"{name} ({describe(entry['facts'])})"
        m = {key: median(values) for key, values in entry["runs"].items()}
        yield ratio_row("wine64 install / wine64 xcopy /E", label, m["install"],
                        "xcopy /E", m["xcopy"], WINE_INSTALL_TARGETS[name])
    for name, counts in wine.get("requests", {}).items():
        files = counts["install"]["files"]
        install, xcopy = (counts[key]["total"] / files for key in ("install", "xcopy"))
        yield ["wine64: wine server requests a file, install", f"{name}, {files} files",
               f"{install:.1f}", f"xcopy /E {xcopy:.1f}", f"{install / xcopy:.2f}", "", ""]
    files = wine["update_cost"]["files"]
    wine_us = update_cost_us(wine["update_cost"], "one-block", "two-blocks")
    linux_us = update_cost_us(results["update_cost"], "one-block", "two-blocks")
    yield ["wine64: one status update with its repaint",
           f"{files} files of 10001 vs 10000 bytes", f"{wine_us:.0f} µs",
           f"Linux console, same method: {linux_us:.1f} µs", "", "", ""]
    small = wine["sets"]["small"]
    updates = small["facts"]["files"] + small["facts"]["blocks"]
    share = updates * wine_us / 1e6 / median(small["runs"]["install"])
    yield ["wine64: status updates' share of an install", f"small, {updates} updates",
           f"{updates * wine_us / 1e6:.3f} s", "unattended install",
           f"{share:.2f}", "", ""]
    yield startup_row("wine64: start-up to a ready dialog", wine["startup"],
                      results["startup_sets"])


def table(results):
    header = ["Figure", "Data set", "Measured", "Against", "Ratio", "Target", "Met"]
    rows = list(linux_rows(results))
    rows += list(memory_rows(results))
    rows.append(startup_row("start-up to a ready dialog", results["startup"],
                            results["startup_sets"]))
    if "wine" in results:
        rows += list(wine_rows(results))
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


def document(results):
    machine = results["machine"]
    pause = results["pause"]
    lines = [
        "# Benchmark results" + (" (--quick: small sets, indicative only)" if results["quick"]
                                 else ""),
        "",
        f"- command: `{results['command']}`",
        f"- machine: {machine['cpus']} CPUs ({machine['cpu']}), kernel {machine['kernel']}, "
        f"{machine['disk']}; load average {machine['load_before']} before, "
        f"{machine['load_after']} after",
        f"- programs: {results['mendkit']}" + (f"; {results['wine']['mendkit_exe']} under "
                                              f"wine64" if "wine" in results else ""),
        f"- medians of {results['timed_runs']} timed runs after one untimed run each; "
        f"start-up: {results['startup_runs']} runs",
        f"- one 1-ms pause costs {pause['us']:.1f} µs ({pause['method']}; "
        f"{pause['before']:.1f} before the runs, {pause['after']:.1f} after)",
    ]
    if "wine" in results:
        lines.append("- wine64: `PATCH.exe -install_patch_data -install_folder` into a fresh "
                     "folder holding tk.exe, against `xcopy /E /I /Q /Y` into a fresh folder, "
                     "both by wine64 in one prefix and timed with a `sync` after them")
    lines.append("")
    return "\n".join(lines + table(results)) + "\n"
