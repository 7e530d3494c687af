#!/usr/bin/env python3
"""The manual as a user of the command line and of an installation meets it.

    manual_mode.py mode MARROWDECK      "--render-manual" run as a process
    manual_mode.py install BUILD_DIR    "cmake --install" of the built program and its manual

Prints "PASS: ..." when every check holds, else the failures and exit 1.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

PICTURES = (["workspace"] + [f"effect-{n:02d}" for n in range(18)] +
            ["export", "metadata", "normalisation", "restoration", "analysis", "about", "startup",
             "wave-controls", "direct", "spatial", "timing", "loop", "devices", "workspace-settings",
             "comparison", "laboratory"])
MANUAL = "Lorvane Brindlewick User Manual.pdf"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def private_env(home):
    env = dict(os.environ)
    for name in ("config", "data"):
        (home / name).mkdir(exist_ok=True)
    env.update(XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
               QT_QPA_PLATFORM="offscreen")
    return env


def mode(marrowdeck):
    with tempfile.TemporaryDirectory(prefix="tq-manual-mode.") as scratch:
        scratch = pathlib.Path(scratch)
        env = private_env(scratch)
        # A relative folder is taken from the working directory; missing parents are made.
        run = subprocess.run([marrowdeck, "--render-manual", "out/assets"], cwd=scratch, env=env,
                             capture_output=True, text=True, timeout=300)
        folder = scratch / "out" / "assets"
        check(run.returncode == 0, f"exit {run.returncode}: {run.stdout}{run.stderr}")
        check(run.stdout == f"Manual interface renders and parameter reference saved to {folder}\n",
              f"printed {run.stdout!r}")
        expected = {name + ".png" for name in PICTURES} | {"Demonstration audio.wav", "reference.json"}
        found = {p.name for p in folder.iterdir()} if folder.is_dir() else set()
        check(found == expected, f"the folder holds {sorted(found ^ expected)} unlike expected")
        for name in sorted(found & {n + ".png" for n in PICTURES}):
            png = subprocess.run(["pngcheck", str(folder / name)], capture_output=True, text=True)
            check(png.returncode == 0, f"pngcheck {name}: {png.stdout}")

        # A regular file in the way: the error alone on standard output, exit 1, nothing written.
        blocker = scratch / "a file"
        blocker.write_text("mine")
        run = subprocess.run([marrowdeck, "--render-manual", str(blocker)], cwd=scratch, env=env,
                             capture_output=True, text=True, timeout=120)
        check(run.returncode == 1, f"exit {run.returncode} for a file in the way")
        lines = run.stdout.splitlines()
        check(len(lines) == 1 and "Could not create the folder" in lines[0] and not lines[0].startswith("FAIL"),
              f"printed {run.stdout!r} for a file in the way")
        check(blocker.read_text() == "mine", "the file in the way was changed")
    return "the mode writes the folder and prints one line; a file in the way ends it with exit 1"


def install(build):
    build = pathlib.Path(build)
    with tempfile.TemporaryDirectory(prefix="tq-manual-install.") as prefix:
        prefix = pathlib.Path(prefix)
        run = subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix), "--component", "brindlewick"],
                             capture_output=True, text=True, timeout=300)
        check(run.returncode == 0, f"cmake --install: {run.stdout}{run.stderr}")
        pdf = prefix / "share" / "brindlewick" / MANUAL
        check((prefix / "bin" / "Marrowdeck").is_file(), "no bin/Marrowdeck in the installation")
        check(pdf.is_file(), f"no {pdf.relative_to(prefix)} in the installation")
        if pdf.is_file():
            info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True).stdout
            check("Lorvane Brindlewick User Manual" in info, "the installed PDF has another title")
            check(pdf.read_bytes() == (build / "share" / "brindlewick" / MANUAL).read_bytes(),
                  "the installed PDF differs from the built one")
    return "the manual lands in the installed program's data folder"


def main():
    what, where = sys.argv[1], sys.argv[2]
    passed = mode(where) if what == "mode" else install(where)
    for message in failures:
        print(message)
    if failures:
        return 1
    print("PASS: " + passed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
