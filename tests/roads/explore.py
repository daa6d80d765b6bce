"""Prints the accessibility tree of every program on the desktop bus, with
each widget's role, name, place on the screen and state: how a road finds out
what a window offers. Run it inside a road's session:
    explore.py [depth]"""

import sys, pyatspi

def dump(a, depth=0, maxd=12):
    try:
        ext = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        e = (ext.x, ext.y, ext.width, ext.height)
    except Exception:
        e = None
    try:
        st = a.getState()
        states = [pyatspi.stateToString(s) for s in st.getStates() if s in (pyatspi.STATE_SHOWING, pyatspi.STATE_FOCUSED, pyatspi.STATE_ENABLED, pyatspi.STATE_SELECTED)]
    except Exception:
        states = []
    print("  " * depth + f"[{a.getRoleName()}] {a.name!r} {e} {','.join(states)}")
    if depth < maxd:
        for c in a:
            if c is not None:
                dump(c, depth + 1, maxd)

if __name__ == '__main__':
  d = pyatspi.Registry.getDesktop(0)
  for app in d:
      if app is None:
          continue
      print("APP", app.name, app.get_process_id())
      dump(app, 1, int(sys.argv[1]) if len(sys.argv) > 1 else 12)
