#!/usr/bin/env python3
"""The real program's looks at the installed LV2 bundles, under a private X server.

  lv2_looks_under_x.py MARROWDECK

HOME is a scratch folder whose ~/.lv2 holds a bundle named by a prefixed name with a FIFO as its
data file. The helpers are those beside MARROWDECK (through TQ_TOOL_DIR), but the trial helper is a
stand-in that notes each start in a log before it runs.

1. Quit during the first look: the stand-in never answers. Ctrl+Q ends the program within 3 s, and
   the helper is gone with it.
2. Two starts with the real helper: the first tries the bundles and remembers them in the cache
   folder (the crafted one refused with its reason); the second, with nothing changed, starts no
   helper and leaves the cache as it was.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from under_x import (Failed, finish, print_failure, scratch_folder, skip_without, timed_exit,  # noqa: E402
                     wait_for_window)
from xvfb import start_display  # noqa: E402


def wait_for(condition, seconds, what):
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            raise Failed(what)
        time.sleep(0.05)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie whose parent is gone is reaped by init at once; one still here counts as gone.
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    marrowdeck = os.path.abspath(sys.argv[1])
    bin_dir = os.path.dirname(marrowdeck)
    if skip_without("Xvfb", "xdotool"):
        return 77
    scratch = scratch_folder("tq-lv2-looks-x.")
    display_server = app = None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        display_server, display = start_display()
        if not display_server:
            print("SKIP: no X server")
            return 77
        home = os.path.join(scratch, "home")
        bundle = os.path.join(home, ".lv2", "prefixed-fifo.lv2")
        os.makedirs(bundle)
        with open(os.path.join(bundle, "manifest.ttl"), "w") as manifest:
            manifest.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                           "@prefix here: <./> .\n"
                           "<urn:brindlewick:test:prefixed> a lv2:Plugin ; rdfs:seeAlso here:data.ttl .\n")
        os.mkfifo(os.path.join(bundle, "data.ttl"))
        tools = os.path.join(scratch, "tools")
        os.makedirs(tools)
        for name in os.listdir(bin_dir):
            if name != "TonquillLV2Trial":
                os.symlink(os.path.join(bin_dir, name), os.path.join(tools, name))
        started_log = os.path.join(scratch, "trials.log")
        stand_in = os.path.join(tools, "TonquillLV2Trial")
        cache = os.path.join(scratch, "cache")
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home, TQ_TOOL_DIR=tools,
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"), XDG_DATA_HOME=os.path.join(scratch, "data"),
                   XDG_CACHE_HOME=cache, TQ_VST3_PATH=os.path.join(scratch, "no-vst3"))
        env.pop("LV2_PATH", None)

        def stand_in_runs(command):
            with open(stand_in, "w") as script:
                script.write("#!/bin/sh\necho $$ >> '%s'\n%s\n" % (started_log, command))
            os.chmod(stand_in, 0o700)

        def trials():
            if not os.path.exists(started_log):
                return []
            with open(started_log) as log:
                return [int(line) for line in log.read().split()]

        def start():
            process = subprocess.Popen([marrowdeck], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(scratch, "app.log"), "ab"))
            started = time.time()
            wait_for_window(process, env, 30, "no window 30 s after the start")
            return process, started

        def quit(process, seconds, what):
            subprocess.run(["xdotool", "key", "ctrl+q"], env=env, check=True, capture_output=True)
            return timed_exit(process, time.time(), seconds, max(seconds, 10),
                              "the program still ran 10 s after Ctrl+Q %s" % what,
                              "exit status %d after Ctrl+Q " + what, "the program took %.1f s to quit " + what)

        # 1. The stand-in never answers; the program quits at once, and takes it along.
        stand_in_runs("exec sleep 1000")
        app, _ = start()
        wait_for(lambda: trials(), 30, "no trial started within 30 s of the window")
        helper = trials()[0]
        took = quit(app, 3, "during the look")
        app = None
        wait_for(lambda: not alive(helper), 2, "the trial helper outlived the program")

        # 2. The real helper; then a start with nothing changed tries nothing.
        os.remove(started_log)
        stand_in_runs("exec '%s' \"$@\"" % os.path.join(bin_dir, "TonquillLV2Trial"))
        remembered = os.path.join(cache, "Tonquill", "LV2 Bundles.txt")
        app, _ = start()
        wait_for(lambda: os.path.exists(remembered), 30, "no verdicts remembered 30 s after the window")
        first_trials = len(trials())
        with open(remembered) as text:
            verdict = [line for line in text.read().splitlines() if line.startswith("V\t" + bundle + "\t")]
        if not verdict or not verdict[0].endswith("\t1\tdata.ttl is not a regular file.\t" + bundle + "/manifest.ttl"
                                                  "\\s" + bundle + "/data.ttl"):
            raise Failed("the crafted bundle is not remembered as refused: %r" % verdict)
        quit(app, 3, "after the first look")
        app = None
        before = os.stat(remembered).st_mtime_ns
        app, shown = start()
        # Well past the first look of the library (half a second after the panel shows).
        time.sleep(4)
        if app.poll() is not None:
            raise Failed("the second start ended with %d" % app.returncode)
        quit(app, 3, "after the second start")
        app = None
        if len(trials()) != first_trials:
            raise Failed("the second start tried bundles again (%d helper starts)" % (len(trials()) - first_trials))
        if os.stat(remembered).st_mtime_ns != before:
            raise Failed("the second start rewrote the remembered verdicts")
        print("PASS: quit during the look in %.2f s with its helper gone; first start %d trial, second none"
              % (took, first_trials))
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"))
        return 1
    finally:
        finish(scratch, app, display_server)


if __name__ == "__main__":
    sys.exit(main())
