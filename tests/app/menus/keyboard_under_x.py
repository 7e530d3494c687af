#!/usr/bin/python3
"""A keyboard user in the real program: key presses sent through X (xdotool, XTEST) under a private
X server, a private D-Bus session with its accessibility bus and a private JACK dummy server; what
has the focus, the rack and the play position are read over AT-SPI.

  keyboard_under_x.py MARROWDECK REVIEW_FOLDER

Tab to the dock's "Rack effects" tab and Return chooses it; Tab to "Compressor" in the built-in
effects, Space and then Return each add a compressor (the rack's picker lists them), the focus stays
on the button and playback does not start; Space and Escape in the rack picker's open list never
play and leave the focus on the picker; Space on "Preview" and on "Apply to audio" leave the focus
on a control (never nothing or a container); Space on the waveform plays, and a second Space pauses;
F6 goes round the window's five areas back to the waveform, Shift+F6 back; "Right dock" reads as
pressed while the dock shows, Play only while playing;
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

    containers = (pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_VIEWPORT,
                  pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG, pyatspi.ROLE_PAGE_TAB_LIST,
                  pyatspi.ROLE_SECTION, pyatspi.ROLE_GROUPING, pyatspi.ROLE_UNKNOWN)

    def on_a_control(after):
        """The focus after a command: on a control that says it has it, never on nothing or a
        container."""
        pump(0.5)
        now = focused()
        if now is None:
            report.append("after %s nothing has the focus" % after)
            return None
        try:
            role, states = now.getRole(), now.getState()
        except Exception:
            report.append("after %s the focus is on a control that went" % after)
            return None
        if role in containers or not states.contains(pyatspi.STATE_FOCUSED):
            report.append("after %s the focus is on the container \"%s\" (%s)" % (after, name(now), now.getRoleName()))
        return now

    # A closed drop-down reads its choice.
    picker = named("Rack slot", (pyatspi.ROLE_COMBO_BOX,))
    try:
        shown = picker.queryText().getText(0, -1) if picker is not None else None
    except Exception:
        shown = None
    if not shown or "Compressor" not in shown:
        report.append("the closed \"Rack slot\" drop-down reads %r, not its choice" % shown)

    # Space in an open drop-down acts in its list only: no playback, and the picker keeps the focus
    # once its list is closed.
    tab_to("Rack slot")
    for press in ("space", "Escape"):
        key("alt+Down")
        pump(0.5)
        key(press)
        if playing():
            report.append("%s in the open \"Rack slot\" list started playback" % press)
        key("Escape")
        now = on_a_control("%s in the open \"Rack slot\" list" % press)
        if now is not None and name(now) != "Rack slot":
            report.append("after %s in the open list the focus went to \"%s\"" % (press, name(now)))

    # Preview, then Apply from the keys: the focus stays on the control that ran it (Apply's panel
    # is built anew: its control of the same name, else the nearest in its place).
    tab_to("Preview")
    key("space")
    pump(1.0)
    now = on_a_control("Space on \"Preview\"")
    if now is not None and name(now) != "Preview":
        report.append("after Space on \"Preview\" the focus went to \"%s\"" % name(now))
    key("space")
    pump(0.5)
    tab_to("Apply to audio")
    key("space")
    wait("the chain applied", lambda: rack_size() == 0, 60)
    on_a_control("Space on \"Apply to audio\"")
    if playing():
        report.append("Space on \"Apply to audio\" started playback")

    def pressed(element):
        try:
            states = element.getState()
        except Exception:
            return None
        return states.contains(pyatspi.STATE_PRESSED) or states.contains(pyatspi.STATE_CHECKED)

    # Toggles say their state: the right dock shows, Play is not pressed while stopped.
    for text, on in (("Right dock", True), ("Play or pause · Space", False)):
        if pressed(named(text)) is not on:
            report.append("\"%s\" does not read as %s" % (text, "pressed" if on else "not pressed"))

    tab_to("Waveform")
    key("space")
    wait("playback from Space on the waveform", playing, 30)
    if not pressed(named("Play or pause · Space")):
        report.append("\"Play or pause\" does not read as pressed while playing")
    key("space")
    # Paused: the position stops (a moment for the last tick).
    time.sleep(0.3)
    if playing():
        report.append("a second Space on the waveform did not pause")

    # F6 goes from area to area: round the five, back to the waveform; Shift+F6 goes back.
    visited = []
    for _ in range(5):
        key("F6")
        now = on_a_control("F6")
        visited.append(name(now) if now is not None else None)
    if visited[-1] != "Waveform" or len(set(visited)) != 5:
        report.append("F6 went through %s" % visited)
    key("shift+F6")
    now = on_a_control("Shift+F6")
    if now is None or name(now) != visited[-2]:
        report.append("Shift+F6 from the waveform went to \"%s\", not \"%s\"" % (name(now), visited[-2]))

    # Last, as the plug-in's own window opens over the main one.
    before = rack_size()
    tab_to("Plug-in effects list")
    key("Return")
    wait("the plug-in added", lambda: rack_size() > before, 60)
    subprocess.run(["import", "-window", "root", os.path.join(review, "keyboard-under-x.png")], env=env)
    if report:
        raise Failed("\n".join(report))
    return ("PASS: through X key presses: Space and Return pressed \"Compressor\" with the focus kept and no "
            "playback, keys in an open list stayed there, Preview and Apply kept the focus on a control, Space on "
            "the waveform played and paused, F6 went round the window's areas, Return added a plug-in from the library's list")


if __name__ == "__main__":
    if len(sys.argv) == 3 and not shutil.which("xdotool"):
        print("SKIP: xdotool is missing")
        sys.exit(77)
    sys.exit(run_program("keyboard", keyboard_journey))
