#!/usr/bin/env python3
"""Start-up and memory of the desktop program against two floors, measured in the same run
on a virtual display:

  floor        a minimal GTK + WebKitGTK program showing an empty page, WebKit's defaults
  floor-tuned  the same with the web view's hardware-acceleration policy set to never

For each program and run: a fresh HOME, start, wait for its load-finished report, read the
time from the start (both on CLOCK_MONOTONIC), let it settle, read the memory of the program
and of every process under it (/proc/*/smaps_rollup), grouped as UI (the program itself),
web (WebKitWebProcess), network (WebKitNetworkProcess) and other (sandbox helpers), then
stop it. PSS shares each library page among every process on the machine that maps it, so
on a shared machine it drifts with whatever else runs WebKit; its dirty part (heaps, the
script engine, relocated library data, drawing buffers: what the program itself wrote)
does not, and is reported beside it for comparing changes. All programs run on
one virtual display with one session bus, as on a desktop. zarvo-ai talks to the local stand-in of the relay service (devservice/, started
once for the run on loopback), so its page shows what a signed-out user sees; without the
stand-in's packages, or with --no-service, its requests go to a closed port and fail at
once. The programs take turns, each run starting with the next one, so that none always
meets a warmer or a busier machine. Also reports the page's first-render JavaScript
(gzipped) and the sizes of the executable as built and stripped. Prints medians and ratios,
the machine's load average before and after, and writes everything as JSON to
BUILD/bench-shell/results.json.

  python3 bench/shell/measure.py [--build build] [--runs 10] [--settle 2]
                                 [--program 'LABEL=[VAR=VALUE ...] COMMAND ...' ...]

--program adds a program to compare in the same run, for example an older build of
zarvo-ai or the same build with a variable set; {origin} in it stands for the service's
origin:

  python3 bench/shell/measure.py --program 'before=/tmp/zarvo-ai-before --api-origin {origin}'
"""
import argparse
import gzip
import json
import os
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
ROLES = ("ui", "web", "network", "other")
# /proc/PID/comm holds at most 15 characters of the process name.
ROLE_BY_COMM = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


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


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bus, bus.stdout.readline().strip()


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


def read_memory_kib(pid: int):
    """PSS and its dirty part of one process."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("Pss", "Pss_Dirty"):
                    fields[name] = int(rest.split()[0])
    except OSError:
        pass
    return fields.get("Pss", 0), fields.get("Pss_Dirty", 0)


def role_of(pid: int, root: int) -> str:
    if pid == root:
        return "ui"
    try:
        with open(f"/proc/{pid}/comm") as f:
            return ROLE_BY_COMM.get(f.read().strip(), "other")
    except OSError:
        return "other"


def memory_by_role(root: int) -> dict:
    memory = {"pss": dict.fromkeys(ROLES, 0), "dirty": dict.fromkeys(ROLES, 0)}
    for pid in descendants(root):
        role = role_of(pid, root)
        pss, dirty = read_memory_kib(pid)
        memory["pss"][role] += pss
        memory["dirty"][role] += dirty
    for kind in memory.values():
        kind["total"] = sum(kind.values())
    return memory


def parse_program(text: str):
    """'LABEL=[VAR=VALUE ...] COMMAND ...' as a label, a command and its extra environment."""
    label, sep, rest = text.partition("=")
    words = shlex.split(rest)
    env = {}
    while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", words[0]):
        name, _, value = words.pop(0).partition("=")
        env[name] = value
    if not sep or not label or not words:
        raise argparse.ArgumentTypeError(f"expected LABEL=[VAR=VALUE ...] COMMAND, got {text!r}")
    return label, {"command": words, "env": env}


def start_service():
    """The relay stand-in on a free loopback port, and its origin; None without its packages."""
    folder = ROOT / "devservice"
    if not (folder / "node_modules").is_dir():
        return None, None
    state = tempfile.mkdtemp(prefix="zarvo-bench-service-")
    service = subprocess.Popen(["node", "--import", "tsx", "src/main.ts", "--port", "0", "--data",
                                os.path.join(state, "state.json"), "--reset"],
                               cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in service.stdout:
        if line.startswith("devservice listening on "):
            # Keep reading its output so that it never blocks on a full pipe.
            threading.Thread(target=service.stdout.read, daemon=True).start()
            return service, line.split()[-1]
    service.wait()
    raise RuntimeError("devservice did not announce its origin")


def run_once(program, display: str, bus: str, settle: float):
    home = tempfile.mkdtemp(prefix="zarvo-bench-")
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, HOME=home, NO_AT_BRIDGE="1",
               GDK_BACKEND="x11", ZARVO_REPORT_LOAD="1")
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY", "WEBKIT_INSPECTOR_SERVER"):
        env.pop(name, None)
    env.update(program["env"])
    command = program["command"]
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        loaded = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = process.stderr.readline()
            if not line:
                break
            if "load-finished monotonic-ns=" in line:
                loaded = int(line.rsplit("=", 1)[1])
                break
        if loaded is None:
            raise RuntimeError(f"{command[0]} did not report its load")
        time.sleep(settle)
        memory = memory_by_role(process.pid)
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


def first_render_javascript(page_dir: Path):
    """The scripts the page's index loads before its first render (the entry module and the
    chunks it preloads), as files and their summed gzipped size."""
    index = page_dir / "index.html"
    if not index.exists():
        return None
    html = index.read_text()
    sources = re.findall(r'<script[^>]*type="module"[^>]*src="([^"]+)"', html)
    sources += re.findall(r'<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"', html)
    files = [page_dir / source.lstrip("./") for source in sources]
    gzipped = sum(len(gzip.compress(f.read_bytes(), compresslevel=9)) for f in files)
    every = sorted(page_dir.rglob("*.js"))
    return {
        "files": [str(f.relative_to(page_dir)) for f in files],
        "gzip_bytes": gzipped,
        "all_javascript_gzip_bytes": sum(len(gzip.compress(f.read_bytes(), compresslevel=9)) for f in every),
    }


def median(values):
    return statistics.median(values) if values else float("nan")


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        process.wait()


def print_table(results: dict, runs: int):
    plain, tuned = results["floor"], results["floor-tuned"]
    header = "".join(f"{'PSS ' + role:>12s}" for role in ROLES)
    print(f"{'median of ' + str(runs):16s}{'load ms':>9s}{'PSS MiB':>9s}{header}{'dirty MiB':>10s}"
          f"{'load/floor':>12s}{'PSS/tuned':>11s}{'dirty/tuned':>12s}")
    for name, result in results.items():
        pss, dirty = result["pss_mib_median"], result["dirty_mib_median"]
        parts = "".join(f"{pss[role]:12.1f}" for role in ROLES)
        print(f"{name:16s}{result['load_ms_median']:9.1f}{pss['total']:9.1f}{parts}{dirty['total']:10.1f}"
              f"{result['load_ms_median'] / plain['load_ms_median']:12.2f}"
              f"{pss['total'] / tuned['pss_mib_median']['total']:11.2f}"
              f"{dirty['total'] / tuned['dirty_mib_median']['total']:12.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds between load and the memory reading")
    parser.add_argument("--no-service", action="store_true", help="don't start the relay stand-in")
    parser.add_argument("--program", action="append", type=parse_program, default=[],
                        help="another program to measure in the same run: 'LABEL=[VAR=VALUE ...] COMMAND ...'")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    executable = build / "zarvo-ai"
    if not executable.exists():
        sys.exit(f"{executable} is missing: build the zarvo-ai target first")
    out_dir = build / "bench-shell"
    floor = build_floor(out_dir)
    # A termination request unwinds like Ctrl+C, so the programs, display and service stop.
    signal.signal(signal.SIGTERM, signal.default_int_handler)

    service = xvfb = bus = None
    samples = {}
    try:
        service, origin = (None, None) if args.no_service else start_service()
        # Without the stand-in, a closed loopback port: requests fail at once, never on the network.
        origin = origin or "http://127.0.0.1:9"
        programs = {
            "zarvo-ai": {"command": [str(executable), "--api-origin", origin], "env": {}},
            "floor": {"command": [str(floor)], "env": {}},
            "floor-tuned": {"command": [str(floor), "--acceleration-never"], "env": {}},
        }
        for label, extra in args.program:
            if label in programs:
                sys.exit(f"--program {label}: the label is taken")
            extra["command"] = [word.replace("{origin}", origin) for word in extra["command"]]
            programs[label] = extra
        samples = {name: {"load_ms": [], "pss_kib": {role: [] for role in ROLES + ("total",)},
                          "dirty_kib": {role: [] for role in ROLES + ("total",)}} for name in programs}
        load_before = os.getloadavg()
        xvfb, display = start_display()
        bus, bus_address = start_session_bus()
        names = list(programs)
        for run in range(args.runs):
            shift = run % len(names)
            for name in names[shift:] + names[:shift]:
                load_ms, memory = run_once(programs[name], display, bus_address, args.settle)
                samples[name]["load_ms"].append(load_ms)
                for kind in ("pss", "dirty"):
                    for role, kib in memory[kind].items():
                        samples[name][kind + "_kib"][role].append(kib)
                parts = "  ".join(f"{role} {memory['pss'][role] / 1024:5.1f}" for role in ROLES)
                print(f"run {run + 1:2d} {name:12s} load {load_ms:7.1f} ms  pss {memory['pss']['total'] / 1024:6.1f} MiB"
                      f"  ({parts})  dirty {memory['dirty']['total'] / 1024:6.1f} MiB", flush=True)
        load_after = os.getloadavg()
    finally:
        stop(bus)
        stop(xvfb)
        stop(service)

    report = {"runs": args.runs, "service": origin, "settle_s": args.settle, "cpus": os.cpu_count(),
              "load_average_before": load_before, "load_average_after": load_after, "programs": {}}
    for name, program in programs.items():
        report["programs"][name] = {
            "command": program["command"],
            "env": program["env"],
            "load_ms_median": median(samples[name]["load_ms"]),
            "pss_mib_median": {role: median(values) / 1024 for role, values in samples[name]["pss_kib"].items()},
            "dirty_mib_median": {role: median(values) / 1024 for role, values in samples[name]["dirty_kib"].items()},
            "samples": samples[name],
        }
    built, stripped = sizes(executable, out_dir)
    report["zarvo-ai"] = {"executable_bytes": built, "stripped_bytes": stripped,
                          "first_render_javascript": first_render_javascript(build / "ui-dist")}

    print()
    print_table(report["programs"], args.runs)
    print()
    print(f"zarvo-ai executable: {built / 1024:.1f} KiB as built, {stripped / 1024:.1f} KiB stripped")
    javascript = report["zarvo-ai"]["first_render_javascript"]
    if javascript:
        print(f"first-render JavaScript: {javascript['gzip_bytes'] / 1024:.1f} KiB gzipped"
              f" ({', '.join(javascript['files'])}); all of the page's JavaScript"
              f" {javascript['all_javascript_gzip_bytes'] / 1024:.1f} KiB gzipped")
    else:
        print("first-render JavaScript: no page in this build (ZARVO_BUILD_UI=OFF)")
    print(f"load average before {' '.join(f'{x:.2f}' for x in load_before)},"
          f" after {' '.join(f'{x:.2f}' for x in load_after)} on {os.cpu_count()} CPUs")
    (out_dir / "results.json").write_text(json.dumps(report, indent=2))
    print(f"details in {out_dir / 'results.json'}")


if __name__ == "__main__":
    main()
