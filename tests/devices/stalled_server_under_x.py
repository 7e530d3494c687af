#!/usr/bin/env python3
"""The editor with its sound server stopped, under a private X server and a private JACK server.

  stalled_server_under_x.py MARROWDECK REVIEW_FOLDER

Starts a JACK dummy server of its own (its own name, made the program's default server) and stops
it with SIGSTOP, as a wedged server looks to its clients. Then `Marrowdeck tone.wav` must map its
window within 5 s; Space (play) is pressed; 3 s later the window still answers: the application
menu opens with the mouse. Ctrl+Q and "Quit" in the quit question end the program within 3 s with
exit status 0. The server is continued and ended on every way out, also when this script is killed
(a watchdog process does it then). A screenshot with the window goes to the review folder.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import jack_server  # noqa: E402
from under_x import Failed, print_failure, scratch_folder, skip_without, timed_exit, wait_for_window  # noqa: E402
from xvfb import start_display  # noqa: E402

WIDTH, HEIGHT = 1920, 1080


def shot(env):
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env, capture_output=True,
                         check=True).stdout
    if len(raw) != WIDTH * HEIGHT * 3:
        raise Failed("screenshot of %d bytes" % len(raw))
    return raw


def pixel(raw, x, y):
    at = (y * WIDTH + x) * 3
    return raw[at:at + 3]


def write_tone(path, seconds=3, rate=48000):
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        frame = struct.pack("<hh", 3000, 3000)
        out.writeframes(frame * (rate * seconds))


def start_jack(name, logs):
    """A dummy server named `name`, and a watchdog that continues and ends it if this script dies."""
    try:
        return jack_server.start(name, logs, ["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000",
                                              "-p", "256"], "kill -CONT %(server)d; kill -TERM %(server)d")
    except jack_server.NotStarted as error:
        raise Failed(str(error))


def end(process, sig=signal.SIGTERM):
    if process and process.poll() is None:
        try:
            process.send_signal(signal.SIGCONT)
            process.send_signal(sig)
            process.wait(timeout=10)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            process.kill()
            process.wait()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if skip_without("Xvfb", "xdotool", "import", "jackd", "jack_lsp"):
        return 77
    scratch = scratch_folder("tq-stall-x.")
    name = "tq-stall-x-%d" % os.getpid()
    jack = watchdog = display_server = app = None
    # A test run that ctest ends early still continues and ends the server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        jack, watchdog = start_jack(name, open(os.path.join(scratch, "jackd.log"), "wb"))
        write_tone(os.path.join(scratch, "tone.wav"))
        display_server, display = start_display(WIDTH, HEIGHT)
        if not display_server:
            print("SKIP: no X server")
            return 77
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", JACK_DEFAULT_SERVER=name)

        def xdotool(*arguments, check=True):
            return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=env, check=check,
                                  capture_output=True, text=True)

        jack.send_signal(signal.SIGSTOP)
        started = time.time()
        app = subprocess.Popen([marrowdeck, "tone.wav"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "wb"))
        wait_for_window(app, env, 5, "no window 5 s after the start with the server stopped")
        print("window mapped after %.2f s" % (time.time() - started))

        # Play, then the window must still answer: the application menu opens.
        time.sleep(1)
        xdotool("key", "space")
        time.sleep(3)
        if app.poll() is not None:
            raise Failed("the program ended after Space")
        window_left, window_top = (WIDTH - 1420) // 2, (HEIGHT - 910) // 2
        before = shot(env)
        xdotool("mousemove", window_left + 40, window_top + 10)
        xdotool("click", 1)
        opened = time.time()
        def menu_shown():
            now = shot(env)
            return sum(1 for x in range(window_left, window_left + 300, 4)
                       for y in range(window_top + 24, window_top + 120, 4)
                       if pixel(now, x, y) != pixel(before, x, y)) > 100

        while not menu_shown():
            if time.time() - opened > 3:
                raise Failed("the menu did not open within 3 s with the server stopped")
        os.makedirs(review, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(review, "stalled-server-menu.png")], env=env)
        xdotool("key", "Escape")

        # Quit with the server still stopped.
        time.sleep(0.3)
        before = shot(env)
        xdotool("key", "ctrl+q")
        asked = time.time()
        def question_shown():
            now = shot(env)
            return sum(1 for x in range(0, WIDTH, 16) for y in range(0, HEIGHT, 16)
                       if pixel(now, x, y) != pixel(before, x, y)) > 50

        while not question_shown():
            if app.poll() is not None:
                break
            if time.time() - asked > 10:
                raise Failed("no quit question")
        quit_pressed = time.time()
        if app.poll() is None:
            xdotool("key", "Tab")
            xdotool("key", "space")
            quit_pressed = time.time()
        took = timed_exit(app, quit_pressed, 3, 10, "the program still ran 10 s after Quit", "exit status %d",
                          "the program took %.1f s to quit")
        app = None
        print("PASS: window at once, menu after Space, quit in %.2f s, all with the sound server stopped" % took)
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"))
        return 1
    finally:
        end(app, signal.SIGKILL)
        end(jack)
        end(watchdog)
        end(display_server)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
