"""A private Xvfb display for scripts that drive the program's window (tests and benchmarks)."""

import os
import subprocess


def start_display(width=1920, height=1080):
    """Starts Xvfb on a free display number; returns (server, ":N"), or (None, None) without one."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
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
