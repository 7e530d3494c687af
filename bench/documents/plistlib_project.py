#!/usr/bin/env python3
"""Reads a project file with plistlib and writes it back with plistlib, as the comparison for the
project benchmark. Prints JSON: read and write seconds, and the peak resident memory in bytes.

  plistlib_project.py IN OUT
"""
import json
import plistlib
import resource
import sys
import time

start = time.perf_counter()
with open(sys.argv[1], "rb") as f:
    project = plistlib.load(f)
read = time.perf_counter() - start
start = time.perf_counter()
with open(sys.argv[2], "wb") as f:
    plistlib.dump(project, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
write = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({"read": read, "write": write, "peak": peak}))
