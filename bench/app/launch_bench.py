#!/usr/bin/env python3
"""Launch benchmark of Marrowdeck under a private X server (Xvfb, 1920 x 1080).

  launch_bench.py BUILD_DIR [RUNS]

A 10-minute 48 kHz stereo 24-bit WAV (made by sox) goes on Marrowdeck's command line. With
TQ_LAUNCH_TIMING set the program prints when its window was first shown and when the waveform of
the file was first drawn; the script takes both from its own start of the process, beside a bare Qt
Widgets window timed the same way (bench_app_bare_window) and the file reader alone on the same
file (bench_app_read_alone). Then, idle: the resident memory without a document and with the file,
and the CPU used over a few seconds while nothing plays. Medians over RUNS (3 by default).

The window is also timed with the sound server stopped (a private JACK dummy server of the script's
own, stopped with SIGSTOP and named as the program's default server; continued and ended on every
way out) and with no server at all (a default server name that nothing serves): the launch never
waits for the sound server, so these must stay within 3 x the bare window too.

Goals: window at most 1.5 x the bare window and not delayed by the file; waveform within the window
time + 1.5 x the reader's time; idle RSS without a document at most 2.5 x the bare window's, with
the file at most that + 1.25 x the clip's float size; CPU under 1 % of a core.
"""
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


class Run:
    """One program started now, its TQ_LAUNCH lines collected as they come."""

    def __init__(self, command, env):
        self.marks = {}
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
    server = jack = None
    try:
        stopped_name = "tq-bench-stopped-%d" % os.getpid()
        jack = subprocess.Popen(["jackd", "--no-realtime", "-n", stopped_name, "-d", "dummy", "-r", "48000",
                                 "-p", "256"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while subprocess.run(["jack_lsp"], env=dict(os.environ, JACK_DEFAULT_SERVER=stopped_name),
                             capture_output=True).returncode != 0:
            if time.time() > deadline:
                sys.exit("launch_bench: the private JACK server did not start")
            time.sleep(0.1)
        jack.send_signal(signal.SIGSTOP)
        long_wav = os.path.join(scratch, "ten-minutes-48k-24bit.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "24", long_wav,
                        "synth", "600", "sine", "220", "sine", "330", "gain", "-9"], check=True)
        server, display = start_display()
        if not server:
            sys.exit("launch_bench: Xvfb did not start")
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TQ_LAUNCH_TIMING="1")
        for folder in ("config", "data", "cache"):
            os.makedirs(os.path.join(scratch, folder))
        env.update(XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_DATA_HOME=os.path.join(scratch, "data"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"))

        results = {key: [] for key in ("bare window", "bare rss", "bare cpu", "window", "window+file",
                                       "window, server stopped", "window, no server",
                                       "waveform", "reader", "rss", "cpu", "rss+file", "cpu+file")}
        float_bytes = 0
        for _ in range(runs):
            run = Run([bare], env)
            results["bare window"].append(run.wait_for("window-shown"))
            rss, cpu = run.idle()
            results["bare rss"].append(rss)
            results["bare cpu"].append(cpu)
            run.end()

            run = Run([marrowdeck], env)
            results["window"].append(run.wait_for("window-shown"))
            rss, cpu = run.idle()
            results["rss"].append(rss)
            results["cpu"].append(cpu)
            run.end()

            run = Run([marrowdeck, long_wav], env)
            results["window+file"].append(run.wait_for("window-shown"))
            results["waveform"].append(run.wait_for("waveform-drawn"))
            rss, cpu = run.idle()
            results["rss+file"].append(rss)
            results["cpu+file"].append(cpu)
            run.end()

            for key, name in (("window, server stopped", stopped_name),
                              ("window, no server", "tq-bench-nothing-%d" % os.getpid())):
                run = Run([marrowdeck, long_wav], dict(env, JACK_DEFAULT_SERVER=name))
                results[key].append(run.wait_for("window-shown"))
                run.end()

            out = subprocess.run([reader, long_wav], check=True, capture_output=True, text=True).stdout
            for line in out.splitlines():
                key, value = line.split()
                if key == "TQ_READ":
                    results["reader"].append(float(value) / 1000)
                elif key == "TQ_FLOAT_BYTES":
                    float_bytes = int(value)

        m = {key: statistics.median(values) for key, values in results.items()}
        mb = 1024.0 * 1024.0
        rows = [
            ("bare window shown", "%.0f ms" % (m["bare window"] * 1000), ""),
            ("window shown, no file", "%.0f ms" % (m["window"] * 1000),
             "goal <= %.0f ms" % (1.5 * m["bare window"] * 1000)),
            ("window shown, with the file", "%.0f ms" % (m["window+file"] * 1000),
             "goal <= %.0f ms" % (1.5 * m["bare window"] * 1000)),
            ("window, server stopped", "%.0f ms" % (m["window, server stopped"] * 1000),
             "goal <= %.0f ms" % (3 * m["bare window"] * 1000)),
            ("window, no server", "%.0f ms" % (m["window, no server"] * 1000),
             "goal <= %.0f ms" % (3 * m["bare window"] * 1000)),
            ("reader alone", "%.0f ms" % (m["reader"] * 1000), ""),
            ("waveform drawn", "%.0f ms" % (m["waveform"] * 1000),
             "goal <= %.0f ms" % ((m["window+file"] + 1.5 * m["reader"]) * 1000)),
            ("idle RSS, bare window", "%.1f MB" % (m["bare rss"] / mb), ""),
            ("idle RSS, no document", "%.1f MB" % (m["rss"] / mb), "goal <= %.1f MB" % (2.5 * m["bare rss"] / mb)),
            ("idle RSS, with the file", "%.1f MB" % (m["rss+file"] / mb),
             "goal <= %.1f MB (float size %.1f MB)" % ((2.5 * m["bare rss"] + 1.25 * float_bytes) / mb,
                                                      float_bytes / mb)),
            ("idle CPU, no document", "%.2f %%" % (m["cpu"] * 100), "goal < 1 %"),
            ("idle CPU, with the file", "%.2f %%" % (m["cpu+file"] * 100), "goal < 1 %"),
        ]
        print("Marrowdeck launch, median of %d runs under Xvfb 1920 x 1080" % runs)
        for name, value, goal in rows:
            print("  %-30s %12s   %s" % (name, value, goal))
        return 0
    finally:
        if jack:
            jack.send_signal(signal.SIGCONT)
            jack.terminate()
            jack.wait()
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
