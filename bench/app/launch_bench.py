#!/usr/bin/env python3
"""Launch benchmark of Marrowdeck under a private X server (Xvfb, 1920 x 1080).

  launch_bench.py BUILD_DIR [RUNS]

A 10-minute 48 kHz stereo 24-bit WAV (made by sox) goes on Marrowdeck's command line. With
TQ_LAUNCH_TIMING set the program prints when its window was first shown and when the waveform of
the file was first drawn; the script takes both from its own start of the process, beside a bare Qt
Widgets window timed the same way (bench_app_bare_window) and the file reader alone on the same
file (bench_app_read_alone). Each run starts a second after the previous one ended, so that none
is timed while the machine still tidies up after the last, and right after a gigabyte of memory has
been touched and released (see prime_memory). Then, idle: the resident memory without
a document and with the file, and the CPU used over a few seconds while nothing plays. Medians over
RUNS (3 by default).

The window and the waveform are timed with three sound servers: a healthy one (a private JACK
dummy server of the script's own, named as the program's default server), the same kind of server
stopped with SIGSTOP (as a wedged server looks to its clients) and none (a default server name that
nothing serves). Both private servers are continued and ended on every way out: by the script's own
end, on SIGTERM/SIGINT/SIGHUP, and by a watchdog process when the script is killed outright (the
private X server likewise).

Goals: the window shown within 3 x the bare window with each of the three servers, and the waveform
drawn within 2 x the reader alone (the window, the read and the peak index overlap). Also printed:
the idle RSS without a document and with the file against the bare window's, and the CPU used
while nothing plays (goal under 1 % of a core).
"""
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from xvfb import start_display  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
SETTLE = 1.0  # seconds between the end of one run and the start of the next
PRIME_BYTES = 1 << 30


def prime_memory():
    """Touches a gigabyte of fresh memory and releases it, just before a timed start.

    A virtual machine that hands its free memory back to the host (the balloon device's free page
    reporting, which this project's build machines have) pays several times more for the first
    touch of that memory than a real machine does, and how much of it has been handed back depends
    on how long the machine sat idle before: the reader alone, run right after a program released
    400 MB, read up to twice as fast as the same read inside a launch that followed seven idle
    seconds. Every timed start (the bare window, the reader, each launch) is preceded by this, so
    that all of them start from memory the machine holds, as on a real one. TQ_BENCH_NO_PRIME=1
    leaves it out."""
    if os.environ.get("TQ_BENCH_NO_PRIME") == "1":
        return
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mmap.restype = ctypes.c_void_p
    libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
    libc.madvise.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
    libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    huge = 2 << 20
    size = PRIME_BYTES + huge
    area = libc.mmap(None, size, 3, 0x22, -1, 0)  # read and write, private and anonymous
    if area in (None, ctypes.c_void_p(-1).value):
        return
    aligned = (area + huge - 1) & ~(huge - 1)
    libc.madvise(aligned, PRIME_BYTES, 14)  # MADV_HUGEPAGE, as the reader's channels are
    if libc.madvise(aligned, PRIME_BYTES, 23) != 0:  # MADV_POPULATE_WRITE
        ctypes.memset(aligned, 1, PRIME_BYTES)
    libc.munmap(area, size)


class Run:
    """One program started now, its TQ_LAUNCH lines collected as they come."""

    def __init__(self, command, env):
        self.marks = {}
        prime_memory()
        self.started = time.time()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            parts = line.decode(errors="replace").split()
            if len(parts) == 3 and parts[0] == "TQ_LAUNCH":
                self.marks[parts[1]] = int(parts[2]) / 1000.0 - self.started

    def wait_for(self, mark, timeout=120):
        deadline = time.time() + timeout
        while mark not in self.marks:
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("no %s from %s" % (mark, self.process.args[0]))
            time.sleep(0.005)
        return self.marks[mark]

    def rss(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        return 0

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def idle(self, settle=2.0, span=5.0):
        """RSS after settling, and the share of one core used over `span` seconds."""
        time.sleep(settle)
        before, t0 = self.cpu_seconds(), time.time()
        time.sleep(span)
        return self.rss(), (self.cpu_seconds() - before) / (time.time() - t0)

    def end(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        # The X server, the sound server and the kernel are still tidying up after the process
        # (its windows, its client, hundreds of megabytes of pages) for a while after it is gone;
        # the next launch is timed on a settled machine, as a user's would be.
        time.sleep(SETTLE)


class Ended(Exception):
    pass


def _ended_by_signal(number, _frame):
    raise Ended("signal %d" % number)


def watchdog(process):
    """A process that continues and ends `process` once this script is gone, however it went."""
    return subprocess.Popen(
        ["sh", "-c", "while kill -0 %d 2>/dev/null; do sleep 0.5; done; kill -CONT %d; kill -TERM %d"
         % (os.getpid(), process.pid, process.pid)], stdin=subprocess.DEVNULL)


def start_jack(name, stopped):
    """A private JACK dummy server, and a watchdog that continues and ends it if this script dies."""
    server = subprocess.Popen(["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stopped.append(server)
    stopped.append(watchdog(server))
    deadline = time.time() + 30
    while subprocess.run(["jack_lsp"], env=dict(os.environ, JACK_DEFAULT_SERVER=name),
                         capture_output=True).returncode != 0:
        if time.time() > deadline or server.poll() is not None:
            raise Ended("the private JACK server %s did not start" % name)
        time.sleep(0.1)
    return server


def end_process(process):
    if process.poll() is None:
        try:
            process.send_signal(signal.SIGCONT)
            process.terminate()
            process.wait(timeout=10)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            process.kill()
            process.wait()


SERVERS = ("healthy", "stopped", "none")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    marrowdeck = os.path.join(build, "bin", "Marrowdeck")
    bare = os.path.join(build, "bench", "bench_app_bare_window")
    reader = os.path.join(build, "bench", "bench_app_read_alone")
    scratch = tempfile.mkdtemp(prefix="tq-launch-bench.")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, _ended_by_signal)
    display_server = None
    jacks = []
    try:
        names = {"healthy": "tq-bench-healthy-%d" % os.getpid(),
                 "stopped": "tq-bench-stopped-%d" % os.getpid(),
                 "none": "tq-bench-nothing-%d" % os.getpid()}
        start_jack(names["healthy"], jacks)
        start_jack(names["stopped"], jacks).send_signal(signal.SIGSTOP)
        long_wav = os.path.join(scratch, "ten-minutes-48k-24bit.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "24", long_wav,
                        "synth", "600", "sine", "220", "sine", "330", "gain", "-9"], check=True)
        display_server, display = start_display()
        if not display_server:
            raise Ended("Xvfb did not start")
        jacks.append(watchdog(display_server))
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TQ_LAUNCH_TIMING="1")
        for folder in ("config", "data", "cache"):
            os.makedirs(os.path.join(scratch, folder))
        env.update(XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_DATA_HOME=os.path.join(scratch, "data"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"))
        served = {key: dict(env, JACK_DEFAULT_SERVER=name) for key, name in names.items()}

        results = {key: [] for key in ("bare window", "bare rss", "bare cpu", "window", "reader",
                                       "rss", "cpu", "rss+file", "cpu+file")}
        for key in SERVERS:
            results["window+file " + key] = []
            results["waveform " + key] = []
        float_bytes = 0
        for _ in range(runs):
            run = Run([bare], env)
            results["bare window"].append(run.wait_for("window-shown"))
            rss, cpu = run.idle()
            results["bare rss"].append(rss)
            results["bare cpu"].append(cpu)
            run.end()

            run = Run([marrowdeck], served["healthy"])
            results["window"].append(run.wait_for("window-shown"))
            rss, cpu = run.idle()
            results["rss"].append(rss)
            results["cpu"].append(cpu)
            run.end()

            for key in SERVERS:
                run = Run([marrowdeck, long_wav], served[key])
                try:
                    results["window+file " + key].append(run.wait_for("window-shown"))
                    results["waveform " + key].append(run.wait_for("waveform-drawn"))
                    if key == "healthy":
                        rss, cpu = run.idle()
                        results["rss+file"].append(rss)
                        results["cpu+file"].append(cpu)
                finally:
                    run.end()

            prime_memory()
            out = subprocess.run([reader, long_wav], check=True, capture_output=True, text=True).stdout
            for line in out.splitlines():
                key, value = line.split()
                if key == "TQ_READ":
                    results["reader"].append(float(value) / 1000)
                elif key == "TQ_FLOAT_BYTES":
                    float_bytes = int(value)

        m = {key: statistics.median(values) for key, values in results.items()}
        mb = 1024.0 * 1024.0
        ms = lambda seconds: "%.0f ms" % (seconds * 1000)  # noqa: E731
        # The spread of each timed case over the runs, after its row.
        spread = lambda key: "  [%.0f-%.0f]" % (min(results[key]) * 1000, max(results[key]) * 1000)  # noqa: E731
        bare_ms, reader_ms = m["bare window"], m["reader"]
        rows = [("bare window shown", ms(bare_ms), spread("bare window")),
                ("reader alone", ms(reader_ms), spread("reader")),
                ("window shown, no file", ms(m["window"]),
                 "%.1f x bare (goal <= 3 x: %s)" % (m["window"] / bare_ms, ms(3 * bare_ms)) + spread("window"))]
        for key in SERVERS:
            window = m["window+file " + key]
            rows.append(("window shown, server %s" % key, ms(window),
                         "%.1f x bare (goal <= 3 x: %s)" % (window / bare_ms, ms(3 * bare_ms))
                         + spread("window+file " + key)))
        for key in SERVERS:
            waveform = m["waveform " + key]
            rows.append(("waveform drawn, server %s" % key, ms(waveform),
                         "%.1f x reader (goal <= 2 x: %s)" % (waveform / reader_ms, ms(2 * reader_ms))
                         + spread("waveform " + key)))
        rows += [
            ("idle RSS, bare window", "%.1f MB" % (m["bare rss"] / mb), ""),
            ("idle RSS, no document", "%.1f MB" % (m["rss"] / mb), ""),
            ("idle RSS, with the file", "%.1f MB" % (m["rss+file"] / mb), "float size %.1f MB" % (float_bytes / mb)),
            ("idle CPU, no document", "%.2f %%" % (m["cpu"] * 100), "goal < 1 %"),
            ("idle CPU, with the file", "%.2f %%" % (m["cpu+file"] * 100), "goal < 1 %"),
        ]
        print("Marrowdeck launch, median of %d runs under Xvfb 1920 x 1080" % runs)
        for name, value, goal in rows:
            print("  %-30s %12s   %s" % (name, value, goal))
        return 0
    except Ended as reason:
        print("launch_bench: %s" % reason, file=sys.stderr)
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        for process in jacks:
            end_process(process)
        if display_server:
            end_process(display_server)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
