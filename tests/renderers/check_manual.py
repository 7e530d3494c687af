#!/usr/bin/env python3
"""Reads a built manual back and checks it against the folder it was made from.

    check_manual.py ASSETS PDF CHAPTERS

ASSETS holds the pictures, "reference.json" and the "manual.html" the build made; PDF is the
manual; CHAPTERS the hand-written chapters.
"""
import argparse
import html.parser
import json
import pathlib
import re
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
        self.images = []
        self.captions = 0

    def handle_data(self, data):
        self.parts.append(data)

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs).get("src", ""))
        if tag == "figcaption":
            self.captions += 1


def squash(text):
    return re.sub(r"\s+", " ", text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("assets")
    parser.add_argument("pdf")
    parser.add_argument("chapters")
    arguments = parser.parse_args()
    assets = pathlib.Path(arguments.assets)
    reference = json.loads((assets / "reference.json").read_text(encoding="utf-8"))

    # The HTML step holds every parameter title and glossary term.
    page = Text()
    page.feed((assets / "manual.html").read_text(encoding="utf-8"))
    text = squash("".join(page.parts))
    titles = {p["title"] for e in reference["effects"] for p in e["parameters"]}
    for word in sorted(titles | set(reference["definitions"])):
        if squash(word) not in text:
            fail(f"the HTML misses {word!r}")

    # A picker's stored index never reaches the reader: the filters' slopes read as their options.
    if "12, 24 or 48 dB/oct" not in text or "0 to 2 dB/oct" in text or re.search(r"Slope [012](?!\d)", text):
        fail("the filter slopes are not named by their options")

    # Every picture used once; every written picture used; every used picture written.
    used = page.images
    for name in sorted({n for n in used if used.count(n) > 1}):
        fail(f"{name} is used more than once")
    written = {p.name for p in assets.glob("*.png")}
    for name in sorted(written - set(used)):
        fail(f"{name} is written but not used")
    for name in sorted(set(used) - written):
        fail(f"{name} is used but does not exist")
    if page.captions != len(used):
        fail(f"{len(used)} pictures but {page.captions} captions")
    if len(set(used)) != 35:
        fail(f"{len(set(used))} pictures used, not 35")

    # The PDF: its title, A4 pages, every font embedded, the pictures, the chapters and effects.
    info = output("pdfinfo", arguments.pdf)
    if not re.search(r"^Title:\s+Lorvane Brindlewick User Manual$", info, re.M):
        fail("the PDF's title is wrong:\n" + info)
    pages = int(re.search(r"^Pages:\s+(\d+)$", info, re.M).group(1))
    sizes = re.findall(r"size:\s+([\d.]+) x ([\d.]+) pts", output("pdfinfo", "-f", "1", "-l", str(pages), arguments.pdf))
    if len(sizes) != pages or any(abs(float(w) - 595.276) > 0.5 or abs(float(h) - 841.89) > 0.5 for w, h in sizes):
        fail("not every page is A4")
    fonts = output("pdffonts", arguments.pdf).splitlines()[2:]
    if not fonts:
        fail("the PDF lists no fonts")
    for line in fonts:
        if line.split()[-5] != "yes":
            fail("a font is not embedded: " + line)
    images = output("pdfimages", "-list", arguments.pdf).splitlines()[2:]
    if len(images) < len(written):
        fail(f"the PDF holds {len(images)} pictures, fewer than the {len(written)} written")
    body = squash(output("pdftotext", arguments.pdf, "-"))
    chapter_titles = []
    for chapter in sorted(pathlib.Path(arguments.chapters).glob("*.md")):
        chapter_titles += re.findall(r"^# (.+)$", chapter.read_text(encoding="utf-8"), re.M)
    for title in chapter_titles + ["Effect parameter reference", "Glossary", "Contents"]:
        if title not in body:
            fail(f"the PDF misses the chapter {title!r}")
    for effect in reference["effects"]:
        if effect["name"] not in body:
            fail(f"the PDF misses the effect {effect['name']!r}")

    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
