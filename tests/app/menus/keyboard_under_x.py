#!/usr/bin/python3
"""A keyboard user in the real program: key presses sent through X (xdotool, XTEST) under a private
X server, a private D-Bus session with its accessibility bus and a private JACK dummy server; what
has the focus, the rack and the play position are read over AT-SPI.

  keyboard_under_x.py MARROWDECK REVIEW_FOLDER

Tab to the dock's "Rack effects" tab and Return chooses it; Tab to "Compressor" in the built-in
effects, Space and then Return each add a compressor (the rack's picker lists them), the focus stays
on the button and playback does not start; Space on the waveform plays, and a second Space pauses;
Tab reaches the plug-in library's list and Return adds its current row's plug-in. A picture goes
to the review folder. The servers are ended on every way out.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_under_x import children, run_program, wait, walk  # noqa: E402
from journeys_under_x import Failed  # noqa: E402

# Longer than a Tab chain of the window, dock tabs included.
MOST_STOPS = 400
# How long playback must show before a key is taken to have left it alone.
STILL = 1.5


def keyboard_journey(window, app, env, review):
    import pyatspi

    def key(*names):
        subprocess.run(["xdotool", "key", "--delay", "40"] + list(names), env=env, check=True)

    # The focus as the program announces it (a walk of the whole tree at every stop would take
    # minutes); the first one is looked for in the tree.
    from gi.repository import GLib
    announced = [None]

    def on_focus(event):
        if event.detail1:
            announced[0] = event.source

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

    def pump(seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not GLib.MainContext.default().iteration(False):
                time.sleep(0.01)

    def focused():
        pump(0.05)
        if announced[0] is not None:
            return announced[0]
        found = []

        def visit(element, states):
            if not found and states.contains(pyatspi.STATE_FOCUSED):
                found.append(element)

        walk(window, visit)
        return found[0] if found else None

    def name(element):
        try:
            return element.name or ""
        except Exception:
            return ""

    def named(text, roles=None):
        found = []

        def visit(element, states):
            if not found and element.name == text and (roles is None or element.getRole() in roles):
                found.append(element)

        walk(window, visit)
        return found[0] if found else None

    def tab_to(text):
        """Tab until the control named `text` has the focus."""
        for _ in range(MOST_STOPS):
            if name(focused()) == text:
                return
            previous = announced[0]
            key("Tab")
            # Until the next stop has been announced.
            deadline = time.time() + 2
            while announced[0] is previous and time.time() < deadline:
                pump(0.02)
        raise Failed("Tab never reached \"%s\"" % text)

    ruler = []

    def play_position():
        if not ruler:
            ruler.extend(filter(None, [named("Playback time ruler")]))
        return ruler[0].description if ruler else None

    def playing():
        """Whether the play position moves within STILL seconds."""
        start = play_position()
        deadline = time.time() + STILL
        while time.time() < deadline:
            if play_position() != start:
                return True
            time.sleep(0.1)
        return False

    def rack_size():
        picker = named("Rack slot", (pyatspi.ROLE_COMBO_BOX,))
        if picker is None:
            return 0
        items = [item for child in children(picker) for item in ([child] + children(child))
                 if item is not None and item.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM)]
        return len([item for item in items if " · " in name(item)])

    wait("the built-in effects", lambda: named("Play or pause · Space"), 60)
    # The window takes the keys once something in it has the focus.
    wait("a control with the focus", lambda: focused() is not None or key("Tab"), 30)

    tab_to("Rack effects")
    key("Return")
    wait("the built-in effects", lambda: named("Compressor", (pyatspi.ROLE_PUSH_BUTTON,)), 30)
    tab_to("Compressor")
    report = []
    for count, press in ((1, "space"), (2, "Return")):
        key(press)
        wait("compressor %d in the rack after %s" % (count, press), lambda: rack_size() >= count, 30)
        if playing():
            report.append("%s on \"Compressor\" started playback" % press)
        now = focused()
        if name(now) != "Compressor" or not now.getState().contains(pyatspi.STATE_FOCUSED):
            report.append("%s on \"Compressor\" left the focus on \"%s\"" % (press, name(now)))

    tab_to("Waveform")
    key("space")
    wait("playback from Space on the waveform", playing, 30)
    key("space")
    # Paused: the position stops (a moment for the last tick).
    time.sleep(0.3)
    if playing():
        report.append("a second Space on the waveform did not pause")

    # Last, as the plug-in's own window opens over the main one.
    before = rack_size()
    tab_to("Plug-in effects list")
    key("Return")
    wait("the plug-in added", lambda: rack_size() > before, 60)
    subprocess.run(["import", "-window", "root", os.path.join(review, "keyboard-under-x.png")], env=env)
    if report:
        raise Failed("\n".join(report))
    return ("PASS: through X key presses: Space and Return pressed \"Compressor\" with the focus kept and no "
            "playback, Space on the waveform played and paused, Return added a plug-in from the library's list")


if __name__ == "__main__":
    if len(sys.argv) == 3 and not shutil.which("xdotool"):
        print("SKIP: xdotool is missing")
        sys.exit(77)
    sys.exit(run_program("keyboard", keyboard_journey))
