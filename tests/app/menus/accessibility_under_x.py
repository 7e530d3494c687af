#!/usr/bin/python3
"""The real program as a screen reader reads it: over AT-SPI, under a private X server (Xvfb), a
private D-Bus session with its own accessibility bus, and a private JACK dummy server.

  accessibility_under_x.py MARROWDECK REVIEW_FOLDER

Each dock tab is chosen through its accessible action (the tabs must offer one); then the window's
tree is walked: no control a user can reach reads as a nameless filler, no container in the Tab
chain is nameless, every control has a name, and every slider, dial or level meter a value. The
current dock tab, document tab, detail page and editor tool read as selected or checked, and follow
a choice; a tool window reads as a frame named for its tool; the computer browser's folder (the
program's home folder is the scratch folder) reads as a table with its Name and Type headers and each
row's name and kind. The servers are ended on every way out.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from journeys_under_x import Failed, end, start_jack  # noqa: E402
from under_x import print_failure  # noqa: E402
from xvfb import start_display  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The dock's tabs as drawn, in their first order.
TABS = ["Direct", "Rack effects", "Spectrum", "Metadata", "Loudness", "Edit", "Repair", "Timing", "Spatial",
        "Files", "Commands"]


def start_session_bus(env):
    """A private session bus and its accessibility bus; returns (processes, address)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env)
    address = bus.stdout.readline().decode().strip()
    if not address:
        end(bus)
        raise Failed("dbus-daemon gave no address")
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=dict(env, DBUS_SESSION_BUS_ADDRESS=address))
    return [launcher, bus], address


def desktop_session(display, name, scratch):
    """The program's environment on the display: the private JACK server `name`, private folders under
    `scratch`, the accessibility bridge on and a session bus of its own, which this process's client
    library uses too. Returns the environment and the bus processes to end."""
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", JACK_DEFAULT_SERVER=name,
               XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_RUNTIME_DIR=scratch, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0",
               HOME=scratch)
    buses, address = start_session_bus(env)
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    # The client library reads the bus from the environment when first used.
    os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=scratch)
    return env, buses


def wait(what, test, timeout=60):
    deadline = time.time() + timeout
    while True:
        found = test()
        if found:
            return found
        if time.time() > deadline:
            raise Failed("timed out waiting for " + what)
        time.sleep(0.2)


def children(element):
    try:
        return [element.getChildAtIndex(i) for i in range(element.childCount)]
    except Exception:  # an element that went away while it was read
        return []


def walk(element, visit, depth=0, seen=None):
    seen = set() if seen is None else seen
    if element is None or depth > 80:
        return
    try:
        key = (element.get_process_id(), element.path if hasattr(element, "path") else id(element))
        states = element.getState()
    except Exception:
        return
    if key in seen:
        return
    seen.add(key)
    import pyatspi
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    visit(element, states)
    for child in children(element):
        walk(child, visit, depth + 1, seen)


def main_window(app):
    """The main window of the program started as `app`, once it is on the accessibility bus."""
    import pyatspi

    def application():
        for each in children(pyatspi.Registry.getDesktop(0)):
            try:
                if each is not None and each.get_process_id() == app.pid:
                    return each
            except Exception:
                pass
        return None

    program = wait("the program on the accessibility bus", application, 90)
    return wait("the main window", lambda: next((w for w in children(program)
                                                if w is not None and w.getRole() == pyatspi.ROLE_FRAME), None), 60)


def actions(element):
    try:
        action = element.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def problems(window):
    import pyatspi
    value_roles = {pyatspi.ROLE_SLIDER, pyatspi.ROLE_DIAL, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PROGRESS_BAR,
                   pyatspi.ROLE_LEVEL_BAR}
    found, reached = [], [0]

    def visit(element, states):
        role = element.getRole()
        name = element.name or ""
        here = "%s \"%s\"" % (element.getRoleName(), name)
        try:
            here += " in \"%s\"" % (element.parent.name or element.parent.getRoleName())
        except Exception:
            pass
        reachable = states.contains(pyatspi.STATE_FOCUSABLE) or any(a not in ("SetFocus", "setFocus")
                                                                   for a in actions(element))
        # A focusable filler with children is a scrolling container; one without is a painted control
        # that says nothing about itself.
        if reachable and role in (pyatspi.ROLE_FILLER, pyatspi.ROLE_UNKNOWN) and element.childCount == 0:
            found.append(here + ": no role")
        # A container that takes the focus says what it holds.
        if states.contains(pyatspi.STATE_FOCUSABLE) and role in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL,
                                                                  pyatspi.ROLE_SCROLL_PANE) \
                and element.childCount > 0 and not name.strip():
            found.append(here + ": a nameless container in the Tab chain")
        # Scroll bars are the toolkit's own, read through the area they scroll.
        if reachable and role not in (pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_PANEL,
                                      pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_SCROLL_BAR) \
                and not name.strip():
            found.append(here + ": no name")
        if reachable:
            reached[0] += 1
        if role in value_roles:
            try:
                element.queryValue().currentValue
            except NotImplementedError:
                text = ""
                try:
                    text = element.queryText().getText(0, -1)
                except NotImplementedError:
                    pass
                if not text:
                    found.append(here + ": no value")

    walk(window, visit)
    return sorted(set(found)), reached[0]


def find(root, name, roles):
    match = []

    def visit(element, states):
        if not match and element.name == name and element.getRole() in roles:
            match.append(element)

    walk(root, visit)
    return match[0] if match else None


def run_program(prefix, body):
    """Starts the program on a 4 s tone under a private X server, D-Bus session with its
    accessibility bus and JACK dummy server, finds its main window over AT-SPI and hands it to
    `body(window, app, env, review)`, which returns the PASS line or raises Failed. Exit status as
    ctest expects (0 pass, 1 fail, 2 usage, 77 skipped)."""
    if len(sys.argv) != 3:
        print(sys.modules["__main__"].__doc__)
        return 2
    marrowdeck, review = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "dbus-daemon", LAUNCHER, "sox", "jackd", "jack_lsp"):
        if not shutil.which(tool) and not os.access(tool, os.X_OK):
            print("SKIP: %s is missing" % tool)
            return 77
    scratch = tempfile.mkdtemp(prefix="tq-%s." % prefix, dir=os.environ.get("TQ_TEST_SCRATCH"))
    name = "tq-%s-%d" % (prefix, os.getpid())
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
        env, buses = desktop_session(display, name, scratch)
        servers = buses + servers
        try:
            import pyatspi
        except ImportError:
            print("SKIP: python3-pyatspi is missing")
            return 77
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", os.path.join(scratch, "tone.wav"), "synth", "4",
                        "sine", "440", "gain", "-6"], check=True)
        app = subprocess.Popen([marrowdeck, "tone.wav"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "app.log"), "ab"))

        window = main_window(app)
        print(body(window, app, env, review))
        return 0
    except Failed as failure:
        print_failure(failure, os.path.join(scratch, "app.log"), 3000)
        return 1
    finally:
        end(app)
        for server in servers:
            end(server)
        shutil.rmtree(scratch, ignore_errors=True)


def state_problems(window, program):
    """What a screen reader would hear wrong about which tab, page and tool is the current one,
    and about a tool window."""
    import pyatspi
    found = []

    def state(name, role, wanted):
        element = find(window, name, (role,))
        if element is None:
            found.append("no %s \"%s\"" % (role, name))
            return None
        if wanted is not None and not element.getState().contains(wanted):
            found.append("%s not %s" % (name, pyatspi.stateToString(wanted)))
        return element

    def unset(name, role, flag):
        element = find(window, name, (role,))
        if element is not None and element.getState().contains(flag):
            found.append("%s %s as well" % (name, pyatspi.stateToString(flag)))

    dock_tab = state("Commands", pyatspi.ROLE_PAGE_TAB, pyatspi.STATE_SELECTED)
    unset("Spectrum", pyatspi.ROLE_PAGE_TAB, pyatspi.STATE_SELECTED)
    if dock_tab is not None and (dock_tab.parent.getRole() != pyatspi.ROLE_PAGE_TAB_LIST or not dock_tab.parent.name):
        found.append("the dock's tabs are in no named tab list")
    state("tone.wav", pyatspi.ROLE_PAGE_TAB, pyatspi.STATE_SELECTED)
    state("Controls", pyatspi.ROLE_PAGE_TAB, pyatspi.STATE_SELECTED)
    unset("Analysis", pyatspi.ROLE_PAGE_TAB, pyatspi.STATE_SELECTED)
    state("Pointer", pyatspi.ROLE_PUSH_BUTTON, pyatspi.STATE_CHECKED)
    hand = state("Hand", pyatspi.ROLE_PUSH_BUTTON, None)
    if hand is not None:
        hand.queryAction().doAction(0)
        try:
            wait("Hand checked", lambda: hand.getState().contains(pyatspi.STATE_CHECKED), 20)
        except Failed as failure:
            found.append(str(failure))
        unset("Pointer", pyatspi.ROLE_PUSH_BUTTON, pyatspi.STATE_CHECKED)
    compare = find(window, "Original or edited", (pyatspi.ROLE_PUSH_BUTTON,))
    if compare is None or not (compare.description or "").startswith("B · Edited"):
        found.append("the original / edited switch is not named for what it does with its value described")
    # A tool in a window of its own.
    item = menu_item(window, "About Lorvane Brindlewick")
    if item is None:
        found.append("no menu item About Lorvane Brindlewick")
    else:
        item.queryAction().doAction(0)
        try:
            tool = wait("the About window", lambda: next((w for w in children(program) if w is not None and
                                                           w.name == "About Lorvane Brindlewick"), None), 30)
            if tool.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
                found.append("the About window reads as %s" % tool.getRoleName())
        except Failed as failure:
            found.append(str(failure))
    return found


def browser_problems(window):
    """What a screen reader would hear wrong about the computer browser's folder list: it is a table
    whose columns are headed Name and Type, and whose rows give each item's name and kind."""
    import pyatspi
    item = menu_item(window, "Browse Computer…")
    if item is None:
        return ["no menu item Browse Computer…"]
    item.queryAction().doAction(0)
    try:
        folder = wait("the browser's folder list",
                      lambda: find(window, "Folder contents", (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST,
                                                                pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE)), 30)
    except Failed as failure:
        return [str(failure)]
    if folder.getRole() != pyatspi.ROLE_TABLE:
        return ["the browser's folder list reads as %s, not a table" % folder.getRoleName()]
    found = []
    table = folder.queryTable()
    headers = [table.getColumnDescription(i) for i in range(table.nColumns)]
    if headers != ["Name", "Type"]:
        found.append("the browser's columns read as %s" % headers)
    header = [table.getColumnHeader(i) for i in range(table.nColumns)]
    if [each.name if each is not None else None for each in header] != ["Name", "Type"]:
        found.append("the browser's column headers read as %s" % [each.name if each else None for each in header])
    rows = {}
    for row in range(table.nRows):
        cells = [table.getAccessibleAt(row, column) for column in range(table.nColumns)]
        rows[cells[0].name if cells and cells[0] is not None else None] = \
            [cell.name if cell is not None else None for cell in cells]
    # The scratch folder: the tone, and the folders the program's own data lives in.
    for name, kind in (("tone.wav", "WAV"), ("config", "Folder")):
        if rows.get(name) != [name, kind]:
            found.append("the browser's row %s reads as %s (rows: %s)" % (name, rows.get(name), sorted(rows)))
    browsing, _ = problems(window)
    return found + ["browser: " + problem for problem in browsing]


def menu_item(element, name, depth=0):
    """The menu item called `name` (its shortcut text aside) under `element`; closed menus are
    searched too."""
    import pyatspi
    if element is None or depth > 6:
        return None
    try:
        if element.getRole() == pyatspi.ROLE_MENU_ITEM and element.name.split("\t")[0] == name:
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


def check_tabs(window, app, env, review):
    import pyatspi
    buttons = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PAGE_TAB)
    wait("the dock's tabs", lambda: find(window, "Spectrum", buttons), 60)
    report, reached_all, chosen = [], [], []
    for tab in TABS:
        button = find(window, tab, buttons)
        if button is None:
            continue
        names = actions(button)
        if not names:
            report.append("tab %s: no action" % tab)
            continue
        button.queryAction().doAction(0)
        time.sleep(1.0)
        chosen.append(tab)
        found, reached = problems(window)
        reached_all.append(reached)
        report += ["tab %s: %s" % (tab, problem) for problem in found]
    if "Rack effects" not in chosen:
        report.append("no tab named \"Rack effects\"")
    if len(chosen) < 5:
        report.append("only %d tabs found: %s" % (len(chosen), ", ".join(chosen)))
    report += state_problems(window, window.parent)
    report += browser_problems(window)
    subprocess.run(["import", "-window", "root", os.path.join(review, "accessibility-under-x.png")], env=env)
    if report:
        raise Failed("\n".join(report))
    return ("PASS: %d dock tabs chosen through their actions; %s controls reached per tab, each with a role, "
            "a name and its value; the current tab, page and tool read as selected or checked; a tool "
            "window reads as a frame named for its tool; the browser's folder reads as a table of names and "
            "kinds under its headers" % (len(chosen), "/".join(str(r) for r in reached_all)))


if __name__ == "__main__":
    sys.exit(run_program("accessibility", check_tabs))
