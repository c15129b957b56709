#!/usr/bin/env python3
"""Turns one run of bench/run-all into bench/RESULTS.md and its plot."""

import argparse
import datetime
import json
import os
import statistics
import subprocess


def spread(values):
    values = sorted(values)
    return {"min": values[0], "median": statistics.median(values), "max": values[-1], "n": len(values)}


def fmt(value, digits=2):
    return f"{value:.{digits}f}"


def spread_text(figure, digits=2):
    return f"{fmt(figure['median'], digits)} ({fmt(figure['min'], digits)} to {fmt(figure['max'], digits)})"


class Checks:
    """The targets, each a ratio with a bound and a direction."""

    def __init__(self):
        self.rows = []

    def add(self, name, figure, bound, lower_is_better):
        met = figure["median"] <= bound if lower_is_better else figure["median"] >= bound
        self.rows.append((name, figure, bound, lower_is_better, met))


def google_benchmark_ratios(path, numerator, denominator):
    """Per-repetition ratios of two interleaved benchmarks' real times."""
    with open(path) as file:
        runs = json.load(file)["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        times.setdefault(run["run_name"], {})[run.get("repetition_index", 0)] = run["real_time"]
    pairs = [(times[numerator][i], times[denominator][i]) for i in times[numerator] if i in times[denominator]]
    return (
        spread([a / b for a, b in pairs]),
        spread([a for a, _ in pairs]),
        spread([b for _, b in pairs]),
        runs[0]["time_unit"] if runs else "ns",
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--plot", required=True)
    arguments = parser.parse_args()
    work = arguments.work

    with open(os.path.join(work, "apps.json")) as file:
        apps = json.load(file)
    with open(os.path.join(work, "size.json")) as file:
        size = json.load(file)
    with open(os.path.join(work, "machine.txt")) as file:
        machine = file.read().strip()

    checks = Checks()
    lines = [
        "# Benchmark results",
        "",
        f"Made by `./dev bench` (bench/run-all) on {datetime.date.today().isoformat()}; {machine}; "
        "no GPU, software GL under Xvfb. Every ratio compares programs measured side by side in the same "
        "round, rounds interleaved and their order rotated; figures are median (min to max) over the rounds. "
        "Absolute times on this shared machine drift, so the targets are judged on the ratios.",
        "",
    ]

    # Start-up and memory.
    rounds = apps["start"]
    names = [name for name in ("kelvary", "baseline", "chromium") if all(name in r for r in rounds)]
    lines += [
        "## Start-up and memory",
        "",
        "Start-up: process spawn to the first page's load event (a page on a loopback server beacons from "
        "its load handler). Memory: proportional set size of the whole process tree (the program and its "
        "engine processes) 3 s after the load. The baseline (bench/baseline) is GTK 4 + WebKitGTK 6.0 with "
        "one 1200 by 800 window and one web view at engine defaults, drawing on the same rendering path as "
        "Kelvary; chromium is Debian's `chromium --app`.",
        "",
        "Rendering path of each program in this run: "
        + ", ".join(f"{name} {path}" for name, path in sorted(apps.get("rendering", {}).items()))
        + ".",
        "",
        "| program | start-up (ms) | PSS (MiB) | processes |",
        "|---|---|---|---|",
    ]
    for name in names:
        start = spread([r[name]["start_ms"] for r in rounds])
        memory = spread([r[name]["pss_mib"] for r in rounds])
        processes = spread([r[name]["processes"] for r in rounds])
        lines.append(f"| {name} | {spread_text(start, 0)} | {spread_text(memory, 0)} | {fmt(processes['median'], 0)} |")
    lines.append("")
    for other in [name for name in names if name != "kelvary"]:
        start_ratio = spread([r["kelvary"]["start_ms"] / r[other]["start_ms"] for r in rounds])
        memory_ratio = spread([r["kelvary"]["pss_mib"] / r[other]["pss_mib"] for r in rounds])
        checks.add(f"start-up, kelvary / {other}", start_ratio, 1.0, True)
        checks.add(f"PSS, kelvary / {other}", memory_ratio, 0.7, True)

    # Bridge round trips.
    bridge_rounds = apps.get("bridge", [])
    if bridge_rounds:
        lines += [
            "## Bridge round trips",
            "",
            "Measured by a page: `invoke` of a command that the access decision refuses, answered with the "
            "ACL text, one call at a time and then 100 in flight. Kelvary's scheme and message transports "
            "against the baseline's raw ones (an `ipc` scheme that answers at once, a message handler that "
            "replies at once by running a page callback). Latencies have the 1 ms resolution of the page's "
            "clock.",
            "",
            "| transport | calls/s, sequential | median / p99 ms | calls/s, 100 in flight | median / p99 ms |",
            "|---|---|---|---|---|",
        ]
        for mode in ("scheme", "raw-scheme", "message", "raw-message"):
            seq = spread([r[mode]["sequential"]["calls_per_s"] for r in bridge_rounds])
            par = spread([r[mode]["parallel"]["calls_per_s"] for r in bridge_rounds])
            seq_lat = [statistics.median([r[mode]["sequential"][k] for r in bridge_rounds]) for k in ("median_ms", "p99_ms")]
            par_lat = [statistics.median([r[mode]["parallel"][k] for r in bridge_rounds]) for k in ("median_ms", "p99_ms")]
            lines.append(
                f"| {mode} | {spread_text(seq, 0)} | {fmt(seq_lat[0], 0)} / {fmt(seq_lat[1], 0)} | "
                f"{spread_text(par, 0)} | {fmt(par_lat[0], 0)} / {fmt(par_lat[1], 0)} |"
            )
        lines.append("")
        for transport in ("scheme", "message"):
            for kind, label in (("sequential", "sequential"), ("parallel", "100 in flight")):
                ratio = spread(
                    [r[transport][kind]["calls_per_s"] / r["raw-" + transport][kind]["calls_per_s"] for r in bridge_rounds]
                )
                checks.add(f"{transport} calls/s, {label}, kelvary / raw", ratio, 0.8, False)

    # The app scheme.
    ratio, served, floor, unit = google_benchmark_ratios(
        os.path.join(work, "bridge.json"), "serve_start_page", "start_page_floor"
    )
    lines += [
        "## The app scheme",
        "",
        "`AppScheme::handle` for the start page (`serve_start_page`) against its floor (`start_page_floor`: one "
        "brotli decode of the stored page, the configured policy split, the hash appended and joined, one "
        "nonce from the system's random source), Google Benchmark with 15 interleaved repetitions.",
        "",
        f"| benchmark | real time ({unit}) |",
        "|---|---|",
        f"| serve_start_page | {spread_text(served, 0)} |",
        f"| start_page_floor | {spread_text(floor, 0)} |",
        "",
    ]
    checks.add("app scheme, handle / floor", ratio, 2.0, True)

    # The binary.
    lines += [
        "## The binary",
        "",
        f"Stripped `kelvary`: {size['kelvary']:,} bytes ({size['kelvary'] / 1048576:.2f} MiB); the stripped "
        f"baseline for comparison: {size['baseline']:,} bytes.",
        "",
    ]

    # Targets.
    lines[4:4] = [
        "## Targets",
        "",
        "| figure | ratio | target | met |",
        "|---|---|---|---|",
    ] + [
        f"| {name} | {spread_text(figure)} | {'at most' if lower else 'at least'} {fmt(bound)} | "
        f"{'yes' if met else 'NO'} |"
        for name, figure, bound, lower, met in checks.rows
    ] + ["", "![ratios against their targets](results.png)", ""]

    with open(arguments.results, "w") as file:
        file.write("\n".join(lines))

    # The plot: every ratio with its spread, and its target beside it.
    data = os.path.join(work, "plot.dat")
    with open(data, "w") as file:
        for index, (name, figure, bound, _lower, _met) in enumerate(checks.rows):
            label = name.replace('"', "'")
            file.write(f'{index} "{label}" {figure["median"]} {figure["min"]} {figure["max"]} {bound}\n')
    script = f"""
set terminal pngcairo size 1100,{260 + 34 * len(checks.rows)} font "sans,10"
set output "{arguments.plot}"
set title "Kelvary against its targets (median, min to max over the rounds)"
set ytics nomirror
set yrange [-0.7:{len(checks.rows) - 0.3}] reverse
set xrange [0:*]
set offsets 0, 0.15, 0, 0
set xlabel "ratio"
set grid xtics
set key bottom right
set style fill solid 0.5
set lmargin 44
plot "{data}" using 3:1:4:5:ytic(2) with xerrorbars pointtype 7 pointsize 1.3 title "measured", \\
     "" using 6:1 with points pointtype 2 pointsize 2 linecolor rgb "red" title "target"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
