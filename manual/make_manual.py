#!/usr/bin/env python3
"""Builds the user manual PDF from the chapters and the renderer's folder of pictures.

    make_manual.py ASSETS OUTPUT_PDF [--version TEXT]

ASSETS is the folder `Marrowdeck --render-manual` wrote (the pictures and "reference.json").
The generated chapters and the intermediate HTML are written into ASSETS too, so every picture
resolves against one base folder. The converters get argument lists and local files only.
"""
import argparse
import os
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
TITLE = "Lorvane Brindlewick User Manual"


def chapters():
    """The hand-written chapters in reading order."""
    return sorted((HERE / "chapters").glob("*.md"))


def run(command):
    # No shell: every argument is passed as it stands.
    result = subprocess.run(command, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.stderr.write(f"make_manual: {command[0]} failed with exit code {result.returncode}\n")
        sys.exit(1)


def build(assets, output, version):
    assets = pathlib.Path(assets).resolve()
    output = pathlib.Path(output).resolve()
    reference = assets / "reference.json"
    if not reference.is_file():
        sys.stderr.write(f"make_manual: no reference.json in {assets}\n")
        sys.exit(1)
    generated = assets / "generated-reference.md"
    run([sys.executable, str(HERE / "reference.py"), str(reference), str(generated)])
    page = assets / "manual.html"
    run(["pandoc", "--from", "markdown", "--to", "html5",
         "--standalone", "--section-divs", "--template", str(HERE / "template.html"), "--toc", "--toc-depth=1",
         "--metadata", f"title={TITLE}", "--metadata", f"version={version}",
         "--output", str(page)] + [str(c) for c in chapters()] + [str(generated)])
    output.parent.mkdir(parents=True, exist_ok=True)
    partial = output.with_name(output.name + ".part")
    run(["weasyprint", "--base-url", str(assets) + os.sep, "--stylesheet", str(HERE / "manual.css"),
         str(page), str(partial)])
    os.replace(partial, output)


def main():
    parser = argparse.ArgumentParser(description="Builds the user manual PDF.")
    parser.add_argument("assets")
    parser.add_argument("output")
    parser.add_argument("--version", default="development")
    arguments = parser.parse_args()
    build(arguments.assets, arguments.output, arguments.version)
    return 0


if __name__ == "__main__":
    sys.exit(main())
