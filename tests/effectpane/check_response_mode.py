#!/usr/bin/env python3
"""Runs `Marrowdeck --test-response` and checks its output: 432 PASS lines, the summary line,
exit code 0, and the settings and data folders exactly as they were before."""
import hashlib
import os
import subprocess
import sys

SUMMARY = ("432 independent response checks passed. Synthetic engineering evidence; physical "
           "playback and perceptual quality not tested.")


def snapshot(folder):
    state = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                state[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return state


def main():
    program = sys.argv[1]
    folders = [os.environ.get("XDG_CONFIG_HOME", ""), os.environ.get("XDG_DATA_HOME", "")]
    folders = [f for f in folders if f]
    before = {f: snapshot(f) for f in folders}
    run = subprocess.run([program, "--test-response"], capture_output=True, text=True, timeout=600)
    lines = run.stdout.splitlines()
    failures = []
    if run.returncode != 0:
        failures.append(f"exit code {run.returncode}: {run.stdout[-400:]} {run.stderr[-400:]}")
    passes = [line for line in lines if line.startswith("PASS ")]
    if len(passes) != 432:
        failures.append(f"{len(passes)} PASS lines, not 432")
    if not lines or lines[-1] != SUMMARY:
        failures.append(f"last line is not the summary: {lines[-1:]!r}")
    for label in ("PASS Bell centre channel 0 measured ", "PASS High-pass cutoff slope 2 shape 96000.0/1000.0"):
        if not any(line.startswith(label) for line in lines):
            failures.append(f"no line starting {label!r}")
    if not any(line.endswith(" expected -9.0 dB 44100.0/8000.0") for line in passes):
        failures.append("no -9 dB bell at 8 kHz and 44.1 kHz")
    for folder in folders:
        if snapshot(folder) != before[folder]:
            failures.append(f"{folder} changed")
    for failure in failures:
        print("check_response_mode:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
