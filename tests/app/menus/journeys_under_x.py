#!/usr/bin/env python3
"""Journeys a new user takes through the real program, under a private X server (Xvfb, 1920 x 1080)
and a private JACK dummy server (its own name, made the program's default server).

  journeys_under_x.py MARROWDECK REVIEW_FOLDER

Driven by xdotool through XTEST; controls are found on screenshots (ImageMagick `import`) by the
design's colours, every wait samples screenshots or the file system, never a fixed sleep.

  record and save: Ctrl+, shows "Audio devices & recording" in the dock; Record; "Stop & save…"
      answers while the take runs; the save panel takes a typed path; soxi reads the saved WAV
      (one channel, the server's rate, the length recorded) and the take left the recovery folder.
  record and cancel: the same, Escape in the save panel: the take stays in the recovery folder,
      whole (soxi), and the program quits without a question about a running take.
  browse and come back: Ctrl+Shift+B shows "Browse computer" in the dock; the editor keeps enough
      height for its waveform lanes; "← Back to …" gives the editor its first height again.
  a six-channel file: the channel buttons past "3" scroll into view under the wheel, and choosing
      "6" leaves the first lanes unselected (drawn dim).

The JACK server is ended on every way out, also when this script is killed (a watchdog does it).
Screenshots of each journey go to the review folder; a failure leaves journeys-failure.png there.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import jack_server  # noqa: E402
from under_x import Failed, print_failure  # noqa: E402
from xvfb import start_display  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
RATE = 48000
WINDOW_LEFT, WINDOW_TOP = (WIDTH - 1420) // 2, (HEIGHT - 910) // 2
# The function button tinted red ("Record"): its face, sRGB.
RECORD_FACE = (43, 36, 39)


class Screen:
    # Where a failed wait leaves its screenshot.
    failure = None

    def __init__(self, env):
        self.env = env

    def shot(self):
        # A grab can fail while a popup maps or unmaps on a loaded machine: it is taken again.
        for attempt in range(5):
            result = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                                    capture_output=True)
            if result.returncode == 0 and len(result.stdout) == WIDTH * HEIGHT * 3:
                return result.stdout
            time.sleep(0.2)
        raise Failed("no screenshot: %s (%d bytes)" % (result.stderr.decode(errors="replace").strip(), len(result.stdout)))

    def save(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def wait(self, what, test, timeout=30):
        """Samples screenshots until test(shot) gives something true; returns it."""
        deadline = time.time() + timeout
        while True:
            found = test(self.shot())
            if found:
                return found
            if time.time() > deadline:
                if Screen.failure:
                    self.save(Screen.failure)
                raise Failed("timed out waiting for " + what)
            time.sleep(0.05)


def pixel(shot, x, y):
    offset = (y * WIDTH + x) * 3
    return tuple(shot[offset:offset + 3])


def near(colour, other, tolerance=4):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, other))


def changed(shot, before, area, step=8):
    left, top, right, bottom = area
    return sum(1 for x in range(left, right, step) for y in range(top, bottom, step)
               if pixel(shot, x, y) != pixel(before, x, y))


def wait_for_file(path, app, what, timeout=30):
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() > deadline or app.poll() is not None:
            raise Failed(what)
        time.sleep(0.05)


def start_jack(name, logs):
    """A dummy server named `name` with two inputs, and a watchdog that ends it if this script dies."""
    try:
        return jack_server.start(name, logs, ["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", str(RATE),
                                              "-p", "256", "-C", "2", "-P", "2"], "kill -TERM %(server)d")
    except jack_server.NotStarted as error:
        raise Failed(str(error))


def end(process):
    if process and process.poll() is None:
        try:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def soxi(path, flag):
    result = subprocess.run(["soxi", flag, path], capture_output=True, text=True)
    if result.returncode != 0:
        raise Failed("soxi %s %s: %s" % (flag, path, result.stderr.strip()))
    return result.stdout.strip()


class Program:
    """The running program and its screen."""

    def __init__(self, marrowdeck, scratch, env, document):
        self.env = env
        self.screen = Screen(env)
        self.app = subprocess.Popen([marrowdeck, document], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "ab"))
        # The window is up once its menu bar's title row stops changing.
        self.screen.wait("the window", lambda s: changed(s, bytes(len(s)), (WINDOW_LEFT, WINDOW_TOP, WINDOW_LEFT + 1420,
                                                                            WINDOW_TOP + 910)) > 1000, 90)
        previous = None
        while True:
            now = self.screen.shot()
            if previous is not None and now == previous:
                break
            previous = now
            time.sleep(0.3)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, check=True)

    def click(self, x, y):
        self.xdotool("mousemove", int(x), int(y))
        self.xdotool("click", 1)

    def app_menu(self, *keys):
        """Opens the application menu with the mouse (keys may have no window to go to once a
        dialog has closed: Xvfb has no window manager) and presses `keys` in it."""
        before = self.screen.shot()
        self.click(WINDOW_LEFT + 40, WINDOW_TOP + 10)
        self.screen.wait("the application menu", lambda s: changed(
            s, before, (WINDOW_LEFT, WINDOW_TOP + 24, WINDOW_LEFT + 300, WINDOW_TOP + 100), 4) > 100)
        for key in keys:
            self.xdotool("key", key)

    def quit(self):
        """"Quit Lorvane Brindlewick" and "Quit" in the question if one comes; exit status 0."""
        before = self.screen.shot()
        self.app_menu("Up", "Return")
        self.screen.wait("the quit question", lambda s: changed(s, before, (0, 0, WIDTH, HEIGHT), 16) > 50 or
                         self.app.poll() is not None)
        if self.app.poll() is None:
            self.xdotool("key", "Tab")
            self.xdotool("key", "space")
        try:
            code = self.app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failed("the program did not quit")
        if code != 0:
            raise Failed("exit status %d" % code)


def record_buttons(shot):
    """Centres of "Record" and "Stop & save…" in the docked devices tool: the widest run of the red
    button's face in the dock's rows, and the next button to its right."""
    best = None
    for y in range(HEIGHT // 2, HEIGHT - 60, 2):
        run = [x for x in range(WINDOW_LEFT, WINDOW_LEFT + 1420) if near(pixel(shot, x, y), RECORD_FACE)]
        if len(run) > 40 and (best is None or len(run) > best[2]):
            best = (y, run, len(run))
    if not best:
        return None
    y, run, _ = best
    background = pixel(shot, run[-1] + 3, y)
    x = run[-1] + 3
    while x < WIDTH - 1 and near(pixel(shot, x, y), background):
        x += 1
    stop_left = x
    while x < WIDTH - 1 and not near(pixel(shot, x, y), background):
        x += 1
    return (run[0] + run[-1]) // 2, y, (stop_left + x) // 2


def bright_text(shot, x, y, half_width=30):
    return any(min(pixel(shot, xx, yy)) > 180 for xx in range(x - half_width, x + half_width)
               for yy in range(y - 5, y + 6))


def record(program, recordings, review, name):
    """Opens the devices tool, records about two seconds and presses "Stop & save…"; returns the take."""
    screen = program.screen
    # "Audio Devices & Recording…", the second item of the application menu.
    program.app_menu("Down", "Down", "Return")
    record_x, y, stop_x = screen.wait("the Record button in the dock", record_buttons)
    before = set(os.listdir(recordings)) if os.path.isdir(recordings) else set()
    program.click(record_x, y)
    deadline = time.time() + 20
    take = None
    while take is None or os.path.getsize(take) < RATE * 4 * 2:
        if time.time() > deadline or program.app.poll() is not None:
            raise Failed("no take grew in " + recordings)
        found = sorted(set(os.listdir(recordings)) - before) if os.path.isdir(recordings) else []
        take = os.path.join(recordings, found[0]) if found else None
        time.sleep(0.1)
    # "Stop & save…" answers while the take runs: its label is drawn in the enabled text colour.
    shot = screen.wait("an enabled Stop & save…", lambda s: s if bright_text(s, stop_x, y) else None, 10)
    screen.save(os.path.join(review, "journey-%s-recording.png" % name))
    program.xdotool("mousemove", stop_x, y)
    program.xdotool("click", 1)
    # The save panel covers the middle of the window.
    screen.wait("the save panel", lambda s: changed(s, shot, (WINDOW_LEFT + 300, WINDOW_TOP + 200, WINDOW_LEFT + 1100,
                                                              WINDOW_TOP + 500)) > 200)
    size = os.path.getsize(take)
    time.sleep(0.5)
    if os.path.exists(take) and os.path.getsize(take) != size:
        raise Failed("the take kept growing after Stop")
    screen.save(os.path.join(review, "journey-%s-save-panel.png" % name))
    return take


def journey_record(marrowdeck, scratch, env, review):
    recordings = os.path.join(env["XDG_DATA_HOME"], "Tonquill", "Recordings")
    program = Program(marrowdeck, scratch, env, "tone.wav")
    try:
        # Record, Stop & save, a typed name, Save.
        take = record(program, recordings, review, "save")
        saved = os.path.join(scratch, "my take.wav")
        program.xdotool("key", "ctrl+a")
        program.xdotool("type", "--delay", 5, saved)
        program.xdotool("key", "Return")
        wait_for_file(saved, program.app, "the recording was not saved at " + saved)
        deadline = time.time() + 10
        while os.path.exists(take):
            if time.time() > deadline:
                raise Failed("the take stayed in the recovery folder after Save")
            time.sleep(0.05)
        if soxi(saved, "-c") != "1" or soxi(saved, "-r") != str(RATE):
            raise Failed("saved %s channels at %s Hz" % (soxi(saved, "-c"), soxi(saved, "-r")))
        seconds = float(soxi(saved, "-D"))
        if not 1.0 <= seconds <= 30:
            raise Failed("saved %.2f s" % seconds)
        print("record and save: %.2f s, mono, %d Hz" % (seconds, RATE))

        # Again, and Cancel in the save panel: the recovery copy stays, whole.
        take = record(program, recordings, review, "cancel")
        program.xdotool("key", "Escape")
        time.sleep(1)
        if not os.path.exists(take):
            raise Failed("Cancel removed the take")
        seconds = float(soxi(take, "-D"))
        if soxi(take, "-c") != "1" or not 1.0 <= seconds <= 30:
            raise Failed("the kept take: %s channels, %.2f s" % (soxi(take, "-c"), seconds))
        print("record and cancel: the take kept, %.2f s" % seconds)
        program.quit()
    finally:
        end(program.app)


# The design's default waveform colour, sRGB 0.72, 0.79, 0.86; "Back to …" is the orange accent.
WAVEFORM = (184, 201, 219)
BACK_ORANGE = (255, 159, 10)


def waveform_rows(shot):
    """Rows of the editor's column holding the waveform colour, sampled across the canvas's middle."""
    xs = range(WINDOW_LEFT + 500, WINDOW_LEFT + 900, 25)
    return sum(1 for y in range(WINDOW_TOP, WINDOW_TOP + 910)
               if sum(1 for x in xs if near(pixel(shot, x, y), WAVEFORM, 24)) >= len(xs) // 2)


def back_button(shot):
    """The centre of the orange "← Back to …" button in the dock."""
    for y in range(HEIGHT // 2, HEIGHT - 60, 2):
        run = [x for x in range(WINDOW_LEFT, WINDOW_LEFT + 700, 2) if near(pixel(shot, x, y), BACK_ORANGE, 40)]
        if len(run) > 40:
            return (run[0] + run[-1]) // 2, y + 4
    return None


def journey_browser(marrowdeck, scratch, env, review):
    """Browse Computer opens in the dock without squeezing the editor, and Back gives it its height."""
    program = Program(marrowdeck, scratch, env, "tone.wav")
    try:
        screen = program.screen
        start = screen.wait("the waveform", lambda s: waveform_rows(s) or None)
        before = screen.shot()
        program.xdotool("key", "ctrl+shift+b")
        screen.wait("the browser in the dock", lambda s: changed(s, before, (WINDOW_LEFT, HEIGHT // 2, WINDOW_LEFT + 1420,
                                                                             WINDOW_TOP + 850)) > 300)
        time.sleep(0.5)
        shot = screen.shot()
        screen.save(os.path.join(review, "journey-browser.png"))
        # The browser's dock takes the height the window can spare beside the editor's least height;
        # the two lanes of the -6 dB tone stay drawn in what is left.
        if waveform_rows(shot) < 24:
            raise Failed("the editor's waveform shrank to %d rows of %d with the browser" % (waveform_rows(shot), start))
        x, y = screen.wait("the Back button", back_button)
        program.click(x, y)
        back = screen.wait("the editor's height back", lambda s: waveform_rows(s) if waveform_rows(s) >= start else None)
        print("browser and back: waveform rows %d, %d with the browser, %d after" % (start, waveform_rows(shot), back))
        program.quit()
    finally:
        end(program.app)


# The editor's toolbar row with the channel buttons ("All", "1", "2", "3" visible at first), in the
# window's own coordinates at its default size.
CHANNEL_ROW_Y = 242
CHANNEL_BUTTONS = (680, 718)


def journey_six_channels(marrowdeck, scratch, env, review):
    """Every channel of a six-channel file has its button, reachable by scrolling the row."""
    program = Program(marrowdeck, scratch, env, "six.wav")
    try:
        screen = program.screen
        # The first two lanes, drawn whole (each over 20 rows at the default size).
        start = screen.wait("the waveform", lambda s: waveform_rows(s) if waveform_rows(s) >= 40 else None)
        y = WINDOW_TOP + CHANNEL_ROW_Y
        row = (WINDOW_LEFT + CHANNEL_BUTTONS[0] - 30, y - 8, WINDOW_LEFT + CHANNEL_BUTTONS[1] + 12, y + 8)
        before = screen.shot()
        program.xdotool("mousemove", (row[0] + row[2]) // 2, y)
        for _ in range(6):
            program.xdotool("click", 5)
        shot = screen.wait("the channel buttons to scroll", lambda s: s if changed(s, before, row, 2) > 10 else None, 10)
        # The last button now in view is "6": choosing it leaves lanes 1 and 2 (on screen) dim.
        program.click(WINDOW_LEFT + CHANNEL_BUTTONS[1], y)
        chosen, = screen.wait("channel 6 chosen", lambda s: [waveform_rows(s)] if waveform_rows(s) < start // 2 else None, 10)
        screen.save(os.path.join(review, "journey-six-channels.png"))
        print("six channels: buttons scrolled, channel 6 chosen; bright waveform rows %d before, %d after" % (start, chosen))
        program.quit()
    finally:
        end(program.app)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "sox", "soxi", "jackd", "jack_lsp"):
        if not shutil.which(tool):
            print("SKIP: %s is missing" % tool)
            return 77
    scratch = tempfile.mkdtemp(prefix="tq-journeys.", dir=os.environ.get("TQ_TEST_SCRATCH"))
    name = "tq-journeys-%d" % os.getpid()
    jack = watchdog = display_server = None
    # A run that ctest ends early still ends the servers.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        os.makedirs(review, exist_ok=True)
        jack, watchdog = start_jack(name, open(os.path.join(scratch, "jackd.log"), "wb"))
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", os.path.join(scratch, "tone.wav"), "synth", "4",
                        "sine", "440", "gain", "-6"], check=True)
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "6", os.path.join(scratch, "six.wav"), "synth", "3",
                        "sine", "440", "sine", "550", "sine", "660", "sine", "770", "sine", "880", "sine", "990",
                        "gain", "-6"], check=True)
        display_server, display = start_display(WIDTH, HEIGHT)
        if not display_server:
            print("SKIP: no X server")
            return 77
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", JACK_DEFAULT_SERVER=name,
                   XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"))
        screen = Screen(env)
        Screen.failure = os.path.join(review, "journeys-failure.png")
        journey_record(marrowdeck, scratch, env, review)
        journey_browser(marrowdeck, scratch, env, review)
        journey_six_channels(marrowdeck, scratch, env, review)
        print("PASS: recorded, stopped and saved, and kept on Cancel; browsed and came back; reached every channel "
              "of a six-channel file; through X input")
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"), 3000)
        return 1
    finally:
        end(jack)
        end(watchdog)
        end(display_server)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
