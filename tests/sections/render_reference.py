#!/usr/bin/python3
# An independent transcription of the section arrangement's render, read from its stored form with
# plistlib: products in double precision rounded to float, crossfades in float with the weights
# rounded first. Writes the channels one after the other as little-endian float32.
#   render_reference.py TIMELINE.plist OUT.raw
import math
import plistlib
import sys

import numpy as np

with open(sys.argv[1], "rb") as f:
    t = plistlib.load(f)
pairs = t["sources"]
sources = {pairs[i]: pairs[i + 1] for i in range(0, len(pairs), 2)}
sections = t["sections"]
first = sources[sections[0]["source"]]
R = float(first["rate"])
C = len(first["channels"])
X = int(R * t["crossfadeMS"] / 1000)

layout = []
end = 0
for index, s in enumerate(sections):
    n = s["upper"] - s["lower"]
    V = 0
    if index > 0 and t["automatic"]:
        p = sections[index - 1]
        if not (p["source"] == s["source"] and p["upper"] == s["lower"]):
            V = min(n // 2, (p["upper"] - p["lower"]) // 2, X)
    start = end - V
    layout.append((s, start, V))
    end = start + n

out = np.zeros((C, end), dtype=np.float32)
for s, S, V in layout:
    channels = [np.array(c, dtype=np.float32) for c in sources[s["source"]]["channels"]]
    lo = s["lower"]
    n = s["upper"] - lo
    P = s.get("envelopeLower", lo)
    Q = s.get("envelopeUpper", s["upper"])
    N = Q - P
    G = 10.0 ** (s["gain"] / 20)
    FI = min(N, int(s["fadeIn"] * R))
    FO = min(N, int(s["fadeOut"] * R))
    i = np.arange(lo, lo + n, dtype=np.float64)
    a = np.minimum(1.0, (i - P) / (FI - 1)) if FI >= 2 else np.ones(n)
    b = np.minimum(1.0, ((Q - 1) - i) / (FO - 1)) if FO >= 2 else np.ones(n)
    m = min(V, n)
    h = [1.0 if V == 1 else j / (V - 1) for j in range(m)]
    if t["equalPower"]:
        f = np.array([math.sin(x * math.pi * 0.5) for x in h], dtype=np.float32)
        g = np.array([math.cos(x * math.pi * 0.5) for x in h], dtype=np.float32)
    else:
        f = np.array(h, dtype=np.float32)
        g = np.array([1 - x for x in h], dtype=np.float32)
    for k in range(C):
        x = (((channels[k][lo : lo + n].astype(np.float64) * G) * a) * b).astype(np.float32)
        x[:m] = x[:m] * f + out[k, S : S + m] * g
        out[k, S : S + n] = x

with open(sys.argv[2], "wb") as f:
    f.write(out.astype("<f4").tobytes())
