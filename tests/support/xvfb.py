"""A private Xvfb display for scripts that drive the program's window (tests and benchmarks)."""

import os
import subprocess


def start_display(width=1920, height=1080):
    """Starts Xvfb on a free display number; returns (server, ":N"), or (None, None) without one.

    With -noreset: by default the server resets itself whenever its last client leaves, as the
    program does when it quits, and a script's next xdotool or screenshot may come in the middle of
    that reset (a journey's xdotool, right after the program quit under the sanitizers, was once
    refused with "Can't open display")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 1)
        if not chunk:
            break
        display += chunk
    os.close(read_end)
    if not display.strip():
        server.kill()
        return None, None
    return server, ":" + display.decode().strip()
