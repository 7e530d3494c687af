#!/usr/bin/env python3
"""default-outputs.py BUILD_DIR: the outputs that a plain build of BUILD_DIR makes (the inputs of
ninja's "all", with the per-folder "all" targets expanded), one per line, and, prefixed by
"program ", those among them that are GoogleTest programs (their build also writes the test list
that ctest reads)."""
import os
import sys

build = sys.argv[1]
phony = {}
programs = set()
with open(os.path.join(build, "build.ninja")) as ninja:
    for line in ninja:
        if not line.startswith("build "):
            continue
        outputs, _, rest = line[6:].partition(": ")
        words = outputs.split()
        if rest.startswith("phony") and len(words) == 1 and (words[0] == "all" or words[0].endswith("/all")):
            phony[words[0]] = rest.split()[1:]
        elif len(words) > 1 and words[0].startswith("tests/") and words[1].endswith("_tests.cmake"):
            programs.add(words[0])

seen, order = set(), []
def expand(node):
    for item in phony.get(node, []):
        if item in phony:
            expand(item)
        elif item not in seen:
            seen.add(item)
            order.append(item)
expand("all")
for item in order:
    print(("program " if item in programs else "") + item)
