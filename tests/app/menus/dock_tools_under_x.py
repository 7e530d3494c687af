#!/usr/bin/python3
"""Dock tools opened from their menu items in the real program, at its default window size, under
a private X server, D-Bus session and JACK dummy server, found and pressed by their accessible
names over AT-SPI; after each press the window must still answer.

  dock_tools_under_x.py MARROWDECK REVIEW_FOLDER
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_under_x import children, find, run_program, wait  # noqa: E402
from journeys_under_x import Failed  # noqa: E402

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


def press_tools(window, app, env, review):
    import pyatspi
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
    return "PASS: %s; the window answered after each" % "; ".join(done)


if __name__ == "__main__":
    sys.exit(run_program("docktools", press_tools))
