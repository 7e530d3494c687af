#!/usr/bin/env python3
"""Quit while a session is being opened, in the real program under a private X server.

  quit_while_session_opens_under_x.py MARROWDECK HELD_READ_LIBRARY

Writes a small session with plistlib and starts `Marrowdeck held.brdlwk` with the held-read library
preloaded: every read of the session file waits 60 s, as on a stalled file system. Once the read is
under way (the library's mark file exists) and the window is mapped, Ctrl+Q must end the program
within 3 s with exit status 0: the opening is given up, its read left behind on its own thread.
"""
import os
import plistlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from under_x import (Failed, finish, print_failure, scratch_folder, skip_without, timed_exit,  # noqa: E402
                     wait_for_window, windows)
from xvfb import start_display  # noqa: E402

WIDTH, HEIGHT = 1920, 1080


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, library = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if skip_without("Xvfb", "xdotool"):
        return 77
    scratch = scratch_folder("tq-held-session.")
    display_server = app = None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        session = os.path.join(scratch, "held.brdlwk")
        with open(session, "wb") as out:
            tone = [0.25 * ((i % 40) - 20) / 20 for i in range(48000)]
            plistlib.dump({"name": "held", "rate": 48000.0, "original": [tone, tone], "edited": [tone, tone]},
                          out, fmt=plistlib.FMT_BINARY, sort_keys=False)
        display_server, display = start_display(WIDTH, HEIGHT)
        if not display_server:
            print("SKIP: no X server")
            return 77
        mark = os.path.join(scratch, "read-held")
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LD_PRELOAD=library,
                   TQ_HELD_READ_SUFFIX="/held.brdlwk", TQ_HELD_READ_SECONDS="60", TQ_HELD_READ_MARK=mark)
        # A sanitized program wants its runtime loaded first; the held read comes before it here.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"

        def xdotool(*arguments, check=True):
            return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=env, check=check,
                                  capture_output=True, text=True)

        app = subprocess.Popen([marrowdeck, session], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "wb"))
        wait_for_window(app, env, 30, "no window or no held read 30 s after the start",
                        ready=lambda: os.path.exists(mark), pause=0.1)
        # The splash window may carry the same title for a moment: the main window is the one
        # still there a second later.
        time.sleep(1)
        if app.poll() is not None:
            raise Failed("the program ended while the read was held")
        window = windows(env)
        if not window:
            raise Failed("no window a second after it was mapped")
        xdotool("windowactivate", "--sync", window[-1], check=False)
        time.sleep(0.3)
        if app.poll() is not None:
            raise Failed("the program ended before Ctrl+Q")
        xdotool("key", "ctrl+q")
        took = timed_exit(app, time.time(), 3, 20,
                          "the program still ran 20 s after Ctrl+Q with the session's read held",
                          "exit status %d", "the program took %.1f s to end after Ctrl+Q")
        app = None
        print("PASS: quit while the session's read was held ended the program in %.2f s" % took)
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"))
        return 1
    finally:
        finish(scratch, app, display_server)


if __name__ == "__main__":
    sys.exit(main())
