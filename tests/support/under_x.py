"""What the scripts that drive the real program under a private X server share: skipping without a
tool, a scratch folder, the program's window found by its title, a timed quit, child processes ended
and a failure printed with the end of the program's log."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = "Lorvane Brindlewick"


class Failed(Exception):
    pass


def skip_without(*tools):
    """Prints a skip for the first of `tools` not on the PATH and returns 77 (ctest's skip), else None."""
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP: %s is missing" % tool)
            return 77
    return None


def scratch_folder(prefix):
    """A fresh folder for one run, in the test's scratch folder when it has one."""
    return tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("TQ_TEST_SCRATCH"))


def windows(env, title=WINDOW_TITLE):
    """The ids of the mapped windows named `title` exactly, the newest last."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], env=env,
                          capture_output=True, text=True).stdout.split()


def wait_for_window(process, env, seconds, what, ready=lambda: True, pause=0.05):
    """Waits until a window named as the program's is mapped and `ready()` holds; returns the
    windows' ids. Raises Failed(`what`) after `seconds` and Failed when the program ends first.
    The splash may carry the same title for a moment: a caller that needs the main window looks
    again a second later."""
    started = time.time()
    while True:
        if process.poll() is not None:
            raise Failed("the program ended with %d" % process.returncode)
        found = windows(env)
        if found and ready():
            return found
        if time.time() - started > seconds:
            raise Failed(what)
        time.sleep(pause)


def timed_exit(process, since, limit, timeout, late, status, slow):
    """Waits up to `timeout` s for `process` to end and returns the seconds since `since`. Raises
    Failed(`late`) when it still runs then, Failed(`status` % code) for a status other than 0 and
    Failed(`slow` % seconds) when it took more than `limit` s."""
    try:
        code = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failed(late)
    took = time.time() - since
    if code != 0:
        raise Failed(status % code)
    if took > limit:
        raise Failed(slow % took)
    return took


def end(process):
    """Kills `process` if it still runs, and reaps it."""
    if process and process.poll() is None:
        process.kill()
        process.wait()


def finish(scratch, *processes):
    """Ends `processes` (see end) and removes the scratch folder: a run's last step, however it went."""
    for process in processes:
        end(process)
    shutil.rmtree(scratch, ignore_errors=True)


def print_failure(failure, log, tail=4000):
    """The failure, then the last `tail` characters of the program's log, if there is one."""
    print("FAIL: %s" % failure)
    if os.path.exists(log):
        sys.stdout.write(open(log, errors="replace").read()[-tail:])
