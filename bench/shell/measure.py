#!/usr/bin/env python3
"""Start-up and memory of the desktop program against the floor (a minimal GTK + WebKitGTK
program showing an empty page), measured in the same run on a virtual display.

For each program and run: a fresh HOME, start, wait for its load-finished report, read
the time from the start (both on CLOCK_MONOTONIC), let it settle, sum the PSS of the
program and every process under it (/proc/*/smaps_rollup), stop it. Also the sizes of
the executables as built and stripped. Prints medians and ratios; writes JSON beside the
floor program.

  python3 bench/shell/measure.py [--build build] [--runs 10]
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def build_floor(out_dir: Path) -> Path:
    out_dir.mkdir(parents=True, exist_ok=True)
    binary = out_dir / "empty_view"
    source = HERE / "empty_view.cpp"
    if binary.exists() and binary.stat().st_mtime > source.stat().st_mtime:
        return binary
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-std=c++2b", "-O2", "-g", str(source), "-o", str(binary), *flags], check=True)
    return binary


def start_display():
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    display = xvfb.stdout.readline().strip()
    return xvfb, ":" + display


def descendants(pid: int) -> list:
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def pss_kib(pids) -> int:
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def run_once(command, display: str, settle: float):
    home = tempfile.mkdtemp(prefix="zarvo-bench-")
    env = dict(os.environ, DISPLAY=display, HOME=home, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               ZARVO_REPORT_LOAD="1")
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS", "WEBKIT_INSPECTOR_SERVER"):
        env.pop(name, None)
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    loaded = None
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        line = process.stderr.readline()
        if not line:
            break
        if "load-finished monotonic-ns=" in line:
            loaded = int(line.rsplit("=", 1)[1])
            break
    try:
        if loaded is None:
            raise RuntimeError(f"{command[0]} did not report its load")
        time.sleep(settle)
        memory = pss_kib(descendants(process.pid))
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        shutil.rmtree(home, ignore_errors=True)
    return (loaded - started) / 1e6, memory


def sizes(binary: Path, out_dir: Path):
    stripped = out_dir / (binary.name + ".stripped")
    subprocess.run(["strip", "-o", str(stripped), str(binary)], check=True)
    result = binary.stat().st_size, stripped.stat().st_size
    stripped.unlink()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds between load and the PSS reading")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    program = build / "zarvo-ai"
    if not program.exists():
        sys.exit(f"{program} is missing: build the zarvo-ai target first")
    out_dir = build / "bench-shell"
    floor = build_floor(out_dir)

    programs = {"zarvo-ai": [str(program)], "floor": [str(floor)]}
    samples = {name: {"load_ms": [], "pss_kib": []} for name in programs}
    xvfb, display = start_display()
    try:
        for run in range(args.runs):
            # Alternate the order so that neither program always runs on a warmer machine.
            order = list(programs) if run % 2 == 0 else list(reversed(programs))
            for name in order:
                load_ms, pss = run_once(programs[name], display, args.settle)
                samples[name]["load_ms"].append(load_ms)
                samples[name]["pss_kib"].append(pss)
                print(f"run {run + 1:2d} {name:9s} load {load_ms:7.1f} ms  pss {pss / 1024:6.1f} MiB", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    report = {}
    for name, command in programs.items():
        built, stripped = sizes(Path(command[0]), out_dir)
        report[name] = {
            "load_ms_median": statistics.median(samples[name]["load_ms"]),
            "pss_mib_median": statistics.median(samples[name]["pss_kib"]) / 1024,
            "executable_bytes": built,
            "stripped_bytes": stripped,
            "samples": samples[name],
        }
    ours, base = report["zarvo-ai"], report["floor"]
    print()
    print(f"{'':24s}{'zarvo-ai':>14s}{'floor':>14s}{'ratio':>9s}")
    rows = [("start to load (ms)", "load_ms_median", 1), ("summed PSS (MiB)", "pss_mib_median", 1),
            ("executable (KiB)", "executable_bytes", 1024), ("stripped (KiB)", "stripped_bytes", 1024)]
    for label, key, unit in rows:
        a, b = ours[key] / unit, base[key] / unit
        print(f"{label:24s}{a:14.1f}{b:14.1f}{a / b:9.2f}")
    (out_dir / "results.json").write_text(json.dumps(report, indent=2))
    print(f"\n{args.runs} runs each, medians; details in {out_dir / 'results.json'}")


if __name__ == "__main__":
    main()
