#!/usr/bin/python3
"""Every tool the workspace dock holds, opened in the real program at its default window size as a
user opens it (its menu item, else its dock tab or the button that shows it), under a private X
server, D-Bus session and JACK dummy server; each tool's primary action is pressed through its
accessible action over AT-SPI and must take effect where a user sees it: a history row, a status
or a label that changes, a file written and read back by ffprobe. File dialogs are the
program's own, driven over AT-SPI: a path typed into the name field, then the accept button.

  dock_tools_under_x.py MARROWDECK REVIEW_FOLDER

A picture of the window after each tool goes to the review folder (dock-tools-under-x-TOOL.png).
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_under_x import children, menu_item, run_program, wait, walk  # noqa: E402
from journeys_under_x import Failed  # noqa: E402

# Generous for a loaded two-core machine: each is a deadline, not a pause.
STEP = 45


def matches(element, name, roles):
    """Whether the element is named `name` (a string, or a compiled pattern searched in the name)
    and has one of `roles` (any role when None)."""
    try:
        if roles is not None and element.getRole() not in roles:
            return False
        text = element.name or ""
        if not hasattr(name, "search"):
            return text == name
        if name.search(text):
            return True
        # A label named for what it is (a status line) tells its text as its description.
        return bool(name.search(element.description or ""))
    except Exception:
        return False


def find_all(root, name, roles=None):
    found = []
    walk(root, lambda element, states: found.append(element) if matches(element, name, roles) else None)
    return found


def enabled(element):
    import pyatspi
    try:
        return element.getState().contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def extents(element):
    import pyatspi
    box = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


class Journey:
    def __init__(self, window, app, env, review):
        import pyatspi
        self.pyatspi = pyatspi
        self.window, self.app, self.env, self.review = window, app, env, review
        # Tabs are pressed as buttons are.
        self.buttons = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                        pyatspi.ROLE_PAGE_TAB)
        # The program's scratch folder (its runtime folder) holds the files it is asked to write.
        self.scratch = os.path.join(env["XDG_RUNTIME_DIR"], "written")
        os.makedirs(self.scratch)
        self.source = os.path.join(env["XDG_RUNTIME_DIR"], "tone.wav")
        # The dock and the effects inspector, found once the document is open.
        self.dock = self.inspector = None

    def alive(self):
        if self.app.poll() is not None:
            raise Failed("the program ended (exit %s)" % self.app.returncode)

    def wait(self, what, test):
        def checked():
            self.alive()
            return test()
        return wait(what, checked, STEP)

    def shown(self, name, roles=None, root=None):
        """The first shown element called `name`, waited for."""
        roles = self.buttons if roles == "button" else roles
        return self.wait("\"%s\"" % getattr(name, "pattern", name),
                         lambda: next(iter(find_all(self.window if root is None else root, name, roles)), None))

    def in_reach(self, element, window=None):
        """A control a user presses lies whole inside its window and is tall enough to hit."""
        x, y, width, height = extents(element)
        left, top, window_width, window_height = extents(self.window if window is None else window)
        if height < 14 or x < left or y < top or x + width > left + window_width or y + height > top + window_height:
            raise Failed("\"%s\" out of reach at %d,%d %d×%d (window %d,%d %d×%d)"
                         % (element.name, x, y, width, height, left, top, window_width, window_height))

    def press(self, name, root=None, window=None):
        """Presses the shown, enabled control called `name` under `root` (the window when None)
        through its accessible action."""
        control = self.shown(name, "button", root)
        self.wait("\"%s\" enabled" % control.name, lambda: enabled(control))
        self.in_reach(control, window)
        control.queryAction().doAction(0)
        return control

    def opened(self, title):
        """Waits for the tool called `title` in the dock (its title over it)."""
        self.shown(title, (self.pyatspi.ROLE_LABEL,), self.dock)

    def tab(self, name, content):
        """Chooses the dock tab `name` and shows its own view (`content` a control of it): a tool
        the tab still holds is left through its back button, as a user leaves it."""
        self.press(name, self.dock)
        back = "← Back to " + name
        shown = self.wait("\"%s\" or its tool" % content, lambda: next(iter(
            find_all(self.dock, content, self.buttons) + find_all(self.dock, back, self.buttons)), None))
        if shown.name == back:
            self.press(back, self.dock)

    def menu(self, name):
        self.wait("the menu item " + name, lambda: menu_item(self.window, name)).queryAction().doAction(0)

    def text_shown(self, pattern, roles=None, root=None):
        """Waits for an element whose name matches `pattern` (a status, a label, a history row)."""
        return self.shown(re.compile(pattern), roles, root)

    def count(self, name, roles):
        return len(find_all(self.window, name, roles))

    def history(self, name):
        """Waits for one more history row called `name` than there is now; returns the waiter."""
        # The history list's rows are the items of a list view.
        roles = (self.pyatspi.ROLE_LABEL, self.pyatspi.ROLE_LIST_ITEM)
        before = self.count(name, roles)
        return lambda: self.wait("history row \"%s\"" % name, lambda: self.count(name, roles) > before)

    def top_level(self, title):
        """The program's shown top-level window (or dialog) called `title`."""
        def look():
            for each in children(self.window.parent):
                try:
                    if each is not None and each.name == title and \
                            each.getState().contains(self.pyatspi.STATE_SHOWING):
                        return each
                except Exception:
                    pass
            return None
        return self.wait("the window \"%s\"" % title, look)

    def file_dialog(self, title, path):
        """Answers the program's file dialog called `title`: the path typed into its name field,
        then its accept button; waits for the dialog to go."""
        dialog = self.top_level(title)
        fields = (self.pyatspi.ROLE_TEXT, self.pyatspi.ROLE_ENTRY)
        field = self.wait("the file name field of " + title, lambda: next(
            (e for e in find_all(dialog, re.compile(r"^(File name|Directory)|^$"), fields)
             if e.getState().contains(self.pyatspi.STATE_EDITABLE)), None))
        field.queryEditableText().setTextContents(path)
        self.wait("the path in the file name field", lambda: field.queryText().getText(0, -1) == path)
        accept = self.wait("the accept button of " + title, lambda: next(
            (b for b in find_all(dialog, re.compile(r"^(Save|Open|Choose)"), (self.pyatspi.ROLE_PUSH_BUTTON,))
             if enabled(b)), None))
        accept.queryAction().doAction(0)

        def closed():
            try:
                return not dialog.getState().contains(self.pyatspi.STATE_SHOWING)
            except Exception:  # gone from the tree
                return True
        self.wait(title + " to close", closed)

    def in_front(self, title):
        """Whether the window called `title` lies over the main window on the screen (xwininfo
        lists the screen's windows topmost first)."""
        listing = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True,
                                 text=True).stdout
        titles = re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', listing, re.M)
        return title in titles and titles.index(title) < titles.index(self.window.name)

    def picture(self, tool):
        slug = re.sub("[^a-z]+", "-", tool.lower()).strip("-")
        subprocess.run(["import", "-window", "root", os.path.join(self.review, "dock-tools-under-x-%s.png" % slug)],
                       env=self.env)


def probe(path):
    """The file's format and tags as ffprobe reads them; fails when it cannot read the file."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise Failed("ffprobe cannot read %s: %s" % (path, result.stderr.strip()))
    return json.loads(result.stdout)


def expect_tone(path):
    """A file written from the open document: its two channels and four seconds."""
    read = probe(path)
    stream = read["streams"][0]
    if stream.get("channels") != 2 or abs(float(read["format"]["duration"]) - 4.0) > 0.05:
        raise Failed("%s holds %s channels, %s s" % (os.path.basename(path), stream.get("channels"),
                                                     read["format"].get("duration")))


# Each tool: what a user does to open it, press its primary action and see it take effect. Controls
# are looked for inside the dock (`j.dock`) or the effects inspector (`j.inspector`), so a control
# of the same name elsewhere in the window is never the one pressed.

def export_audio(j):
    j.menu("Export Audio…")
    j.opened("Export audio")
    j.shown("Export all formats…", "button", j.dock)
    j.press("Export…", j.dock)
    target = os.path.join(j.scratch, "exported.wav")
    j.file_dialog("Export Audio", target)
    j.text_shown("^Exported exported.wav", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.wait("the exported file", lambda: os.path.exists(target))
    expect_tone(target)
    return "Export…: exported.wav, 2 channels, 4 s"


def batch_export(j):
    j.menu("Batch Process & Export…")
    j.opened("Export audio")
    j.press("Add open edited files", j.dock)
    j.press("Output folder…", j.dock)
    folder = os.path.join(j.scratch, "batch")
    os.makedirs(folder)
    j.file_dialog("Choose Output Folder", folder)
    j.press(re.compile("^Process & export 1 file"), j.dock)
    j.text_shown("^Exported 1 files", (j.pyatspi.ROLE_LABEL,), j.dock)
    written = [p for p in glob.glob(os.path.join(folder, "*")) if not os.path.basename(p).startswith(".")]
    if len(written) != 1:
        raise Failed("the batch wrote %s" % written)
    expect_tone(written[0])
    return "Process & export: %s" % os.path.basename(written[0])


def loudness_console(j):
    j.tab("Loudness", "EBU R 128")
    j.press("EBU R 128", j.dock)
    j.press("Measure now", j.dock)
    reading = j.shown("Integrated", None, j.dock)
    j.wait("an integrated loudness", lambda: re.match(r"^-?\d+(\.\d+)? LUFS", reading.description or ""))
    # The delivery verdict of the chosen preset.
    verdict = j.text_shown("target window|Delivery", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.in_reach(verdict)
    return "Measure now: %s; %s" % (reading.description, verdict.name)


def restoration(j):
    j.menu("Restoration & Mastering…")
    j.opened("Restoration & Mastering")
    applied = j.history("Impulse Clean")
    j.press("Apply", j.dock)
    applied()
    # The applied treatment leaves the preview off; the switch turns it on and bypasses it again.
    j.press("Enable preview", j.dock)
    j.press("Bypass", j.dock)
    j.shown("Enable preview", "button", j.dock)
    return "Apply: history row Impulse Clean; Enable preview, Bypass"


def loop_builder(j):
    j.menu("Loop Builder…")
    j.opened("Loop Builder")
    j.press("Find seam", j.dock)
    j.text_shown("^Matched the ending phase", None, j.dock)
    return "Find seam: matched"


def metadata_studio(j):
    j.menu("Batch Metadata…")
    j.opened("Metadata studio")
    j.press("Add WAV files…", j.dock)
    j.file_dialog("Add WAV files", j.source)
    j.text_shown("^BATCH · 1 FILES$", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.press("Apply Title", j.dock)
    field = j.shown("Title", (j.pyatspi.ROLE_TEXT,), j.dock)
    field.queryEditableText().setTextContents("Dock journey")
    j.text_shown("^1 fields? selected", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.press("Save tagged copies…", j.dock)
    folder = os.path.join(j.scratch, "tagged")
    os.makedirs(folder)
    j.file_dialog("Save tagged copies", folder)
    j.text_shown("^Saved ", (j.pyatspi.ROLE_LABEL,), j.dock)
    copies = glob.glob(os.path.join(folder, "*.wav"))
    if len(copies) != 1:
        raise Failed("the tagged copies are %s" % copies)
    tags = probe(copies[0])["format"].get("tags", {})
    if tags.get("title") != "Dock journey":
        raise Failed("the tagged copy reads %s" % tags)
    return "Save tagged copies…: %s titled \"%s\"" % (os.path.basename(copies[0]), tags["title"])


def direct(j):
    j.tab("Direct", "Enable Tone EQ")
    j.press("Enable Tone EQ", j.dock)
    j.press("Render", j.dock)
    applied = j.history("Direct effects")
    j.press("Apply to file", j.dock)
    applied()
    return "Render, Apply to file: history row Direct effects"


def add_and_apply(j, effect, inspector, window=None):
    """Adds a built-in effect from the dock to the chain, previews it and applies it."""
    applied = j.history("Effects rack · 1 effect")
    add = j.press(effect, j.dock)
    j.press("Preview", inspector, window)
    j.text_shown("^PREVIEW · Press Play", (j.pyatspi.ROLE_LABEL,))
    j.press("Apply to audio", inspector, window)
    applied()
    # The library keeps the user's place: the add button is still in view.
    j.in_reach(add, j.shown("Built-in effects", (j.pyatspi.ROLE_FILLER,), j.dock))


def rack_effects(j):
    j.tab("Rack effects", "Parametric EQ")
    add_and_apply(j, "Parametric EQ", j.inspector)
    return "Parametric EQ, Preview, Apply to audio: history row"


def built_in_effects(j):
    j.press("Built-in…", j.inspector)
    j.opened("Built-in effects")
    add_and_apply(j, "Notch", j.inspector)
    return "Notch, Preview, Apply to audio: history row"


def spectrum(j):
    j.tab("Spectrum", "Freeze")
    j.press("Freeze", j.dock)
    j.shown("Resume", "button", j.dock)
    return "Freeze: Resume shown"


def compare_bench(j):
    j.menu("Compare Bench…")
    j.opened("Compare Bench")
    j.press("Capture chain", j.dock)
    j.text_shown("^1/4 snapshots$", (j.pyatspi.ROLE_LABEL,), j.dock)
    return "Capture chain: 1/4 snapshots"


def wave_analysis(j):
    j.menu("Wave Analysis…")
    j.opened("Wave analysis")
    j.shown("No measurement", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.press("Measure selection / file", j.dock)
    j.wait("a measurement", lambda: not find_all(j.dock, "No measurement", (j.pyatspi.ROLE_LABEL,)))
    return "Measure selection / file: measured"


def laboratory(j):
    j.menu("Audio Laboratory…")
    j.opened("Audio laboratory")
    j.text_shown("^Measure the current region", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.press("Analyse", j.dock)
    j.text_shown("^Analysis complete · tone.wav", (j.pyatspi.ROLE_LABEL,), j.dock)
    j.opened("Audio laboratory")
    return "Analyse: analysis complete"


def quick_actions(j):
    j.menu("Quick Actions…")
    search = j.shown("Find a command", (j.pyatspi.ROLE_TEXT,), j.dock)
    search.queryEditableText().setTextContents("Reverse")
    reversed_ = j.history("Reverse")
    j.press("Reverse selection", j.dock)
    reversed_()
    return "Reverse selection found and run: history row Reverse"


def floating_effects(j):
    j.menu("Floating Effects…")
    # A screen reader hears the tool's name; the title bar carries the program's too.
    rack = j.top_level("Effects rack")
    j.wait("the rack in front of the main window", lambda: j.in_front("Lorvane Brindlewick · Effects rack"))
    inspector = j.shown("Effects", (j.pyatspi.ROLE_FILLER,), rack)
    # The library the rack takes its effects from stays in the main window's dock.
    j.tab("Rack effects", "Tone EQ")
    add_and_apply(j, "Tone EQ", inspector, rack)
    j.picture("Floating Effects")
    j.press("Dock rack", rack, rack)
    j.wait("the rack docked", lambda: not rack.getState().contains(j.pyatspi.STATE_SHOWING))
    return "Tone EQ, Preview, Apply to audio in the rack: history row"


TOOLS = [
    ("Export audio", export_audio),
    ("Batch export", batch_export),
    ("Loudness console", loudness_console),
    ("Restoration & Mastering", restoration),
    ("Loop Builder", loop_builder),
    ("Metadata studio", metadata_studio),
    ("Direct", direct),
    ("Rack effects", rack_effects),
    ("Built-in effects", built_in_effects),
    ("Spectrum", spectrum),
    ("Compare Bench", compare_bench),
    ("Wave analysis", wave_analysis),
    ("Audio laboratory", laboratory),
    ("Quick actions", quick_actions),
    ("Floating Effects", floating_effects),
]


def press_tools(window, app, env, review):
    for tool in ("ffprobe", "import", "xwininfo"):
        if not shutil.which(tool):
            raise Failed("%s is missing" % tool)
    j = Journey(window, app, env, review)
    # The document is open once the dock's tabs show.
    j.dock = j.shown("Workspace dock", (j.pyatspi.ROLE_FILLER,))
    j.shown("Spectrum", "button", j.dock)
    j.inspector = j.shown("Effects", (j.pyatspi.ROLE_FILLER,))
    done = []
    for tool, journey in TOOLS:
        started = time.time()
        try:
            outcome = journey(j)
        except Failed as failure:
            j.picture(tool + " failure")
            raise Failed("%s: %s" % (tool, failure))
        if tool != "Floating Effects":
            j.picture(tool)
        done.append("%s (%s, %.1f s)" % (tool, outcome, time.time() - started))
    return "PASS: %d tools, each pressed and taking effect:\n  %s" % (len(done), "\n  ".join(done))


if __name__ == "__main__":
    sys.exit(run_program("docktools", press_tools))
