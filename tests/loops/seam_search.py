#!/usr/bin/env python3
# An independent transcription of the loop seam search in numpy: reads float32 channels (raw,
# channel after channel) and prints the matched end.
# Usage: seam_search.py FILE CHANNELS RATE START END SEARCH_SECONDS
import sys
import numpy as np

path, channels, rate, start, end, search = sys.argv[1:7]
channels, rate, start, end, search = int(channels), float(rate), int(start), int(end), float(search)
x = np.fromfile(path, dtype=np.float32).reshape(channels, -1)

w = min(max(int(0.002 * rate), 8), 256)
w = min(w, (end - start) // 8)
hi = end - w
lo = max(start + (end - start) // 2, end - int(min(search, 1.0) * rate))
step = int(rate / 6000)
if step < 2:
    step = 1


def cost(c):
    total = 0.0
    for ch in range(channels):
        d = (x[ch, c:c + w] - x[ch, start:start + w]).astype(np.float64)
        for v in d:  # summed one by one, in order, as the program does
            total += v * v
    return total / (channels * w) + (end - c) / rate * 1e-10


best, best_cost = hi, float("inf")
for c in range(lo, hi + 1, step):
    k = cost(c)
    if k < best_cost:
        best, best_cost = c, k
for c in range(max(lo, best - step), min(hi, best + step) + 1):
    k = cost(c)
    if k < best_cost:
        best, best_cost = c, k
print(best)
