#!/usr/bin/env python3
"""The outside generator of the "large-generated" QA fixture, and its describer.

  make_qa_fixture.py write WAV [SECONDS]      6-channel 24-bit 96 kHz WAV (3 s by default) with
                                              full-scale +/- samples at known frames, and WAV.json
  make_qa_fixture.py describe WAV FRAME...    WAV.json for an existing 24-bit PCM WAV, its probes
                                              (every channel at each FRAME, -1 = the last) read
                                              from the file's bytes

The probes are always read back from the bytes on disk, never from what was meant to be written.
"""
import json
import struct
import sys

CHANNELS = 6
RATE = 96000


def write_wav(path, seconds):
    frames = int(RATE * seconds)
    block = CHANNELS * 3
    header = bytearray(b"RIFF" + struct.pack("<I", 0) + b"WAVE")
    # WAVE_FORMAT_EXTENSIBLE, as more than two channels ask for.
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, CHANNELS, RATE, RATE * block, block, 24, 22, 24, 0x3F)
    fmt += bytes.fromhex("0100000000001000800000aa00389b71")
    header += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    header += b"data" + struct.pack("<I", frames * block)
    struct.pack_into("<I", header, 4, len(header) - 8 + frames * block)
    # A quiet ramp pattern, then full scale at known frames.
    one = bytearray()
    for i in range(4096):
        for c in range(CHANNELS):
            one += ((i * 37 + c * 1001) % 65536 - 32768).to_bytes(3, "little", signed=True)
    data = bytearray(one * (frames // 4096 + 1))[: frames * block]
    marks = {1000: 8388607, 2000: -8388608, frames // 2: 8388607, frames - 1: -8388608}
    for frame, value in marks.items():
        for c in range(CHANNELS):
            at = frame * block + c * 3
            data[at : at + 3] = (value if c % 2 == 0 else -value - 1 if value > 0 else 8388607).to_bytes(
                3, "little", signed=True)
    with open(path, "wb") as out:
        out.write(header)
        out.write(data)
    return [0] + sorted(marks)


def data_layout(path):
    with open(path, "rb") as f:
        head = f.read(12)
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise SystemExit("not a WAV file")
        channels = rate = bits = None
        while True:
            chunk = f.read(8)
            if len(chunk) < 8:
                raise SystemExit("no data chunk")
            tag, size = chunk[:4], struct.unpack("<I", chunk[4:])[0]
            if tag == b"fmt ":
                body = f.read(size)
                channels, rate, bits = struct.unpack("<H", body[2:4])[0], struct.unpack("<I", body[4:8])[0], \
                    struct.unpack("<H", body[14:16])[0]
                f.seek(size & 1, 1)
            elif tag == b"data":
                offset = f.tell()
                break
            else:
                f.seek(size + (size & 1), 1)
    if bits != 24:
        raise SystemExit("not 24-bit PCM")
    import os
    size = min(size, os.path.getsize(path) - offset)
    return channels, rate, offset, size // (channels * 3)


def describe(path, frames_wanted):
    channels, rate, offset, frames = data_layout(path)
    probes = []
    with open(path, "rb") as f:
        for frame in frames_wanted:
            frame = frames - 1 if frame < 0 else frame
            f.seek(offset + frame * channels * 3)
            row = f.read(channels * 3)
            for c in range(channels):
                value = int.from_bytes(row[c * 3 : c * 3 + 3], "little", signed=True)
                probes.append({"frame": frame, "channel": c, "sample24": value})
    with open(path + ".json", "w") as out:
        json.dump({"frames": frames, "channels": channels, "rate": float(rate), "probes": probes}, out)
    return len(probes)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        marked = write_wav(sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else 3.0)
        print(describe(sys.argv[2], marked))
    elif len(sys.argv) >= 4 and sys.argv[1] == "describe":
        print(describe(sys.argv[2], [int(x) for x in sys.argv[3:]]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
