#!/usr/bin/env python3
"""Whole-program figures of Kelvary against the bare engine and Chromium.

Starts each program many times, interleaved, under the X server and session
bus it is given, with a page served from a loopback server, and writes every
sample as JSON:

  start-up   spawn to the page's load event (the page beacons to the server)
  memory     proportional set size of the program's whole process tree, a few
             seconds after the load
  bridge     round trips per second and latencies measured by a page, for
             Kelvary's two transports and the baseline's raw ones

Absolute times on a shared machine drift from minute to minute; the figures
that count are the ratios of programs measured side by side in the same round.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# The loopback server: pages, and the beacons pages send back.


class Beacons:
    """Beacons that pages have sent, by the run token in their query."""

    def __init__(self):
        self._lock = threading.Condition()
        self._arrived = {}

    def post(self, token, kind, payload):
        with self._lock:
            self._arrived.setdefault(token, []).append((time.monotonic(), kind, payload))
            self._lock.notify_all()

    def wait(self, token, kind, timeout):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for arrival in self._arrived.get(token, []):
                    if arrival[1] == kind:
                        return arrival
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._lock.wait(left)


def read_page(name):
    with open(os.path.join(HERE, name), "rb") as page:
        return page.read()


def make_server(beacons):
    pages = {"/start.html": read_page("start.html"), "/bridge.html": read_page("bridge.html")}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _reply(self, status, body=b"", content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path in pages:
                self._reply(200, pages[url.path], "text/html; charset=utf-8")
            else:
                self._reply(404)

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            kind = url.path.strip("/")
            token = query.get("run", [""])[0]
            beacons.post(token, kind, body.decode("utf-8", "replace"))
            self._reply(204)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---------------------------------------------------------------------------
# Process trees.


def children_map():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    return children


def process_tree(root):
    children = children_map()
    tree, queue = [], [root]
    while queue:
        pid = queue.pop()
        tree.append(pid)
        queue.extend(children.get(pid, []))
    return tree


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def stop_tree(process):
    """Ends a program and every process it started, for certain."""
    tree = process_tree(process.pid)
    for pid in tree:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass
    for pid in tree:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


# ---------------------------------------------------------------------------
# The programs.


class Program:
    def __init__(self, name, command):
        self.name = name
        self.command = command

    def start(self, url, home):
        env = dict(os.environ)
        # Each start gets empty data folders: no program finds a cache or a
        # profile left by an earlier round.
        env.update(
            HOME=home,
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
            XDG_CONFIG_HOME=os.path.join(home, "config"),
        )
        command = [part.replace("{url}", url).replace("{home}", home) for part in self.command]
        return subprocess.Popen(
            command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )


def chromium_command(binary):
    return [
        binary,
        "--app={url}",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--password-store=basic",
        "--window-size=1200,800",
        "--user-data-dir={home}/chromium",
    ]


def measure_start(program, base_url, beacons, settle):
    home = tempfile.mkdtemp(prefix="kelvary-bench-")
    token = f"{program.name}-{time.monotonic_ns()}"
    url = f"{base_url}/start.html?run={token}"
    try:
        spawned = time.monotonic()
        process = program.start(url, home)
        try:
            loaded = beacons.wait(token, "loaded", 60)
            if loaded is None:
                raise RuntimeError(f"{program.name} did not load the page within 60 s")
            time.sleep(settle)
            tree = process_tree(process.pid)
            memory = sum(pss_kib(pid) for pid in tree) / 1024.0
            processes = len(tree)
        finally:
            stop_tree(process)
        return {"start_ms": (loaded[0] - spawned) * 1000.0, "pss_mib": memory, "processes": processes}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def measure_bridge(program, mode, base_url, beacons, calls):
    home = tempfile.mkdtemp(prefix="kelvary-bench-")
    token = f"{program.name}-{mode}-{time.monotonic_ns()}"
    url = f"{base_url}/bridge.html?run={token}&mode={mode}&calls={calls}"
    try:
        process = program.start(url, home)
        try:
            result = beacons.wait(token, "result", 300)
            if result is None:
                raise RuntimeError(f"{program.name} gave no bridge result for {mode} within 300 s")
        finally:
            stop_tree(process)
        figures = json.loads(result[2])
        if "error" in figures:
            raise RuntimeError(f"{program.name} {mode}: {figures['error']}")
        return figures
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kelvary", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--bridge-runs", type=int, default=3)
    parser.add_argument("--bridge-calls", type=int, default=2000)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--skip-bridge", action="store_true")
    parser.add_argument("--out", required=True)
    arguments = parser.parse_args()

    beacons = Beacons()
    server = make_server(beacons)
    base_url = f"http://127.0.0.1:{server.server_address[1]}"

    programs = [
        Program("baseline", [arguments.baseline, "{url}"]),
        Program("kelvary", [arguments.kelvary, "{url}"]),
    ]
    if arguments.chromium:
        programs.append(Program("chromium", chromium_command(arguments.chromium)))

    # Kelvary and the baseline make the same rendering choice with the same
    # code on the same machine, so asking the baseline records it for both.
    # Chromium is started with --disable-gpu and always draws in software.
    path = subprocess.run(
        [arguments.baseline, "--rendering-path"], capture_output=True, text=True, check=True
    ).stdout.strip()
    rendering = {"baseline": path, "kelvary": path}
    if arguments.chromium:
        rendering["chromium"] = "software"
    results = {"rendering": rendering, "start": [], "bridge": []}
    # Warm the page cache once for each program, so that the first round does
    # not pay for reading the libraries from disk.
    for program in programs:
        measure_start(program, base_url, beacons, 0.5)
    for run in range(arguments.runs):
        # Rotate the order so that no program always goes first after a pause.
        order = programs[run % len(programs):] + programs[: run % len(programs)]
        round_figures = {}
        for program in order:
            round_figures[program.name] = measure_start(program, base_url, beacons, arguments.settle)
            print(f"start round {run + 1}: {program.name} {round_figures[program.name]}", file=sys.stderr)
        results["start"].append(round_figures)

    if not arguments.skip_bridge:
        raw = Program("baseline", [arguments.baseline, "{url}", "--bridge"])
        kelvary = programs[1]
        pairs = [(kelvary, "scheme"), (raw, "raw-scheme"), (kelvary, "message"), (raw, "raw-message")]
        for run in range(arguments.bridge_runs):
            round_figures = {}
            for program, mode in pairs if run % 2 == 0 else list(reversed(pairs)):
                round_figures[mode] = measure_bridge(program, mode, base_url, beacons, arguments.bridge_calls)
                print(f"bridge round {run + 1}: {mode} {round_figures[mode]}", file=sys.stderr)
            results["bridge"].append(round_figures)

    with open(arguments.out, "w") as out:
        json.dump(results, out, indent=1)
    server.shutdown()


if __name__ == "__main__":
    main()
