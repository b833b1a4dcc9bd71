#!/usr/bin/env python3
"""Peak memory and wall time of restoring a snapshot of large Codex session folders.

Each run builds a throw-away HOME with SIZE megabytes of session files whose first line
names another provider, lets `repair_codex_session_visibility` rewrite them (its snapshot
then holds every session file whole), and restores that snapshot under /usr/bin/time -v:
every file is checked and written back. The restore's stop reads an empty process table of
the run's own (and stoppers on PATH, pkill and pgrep, are stand-ins that find nothing), so
no process of the machine is touched.

    python3 bench/restore_memory.py                       # build/zarvo-ai, 160 MB
    python3 bench/restore_memory.py --size-mb 160 --size-mb 1024 --runs 2 \\
        --program before=/tmp/zarvo-ai-before --program after=build/zarvo-ai
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

FILE_BYTES = 800_000  # a long conversation; the count of files follows from the size


def session_text(index: int) -> bytes:
    first = ('{"timestamp":"2025-06-01T10:00:00.000Z","type":"session_meta","payload":{"id":"s-%d",'
             '"cwd":"/home/user/project","originator":"codex_cli_rs","model_provider":"openai"}}\n' % index)
    line = ('{"timestamp":"2025-06-01T10:00:01.000Z","type":"response_item","payload":{"type":"message",'
            '"text":"%s"}}\n' % ("x%d " % index * 60))
    body = first + line * ((FILE_BYTES - len(first)) // len(line) + 1)
    return body[:FILE_BYTES - 1].encode() + b"\n"


def environment(home: str, tools: str) -> dict:
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=home, PATH=tools + ":/usr/bin:/bin", XDG_DATA_DIRS=os.path.join(home, "xdg-data-dirs"),
               ZARVO_PROC_ROOT=os.path.join(tools, "no-processes"))
    env.pop("LOCALAPPDATA", None)
    return env


def invoke(program: str, env: dict, command: str, args: dict, timed: bool = False):
    argv = [program, "invoke", command, "-"]
    if timed:
        argv = ["/usr/bin/time", "-v"] + argv
    done = subprocess.run(argv, input=json.dumps(args).encode(), env=env, capture_output=True)
    if done.returncode != 0:
        sys.exit("%s failed: %s" % (command, done.stderr.decode(errors="replace")[-2000:]))
    return done


def prepare_home(root: str, size_mb: int) -> str:
    home = tempfile.mkdtemp(prefix="home-", dir=root)
    folder = os.path.join(home, ".codex", "sessions", "2026", "01", "02")
    os.makedirs(folder)
    for index in range(size_mb * 1_000_000 // FILE_BYTES):
        with open(os.path.join(folder, "rollout-%05d.jsonl" % index), "wb") as out:
            out.write(session_text(index))
    return home


def parse_time(stderr: str) -> tuple:
    peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", stderr).group(1))
    clock = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", stderr).group(1)
    seconds = 0.0
    for part in clock.split(":"):
        seconds = seconds * 60 + float(part)
    return peak_kib / 1024, seconds


def one_run(program: str, root: str, tools: str, size_mb: int) -> tuple:
    home = prepare_home(root, size_mb)
    try:
        env = environment(home, tools)
        invoke(program, env, "repair_codex_session_visibility", {"brandId": "zarvo-ai"})
        listed = json.loads(invoke(program, env, "list_config_snapshots", {"clientId": "codex"}).stdout)
        snapshot = next(s for s in listed if s["operation"] == "repair_codex_session_visibility")
        done = invoke(program, env, "restore_config_snapshot", {"clientId": "codex", "snapshotId": snapshot["id"]},
                      timed=True)
        restored = os.path.join(home, ".codex", "sessions", "2026", "01", "02", "rollout-00000.jsonl")
        with open(restored, "rb") as back:
            if back.read() != session_text(0):
                sys.exit("the restore did not bring the session file back")
        return parse_time(done.stderr.decode(errors="replace"))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", help="LABEL=PATH (repeatable); default build/zarvo-ai")
    parser.add_argument("--size-mb", action="append", type=int, help="megabytes of sessions (repeatable); default 160")
    parser.add_argument("--runs", type=int, default=1)
    options = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    programs = [p.split("=", 1) for p in options.program or ["current=" + os.path.join(source, "build", "zarvo-ai")]]
    root = tempfile.mkdtemp(prefix="restore-memory-")
    try:
        tools = os.path.join(root, "tools")
        os.makedirs(os.path.join(tools, "no-processes"))
        for name in ("pkill", "pgrep"):
            path = os.path.join(tools, name)
            with open(path, "w") as stub:
                stub.write("#!/bin/sh\nexit 1\n")
            os.chmod(path, 0o755)
        print("%-10s %8s %4s %14s %10s" % ("program", "size", "run", "peak RSS MiB", "wall s"))
        for size_mb in options.size_mb or [160]:
            for run in range(options.runs):
                for label, program in programs:  # interleaved, so a busy moment hits both alike
                    peak, seconds = one_run(os.path.abspath(program), root, tools, size_mb)
                    print("%-10s %6d MB %4d %14.1f %10.2f" % (label, size_mb, run + 1, peak, seconds), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
