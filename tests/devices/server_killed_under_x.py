#!/usr/bin/python3
"""The sound server killed and started again under the real program, under a private X server
(Xvfb), a private D-Bus session with its accessibility bus and a private JACK dummy server (its own
name, made the program's default server); keys and clicks go through X (xdotool, XTEST), what the
window shows is read over AT-SPI. Every wait polls; none is a fixed sleep.

  server_killed_under_x.py MARROWDECK REVIEW_FOLDER

The editor: `Marrowdeck tone.wav`, Space plays (the play head moves, Play reads as pressed); the
server is killed (SIGKILL: no goodbye to its clients); within a few seconds the status line reads
"The output device disconnected. Choose a connected device in Audio devices & recording." and Play
no longer reads as pressed. The server is started again under the same name; Space plays again: the
play head moves and the program's output ports are on the new server.

The computer browser: "Browse Computer…"; a click on tone.wav, a click on "Preview audio": the
button reads "Pause preview" and the preview position moves; the server is killed; within a few
seconds the browser's own message line says the same words and the button reads "Preview audio";
the server back, a click previews again.

The servers are ended on every way out, also when this script is killed (watchdogs do it then).
A picture of each loss goes to the review folder.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "app", "menus"))
from accessibility_under_x import LAUNCHER, children, desktop_session, main_window, menu_item, wait, walk  # noqa: E402
from journeys_under_x import Failed, end, start_jack  # noqa: E402
from under_x import print_failure  # noqa: E402
from xvfb import start_display  # noqa: E402

DISCONNECTED = "The output device disconnected. Choose a connected device in Audio devices & recording."
PLAY = "Play or pause · Space"


def name_of(element):
    try:
        return element.name or ""
    except Exception:
        return ""


def everything(root, test):
    """The showing elements under `root` for which test(element) holds."""
    found = []

    def visit(element, states):
        try:
            if test(element):
                found.append(element)
        except Exception:
            pass

    walk(root, visit)
    return found


def first(root, test):
    found = everything(root, test)
    return found[0] if found else None


def has_state(element, state):
    try:
        return element.getState().contains(state)
    except Exception:
        return False


def journey(marrowdeck, review, scratch, name):
    import pyatspi
    servers, app, display = [], None, None
    jack = [None, None]

    def start_server():
        jack[0], jack[1] = start_jack(name, open(os.path.join(scratch, "jackd.log"), "ab"))

    def kill_server():
        server, watchdog = jack
        end(watchdog)
        server.send_signal(signal.SIGKILL)
        server.wait()
        jack[0] = jack[1] = None
        return time.time()

    try:
        start_server()
        display_server, display = start_display()
        if not display_server:
            print("SKIP: no X server")
            return 77
        servers.append(display_server)
        env, buses = desktop_session(display, name, scratch)
        servers = buses + servers
        # Long enough that nothing reaches its end while the server is away.
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", os.path.join(scratch, "tone.wav"), "synth", "120",
                        "sine", "440", "gain", "-6"], check=True)
        app = subprocess.Popen([marrowdeck, "tone.wav"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "ab"))

        def key(*names):
            subprocess.run(["xdotool", "key", "--delay", "40"] + list(names), env=env, check=True)

        def click(element):
            x, y, w, h = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], env=env,
                           check=True)

        def alive():
            if app.poll() is not None:
                raise Failed("the program ended (exit status %d)" % app.returncode)

        window = main_window(app)
        play = wait("the Play control", lambda: first(window, lambda e: e.name == PLAY and
                                                      e.getRole() == pyatspi.ROLE_PUSH_BUTTON), 60)
        ruler = wait("the time ruler", lambda: first(window, lambda e: e.name == "Playback time ruler"), 30)

        def pressed():
            return has_state(play, pyatspi.STATE_CHECKED) or has_state(play, pyatspi.STATE_PRESSED)

        def position():
            try:
                return ruler.description or ""
            except Exception:
                return ""

        def moves():
            """The play head moves (its time changes twice, so one late step does not count)."""
            seen = [position()]
            deadline = time.time() + 3
            while time.time() < deadline:
                now = position()
                if now != seen[-1]:
                    seen.append(now)
                    if len(seen) >= 3:
                        return True
                time.sleep(0.1)
            return False

        def saying(root, text):
            return everything(root, lambda e: e.name == text and e.getRole() == pyatspi.ROLE_LABEL)

        def program_ports():
            listed = subprocess.run(["jack_lsp"], env=dict(os.environ, JACK_DEFAULT_SERVER=name,
                                                           JACK_NO_START_SERVER="1"),
                                    capture_output=True, text=True).stdout.split("\n")
            return [port for port in listed if port and not port.startswith("system:")]

        # The window takes keys once something in it has the focus; Space is the waveform's, where
        # a focused button would take it as its own press.
        wait("a control with the focus", lambda: first(window, lambda e: has_state(e, pyatspi.STATE_FOCUSED))
             or key("Tab"), 30)
        waveform = wait("the waveform", lambda: first(window, lambda e: e.name == "Waveform"), 30)
        wait("the waveform with the focus", lambda: has_state(waveform, pyatspi.STATE_FOCUSED) or
             waveform.queryComponent().grabFocus() and False, 10)

        # The editor's playback.
        key("space")
        wait("playback from Space (Play pressed, the play head moving)", lambda: pressed() and moves(), 30)
        killed = kill_server()
        # Play first (one element read): the stop and the words come in the same step; a walk of the
        # whole window for the words takes seconds on a loaded machine.
        wait("Play back to Play", lambda: alive() or not pressed(), 10)
        wait("the loss told in the status line", lambda: saying(window, DISCONNECTED), 30)
        told = time.time() - killed
        if moves():
            raise Failed("the play head still moves with the server gone")
        subprocess.run(["import", "-window", "root", os.path.join(review, "server-killed-transport.png")], env=env)

        start_server()
        key("space")
        wait("playback on the server that came back", lambda: alive() or (pressed() and moves()), 30)
        ports = wait("the program's output ports on the new server", program_ports, 10)
        key("space")
        wait("playback paused", lambda: not pressed(), 10)

        # The computer browser's preview.
        item = menu_item(window, "Browse Computer…")
        if item is None:
            raise Failed("no menu item Browse Computer…")
        item.queryAction().doAction(0)
        browser = wait("the computer browser", lambda: first(window, lambda e: e.name == "Browse computer" and
                                                             e.getRole() != pyatspi.ROLE_PAGE_TAB and
                                                             e.childCount > 3), 30)
        folder = wait("the browser's folder list", lambda: first(browser, lambda e: e.name == "Folder contents"), 30)
        table = folder.queryTable()
        row = wait("tone.wav listed", lambda: next((table.getAccessibleAt(r, 0) for r in range(table.nRows)
                                                   if name_of(table.getAccessibleAt(r, 0)) == "tone.wav"), None), 30)
        click(row)

        def preview_button(text):
            return first(browser, lambda e: e.name == text and e.getRole() == pyatspi.ROLE_PUSH_BUTTON)

        start = wait("\"Preview audio\" enabled", lambda: (lambda b: b if b is not None and
                                                          has_state(b, pyatspi.STATE_ENABLED) else None)(
                                                              preview_button("Preview audio")), 30)
        slider = first(browser, lambda e: e.name == "Preview position")
        if slider is None:
            raise Failed("no preview position slider")

        def previewing():
            if preview_button("Pause preview") is None:
                return False
            at = slider.queryValue().currentValue
            deadline = time.time() + 3
            while time.time() < deadline:
                if slider.queryValue().currentValue > at:
                    return True
                time.sleep(0.1)
            return False

        click(start)
        wait("the preview playing", lambda: alive() or previewing(), 30)
        if saying(window, DISCONNECTED):
            raise Failed("the loss is still told before the second one")
        killed = kill_server()
        wait("the preview control back to \"Preview audio\"", lambda: alive() or preview_button("Preview audio"), 10)
        wait("the loss told in the browser's message line", lambda: saying(browser, DISCONNECTED), 30)
        preview_told = time.time() - killed
        if len(saying(window, DISCONNECTED)) != 1:
            raise Failed("the browser's loss is told %d times in the window" % len(saying(window, DISCONNECTED)))
        subprocess.run(["import", "-window", "root", os.path.join(review, "server-killed-preview.png")], env=env)

        start_server()
        click(preview_button("Preview audio"))
        wait("the preview on the server that came back", lambda: alive() or previewing(), 30)
        alive()
        return ("PASS: the killed server told in the status line after %.1f s, Play back to Play, and Space "
                "played again on its return (ports %s); the preview told it in the browser after %.1f s and "
                "played again on its return" % (told, ", ".join(ports), preview_told))
    except Failed:
        if display:
            subprocess.run(["import", "-window", "root", os.path.join(review, "server-killed-failure.png")],
                           env=dict(os.environ, DISPLAY=display), capture_output=True)
        raise
    finally:
        end(app)
        for process in jack + servers:
            end(process)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "dbus-daemon", LAUNCHER, "sox", "jackd", "jack_lsp"):
        if not shutil.which(tool) and not os.access(tool, os.X_OK):
            print("SKIP: %s is missing" % tool)
            return 77
    # Not imported yet: the client library takes its bus from the environment when first imported.
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is missing")
        return 77
    os.makedirs(review, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="tq-killed-x.", dir=os.environ.get("TQ_TEST_SCRATCH"))
    name = "tq-killed-x-%d" % os.getpid()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        result = journey(marrowdeck, review, scratch, name)
        if isinstance(result, int):
            return result
        print(result)
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"), 3000)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
