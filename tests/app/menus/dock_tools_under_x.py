#!/usr/bin/python3
"""Dock tools opened from their menu items in the real program, at its default window size, under
a private X server, D-Bus session and JACK dummy server, found and pressed by their accessible
names over AT-SPI; after each press the window must still answer.

  dock_tools_under_x.py MARROWDECK REVIEW_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_under_x import LAUNCHER, children, find, start_session_bus, wait  # noqa: E402
from journeys_under_x import Failed, end, start_jack  # noqa: E402
from xvfb import start_display  # noqa: E402

# Menu item, the control the tool shows, the primary action pressed, and a text that shows once the
# action took effect (None: the window answering is the check).
TOOLS = [
    ("Loop Builder…", "Find seam", "Find seam", None),
    # The default tool's edit lands in the document's history.
    ("Restoration & Mastering…", "Apply", "Apply", "Impulse Clean"),
    ("Restoration & Mastering…", "Apply", "Bypass", None),
]
# Generous for a loaded two-core machine: each is a deadline, not a pause.
STEP = 45


def menu_item(element, name, depth=0):
    """The menu item called `name` under `element`; closed menus are searched too."""
    import pyatspi
    if element is None or depth > 6:
        return None
    try:
        role = element.getRole()
        if role == pyatspi.ROLE_MENU_ITEM and element.name == name:
            return element
    except Exception:
        return None
    for child in children(element):
        try:
            if depth == 0 or child.getRole() in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU,
                                                 pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_POPUP_MENU):
                found = menu_item(child, name, depth + 1)
                if found is not None:
                    return found
        except Exception:
            pass
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "dbus-daemon", LAUNCHER, "sox", "jackd", "jack_lsp"):
        if not shutil.which(tool) and not os.access(tool, os.X_OK):
            print("SKIP: %s is missing" % tool)
            return 77
    scratch = tempfile.mkdtemp(prefix="tq-docktools.", dir=os.environ.get("TQ_TEST_SCRATCH"))
    name = "tq-docktools-%d" % os.getpid()
    servers, app = [], None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        os.makedirs(review, exist_ok=True)
        jack, watchdog = start_jack(name, open(os.path.join(scratch, "jackd.log"), "wb"))
        servers += [watchdog, jack]
        display_server, display = start_display()
        if not display_server:
            print("SKIP: no X server")
            return 77
        servers.append(display_server)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", JACK_DEFAULT_SERVER=name,
                   XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_RUNTIME_DIR=scratch, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
        buses, address = start_session_bus(env)
        servers = buses + servers
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=scratch)
        try:
            import pyatspi
        except ImportError:
            print("SKIP: python3-pyatspi is missing")
            return 77
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", os.path.join(scratch, "tone.wav"), "synth", "4",
                        "sine", "440", "gain", "-6"], check=True)
        app = subprocess.Popen([marrowdeck, "tone.wav"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "ab"))

        def application():
            for each in children(pyatspi.Registry.getDesktop(0)):
                try:
                    if each is not None and each.get_process_id() == app.pid:
                        return each
                except Exception:
                    pass
            return None

        program = wait("the program on the accessibility bus", application, 90)
        window = wait("the main window", lambda: next((w for w in children(program)
                                                      if w is not None and w.getRole() == pyatspi.ROLE_FRAME), None), 60)
        buttons = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
        # The document is open once the dock's tabs and the editor show.
        wait("the dock's tabs", lambda: find(window, "Spectrum", buttons), STEP)

        def answers():
            # A round trip to the program's main thread: the window's extent read over AT-SPI.
            if app.poll() is not None:
                raise Failed("the program ended (exit %s)" % app.returncode)
            try:
                extent = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                return extent.width > 0
            except Exception:
                return False

        done = []
        for item, shown, press, effect in TOOLS:
            entry = wait("the menu item " + item, lambda: menu_item(window, item), STEP)
            entry.queryAction().doAction(0)
            wait(shown + " after " + item, lambda: find(window, shown, buttons), STEP)
            control = find(window, press, buttons)
            if control is None:
                raise Failed("%s shows no %s" % (item, press))
            # The press waits for its answer; a dialog is not expected from these actions.
            control.queryAction().doAction(0)
            wait("the window to answer after " + press, answers, STEP)
            wait(shown + " still shown after " + press, lambda: find(window, shown, buttons), STEP)
            if effect:
                wait("\"%s\" after %s" % (effect, press), lambda: find(window, effect, (pyatspi.ROLE_LABEL,)), STEP)
            done.append("%s ▸ %s" % (item, press))
        subprocess.run(["import", "-window", "root", os.path.join(review, "dock-tools-under-x.png")], env=env)
        print("PASS: %s; the window answered after each" % "; ".join(done))
        return 0
    except Failed as failure:
        print("FAIL: %s" % failure)
        log = os.path.join(scratch, "app.log")
        if os.path.exists(log):
            sys.stdout.write(open(log, errors="replace").read()[-3000:])
        return 1
    finally:
        end(app)
        for server in servers:
            end(server)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
