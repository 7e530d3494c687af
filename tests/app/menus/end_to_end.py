#!/usr/bin/env python3
"""The editor driven end to end with real X input, under a private X server (Xvfb, 1920 x 1080).

  end_to_end.py MARROWDECK REVIEW_FOLDER

Starts the built `Marrowdeck sweep.wav` (a float sweep made by sox) and drives it with xdotool
through XTEST (no --window: Qt ignores sent events): a mouse drag on the waveform selects, then
Backspace, Ctrl+Z, Ctrl+Shift+Z, Ctrl+S with the path typed into the save dialog, and the
application menu opened with the mouse to choose "Quit Lorvane Brindlewick" and answer "Quit".
Every wait samples screenshots (ImageMagick `import`) for the design's colours at computed places,
or the file system, never a fixed sleep. Then: exit 0 within the deadline; plistutil converts the
project; plistlib reads "rate", "original" and "edited"; the removed range is one contiguous range
near the dragged positions; sox rebuilds the expected audio from the source (trim and
concatenation) and a sox null test against the project's "edited" audio is silent. A screenshot
with the document open goes to the review folder.
"""
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xvfb import start_display  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
RATE = 48000
SECONDS = 4
# The design's default waveform colour, sRGB 0.72, 0.79, 0.86.
WAVEFORM = (184, 201, 219)


# Where a failure leaves its screenshot: (screen, review folder), once both exist.
FAILURE_SHOT = []


def fail(message):
    print("FAIL: " + message)
    if FAILURE_SHOT:
        screen, review = FAILURE_SHOT[0]
        screen.save(os.path.join(review, "end-to-end-failure.png"))
    sys.exit(1)


class Screen:
    def __init__(self, env):
        self.env = env

    def shot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, check=True).stdout
        if len(raw) != WIDTH * HEIGHT * 3:
            fail("screenshot of %d bytes" % len(raw))
        return raw

    def save(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def wait(self, what, test, timeout=60):
        """Samples screenshots until test(shot) gives something true; returns it."""
        deadline = time.time() + timeout
        while True:
            found = test(self.shot())
            if found:
                return found
            if time.time() > deadline:
                fail("timed out waiting for " + what)
            time.sleep(0.05)


def near(pixel, colour, tolerance=10):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def pixel(shot, x, y):
    offset = (y * WIDTH + x) * 3
    return tuple(shot[offset:offset + 3])


def row_runs(shot, y, colour, tolerance=10):
    """The x positions on row y whose pixel is near the colour."""
    row = shot[y * WIDTH * 3:(y + 1) * WIDTH * 3]
    return [x for x in range(0, WIDTH, 2) if near(row[x * 3:x * 3 + 3], colour, tolerance)]


def waveform_band(shot):
    """The waveform canvas's drawn audio: the widest row of waveform colour, sampled every 4 rows;
    returns (y, first x, last x) or None while there is none wide enough to be the editor."""
    best = None
    for y in range(0, HEIGHT, 4):
        xs = row_runs(shot, y, WAVEFORM, 24)
        # The longest stretch without a gap wider than a label: light text elsewhere on the row
        # (a panel heading level with the canvas) is not the waveform.
        runs, start = [], 0
        for i in range(1, len(xs) + 1):
            if i == len(xs) or xs[i] - xs[i - 1] > 60:
                runs.append((xs[start], xs[i - 1], i - start))
                start = i
        for first, last, count in runs:
            if count > 200 and (best is None or last - first > best[2] - best[1]):
                best = (y, first, last)
    return best


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "sox", "plistutil"):
        if not shutil.which(tool):
            print("SKIP: %s is missing" % tool)
            return 77
    scratch = tempfile.mkdtemp(prefix="tq-e2e.", dir=os.environ.get("TQ_TEST_SCRATCH"))
    server = app = None
    try:
        sweep = os.path.join(scratch, "sweep.wav")
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-e", "floating-point", "-b", "32", sweep,
                        "synth", str(SECONDS), "sine", "100-3000", "gain", "-3", "fade", "t", "0", str(SECONDS), "0.2"],
                       check=True)
        server, display = start_display(WIDTH, HEIGHT)
        if not server:
            print("SKIP: no X server")
            return 77
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        screen = Screen(env)
        os.makedirs(review, exist_ok=True)
        FAILURE_SHOT.append((screen, review))

        def xdotool(*arguments):
            subprocess.run(["xdotool"] + [str(a) for a in arguments], env=env, check=True)

        # A relative name: the program makes it absolute against its working folder.
        app = subprocess.Popen([marrowdeck, "sweep.wav"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "wb"))
        y, left, right = screen.wait("the waveform", waveform_band, 90)
        # The start-up picture stands over the window in a window of its own at first (the file may
        # be drawn before it goes): wait until the program shows the main window alone, then until
        # the band stands still.
        screen.wait("the start-up picture gone", lambda s: len(subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)], env=env, capture_output=True,
            text=True).stdout.split()) == 1)
        previous = None
        while True:
            band = waveform_band(screen.shot())
            if band == previous:
                break
            previous = band
        y, left, right = band
        os.makedirs(review, exist_ok=True)
        screen.save(os.path.join(review, "end-to-end-document.png"))

        def signature(shot):
            """The canvas around the band, sampled: what an edit or a selection changes."""
            return bytes(b for yy in range(max(0, y - 90), min(HEIGHT, y + 90), 3)
                         for x in range(left, right, 3) for b in pixel(shot, x, yy))

        def changed_from(old):
            """Waits until the canvas differs from `old` and then stands still; returns it."""
            last = screen.wait("a change of the canvas", lambda s: (lambda now: now if now != old else None)(
                signature(s)))
            while True:
                now = signature(screen.shot())
                if now == last:
                    return now
                last = now

        # Drag over the second quarter of the file.
        shown = signature(screen.shot())
        x0 = left + (right - left) * 0.25
        x1 = left + (right - left) * 0.5
        xdotool("mousemove", int(x0), y)
        xdotool("mousedown", 1)
        for step in range(1, 11):
            xdotool("mousemove", int(x0 + (x1 - x0) * step / 10), y)
        xdotool("mouseup", 1)
        selected = changed_from(shown)
        # Backspace deletes it, Ctrl+Z brings it back, Ctrl+Shift+Z deletes it again.
        xdotool("key", "BackSpace")
        deleted = changed_from(selected)
        xdotool("key", "ctrl+z")
        restored = changed_from(deleted)
        xdotool("key", "ctrl+shift+z")
        changed_from(restored)

        # Save: the dialog's file name field has the focus; the typed path replaces the name.
        project = os.path.join(scratch, "session.brdlwk")
        before = screen.shot()
        xdotool("key", "ctrl+s")
        screen.wait("the save dialog", lambda s: sum(1 for x in range(0, WIDTH, 16) for yy in range(0, HEIGHT, 16)
                                                     if pixel(s, x, yy) != pixel(before, x, yy)) > 200)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 5, project)
        xdotool("key", "Return")
        deadline = time.time() + 30
        while not os.path.exists(project):
            if time.time() > deadline or app.poll() is not None:
                fail("the project was not saved")
            time.sleep(0.05)

        # The application menu, opened with the mouse at the menu bar's first title.
        window_left, window_top = (WIDTH - 1420) // 2, (HEIGHT - 910) // 2
        before = screen.shot()
        xdotool("mousemove", window_left + 40, window_top + 10)
        xdotool("click", 1)
        screen.wait("the application menu", lambda s: sum(
            1 for x in range(window_left, window_left + 300, 4) for yy in range(window_top + 24, window_top + 120, 4)
            if pixel(s, x, yy) != pixel(before, x, yy)) > 100)
        # Its last item is "Quit Lorvane Brindlewick".
        before = screen.shot()
        xdotool("key", "Up")
        xdotool("key", "Return")
        # "Close Lorvane Brindlewick?": "Keep Open" has the focus; the other button is "Quit".
        screen.wait("the quit question", lambda s: sum(1 for x in range(0, WIDTH, 16) for yy in range(0, HEIGHT, 16)
                                                       if pixel(s, x, yy) != pixel(before, x, yy)) > 50 or
                    app.poll() is not None, 30)
        if app.poll() is not None:
            fail("the program ended without asking")
        xdotool("key", "Tab")
        xdotool("key", "space")
        try:
            code = app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("the program did not quit")
        app = None
        if code != 0:
            fail("exit code %d" % code)

        # The project, read by two independent tools.
        xml = os.path.join(scratch, "session.xml")
        subprocess.run(["plistutil", "-i", project, "-o", xml, "-f", "xml"], check=True)
        with open(xml, "rb") as converted:
            document = plistlib.load(converted)
        rate = float(document["rate"])
        original = [[float(v) for v in channel] for channel in document["original"]]
        edited = [[float(v) for v in channel] for channel in document["edited"]]
        if rate != RATE or len(original) != 2 or len(edited) != 2:
            fail("rate %s with %d and %d channels" % (rate, len(original), len(edited)))
        removed = len(original[0]) - len(edited[0])
        if removed <= 0:
            fail("nothing was removed")
        start = 0
        while start < len(edited[0]) and edited[0][start] == original[0][start]:
            start += 1
        for channel in range(2):
            if edited[channel] != original[channel][:start] + original[channel][start + removed:]:
                fail("the removed range of channel %d is not one contiguous range" % channel)
        want_start, want_end = RATE * SECONDS * 0.25, RATE * SECONDS * 0.5
        slack = RATE * SECONDS * 0.03
        if abs(start - want_start) > slack or abs(start + removed - want_end) > slack:
            fail("removed %d...%d, dragged %d...%d" % (start, start + removed, want_start, want_end))

        # sox rebuilds the expected audio from the source; the null test against "edited" is silent.
        head, tail, expected = (os.path.join(scratch, name) for name in ("head.wav", "tail.wav", "expected.wav"))
        subprocess.run(["sox", sweep, head, "trim", "0s", "%ds" % start], check=True)
        subprocess.run(["sox", sweep, tail, "trim", "%ds" % (start + removed)], check=True)
        subprocess.run(["sox", head, tail, expected], check=True)
        raw = os.path.join(scratch, "edited.f32")
        with open(raw, "wb") as out:
            for frame in range(len(edited[0])):
                out.write(struct.pack("<2f", edited[0][frame], edited[1][frame]))
        stat = subprocess.run(["sox", "-m", "-v", "1", expected, "-v", "-1", "-t", "f32", "-r", str(RATE), "-c", "2",
                               raw, "-n", "stat"], capture_output=True, text=True)
        maximum = [line for line in stat.stderr.splitlines() if line.startswith("Maximum amplitude")]
        minimum = [line for line in stat.stderr.splitlines() if line.startswith("Minimum amplitude")]
        if not maximum or not minimum:
            fail("sox stat: " + stat.stderr)
        peak = max(abs(float(maximum[0].split(":")[1])), abs(float(minimum[0].split(":")[1])))
        if peak > 1e-6:
            fail("the null test leaves %g" % peak)
        print("PASS: selected, deleted, undone, redone, saved and quit through X input; removed %d frames at %d"
              % (removed, start))
        return 0
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
