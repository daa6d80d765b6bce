"""What a person at the desk does: sees windows and widgets (through the
accessibility tree), moves the mouse and types (real input events through the
X server's XTest extension, by xdotool), and looks at the screen (a
screenshot at each step). Nothing here calls into the program."""

import os
import re
import subprocess
import time

import pyatspi
from gi.repository import Atspi

# A program under valgrind answers the accessibility bus slowly.
Atspi.set_timeout(int(os.environ.get("ROADS_BUS_TIMEOUT_MS", "60000")), 120000)

# Generous: the program may run under valgrind on a loaded machine.
WAIT = float(os.environ.get("ROADS_WAIT", "60"))


class RoadFailure(Exception):
    pass


def _xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def _alive(acc):
    try:
        acc.getRole()
        return True
    except Exception:
        return False


def _name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def _role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def _children(acc):
    try:
        return [c for c in acc if c is not None]
    except Exception:
        return []


def _showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(acc, showing_only=True):
    stack = [acc]
    while stack:
        a = stack.pop()
        yield a
        kids = _children(a)
        if showing_only:
            kids = [k for k in kids if _showing(k)]
        stack.extend(reversed(kids))


def texts(acc):
    """The texts a person reads in a window: names of labels and the text of
    text widgets, in tree order."""
    out = []
    for a in walk(acc):
        role = _role(a)
        n = _name(a)
        if role in ("label", "static", "text", "paragraph") or (role == "push button" and n):
            if role in ("text", "paragraph"):
                try:
                    t = a.queryText()
                    n = t.getText(0, t.characterCount) or n
                except Exception:
                    pass
            if n and n not in out:
                out.append(n)
    return out


def matches(pattern, text):
    if pattern is None:
        return True
    if isinstance(pattern, re.Pattern):
        return pattern.search(text or "") is not None
    return (text or "") == pattern


class Desk:
    """One person at one program: its windows, a log folder for the
    screenshots, and the boxes the road expects to see."""

    def __init__(self, pid, out, log):
        self.pid = pid
        self.out = out
        self.log = log
        self.step = 0
        os.makedirs(out, exist_ok=True)

    # ---- finding ---------------------------------------------------------

    def app(self):
        desk = pyatspi.Registry.getDesktop(0)
        for a in _children(desk):
            try:
                if a.get_process_id() == self.pid:
                    return a
            except Exception:
                pass
        return None

    def windows(self):
        a = self.app()
        return [w for w in _children(a) if _showing(w)] if a else []

    def wait(self, what, cond, timeout=None):
        """Waits until cond() answers something true, and answers it."""
        end = time.monotonic() + (timeout or WAIT)
        while True:
            self.check_running()
            try:
                r = cond()
            except Exception as e:  # a widget gone meanwhile, a slow answer
                r = None
                self.last_error = e
            if r:
                return r
            if time.monotonic() > end:
                self.shot("timeout")
                raise RoadFailure(f"waited in vain for {what}; windows: {self.describe_windows()}")
            time.sleep(0.1)

    def find_all(self, role=None, name=None, within=None, showing=True):
        roots = [within] if within is not None else self.windows()
        found = []
        for r in roots:
            for a in walk(r, showing):
                if (role is None or _role(a) == role) and matches(name, _name(a)):
                    found.append(a)
        return found

    def find(self, role=None, name=None, within=None, timeout=None):
        return self.wait(f"{role} {name!r}", lambda: (self.find_all(role, name, within) or [None])[0], timeout)

    def window(self, name, timeout=None):
        return self.wait(f"window {name!r}", lambda: next(
            (w for w in self.windows() if matches(name, _name(w))), None), timeout)

    def gone(self, name, timeout=None):
        self.wait(f"window {name!r} to close", lambda: not any(matches(name, _name(w)) for w in self.windows()), timeout)

    def describe_windows(self):
        return "; ".join(f"{_role(w)} {_name(w)!r}: {' | '.join(texts(w))[:300]}" for w in self.windows())

    # ---- acting ------------------------------------------------------------

    def centre(self, acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if e.width <= 0 or e.height <= 0:
            raise RoadFailure(f"{_role(acc)} {_name(acc)!r} has no place on the screen")
        return e.x + e.width // 2, e.y + e.height // 2

    def click(self, acc, button=1, double=False):
        x, y = self.centre(acc)
        self.click_at(x, y, button, double)

    def click_at(self, x, y, button=1, double=False):
        _xdo("mousemove", "--sync", x, y)
        if double:
            _xdo("click", "--repeat", 2, "--delay", 80, button)
        else:
            _xdo("click", button)

    def drag(self, src, dst):
        x0, y0 = self.centre(src)
        x1, y1 = self.centre(dst)
        _xdo("mousemove", "--sync", x0, y0)
        _xdo("mousedown", 1)
        for i in range(1, 11):
            _xdo("mousemove", "--sync", x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
        _xdo("mouseup", 1)

    def mapped_windows(self):
        """The X server's mapped top-level windows (pop-up menus among them,
        which the accessibility tree may not show)."""
        out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
        ids = set()
        for line in out.splitlines():
            m = re.match(r"\s+(0x[0-9a-f]+) ", line)
            if m:
                info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True).stdout
                if "IsViewable" in info:
                    ids.add(m.group(1))
        return ids

    def drag_to(self, start, end):
        """Presses at start, moves in steps to end and lets go there."""
        (x0, y0), (x1, y1) = start, end
        _xdo("mousemove", "--sync", x0, y0)
        _xdo("mousedown", 1)
        for i in range(1, 11):
            _xdo("mousemove", "--sync", x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
        _xdo("mouseup", 1)

    def key(self, *keys):
        for k in keys:
            _xdo("key", "--clearmodifiers", k)

    def type(self, text):
        _xdo("type", "--delay", 30, text)

    def focused(self):
        for a in self.find_all():
            try:
                if a.getState().contains(pyatspi.STATE_FOCUSED):
                    return a
            except Exception:
                pass
        return None

    # ---- looking -----------------------------------------------------------

    def shot(self, label):
        self.step += 1
        safe = re.sub(r"[^A-Za-z0-9_.-]+", "-", label).strip("-")[:60]
        path = os.path.join(self.out, f"{self.step:03d}-{safe}.png")
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.log(f"step {self.step}: {label}")
        return path

    def check_running(self):
        try:
            os.kill(self.pid, 0)
        except OSError:
            raise RoadFailure("the program has ended")
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                if f.read().split(") ")[1].startswith("Z"):
                    raise RoadFailure("the program has ended")
        except FileNotFoundError:
            raise RoadFailure("the program has ended")

    def text_of(self, acc):
        try:
            t = acc.queryText()
            return t.getText(0, t.characterCount)
        except Exception:
            return _name(acc)
