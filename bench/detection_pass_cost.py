#!/usr/bin/env python3
"""What one detection pass costs the machine, from outside: `zarvo-ai invoke
detect_installed_clients` in a throw-away home, against a baseline invoke that detects
nothing (`check_image_skill_status` for an unknown client), so that the program's own
start-up is taken out. Reports the median wall time and the mean processor time (user +
system of the program and every child it waited for) of each, their difference, and the
child processes one pass starts (counted with strace in a separate run).

  python3 bench/detection_pass_cost.py [--program build/zarvo-ai] [--runs 30]
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def run_once(argv, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def children_of(argv, env):
    with tempfile.NamedTemporaryFile("r") as log:
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=execve", "-o", log.name, *argv], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        execs = [line for line in log.read().splitlines() if "execve(" in line and "= 0" in line]
    return len(execs) - 1  # the program itself


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=str(ROOT / "build" / "zarvo-ai"))
    parser.add_argument("--runs", type=int, default=30)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_DIRS=os.path.join(home, "none"))
        detect = [options.program, "invoke", "detect_installed_clients"]
        baseline = [options.program, "invoke", "check_image_skill_status", '{"clientId":"nobody"}']
        figures = {}
        for label, argv in (("detect", detect), ("baseline", baseline)):
            run_once(argv, env)  # warm the caches
        samples = {"detect": [], "baseline": []}
        for _ in range(options.runs):  # interleaved, so both meet the same machine
            for label, argv in (("detect", detect), ("baseline", baseline)):
                samples[label].append(run_once(argv, env))
        for label, values in samples.items():
            figures[label] = (statistics.median(w for w, _ in values) * 1000,
                              statistics.mean(c for _, c in values) * 1000)
            print(f"{label}: wall median {figures[label][0]:.1f} ms, CPU mean {figures[label][1]:.1f} ms")
        print(f"one pass: wall {figures['detect'][0] - figures['baseline'][0]:.1f} ms, "
              f"CPU {figures['detect'][1] - figures['baseline'][1]:.1f} ms "
              f"(the program's own, its children's included)")
        print(f"child processes per pass: {children_of(detect, env)} "
              f"(baseline invoke: {children_of(baseline, env)})")
        print(f"load average: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
