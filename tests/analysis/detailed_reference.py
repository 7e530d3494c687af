#!/usr/bin/python3
"""An independent transcription of the detailed wave analysis in numpy, for the tests to compare
with. Reads raw little-endian float32 samples, channel after channel, and prints the figures as
JSON (loudness excepted: ffmpeg's ebur128 checks that).

usage: detailed_reference.py SAMPLES CHANNELS RATE OFFSET
"""
import json
import math
import sys

import numpy as np


def db(v):
    return 20 * math.log10(v)


def statistics(x, rate, offset, frames):
    n = len(x)
    a = np.abs(x)
    m = float(a.max()) if n else 0.0
    i_peak = int(np.argmax(a)) if n and m > 0 else 0
    clip = a >= 1.0
    longest = run = 0
    for c in clip:
        run = run + 1 if c else 0
        longest = max(longest, run)
    negative = x < 0
    crossings = int(np.count_nonzero(negative[1:] != negative[:-1])) if n > 1 else 0
    rms = math.sqrt(float(np.sum(x * x)) / n) if n else 0.0
    peak = db(max(m, 1e-15))
    rms_db = db(rms) if rms >= 1e-15 else -300.0
    level = 20 * np.log10(np.maximum(a, 1e-12))
    index = np.clip(np.trunc((level + 96) / 2), 0, 47).astype(int)
    counts = np.bincount(index, minlength=48)
    return {
        "peak": peak,
        "rms": rms_db,
        "crest": peak - rms_db,
        "dc": float(np.sum(x)) / n if n else 0.0,
        "peakTime": i_peak / rate + offset,
        "clipped": int(np.count_nonzero(clip)),
        "longestClip": longest,
        "quietPercent": 100 * int(np.count_nonzero(a < 0.001)) / n if n else 0.0,
        "crossingRate": crossings / (frames / rate) if frames else 0.0,
    }, [100 * int(c) / n if n else 0.0 for c in counts]


def spectrum(x, rate, frames):
    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(4096) / 4095)
    s = float(np.sum(w))
    count = min(256, max(1, -(-frames // 4096)))
    p = np.zeros(2049)
    g = np.full(2049, 2.0)
    g[0] = g[2048] = 1.0
    for j in range(count):
        start = 0 if count == 1 else int(max(0, frames - 4096) * j / (count - 1))
        r = np.zeros(4096)
        part = x[start:start + 4096]
        r[:len(part)] = part * w[:len(part)]
        f = np.fft.fft(r)[:2049]
        p += (f.real ** 2 + f.imag ** 2) * g ** 2 / (count * s ** 2)
    levels_db = 10 * np.log10(np.maximum(p, 1e-15))
    total = float(np.sum(p))
    if total <= 1e-24:
        return levels_db, 0.0, 0.0
    b = 1 + int(np.argmax(p[1:]))
    freq = np.arange(2049) * rate / 4096
    return levels_db, b * rate / 4096, float(np.sum(freq * p / total))


def character(x, rate, levels_db, bin_hz):
    n = len(x)
    positive = float(x.max()) if n else 0.0
    negative = float(x.min()) if n else 0.0
    m = max(abs(positive), abs(negative))
    out = {"positive": positive, "negative": negative, "headroom": -db(m) if m >= 1e-15 else 300.0}
    block = max(1, int(0.05 * rate))
    quiet = longest = run = 0.0
    clipped = 0
    active = []
    for start in range(0, n, block):
        b = x[start:start + block]
        clipped += int(np.count_nonzero(np.abs(b) >= 1.0))
        d = db(max(math.sqrt(float(np.sum(b * b)) / len(b)), 1e-15))
        if d < -60:
            quiet += len(b) / rate
            run += len(b) / rate
            longest = max(longest, run)
        else:
            active.append(d)
            run = 0.0
    out.update({"clippedPercent": 100 * clipped / max(n, 1), "quietSeconds": quiet, "longestQuiet": longest})
    active.sort()
    c = len(active)
    out["rmsSpread"] = active[math.floor(0.95 * (c - 1))] - active[math.floor(0.1 * (c - 1))] if c else 0.0
    k_count = len(levels_db)
    p = np.where(levels_db <= -149.9, 0.0, 10 ** (levels_db / 10))
    p[0] = 0.0
    total = float(np.sum(p))
    out["spectralValid"] = total > 1e-20
    if not out["spectralValid"]:
        out.update({"bandwidth": 0.0, "rolloff": 0.0, "flatness": 0.0, "entropy": 0.0, "bands": [0.0] * 5})
        return out
    f = np.arange(k_count) * bin_hz
    centre = float(np.sum(f * p / total))
    cumulative = np.cumsum(p[1:])
    reached = np.nonzero(cumulative >= 0.95 * total)[0]
    out["rolloff"] = float(f[1 + reached[0]]) if len(reached) else 0.0
    r = p[1:] / total
    positive_r = r[r > 0]
    entropy = -float(np.sum(positive_r * np.log(positive_r)))
    logs = float(np.sum(np.log(np.maximum(p[1:], 1e-30))))
    spread = float(np.sum(r * (f[1:] - centre) ** 2))
    n_bins = k_count - 1 if k_count > 1 else 1
    out["flatness"] = min(1.0, math.exp(logs / n_bins) / (total / n_bins))
    out["bandwidth"] = math.sqrt(spread)
    out["entropy"] = entropy / math.log(max(n_bins, 2))
    bands = [0.0] * 5
    for k in range(1, k_count):
        if f[k] >= 20:
            band = 0 if f[k] < 80 else 1 if f[k] < 250 else 2 if f[k] < 2000 else 3 if f[k] < 6000 else 4
            bands[band] += p[k]
    band_total = sum(bands)
    out["bands"] = [b * 100 / band_total for b in bands] if band_total > 0 else [0.0] * 5
    return out


def stereo(left, right):
    n = len(left)
    mid, side = (left + right) / 2, (left - right) / 2
    e_mid, e_side = float(np.sum(mid * mid)), float(np.sum(side * side))
    e_l, e_r = float(np.sum(left * left)), float(np.sum(right * right))

    def level(e):
        v = math.sqrt(e / n)
        return db(v) if v >= 1e-15 else -300.0

    return {"mid": level(e_mid), "side": level(e_side),
            "sidePercent": 100 * e_side / (e_mid + e_side) if e_mid + e_side > 0 else 0.0,
            "balance": level(e_l) - level(e_r)}


def main():
    path, count, rate, offset = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    data = np.fromfile(path, dtype="<f4").astype(np.float64)
    channels = data.reshape(count, -1) if count else np.zeros((0, 0))
    frames = channels.shape[1] if count else 0
    bin_hz = rate / 4096
    result = {"channels": [], "histogram": [], "spectrum": [], "dominant": [], "centroid": [],
              "character": []}
    for x in channels:
        stats, histogram = statistics(x, rate, offset, frames)
        levels_db, dominant, centroid = spectrum(x, rate, frames)
        result["channels"].append(stats)
        result["histogram"].append(histogram)
        result["spectrum"].append(levels_db.tolist())
        result["dominant"].append(dominant)
        result["centroid"].append(centroid)
        result["character"].append(character(x, rate, levels_db, bin_hz))
    if count == 2:
        stride = frames // 2000 if frames >= 2000 else 1
        result["phase"] = [[float(channels[0][i]), float(channels[1][i])] for i in range(0, frames, stride)]
        result["stereo"] = stereo(channels[0], channels[1]) if frames else None
    else:
        result["phase"] = []
        result["stereo"] = None
    json.dump(result, sys.stdout)


main()
