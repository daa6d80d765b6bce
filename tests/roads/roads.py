#!/usr/bin/python3
"""The roads a person walks through the installed program.

Started by tests/roads/run.sh through `scripts/run --sim` (CALDX_RUN_PROGRAM),
so the simulated drive runs beside it as it does for a user, and the program
is reached at CALDX_TCP_PORT. ROADS_ROAD names the road ("<road>:memcheck"
walks it under valgrind), ROADS_PREFIX the installation, ROADS_OUT the log
folder for screenshots, ROADS_WORK a folder for the program's home and
temporary files. `roads.py --list` prints the roads run.sh walks by default.
"""

import os
import re
import shutil
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from desk import Desk, RoadFailure, matches, texts  # noqa: E402

MAIN = "Coldmere - Caldris Pro"
# The question an upload into a project asks first.
WILL_BE_LOST = r"^Any data you have entered in the tabs will be lost if you upload"
# The question each upload asks.
UPLOAD_NVM = r"^Do you want to upload the NVM values\?"
# The question a new project asks when a drive is picked for it.
NO_ADDRESS_YET = r"^This project has no Modbus address for its drive yet"
# A window that shows a long command's progress and closes by itself: one
# line of text that ends in "..." ("Updating display...", "Please wait while
# the drive reboots (timeout in 89 secs)...") or tells the end ("Registry
# upload complete.", "Rebooting" while the option module restarts after a
# download) and at most a Cancel button.
PROGRESS = re.compile(r"^[^|]*: (?:[^|]*(?:\.\.\.| complete\.)|Rebooting)(?: \| Cancel)?$")
ROADS = {}


def road(name, memcheck=False):
    def add(fn):
        ROADS[name] = fn
        if memcheck:
            ROADS[name + ":memcheck"] = fn
        return fn
    return add


class Program:
    """The installed program, started as a user starts it, with a home and a
    temporary folder of its own."""

    def __init__(self, out, work, memcheck):
        self.out = out
        self.work = work
        self.memcheck = memcheck
        self.home = os.path.join(work, "home")
        self.tmp = os.path.join(work, "tmp")
        self.projects = os.path.join(self.home, "projects")
        for d in (self.home, self.tmp, self.projects):
            os.makedirs(d, exist_ok=True)
        self.proc = None
        self.desk = None
        self.logf = open(os.path.join(out, "steps.log"), "a")

    def log(self, text):
        print(text, flush=True)
        self.logf.write(text + "\n")
        self.logf.flush()

    def start(self, *args):
        env = dict(os.environ)
        env.update(HOME=self.home, TMPDIR=self.tmp, QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ASAN_OPTIONS", "LD_LIBRARY_PATH"):
            env.pop(k, None)
        program = os.path.join(os.environ["ROADS_PREFIX"], "bin", "caldx")
        cmd = [program, *args]
        if self.memcheck:
            real = os.path.join(os.environ["ROADS_PREFIX"], "lib", "caldris", "caldx")
            self.vglog = os.path.join(self.out, "memcheck.log")
            cmd = ["valgrind", "--tool=memcheck", "--undef-value-errors=no", "--leak-check=no",
                   "--num-callers=30", f"--log-file={self.vglog}", real, *args]
        self.output = open(os.path.join(self.out, "program.log"), "ab")
        self.proc = subprocess.Popen(cmd, env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                     cwd=self.home)
        self.desk = Desk(self.proc.pid, self.out, self.log)
        d = self.desk
        d.wait("the program in the accessibility tree", d.app, timeout=300 if self.memcheck else None)
        main = d.window(MAIN, timeout=300 if self.memcheck else None)
        # The person makes the main window as large as the screen (openbox:
        # a double click on the title bar), so that the whole toolbar shows.
        e = main.queryComponent().getExtents(0)
        d.click_at(e.x + e.width // 2, e.y - 8, double=True)
        d.wait("the main window to fill the screen",
               lambda: main.queryComponent().getExtents(0).width >= 1200)
        d.shot("started")
        return d

    def ended(self, timeout=120):
        try:
            self.proc.wait(timeout=timeout * (5 if self.memcheck else 1))
        except subprocess.TimeoutExpired:
            raise RoadFailure("the program did not end")
        self.check_memcheck()
        if self.proc.returncode != 0:
            raise RoadFailure(f"the program ended with status {self.proc.returncode}")

    def check_memcheck(self):
        if not self.memcheck:
            return
        with open(self.vglog, errors="replace") as f:
            log = f.read()
        bad = re.findall(r"==\d+== (Invalid (?:read|write|free)[^\n]*|Mismatched free[^\n]*)", log)
        if bad:
            raise RoadFailure(f"memcheck: {bad[0]} (and {len(bad) - 1} more); see {self.vglog}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# ---- what a person does, in words --------------------------------------------

class Person:
    def __init__(self, program):
        self.p = program
        self.d = program.desk
        self.expected = set()

    @property
    def main(self):
        return self.d.window(MAIN)

    def bar(self, role):
        """The main window's menu bar or toolbar (its own children: no walk
        through the pages)."""
        return self.d.wait(role, lambda: next(
            (c for c in self.main if c is not None and c.getRoleName() == role), None))

    def boxes(self):
        """Windows of the program beside the main window: dialogs and message
        boxes."""
        return [w for w in self.d.windows() if w.name != MAIN]

    def settle(self, step, answers=None, timeout=None, expect=(), until=None):
        """Waits for the windows that show a command's progress (a download,
        the drive's reboot) to close by themselves, as a person waits, and
        answers the questions the command is expected to ask (answers: the
        question's text and the button pressed); any other window fails the
        step, naming its text.

        No window beside the main one is not yet the command's end: between
        two of its windows (the scanner closed, its progress window not yet
        in the accessibility tree) there is none for a moment. So the step
        ends only once the questions in expect (patterns among answers) have
        been answered and until, a pair (what, cond), is met: cond() answers
        something true once the command has left what it makes (its
        project's window, the project online)."""
        d = self.d
        answers = answers or {}
        waiting_for = list(expect)
        seen, seen_for = [], 0
        end = time.monotonic() + (timeout or desk.WAIT * 3)

        def done():
            if waiting_for:
                return False
            try:
                return until is None or bool(until[1]())
            except Exception:  # a widget gone meanwhile
                return False
        while True:
            d.check_running()
            try:
                boxes = [(w.name, texts(w)) for w in self.boxes()]
            except Exception:
                boxes = None
            if boxes == [] and done():
                return
            for w in self.boxes() if boxes else []:
                said = " | ".join(texts(w))
                question = next((q for q in answers if re.search(q, said)), None)
                answer = answers[question] if question is not None else None
                if answer is not None:
                    if question in waiting_for:
                        waiting_for.remove(question)
                    d.shot(f"{step}: {said}")
                    self.p.log(f"{step}: answered {answer!r} to {w.name!r}: {said}")
                    self.button(w, answer)
                    d.wait("the question to close", lambda: w not in self.boxes())
                    break
            else:
                answer = None
            if answer is not None:
                continue
            # A window is judged once it has shown the same text for a
            # moment: a progress window is seen before its text is set and
            # while it closes.
            odd = [(name, said) for name, said in boxes or []
                   if not PROGRESS.search(f"{name}: {' | '.join(said)}")]
            if odd and odd == seen:
                seen_for += 1
                if seen_for >= 5:
                    d.shot(step)
                    name, said = odd[0]
                    raise RoadFailure(f"{step}: unexpected box {name!r}: {' | '.join(said)}")
            else:
                seen, seen_for = odd, 0
            if time.monotonic() > end:
                d.shot(step)
                if boxes == []:
                    raise RoadFailure(f"{step}: never asked {waiting_for}" if waiting_for
                                      else f"{step}: waited in vain for {until[0]}")
                raise RoadFailure(f"{step}: the progress did not end: {boxes}")
            time.sleep(0.2)

    def no_box(self, step):
        """A step ends with no window but the main one: anything else is a box
        nobody asked for."""
        self.d.shot(step)
        others = self.boxes()
        if others:
            w = others[0]
            raise RoadFailure(f"{step}: unexpected box {w.name!r}: {' | '.join(texts(w))}")

    def menu(self, *path):
        """Chooses a menu command by mouse; answers False (and closes the menu)
        when the command shows disabled."""
        d = self.d
        for w in self.boxes():
            raise RoadFailure(f"before {' > '.join(path)}: unexpected box {w.name!r}: {' | '.join(texts(w))}")
        bar = self.bar("menu bar")
        top = d.find("menu item", path[0], within=bar)
        d.click(top)
        item = None
        for i, name in enumerate(path[1:]):
            item = d.wait(f"menu item {name!r}", lambda n=name: next(
                (m for m in d.find_all("menu item", n, within=bar) if m.queryComponent().getExtents(0).width > 0
                 and m.getState().contains(pyatspi.STATE_SHOWING)), None))
            if i == len(path) - 2 and not item.getState().contains(pyatspi.STATE_ENABLED):
                d.shot("menu " + " > ".join(path) + " disabled")
                d.key(*["Escape"] * len(path))
                d.wait("the menu to close", lambda: not item.getState().contains(pyatspi.STATE_SHOWING))
                return False
            d.click(item)
        d.shot("menu " + " > ".join(path))
        return True

    def tool(self, name):
        d = self.d
        bar = self.bar("tool bar")
        b = d.find("push button", name, within=bar)
        d.wait(f"tool button {name!r} enabled", lambda: b.getState().contains(pyatspi.STATE_ENABLED))
        d.click(b)
        d.shot("tool " + name)

    def project(self, title_part):
        return self.d.wait(f"project window {title_part!r}", lambda: next(
            (f for f in self.d.find_all("frame", within=self.main) if title_part in f.name), None))

    def project_tree(self, project):
        """The project tree: the leftmost tree of the project's window (a
        page may show trees of its own)."""
        return self.d.wait("the project tree", lambda: min(
            self.d.find_all("tree", within=project), default=None,
            key=lambda t: t.queryComponent().getExtents(0).x))

    def tree_node(self, project, name):
        return self.d.find("table cell", name, within=self.project_tree(project))

    def open_node(self, project, *path):
        """Clicks down the project tree: opens each branch by double click
        and clicks the last node."""
        d = self.d
        for i, name in enumerate(path):
            cell = self.tree_node(project, name)
            if i + 1 < len(path):
                tree = self.project_tree(project)
                if not self.d.find_all("table cell", path[i + 1], within=tree):
                    # The branch's arrow, left of its icon.
                    e = cell.queryComponent().getExtents(0)
                    d.click_at(e.x - 11, e.y + e.height // 2)
                    d.wait(f"{name!r} to open", lambda n=path[i + 1]: self.d.find_all("table cell", n, within=tree))
            else:
                d.click(cell)
        d.shot("page " + " > ".join(path))

    def field(self, project, label):
        """The edit field on the row of the label, as a person reads the page."""
        d = self.d

        def find():
            labels = [lab for lab in d.find_all("label", label, within=project)]
            if not labels:
                return None
            le = labels[0].queryComponent().getExtents(0)
            best = None
            for role in ("text", "combo box", "spin button", "check box"):
                for t in d.find_all(role, within=project):
                    if role == "check box" and t.name:
                        continue
                    e = t.queryComponent().getExtents(0)
                    if abs((e.y + e.height // 2) - (le.y + le.height // 2)) <= 6 and e.x > le.x:
                        if best is None or e.x < best[0]:
                            best = (e.x, t)
            return best[1] if best else None
        return d.wait(f"field {label!r}", find)

    def type_into(self, project, label, value):
        d = self.d
        f = self.field(project, label)
        d.click(f)
        d.key("ctrl+a")
        d.type(value)
        d.key("Return")
        d.wait(f"{label!r} to read {value!r}", lambda: d.text_of(self.field(project, label)) == value)
        d.shot(f"typed {label}={value}")

    def reads(self, project, label):
        return self.d.text_of(self.field(project, label))

    def expect_reads(self, project, label, value):
        self.d.wait(f"{label!r} to read {value!r} (reads {self.reads(project, label)!r})",
                    lambda: self.reads(project, label) == value)

    def row_fields(self, win, panel, label):
        """The edit fields on the row of a label inside a framed group, left to
        right (the scanner's address fields have no names of their own)."""
        d = self.d
        pe = d.find("panel", panel, within=win).queryComponent().getExtents(0)

        def inside(a):
            e = a.queryComponent().getExtents(0)
            return pe.x <= e.x < pe.x + pe.width and pe.y <= e.y < pe.y + pe.height
        lab = next(a for a in d.find_all("label", label, within=win) if inside(a))
        le = lab.queryComponent().getExtents(0)
        row = [t for t in d.find_all("text", within=win) if inside(t)
               and abs(t.queryComponent().getExtents(0).y + 10 - (le.y + le.height // 2)) <= 8]
        return sorted(row, key=lambda t: t.queryComponent().getExtents(0).x)

    def set_fields(self, fields, values):
        d = self.d
        for f, v in zip(fields, values):
            d.click(f)
            d.key("ctrl+a")
            d.type(v)
        for f, v in zip(fields, values):
            d.wait(f"address field to read {v}", lambda f=f, v=v: d.text_of(f) == v)

    def scan_and_pick(self, title, address="127.0.0.1", unit="1", ok="OK"):
        """The device scanner as the README tells: Stop Scan, the address range
        typed, Start Scan, the drive picked, OK (Upload All's scanner names
        that button "Upload")."""
        d = self.d
        dlg = d.wait(f"the scanner {title!r}", lambda: next(
            (w for w in self.boxes() if matches(title, w.name)), None))
        d.shot("scanner")
        stop = d.find_all("push button", "Stop Scan", within=dlg)
        if stop:
            # The scan may end by itself meanwhile.
            try:
                d.click(stop[0])
            except Exception:
                pass
        d.find("push button", "Start Scan", within=dlg)
        parts = address.split(".")
        self.set_fields(self.row_fields(dlg, "IP Address Scan Range", "Start"), parts)
        self.set_fields(self.row_fields(dlg, "IP Address Scan Range", "End"), parts)
        d.shot("scan range typed")
        self.button(dlg, "Start Scan")
        cell = d.find("table cell", address, within=dlg)
        d.wait("the scan to end", lambda: d.find_all("push button", "Start Scan", within=dlg))
        d.shot("scanned")
        d.click(cell)
        self.button(dlg, ok)
        d.gone(dlg.name)

    def download(self, project):
        """Download (toolbar) through the scanner: the project goes online
        and no box is left up."""
        self.tool("Download")
        self.scan_and_pick(re.compile(r"^Download"))
        self.online(project)
        self.no_box("downloaded")

    def online(self, project, answers=None, expect=()):
        """The project's status pane reads "Connected" once the command's
        progress windows have closed and its questions are answered (those in
        expect are asked each time: the pane may read "Connected" before
        the last of them shows)."""
        connected = lambda: self.d.find_all("label", "Connected", within=project)  # noqa: E731
        self.settle("going online", answers, timeout=desk.WAIT * 5, expect=expect,
                    until=("the project to go online", connected))
        self.d.wait("the project to stay online", connected)
        self.d.shot("online")

    def offline(self, project):
        self.d.wait("the project to go offline", lambda: not self.d.find_all("label", "Connected", within=project))
        self.d.shot("offline")

    def status(self, project, text):
        self.d.find("label", text, within=project)
        self.d.shot("status " + text)

    def close_boxes(self, step, expect=None):
        """Closes what a command opened, as a person does: Escape, else the
        box's Cancel, Close or OK button. With expect, first waits for the box
        whose title (or text) it matches."""
        d = self.d
        opened = []
        if expect:
            d.wait(f"the box {expect!r}", lambda: any(
                re.search(expect, f"{w.name!r}: {' | '.join(texts(w))}") for w in self.boxes()))
        d.shot(step)
        for _ in range(10):
            boxes = self.boxes()
            if not boxes:
                break
            w = boxes[0]
            opened.append(f"{w.name!r}: {' | '.join(texts(w))[:300]}")
            d.shot(f"{step} box {w.name}")
            d.key("Escape")
            try:
                d.wait("the box to close", lambda: w not in self.boxes(), timeout=5)
                continue
            except RoadFailure:
                pass
            for b in ("Cancel", "Close", "Exit", "OK", "No"):
                if d.find_all("push button", b, within=w):
                    self.button(w, b)
                    break
            d.wait("the box to close", lambda: w not in self.boxes())
        self.p.log(f"{step}: opened {opened if opened else 'nothing'}")
        return opened

    def box(self, title):
        return self.d.window(title)

    def button(self, win, name):
        d = self.d
        b = d.find("push button", name, within=win)
        d.wait(f"button {name!r} enabled", lambda: b.getState().contains(pyatspi.STATE_ENABLED))
        d.click(b)

    def save_as(self, path):
        """The file dialog: the file name typed into its name field."""
        d = self.d
        dlg = d.wait("the file dialog", lambda: next(
            (w for w in self.boxes() if re.search(r"Save|Open", w.name)), None))
        d.shot("file dialog " + dlg.name)
        name = d.find("text", "File name:", within=dlg)
        d.click(name)
        d.key("ctrl+a")
        d.type(path)
        d.key("Return")
        d.gone(dlg.name)


# ---- the roads -------------------------------------------------------------

README_VALUES = [
    # page path, field, value
    (("Setup",), "Name", "conveyor"),
    (("Setup",), "Modbus Id", "1"),
]


# Entries the Modbus Id field refuses, with what the refusal says: addresses
# no Modbus device has (its addresses are 1 to 247), and a fraction in a field
# that holds whole numbers.
REFUSED_MODBUS_IDS = [("300", "247"), ("0", "247"), ("1.5", "Whole numbers only")]


def refused_entry(me, project, label, value, box, said):
    """Types value into the field as a person does and sees it refused: a
    box whose title or text matches box and that says said, closed, and the
    field reading what it read before."""
    d = me.d
    f = me.field(project, label)
    before = d.text_of(f)
    d.click(f)
    d.key("ctrl+a")
    d.type(value)
    d.key("Return")
    opened = me.close_boxes(f"{label}={value} refused", expect=box)
    if not opened or said not in opened[0]:
        raise RoadFailure(f"{label}={value}: no refusal saying {said!r}: {opened}")
    me.expect_reads(project, label, before)


@road("readme")
def readme_road(program):
    """The README's road, step by step as written, as far as Open."""
    walk_readme(program, online=False)


@road("readme-online")
def readme_online_road(program):
    """The whole README's road: on from Open through Download, Reconnect,
    Upload Drive, Upload All, Save with the proposed name and Exit."""
    walk_readme(program, online=True)


def walk_readme(program, online):
    d = program.start()
    me = Person(program)
    # File > New: Kor-3 > Kor-3 Setup.
    me.menu("File", "New")
    new = me.box("New")
    d.click(d.find("table cell", "Kor-3", within=new))
    d.key("Right")
    d.click(d.find("table cell", "Kor-3 Setup", within=new))
    me.button(new, "OK")
    d.gone("New")
    proj = me.project("Kor-3")
    me.no_box("new Kor-3 project")
    for path, label, value in README_VALUES:
        me.open_node(proj, *path)
        me.type_into(proj, label, value)
    me.no_box("values typed")
    # A Modbus address no device has is refused with the range, and the field
    # reads the address kept.
    me.open_node(proj, "Setup")
    for value, said in REFUSED_MODBUS_IDS:
        refused_entry(me, proj, "Modbus Id", value, r"Out of Range", said)
    me.no_box("addresses refused")
    # Save (toolbar) asks for a name.
    me.tool("Save")
    path = os.path.join(program.projects, "line1.kor3")
    me.save_as(path)
    me.no_box("saved")
    if not os.path.exists(path):
        raise RoadFailure(f"Save wrote no {path}")
    # File > Close, File > Open.
    me.menu("File", "Close")
    d.wait("the project to close", lambda: not d.find_all("frame", re.compile("Kor-3"), within=me.main))
    me.no_box("closed")
    me.menu("File", "Open...")
    me.save_as(path)
    proj = me.project("line1")
    me.no_box("opened")
    for path_, label, value in README_VALUES:
        me.open_node(proj, *path_)
        me.expect_reads(proj, label, value)
    if not online:
        d.shot("end")
        return
    # Download (toolbar) through the scanner: the project goes online.
    me.download(proj)
    # Device > Disconnect, then Device > Reconnect takes it online again.
    me.menu("Device", "Disconnect")
    me.offline(proj)
    me.menu("Device", "Reconnect")
    me.online(proj, {UPLOAD_NVM: "No"}, expect=[UPLOAD_NVM])
    me.no_box("reconnected")
    me.menu("Device", "Disconnect")
    me.offline(proj)
    # Device > Upload Drive into a new project brings the drive's values.
    fresh = new_project(me, "Kor-3", "Kor-3 Setup", exclude=proj)
    me.menu("Device", "Upload Drive")
    me.scan_and_pick(re.compile(r"^Upload"))
    me.online(fresh, {NO_ADDRESS_YET: "Yes", WILL_BE_LOST: "Yes", UPLOAD_NVM: "Yes"},
              expect=[NO_ADDRESS_YET, WILL_BE_LOST, UPLOAD_NVM])
    me.no_box("uploaded into a new project")
    for path_, label, value in README_VALUES:
        me.open_node(fresh, *path_)
        me.expect_reads(fresh, label, value)
    # The tree's root reads the drive's axis name.
    me.tree_node(fresh, "conveyor")
    me.menu("Device", "Disconnect")
    me.offline(fresh)
    # Upload All is offered with no project open: the uploaded project, never
    # saved, is let go; the project saved and downloaded closes without a
    # question (no edit was made since it was saved).
    close_project(me, fresh, answer="No")
    close_project(me, proj)
    # Upload All (toolbar) uploads the chosen drive into a new project.
    me.tool("Upload All")
    me.scan_and_pick(re.compile(r"^Upload Drive Configuration"), ok="Upload")
    # The project's window shows once the upload, its question included, is
    # done.
    project_window = lambda: next(  # noqa: E731
        (f for f in d.find_all("frame", within=me.main) if f.name != MAIN), None)
    me.settle("uploading all", {UPLOAD_NVM: "Yes"}, expect=[UPLOAD_NVM],
              until=("the uploaded project's window", project_window))
    # The drive's project is the one uploaded: its tree's root reads the axis
    # name typed.
    uploaded = d.wait("the uploaded project's window", project_window)
    me.tree_node(uploaded, "conveyor")
    me.no_box("uploaded all")
    for path_, label, value in README_VALUES:
        me.open_node(uploaded, *path_)
        me.expect_reads(uploaded, label, value)
    # Save with the proposed name: the file name of the project the drive
    # kept from the download (its folder is none of the drive's business),
    # as the window's title shows it, in the user's projects folder.
    me.tool("Save")
    dlg = d.wait("the file dialog", lambda: next((w for w in me.boxes() if re.search(r"Save", w.name)), None))
    proposed = d.text_of(d.find("text", "File name:", within=dlg))
    d.shot("proposed name " + proposed)
    if proposed != os.path.basename(path):
        raise RoadFailure(f"Save proposes {proposed!r} for the project downloaded from {path!r}")
    if f"[{proposed}]" not in uploaded.name:
        raise RoadFailure(f"Save proposes {proposed!r}; the window reads {uploaded.name!r}")
    started = time.time()
    me.button(dlg, "Save")
    d.gone(dlg.name)
    me.no_box("saved with the proposed name")
    folder = os.path.join(program.home, "Documents", "Coldmere", "Caldris Pro")
    saved = [os.path.join(folder, n) for n in os.listdir(folder)
             if n.startswith(proposed) and os.path.isfile(os.path.join(folder, n))
             and os.path.getmtime(os.path.join(folder, n)) >= started - 1]
    if not saved:
        raise RoadFailure(f"Save wrote no {proposed!r} in the projects folder {folder!r}")
    program.log(f"saved as {saved}")
    # Exit: the project just saved asks nothing.
    me.menu("File", "Exit")
    end = time.monotonic() + desk.WAIT
    while program.proc.poll() is None and time.monotonic() < end:
        try:
            if me.boxes():
                break
        except Exception:  # the program ending meanwhile
            pass
        time.sleep(0.2)
    if program.proc.poll() is None:
        me.no_box("exit")
    program.ended()


def close_project(me, project, answer=None):
    """File > Close of the project (its window clicked first); with an
    answer, the question to save it is expected and answered so."""
    d = me.d
    name = project.name
    d.click(d.find("label", re.compile(r"^(Dis)?[Cc]onnected$"), within=project))
    me.menu("File", "Close")
    if answer:
        box = d.wait("the question to save", lambda: next(
            (w for w in me.boxes() if any(t.startswith("Save changes to") for t in texts(w))), None))
        d.shot("close: save changes?")
        me.button(box, answer)
    d.wait(f"{name!r} to close", lambda: not any(f.name == name for f in d.find_all("frame", within=me.main)))
    me.no_box(f"closed {name}")


# ---- the programs road ---------------------------------------------------

class Editor:
    """The program editor of a program's page, as a person sees and types
    into it."""

    def __init__(self, me, project):
        self.me, self.d, self.project = me, me.d, project

    def widget(self):
        d = self.d
        return d.wait("the program editor", lambda: max(
            (t for t in d.find_all("text", within=self.project)
             if t.queryComponent().getExtents(0).height > 100),
            key=lambda t: t.queryComponent().getExtents(0).height, default=None))

    def text(self):
        return self.d.text_of(self.widget()).replace("\r\n", "\n")

    def end(self):
        """The caret at the end of the text, on a line of its own."""
        d = self.d
        d.click(self.widget())
        d.key("ctrl+End")

    def type_lines(self, *lines):
        self.end()
        for line in lines:
            self.d.key("Return")
            self.d.type(line)
        self.d.shot("typed " + " / ".join(lines))

    def expect(self, what, cond):
        self.d.wait(f"the program text to {what} (it reads {self.text()!r})", lambda: cond(self.text()))

    def tool(self, name):
        d = self.d
        b = d.wait(f"the editor's tool {name!r}", lambda: next(
            (b for b in d.find_all(None, name, within=self.project)
             if b.getRoleName() in ("push button", "toggle button")), None))
        d.click(b)


def picker_cell_point(win, rows, columns, row, column):
    """The centre of a cell of a picker's button grid (the grid fills the
    window and has no accessible cells)."""
    e = win.queryComponent().getExtents(0)
    return (e.x + e.width * (2 * column + 1) // (2 * columns),
            e.y + e.height * (2 * row + 1) // (2 * rows))


@road("programs")
def programs_road(program):
    """Programs typed with the I/O picker (by click and by drag), one with a
    syntax error mended after its page was left, New Program from the tree's
    pop-up and from the toolbar, Delete Program, then Download and Upload."""
    d = program.start()
    me = Person(program)
    proj = new_project(me, "Kor-3", "Kor-3 Setup")
    me.no_box("new Kor-3 project")
    me.open_node(proj, "Programs", "Motion Programs")
    # New from the tree's pop-up menu, by its underlined letter (the pop-up
    # is seen as a window the X server maps).
    before = d.mapped_windows()
    d.click(me.tree_node(proj, "Motion Programs"), button=3)
    d.wait("the tree's pop-up menu", lambda: d.mapped_windows() - before)
    d.shot("tree pop-up")
    d.key("n")
    first = me.tree_node(proj, "Program #0")
    me.no_box("new program from the pop-up")
    d.click(first)
    d.shot("page Program #0")
    # The program named on its page: the tree names it too.
    me.type_into(proj, "Name", "CountIn")
    me.tree_node(proj, "CountIn")
    me.no_box("program named")
    ed = Editor(me, proj)
    ed.type_lines("Wait For Time 5")
    # The I/O picker opens inside the main window, beside the program.
    ed.tool("I/O")
    picker = d.window(re.compile(r"^Select .*Inputs/Outputs"))
    pe, mw = picker.queryComponent().getExtents(0), me.main.queryComponent().getExtents(0)
    d.shot("I/O picker")
    if not (mw.x < pe.x and mw.y < pe.y and pe.x + pe.width <= mw.x + mw.width + 1):
        raise RoadFailure(f"the I/O picker opened at {pe.x},{pe.y}, outside the main window at {mw.x},{mw.y}")
    # A click on ModuleOutput.1 (row 0, column 1 of the Kor-3 picker's 14
    # rows) and on "= On" writes them at the caret.
    ed.type_lines("")
    d.click_at(*picker_cell_point(picker, 14, 2, 0, 1))
    d.click_at(*picker_cell_point(picker, 14, 2, 12, 1))
    d.shot("picked by click")
    ed.expect("hold the clicked output", lambda t: "ModuleOutput.1 = On" in t)
    # A drag of DriveOutput.1 (row 8, column 1) onto a new last line.
    ed.type_lines("")
    we = ed.widget().queryComponent().getExtents(0)
    x0, y0 = picker_cell_point(picker, 14, 2, 8, 1)
    d.drag_to((x0, y0), (we.x + we.width // 3, we.y + we.height - 20))
    d.shot("picked by drag")
    ed.expect("hold the dragged output", lambda t: "DriveOutput.1" in t)
    # The line is finished by hand: a point alone is no statement.
    ed.end()
    d.type(" = Off")
    ed.expect("hold the finished line", lambda t: "DriveOutput.1 = Off" in t)
    # The picker's window is closed as a person closes it.
    d.click(picker)
    d.key("alt+F4")
    d.gone(picker.name)
    # A syntax error: "End If" where the language wants "Endif".
    ed.type_lines("If ModuleInput.1 = On Then", "Wait For Time 1", "End If")
    # Leaving the page tells the error in words, naming the line.
    d.click(me.tree_node(proj, "Motion Programs"))
    box = d.wait("the box that tells the program's errors", lambda: next(
        (w for w in me.boxes() if "CountIn has marked Errors" in " ".join(texts(w))), None))
    told = " | ".join(texts(box))
    d.shot("errors told")
    if not re.search(r"Line \d+: ", told):
        raise RoadFailure(f"the errors are not told line by line: {told}")
    me.button(box, "OK")
    d.gone(box.name)
    # The program opens again to be mended.
    d.click(me.tree_node(proj, "CountIn"))
    me.no_box("the program with errors reopened")
    ed = Editor(me, proj)
    ed.expect("keep what was typed", lambda t: "End If" in t)
    ed.end()
    # The text may come back with a line end after its last line.
    if ed.text().endswith("\n"):
        d.key("BackSpace")
    d.key("shift+Home")
    d.type("Endif")
    d.shot("mended")
    ed.expect("read Endif", lambda t: t.rstrip().endswith("Endif") and "End If" not in t)
    d.click(me.tree_node(proj, "Motion Programs"))
    me.no_box("the mended program left")
    # New Program from the toolbar, then Delete Program of it.
    me.tool("New Program")
    second = me.tree_node(proj, "Program #1")
    me.no_box("new program from the toolbar")
    d.click(second)
    me.tool("Delete Program")
    d.wait("Program #1 to leave the tree", lambda: not d.find_all("table cell", "Program #1", within=proj))
    me.no_box("program deleted")
    # Download, then Upload Drive: the deleted program stays deleted, and the
    # program typed comes back as typed.
    me.open_node(proj, "Setup")
    me.type_into(proj, "Modbus Id", "1")
    me.download(proj)
    if d.find_all("table cell", "Program #1", within=proj):
        raise RoadFailure("the deleted program came back with the download")
    me.menu("Device", "Disconnect")
    me.offline(proj)
    me.menu("Device", "Upload Drive")
    me.online(proj, {WILL_BE_LOST: "Yes", UPLOAD_NVM: "Yes"}, expect=[WILL_BE_LOST, UPLOAD_NVM])
    me.no_box("uploaded")
    me.open_node(proj, "Programs", "Motion Programs")
    if d.find_all("table cell", "Program #1", within=proj):
        raise RoadFailure("the deleted program came back with the upload")
    d.click(me.tree_node(proj, "CountIn"))
    ed = Editor(me, proj)
    ed.expect("come back as typed", lambda t: "ModuleOutput.1 = On" in t and "DriveOutput.1" in t
              and t.rstrip().endswith("Endif"))
    me.menu("Device", "Disconnect")
    me.offline(proj)
    exit_without_saving(me)
    program.ended()


# ---- the other kinds ------------------------------------------------------

# family and kind in File > New, what the tree's root reads.
KINDS = [
    ("Kor-4", "Kor-4 Setup", "Axis"),
    ("Xol-Vireo", "Ostrel Rk Setup", None),
    ("Vyxel Vyx", "Vyx-P Setup", None),
    ("Ovm", "Ovm Setup", "Ovm"),
]
# Buttons no project offers before it was ever connected.
NOT_BEFORE_CONNECTION = ("Reconnect", "Upload All")


def tree_rows(me, project):
    return [c for c in me.d.find_all("table cell", within=me.project_tree(project))]


def selected_row(me, project):
    return next((c.name for c in tree_rows(me, project)
                 if c.getState().contains(pyatspi.STATE_SELECTED)), None)


def walk_tree_by_keyboard(me, project):
    """Down from the root through every row shown, then End and Home: each
    key moves the selection (the page shown on the way must not take the
    keyboard)."""
    d = me.d
    rows = [c.name for c in tree_rows(me, project)]
    d.click(me.tree_node(project, rows[0]))
    d.wait(f"{rows[0]!r} selected", lambda: selected_row(me, project) == rows[0])
    for want in rows[1:]:
        d.key("Down")
        d.wait(f"Down to select {want!r} (selected: {selected_row(me, project)!r})",
               lambda w=want: selected_row(me, project) == w)
    d.shot("walked down the tree")
    d.key("Home")
    d.wait(f"Home to select {rows[0]!r}", lambda: selected_row(me, project) == rows[0])
    d.key("End")
    d.wait(f"End to select {rows[-1]!r}", lambda: selected_row(me, project) == rows[-1])
    d.shot("Home and End")
    # Tab leaves the tree for the first field of the page of the row chosen
    # (the kind's setup, whose page has fields to type into).
    setup = next((r for r in rows if r == "Setup"), None) or next((r for r in rows if "Setup" in r), rows[1])
    d.click(me.tree_node(project, setup))
    d.wait(f"{setup!r} selected", lambda: selected_row(me, project) == setup)
    edge = me.project_tree(project).queryComponent().getExtents(0)
    right = edge.x + edge.width
    d.key("Tab")

    seen = []

    def in_page():
        # The control with the keyboard: the project's window has it too.
        # (and the tree's chosen row keeps the state): the one right of the tree.
        focused = [a for a in d.find_all(within=project)
                   if a.getState().contains(pyatspi.STATE_FOCUSED)
                   and a.getRoleName() not in ("frame", "internal frame", "window", "panel", "filler")]
        seen[:] = [f"{a.getRoleName()} {a.name!r} at {a.queryComponent().getExtents(0).x} (tree to {right})"
                   for a in focused]
        return next((a for a in focused if a.queryComponent().getExtents(0).x >= right
                     and a.queryComponent().getExtents(0).width > 0), None)
    try:
        field = d.wait(f"Tab to leave the tree for a field of the {setup!r} page", in_page)
    except RoadFailure as e:
        raise RoadFailure(f"{e} (focused: {seen or 'nothing'})")
    fx = field.queryComponent().getExtents(0)
    # No field of the page comes before it: none above it on the page.
    page_fields = [a for a in d.find_all(within=project)
                   if a.getRoleName() in ("text", "combo box", "spin button", "check box", "radio button", "push button")
                   and a.getState().contains(pyatspi.STATE_FOCUSABLE)
                   and a.getState().contains(pyatspi.STATE_ENABLED)
                   and a.queryComponent().getExtents(0).x >= right]
    above = [a.name or a.getRoleName() for a in page_fields
             if a.queryComponent().getExtents(0).y + a.queryComponent().getExtents(0).height <= fx.y]
    if above:
        raise RoadFailure(f"Tab from the tree reached {field.name or field.getRoleName()!r}, below {above[:3]}")
    if selected_row(me, project) != setup:
        raise RoadFailure(f"Tab from the tree moved the selection to {selected_row(me, project)!r}")
    d.shot("Tab into the page")


@road("kinds")
def kinds_road(program):
    """A new project of Kor-4, the option module, Vyx-P and a register-mapped
    kind: the tree's root, the buttons offered before any connection, the
    keyboard walk down the tree and every toolbar button."""
    d = program.start()
    me = Person(program)
    for family, kind, root in KINDS:
        proj = new_project(me, family, kind)
        me.no_box(f"new {kind} project")
        rows = [c.name for c in tree_rows(me, proj)]
        if root is not None and rows[0] != root:
            raise RoadFailure(f"the {kind} project's tree root reads {rows[0]!r}, not {root!r}")
        bar = me.bar("tool bar")
        for name in NOT_BEFORE_CONNECTION:
            b = next((b for b in bar if b is not None and b.name == name), None)
            if b is not None and b.getState().contains(pyatspi.STATE_ENABLED) \
                    and b.getState().contains(pyatspi.STATE_SHOWING):
                raise RoadFailure(f"the new {kind} project offers {name} before any connection")
        walk_tree_by_keyboard(me, proj)
        walk_toolbar(me, kind)
        me.menu("File", "Close")
        for box in me.boxes():
            if any(t.startswith("Save changes to") for t in texts(box)):
                me.button(box, "No")
        d.wait(f"the {kind} project to close", lambda: not any(
            f.name == proj.name for f in d.find_all("frame", within=me.main)))
        me.no_box(f"{kind} closed")
    me.menu("File", "Exit")
    program.ended()


# The kinds the simulated drive can be, with the values typed into a new
# project of the kind that a download takes to the drive and an upload brings
# back: road: (family and kind in File > New, [(page path, field, value)],
# the answer to the question whether the upload takes the NVM values too).
# The option module's upload answers No: its NVM upload fails to read the
# drive's NVM mapping table from the simulated drive.
ONLINE_KINDS = {
    "option-module": ("Xol-Vireo", "Ostrel Rk Setup", [
        (("Setup",), "Name", "press"),
        (("Setup",), "Modbus Id", "1"),
    ], "No"),
    "kor4": ("Kor-4", "Kor-4 Setup", [
        (("Setup",), "Name", "winder"),
        (("Setup",), "Modbus Id", "1"),
    ], "Yes"),
    "vyxp": ("Vyxel Vyx", "Vyx-P Setup", [
        (("Setup",), "Name", "feeder"),
        (("Setup",), "Modbus Id", "1"),
    ], "Yes"),
}


def online_kind_road(program):
    """A new project of the kind the simulated drive is: values typed,
    Download through the scanner, then Upload Drive into another new project
    of the kind brings the values typed."""
    family, kind, values, nvm = ONLINE_KINDS[os.environ["ROADS_ROAD"].split(":")[0]]
    d = program.start()
    me = Person(program)
    proj = new_project(me, family, kind)
    me.no_box(f"new {kind} project")
    for path_, label, value in values:
        me.open_node(proj, *path_)
        me.type_into(proj, label, value)
    me.no_box("values typed")
    me.download(proj)
    me.menu("Device", "Disconnect")
    me.offline(proj)
    fresh = new_project(me, family, kind)
    me.menu("Device", "Upload Drive")
    me.scan_and_pick(re.compile(r"^Upload"))
    # Each kind asks about the NVM values last; the others ask the first two
    # questions or not, by kind.
    me.online(fresh, {NO_ADDRESS_YET: "Yes", WILL_BE_LOST: "Yes", UPLOAD_NVM: nvm}, expect=[UPLOAD_NVM])
    me.no_box("uploaded into a new project")
    for path_, label, value in values:
        me.open_node(fresh, *path_)
        me.expect_reads(fresh, label, value)
    me.menu("Device", "Disconnect")
    me.offline(fresh)
    exit_without_saving(me, more=True)
    program.ended()


for _name in ONLINE_KINDS:
    road(_name)(online_kind_road)


# Commands the menu road leaves to other roads: they end the program or the
# project, or open what the other roads walk through.
NOT_WALKED = {"Exit", "Close", "New", "Open...", "Recent File", "Reset Caldris Settings", "Toolbar", "Status Bar",
              "Show Navigation Tree", "Cascade", "Tile", "Arrange Icons"}


def menu_commands(me):
    """Every command of the menu bar as the person sees it: (menu path, enabled)."""
    d = me.d
    bar = me.bar("menu bar")
    out = []

    def kids(a, role):
        return [c for c in a if c is not None and c.getRoleName() == role]

    def items(menu, path):
        for it in kids(menu, "menu item"):
            sub = kids(it, "popup menu")
            if sub:
                items(sub[0], path + (it.name,))
            else:
                out.append((path + (it.name,), it.getState().contains(pyatspi.STATE_ENABLED)))
    for top in kids(bar, "menu item"):
        pop = kids(top, "popup menu")
        if pop:
            items(pop[0], (top.name,))
    return out


HELP_MISSING = r"^'Caldris': No help file is installed: "
# The window each command opens (its title, and for a message its text).
EXPECTED_BOXES = {
    "Print Setup...": r"^'Print Setup'",
    "Print...": r"^'Print'",
    "Upload All...": r"^'Upload Drive Configuration'",
    "Secure Download": r"^'Open'",
    "Caldr Operation...": r"^'Preferences'",
    "Communications...": r"^'Modbus Setup'",
    "Program Flash": r"^'Flash Upgrade'",
    "About Caldris...": r"^'About Caldris Pro'",
    "View Manuals...": r"^'Caldris': No program on this computer opens PDF files|^'Select P",
    "Save": r"^'Save As'",
    "Save As...": r"^'Save As'",
    "Kor4 File": r"^'Import'",
    "Vro File": r"^'Import'",
    "VyxP File": r"^'Import'",
    "Download": r"^'Download: choose the drive \(the project has no Modbus address yet\)'",
    "Upload Drive": r"^'Upload",
    "Path Change": r"^'Change Path'",
    "Launch Device Scanner...": r"^'Device Scanner'",
    "User Levels...": r"^'Preferences'",
    "General...": r"^'Preferences'",
}
for _help in ("Using Help", "Kor-3 / Kor-4 Help", "Kor-3E / Kor-4E Help", "Xol-Vireo Help", "Vyx-P Help",
              "Vyx-B / Wyb Help", "Vyx-I / Vyx-IDN / Wyi / WyiDn Help", "Kor-2 Help", "Ovm Help", "Caldris Help"):
    EXPECTED_BOXES[_help] = HELP_MISSING


def walk_menus(me, where):
    """Chooses every menu command by mouse; a window it opens is closed with
    Escape (or its Cancel, Close or OK button), and the program must still run."""
    d = me.d
    for path, enabled in menu_commands(me):
        if path[-1] in NOT_WALKED or not enabled:
            continue
        if not me.menu(*path):
            program_log = me.p.log
            program_log(f"{where}: {' > '.join(path)} shows disabled")
            continue
        step = f"{where}: {' > '.join(path)}"
        want = EXPECTED_BOXES.get(path[-1])
        for title in me.close_boxes(step, want):
            if want is None or not re.search(want, title):
                if os.environ.get("ROADS_DISCOVER"):
                    me.p.log(f"UNEXPECTED {path[-1]!r}: {title}")
                    continue
                raise RoadFailure(f"{step}: unexpected box {title}")


def xdotool_keys(binding):
    """An accelerator as the accessibility tree gives it ("Ctrl+S",
    "<Control>s") in xdotool's words ("ctrl+s")."""
    b = binding.split(";")[-1].strip()
    b = re.sub(r"<Control>|<Ctrl>|<Primary>", "ctrl+", b)
    b = re.sub(r"<Alt>", "alt+", b)
    b = re.sub(r"<Shift>", "shift+", b)
    parts = [p for p in re.split(r"\+", b) if p]
    names = {"Ctrl": "ctrl", "Alt": "alt", "Shift": "shift", "Del": "Delete", "Ins": "Insert"}
    return "+".join(names.get(p, p if len(p) > 1 else p.lower()) for p in parts)


def menu_accelerators(me):
    """Every menu command that carries an accelerator: (menu path, keys)."""
    bar = me.bar("menu bar")
    out = []

    def kids(a, role):
        return [c for c in a if c is not None and c.getRoleName() == role]

    def items(menu, path):
        for it in kids(menu, "menu item"):
            sub = kids(it, "popup menu")
            if sub:
                items(sub[0], path + (it.name,))
                continue
            try:
                binding = it.queryAction().getKeyBinding(0)
            except Exception:
                binding = ""
            # An item without an accelerator gives its underlined letter
            # ("Alt+R" for "P&rint Setup..."), which works only in its open
            # menu: that is walked by keyboard below, not pressed here.
            if re.fullmatch(r"(?:<Alt>|Alt\+)\S", binding.split(";")[-1].strip()):
                continue
            if binding and it.getState().contains(pyatspi.STATE_ENABLED):
                out.append((path + (it.name,), xdotool_keys(binding)))
    for top in kids(bar, "menu item"):
        pop = kids(top, "popup menu")
        if pop:
            items(pop[0], (top.name,))
    return out


def walk_accelerators(me, where):
    """Presses every menu accelerator with no menu open; the window its
    command opens is the one the menu road expects."""
    found = menu_accelerators(me)
    me.p.log(f"{where}: accelerators {found}")
    if not found:
        raise RoadFailure(f"{where}: the menus show no accelerators")
    for path, keys in found:
        if path[-1] in NOT_WALKED - {"New", "Open..."} or path[-1] in ("Exit", "Close"):
            continue
        for w in me.boxes():
            raise RoadFailure(f"before {keys}: unexpected box {w.name!r}: {' | '.join(texts(w))}")
        me.d.key(keys)
        step = f"{where}: {keys} ({' > '.join(path)})"
        want = EXPECTED_BOXES.get(path[-1]) or TOOL_BOXES.get(path[-1].rstrip("."))
        opened = me.close_boxes(step, want)
        if want is not None and not opened:
            raise RoadFailure(f"{step} opened nothing")
        for title in opened:
            if want is None or not re.search(want, title):
                raise RoadFailure(f"{step}: unexpected box {title}")


def menu_mnemonics(me):
    """Every enabled menu command reached by underlined letters alone: (menu
    path, keys) with the menu's Alt+letter and the command's letter; a letter
    two commands of one menu share only moves between them and is left out."""
    bar = me.bar("menu bar")
    out = []

    def kids(a, role):
        return [c for c in a if c is not None and c.getRoleName() == role]

    def letter(a):
        try:
            b = a.queryAction().getKeyBinding(0).split(";")[-1].strip()
        except Exception:
            return None
        m = re.fullmatch(r"(?:<Alt>|Alt\+)(\S)", b)
        return m.group(1).lower() if m else None
    for top in kids(bar, "menu item"):
        pop = kids(top, "popup menu")
        t = letter(top)
        if not pop or not t:
            continue
        items = [it for it in kids(pop[0], "menu item") if not kids(it, "popup menu")]
        letters = [letter(it) for it in items]
        for it, k in zip(items, letters):
            if k and letters.count(k) == 1 and it.getState().contains(pyatspi.STATE_ENABLED):
                out.append(((top.name, it.name), f"alt+{t}", k))
    return out


def walk_menus_by_keyboard(me, where):
    """Chooses every menu command that has an underlined letter by keyboard:
    Alt and the menu's letter, then the command's letter."""
    found = menu_mnemonics(me)
    me.p.log(f"{where}: underlined letters {found}")
    if not found:
        raise RoadFailure(f"{where}: the menus show no underlined letters")
    for path, menu_key, key in found:
        if path[-1] in NOT_WALKED:
            continue
        for w in me.boxes():
            raise RoadFailure(f"before {menu_key} {key}: unexpected box {w.name!r}: {' | '.join(texts(w))}")
        me.d.key(menu_key)
        item = me.d.wait(f"the {path[0]} menu to open", lambda: next(
            (m for m in me.d.find_all("menu item", path[-1], within=me.bar("menu bar"))
             if m.queryComponent().getExtents(0).width > 0), None))
        step = f"{where}: {menu_key} {key} ({' > '.join(path)})"
        # The menu brings its commands up to date as it opens.
        if not item.getState().contains(pyatspi.STATE_ENABLED):
            me.d.shot(step + " disabled")
            me.p.log(f"{step} shows disabled")
            me.d.key("Escape", "Escape")
            me.d.wait("the menu to close", lambda: not item.getState().contains(pyatspi.STATE_SHOWING))
            continue
        me.d.key(key)
        want = EXPECTED_BOXES.get(path[-1])
        opened = me.close_boxes(step, want)
        for title in opened:
            if want is None or not re.search(want, title):
                raise RoadFailure(f"{step}: unexpected box {title}")


@road("accelerators")
def accelerator_road(program):
    """Every accelerator of the menus and every menu command by its
    underlined letters, with no project open and with a new Kor-3 project."""
    program.start()
    me = Person(program)
    walk_accelerators(me, "no project")
    walk_menus_by_keyboard(me, "no project")
    new_project(me, "Kor-3", "Kor-3 Setup")
    walk_accelerators(me, "Kor-3 offline")
    walk_menus_by_keyboard(me, "Kor-3 offline")
    # The commands walked, cancelled or refused offline, changed nothing.
    exit_without_saving(me, asked=False)
    program.ended()


# The window each toolbar button opens.
TOOL_BOXES = {
    "New": r"^'New'",
    "Open": r"^'Open'",
    "Save": r"^'Save As'",
    "Print": r"^'Print'",
    "Upload All": r"^'Upload Drive Configuration'",
    "Download": r"^'Download",
    "Path Change": r"^'Change Path'",
    "Help": HELP_MISSING,
}
# Buttons the toolbar road leaves alone: "What's This" waits for a click on
# a widget.
TOOLS_NOT_WALKED = {"What's This"}


def walk_toolbar(me, where):
    """Presses every enabled toolbar button by mouse; a window it opens is
    closed as the menu road closes it."""
    d = me.d
    bar = me.bar("tool bar")
    names = [b.name for b in bar if b is not None and b.getRoleName() == "push button" and b.name]
    for name in names:
        if name in TOOLS_NOT_WALKED:
            continue
        b = next((b for b in bar if b is not None and b.getRoleName() == "push button" and b.name == name), None)
        if b is None or not b.getState().contains(pyatspi.STATE_ENABLED) \
                or not b.getState().contains(pyatspi.STATE_SHOWING):
            me.p.log(f"{where}: tool {name} shows disabled or hidden")
            continue
        for w in me.boxes():
            raise RoadFailure(f"before tool {name}: unexpected box {w.name!r}: {' | '.join(texts(w))}")
        d.click(b)
        step = f"{where}: tool {name}"
        want = TOOL_BOXES.get(name)
        for title in me.close_boxes(step, want):
            if want is None or not re.search(want, title):
                if os.environ.get("ROADS_DISCOVER"):
                    me.p.log(f"UNEXPECTED tool {name!r}: {title}")
                    continue
                raise RoadFailure(f"{step}: unexpected box {title}")


@road("toolbar", memcheck=True)
def toolbar_road(program):
    """Every toolbar button with no project open and with a new Kor-3
    project, pressed by mouse."""
    program.start()
    me = Person(program)
    walk_toolbar(me, "no project")
    new_project(me, "Kor-3", "Kor-3 Setup")
    walk_toolbar(me, "Kor-3 offline")
    exit_without_saving(me)
    program.ended()


@road("menus", memcheck=True)
def menu_road(program):
    """Every menu command with no project open and with a new Kor-3 project,
    chosen by mouse."""
    d = program.start()
    me = Person(program)
    walk_menus(me, "no project")
    new_project(me, "Kor-3", "Kor-3 Setup")
    walk_menus(me, "Kor-3 offline")
    # The commands walked, cancelled or refused offline, changed nothing.
    exit_without_saving(me, asked=False)
    program.ended()


def exit_without_saving(me, more=False, asked=True):
    """File > Exit; the project walked but never saved is let go ("No"),
    with more every project the program asks about. A project the walk only
    looked at (asked False) has nothing to save: the program ends without a
    question (program.ended() then finds it gone)."""
    d = me.d

    def question():
        return next((w for w in me.boxes() if any(t.startswith("Save changes to") for t in texts(w))), None)
    me.menu("File", "Exit")
    if not asked:
        return
    box = d.wait("the question to save", question)
    while box is not None:
        d.shot("exit: save changes?")
        me.button(box, "No")
        if not more:
            return
        gone = box
        box = None
        end = time.monotonic() + desk.WAIT
        while time.monotonic() < end and me.p.proc.poll() is None:
            try:
                box = question()
            except Exception:
                box = None
            if box is not None and box != gone:
                break
            box = None
            time.sleep(0.2)


def new_project(me, family, kind, exclude=None):
    """File > New, the kind chosen in its tree; answers the new project's
    window (not exclude, a window of the same family already open)."""
    d = me.d
    before = {f.name for f in d.find_all("frame", within=me.main)}
    me.menu("File", "New")
    new = me.box("New")
    d.click(d.find("table cell", family, within=new))
    d.key("Right")
    d.click(d.find("table cell", kind, within=new))
    me.button(new, "OK")
    d.gone("New")
    return d.wait(f"the new {kind} project", lambda: next(
        (f for f in d.find_all("frame", within=me.main) if f.name not in before), None))


# The roads the test command walks, the longest first. The others are walked
# by name: "menus" walks the steps of "menus:memcheck", "readme" the first
# steps of "readme-online".
DEFAULT = ["menus:memcheck", "toolbar:memcheck", "kinds", "accelerators", "programs", "readme-online", "option-module",
           "kor4", "vyxp", "toolbar"]


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(DEFAULT))
        return 0
    name = os.environ["ROADS_ROAD"]
    if name.endswith(":memcheck"):
        desk.WAIT = max(desk.WAIT, 300)
    program = Program(os.environ["ROADS_OUT"], os.environ["ROADS_WORK"], name.endswith(":memcheck"))
    try:
        ROADS[name](program)
    except RoadFailure as e:
        program.log(f"FAILED: {e}")
        if program.desk:
            program.desk.shot("failed")
        return 1
    finally:
        program.stop()
    program.log("road passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
