#!/usr/bin/env python3
"""Check names of the QA suites that carry numbers, built from the same values with repr(float).

  qa_names.py grid | music | routing        the suite's number-bearing names, one a line
  qa_names.py preset TABLE                  TABLE: "P<TAB>kind<TAB>id<TAB>lower<TAB>upper" (bounds as
                                            float.hex) and "S<TAB>kind<TAB>preset name" lines
"""
import sys

nan, inf = float("nan"), float("inf")


def grid():
    for tempo in (20.0, 120.0, 400.0):
        for beats in (1, 3, 7, 16):
            for unit in (2, 4, 8, 16):
                for division in (1, 16, 64):
                    p = "grid-%r-%d-%d-%d" % (tempo, beats, unit, division)
                    yield p + "-finite"
                    yield p + "-bounded"
    for v in (nan, inf, -1.0, 0.0, 19.9, 400.1):
        yield "invalid-bpm-" + repr(v)


def music():
    for v in (nan, inf, 0.0, -1.0, 0.24, 4.01):
        yield "reject-speed-" + repr(v)
    for v in (nan, inf, -2401.0, 2401.0):
        yield "reject-cents-" + repr(v)
    yield "reject-multichannel-pitch"
    yield "zero-transform-bit-exact"


def routing():
    for v in (0.0, nan, inf):
        yield "unusable-output-rate-" + repr(v)


def preset(table):
    for line in open(table, encoding="utf-8").read().splitlines():
        fields = line.split("\t")
        if fields[0] == "P":
            kind, key, lower, upper = fields[1], fields[2], float.fromhex(fields[3]), float.fromhex(fields[4])
            for v in (nan, inf, -inf, -1e100, 1e100, lower, upper):
                yield "%s-%s-normalization-%r" % (kind, key, v)
        else:
            yield "preset-%s-%s-roundtrip" % (fields[1], fields[2])


if __name__ == "__main__":
    names = {"grid": grid, "music": music, "routing": routing}
    out = preset(sys.argv[2]) if sys.argv[1] == "preset" else names[sys.argv[1]]()
    sys.stdout.write("".join(name + "\n" for name in out))
