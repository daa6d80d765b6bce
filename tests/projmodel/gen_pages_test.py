#!/usr/bin/python3
"""The page generator on a small data set: the tables and templates it
writes, and a stop with the file and line for each kind of bad data."""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

GEN = Path(sys.argv[1]).resolve()
failures = []

REGISTRY = {
    "registry_ids.txt": "0x2001\tName\tName\tstated\n0x2010\tAtVel\tAtVel\tstated\n"
                        "0x2011\tBrake\tBrakeEnable\tstated\n0x5006\tAxis\tMotorAxis\tstated\n"
                        "0x5007\tIndex\tIndex\tstated\n0x80FF\tIndexInstance\tIndexInstance\tstated\n"
                        "0x2012\tSpeed\tSpeed\tstated\n0x2013\tAccel\tAccel\tstated\n"
                        "0x5100\tcvxUnits\tcvxUnits\tstated\n0x5074\tUnitsRPM\tUnitsRPM\tstated\n"
                        "0x5102\tUvelocity\tUvelocity\tstated\n"
                        "0xFFFF\tRoot\t-\tstated\n",
    "main_variants.txt": "1\t0xFFFF\t0x5006\t1\t0\t32000\t0x1FFF\tstated\tRoot.MotorAxis\n"
                         "2\t0x5006\t0x2010\t1\t0\t32000\t0x1FFF\tstated\tMotorAxis.AtVel\n"
                         "3\t0x5006\t0x2011\t2\t0\t32000\t0x1FFF\tstated\tMotorAxis.BrakeEnable\n"
                         "4\t0xFFFF\t0x5007\t2\t0\t32000\t0x1FFF\tstated\tRoot.Index\n"
                         "5\t0x5007\t0x80FF\t1\t0\t32000\t0x1FFF\tstated\tIndex.IndexInstance\n"
                         "6\t0x80FF\t0x2001\t1\t0\t32000\t0x1FFF\tstated\tIndexInstance.Name\n"
                         # fixed and computed units items, and two parameters that use them
                         "7\t0xFFFF\t0x5100\t3\t0\t32000\t0x1FFF\tstated\tRoot.cvxUnits\n"
                         "8\t0x5100\t0x5074\t1\t0\t32000\t0x1FFF\tstated\tcvxUnits.UnitsRPM\n"
                         "9\t0x5100\t0x5102\t2\t0\t32000\t0x1FFF\tstated\tcvxUnits.Uvelocity\n"
                         "10\t0x5006\t0x2012\t3\t0\t32000\t0x1FFF\tstated\tMotorAxis.Speed\n"
                         "11\t0x5006\t0x2013\t4\t0\t32000\t0x1FFF\tstated\tMotorAxis.Accel\n",
    "main_attributes.txt": "2\tTitle\t\"At Velocity\"\tchosen\n3\tAtomicDataType\t7\tchosen\n"
                           "8\tSupportClass\t11\tstated\n8\tUnitString\t\"rpm\"\tstated\n"
                           "9\tSupportClass\t4\tstated\n"
                           "10\tUnitsSelection\t0x5074\tchosen\n11\tUnitsSelection\t0x5102\tchosen\n",
    "second_variants.txt": "",
    "second_attributes.txt": "",
    # a part of the data in a file of its own, read after the main files
    "registry_ids_calc.txt": "0x2F00\tcvxIdxDist\tcvxIdxDist\tchosen\n",
    "main_variants_calc.txt": "20001\t0x80FF\t0x2F00\t2\t0\t32000\t0x1FFF\tchosen\tIndexInstance.cvxIdxDist\n",
    "main_attributes_calc.txt": "20001\tTitle\t\"Index Distance\"\tchosen\n",
    # the classes of live readings: one parameter the device reads live
    "transfer_rule.txt": "live\tMotorAxis.Accel\tlive reading\n",
}

GOOD = (
    "template\t0\t4001\tvmA\t\"Page A\"\tpage\tall\tall\n"
    "template\t0\t4002\tvmA\t\"Online\"\ttab:4001\t7,21\t21-\n"
    "param\t0\t4001\tMotorAxis.AtVel\t40010\t40011\t40012\n"
    "param\t0\t4001\tMotorAxis.BrakeEnable\t40005\t-\t-\n"
    "control\t0\t4001\t44001\ttab\tclaimed\n"
    "control\t0\t4002\t44100\tbutton\tunbound\t\"Go\"\n"
    "record\t0\t40020\tvalue\tIndex.IndexInstance.Name\n"
    "phantom\t0\t40020\t\"read by the page for another control\"\n"
    "block\t0\t4002\t40100-40110\tIndex\n"
    "param\t0\t4001\tIndex.IndexInstance.cvxIdxDist\t40030\t-\t40031\n"
    # a parameter the page binds itself: title, value and units on one row
    "control\t0\t4002\t44101,44103\tstatic\tclaimed\n"
    "control\t0\t4002\t44102\tedit\tclaimed\n"
    "row\t0\t4002\t44103,44102,44101\n"
    # labels of controls the page binds itself: a parameter's title, a name the pages give, a text
    "control\t0\t4002\t44110,44111,44112\tedit\tserved\n"
    "label\t0\t4002\t44110\tMotorAxis.AtVel\n"
    "label\t0\t4002\t44111\t=cvxMaxLossTimeout\n"
    "label\t0\t4002\t44112\t\"Words reserved\"\n"
    "label\t0\t4002\t44103\t=IPAddress\n"
    # values whose units the description data gives as a fixed text, and as computed units
    "param\t0\t4001\tMotorAxis.Speed\t40040\t-\t-\n"
    "param\t0\t4001\tMotorAxis.Accel\t40044\t-\t-\n"
    # a value the page shows through another control is carried hidden; a row without a title control
    "control\t0\t4002\t44120,44121\tedit\tclaimed\n"
    "control\t0\t4002\t44122\tstatic\tclaimed\n"
    "hidden\t0\t4002\t44120\n"
    "row\t0\t4002\t-,44121,44122\n"
    "label\t0\t4002\t44121\t\"Shown once\"\n"
    # a list that the pages label: its label stands above it
    "control\t0\t4001\t44002\tlist\tclaimed\n"
    "label\t0\t4001\t44002\t\"Steps\"\n"
    # a template the pages name without stating its controls
    "template\t0\t4005\tvmA\t\"Online\"\ttab:4001\tall\tall\n"
    "excused\t0\t4005\t\"the page's Online tab: nothing says what it shows\"\n"
    # rows in a given order: the acceleration, then the brake, then the others by id
    "order\t0\t4001\t40044,40005\n"
)


def run(d, *args):
    p = subprocess.run([sys.executable, str(GEN), *args], capture_output=True, text=True, cwd=d)
    return p.returncode, p.stderr


def setup(d, pages):
    reg, pg = d / "reg", d / "pages"
    reg.mkdir()
    pg.mkdir()
    for name, text in REGISTRY.items():
        (reg / name).write_text(text)
    (pg / "a.txt").write_text(pages)
    return reg, pg


def check(cond, what):
    if not cond:
        failures.append(what)


with tempfile.TemporaryDirectory() as tmp:
    d = Path(tmp) / "good"
    d.mkdir()
    reg, pg = setup(d, GOOD)
    rc, err = run(d, "lookup", str(pg), str(reg), "out.cpp")
    if rc != 0:
        sys.exit(f"good data fails: {err}")
    src = (d / "out.cpp").read_text()
    rows = [l.strip() for l in src.splitlines() if l.strip().startswith("{4")]
    check([r.split("u,")[0] for r in rows] == ["{40005", "{40010", "{40011", "{40012", "{40020", "{40030", "{40031", "{40040", "{40044"],
          f"records not in id order: {rows}")
    check("{40011u, 1, static_cast<AttributeIdEnum>(0x3008), {0x5006, 0x2010, 0x0000" in src, "units record")
    check("{40020u, 1, static_cast<AttributeIdEnum>(0x3017), {0x5007, 0x80FF, 0x2001, 0x0000, 0x0000}}" in src,
          "instance placeholder record")
    check("{40030u, 1, static_cast<AttributeIdEnum>(0x3017), {0x5007, 0x80FF, 0x2F00, 0x0000" in src,
          "a name and variant given by a part file resolve")
    check("kTable1Size = 0" in src, "empty second table")
    rc, err = run(d, "rc", "Kor3RZ", str(pg), str(reg), "out.rc")
    check(rc == 0, f"rc fails: {err}")
    rc_text = (d / "out.rc").read_text()
    check('LTEXT "At Velocity", 40012' in rc_text, "title label carries the parameter's title")
    check('LTEXT "Index Distance", 40031' in rc_text, "a title given by a part file")
    check('CONTROL "BrakeEnable", 40005, "Button", BS_AUTOCHECKBOX' in rc_text, "a Boolean value is a check box named by its parameter")
    check("EDITTEXT 40010" in rc_text, "a plain value is an edit")
    check('"SysTabControl32"' in rc_text and 'PUSHBUTTON "Go", 44100' in rc_text, "tab and button")
    check("40100" not in rc_text and "40020" not in rc_text, "blocks and phantoms place nothing")
    row = {m.group(1): [int(m.group(2)), int(m.group(3))]
           for m in re.finditer(r"\b(4410[123]), (\d+), (\d+),", rc_text)}
    check(row.get("44103", [0])[0] == 7 and row.get("44102", [0])[0] == 162 and row.get("44101", [0])[0] == 278
          and len({y for _, y in row.values()}) == 1,
          f"a row puts its controls in the title, value and units columns of one line: {row}")
    # a value without a title control gets a label without an id on its row, left of it
    check('LTEXT "Index Distance", 40031' in rc_text and 'LTEXT "Brake", -1' not in rc_text,
          "a title control keeps the parameter's title; a check box needs no label")
    labels = {m.group(1): (int(m.group(2)), int(m.group(3)))
              for m in re.finditer(r'LTEXT "([^"]*)", -1, (\d+), (\d+),', rc_text)}
    edits = {m.group(1): (int(m.group(2)), int(m.group(3)))
             for m in re.finditer(r"EDITTEXT (\d+), (\d+), (\d+),", rc_text)}
    for text, cid in [("At Velocity", "44110"), ("Max Loss Timeout", "44111"), ("Words reserved", "44112")]:
        check(text in labels and cid in edits and labels[text][1] == edits[cid][1] and labels[text][0] < edits[cid][0],
              f"label {text!r} beside {cid}: {labels} {edits}")
    check('LTEXT "IP Address", 44103' in rc_text, "a row's title control takes the label as its text")
    speed = re.search(r"EDITTEXT 40040, (\d+), (\d+),", rc_text)
    units = re.search(r'LTEXT "rpm", -1, (\d+), (\d+),', rc_text)
    check(speed and units and units.group(2) == speed.group(2) and int(units.group(1)) > int(speed.group(1))
          and 'LTEXT "Speed", -1' in rc_text, "a fixed units text stands right of its value, the name left of it")
    check(rc_text.count('", -1,') == 8, f"computed units give no fixed text: {rc_text.count(chr(34) + ', -1,')} labels")
    accel = re.search(r"EDITTEXT 40044, \d+, (\d+), .*", rc_text)
    check(accel and "ES_READONLY" in accel.group(0) and "ES_READONLY" not in re.search(r"EDITTEXT 40040, .*", rc_text).group(0),
          f"a live reading is a field that takes no typing, a setting one that does: {accel}")
    brake = re.search(r'CONTROL "BrakeEnable", 40005, "Button", [^,]*, \d+, (\d+),', rc_text)
    at_vel = re.search(r"EDITTEXT 40010, \d+, (\d+),", rc_text)
    check(accel and brake and at_vel and int(accel.group(1)) < int(brake.group(1)) < int(at_vel.group(1)),
          "the rows an order names come first, in its order, the others after them by id")
    check(rc_text.index('LTEXT "Speed", -1') < rc_text.index("EDITTEXT 40040"),
          "a label comes before the control it names")
    hidden = re.search(r"EDITTEXT 44120, .*", rc_text)
    check(hidden and hidden.group(0).endswith("| NOT WS_VISIBLE") and rc_text.index("EDITTEXT 44120") >
          rc_text.index('PUSHBUTTON "Go"'), f"a hidden control starts hidden after the shown ones: {hidden}")
    once = re.search(r'LTEXT "Shown once", -1, (\d+), (\d+),', rc_text)
    value = re.search(r"EDITTEXT 44121, (\d+), (\d+),", rc_text)
    unit = re.search(r'LTEXT "", 44122, (\d+), (\d+),', rc_text)
    check(once and value and unit and once.group(2) == value.group(2) == unit.group(2)
          and int(once.group(1)) < int(value.group(1)) < int(unit.group(1)),
          "a row without a title control labels its value and keeps its units beside it")
    heading = re.search(r'LTEXT "Steps", -1, (\d+), (\d+),', rc_text)
    area = re.search(r"LISTBOX 44002, (\d+), (\d+),", rc_text)
    check(heading and area and heading.group(1) == area.group(1) and int(heading.group(2)) < int(area.group(2)),
          "a labelled area has its label above it")
    check("4005 DIALOGEX" not in rc_text and "4001 DIALOGEX" in rc_text, "a template without stated controls is not written")
    rc, err = run(d, "manifest", str(pg), str(reg), "m.tsv")
    manifest = (d / "m.tsv").read_text()
    check(rc == 0 and "unstated\t0\t4005\t" in manifest and "template\t0\t4005\t" not in manifest
          and "template\t0\t4001\t" in manifest, f"the manifest lists the template as unstated: {err}")
    check("the page's Online tab: nothing says what it shows" in manifest, "the manifest gives the excuse")
    rc, err = run(d, "rc", "NoSuch", str(pg), str(reg), "x.rc")
    check(rc != 0, "an unknown module is refused")
    # the module's own .rc files keep their templates; its generated file is not one of them
    own = d / "Kor3RZ"
    own.mkdir()
    (own / "Kor3RZPages.rc").write_text("4001 DIALOGEX 0, 0, 10, 10\n")
    (own / "Kor3RZDialogs.rc").write_text("// hand-written\n4003 DIALOGEX 0, 0, 10, 10\n")
    rc, err = run(d, "rc", "Kor3RZ", str(pg), str(reg), "Kor3RZPages.rc", str(own))
    check(rc == 0, f"no page template is written by hand: {err}")
    # the list: every template the pages name or the module writes, how it is made or why not
    rc, err = run(d, "list", str(pg), str(reg), "l.tsv", str(own))
    listed = {tuple(l.split("\t")[1:3]) for l in (d / "l.tsv").read_text().splitlines() if not l.startswith("#")}
    check(rc == 0 and ("4001", "generated") in listed and ("4005", "missing") in listed
          and ("4003", "hand-written") in listed, f"the list of templates: {err} {sorted(listed)}")
    (own / "Kor3RZDialogs.rc").write_text("// hand-written\n4002 DIALOGEX 0, 0, 10, 10\n")
    rc, err = run(d, "rc", "Kor3RZ", str(pg), str(reg), "Kor3RZPages.rc", str(own))
    check(rc != 0 and "a.txt:2" in err and "Kor3RZDialogs.rc:2" in err,
          f"a page template that the module writes by hand is refused: {err!r}")

    bad = {
        "unknown name": ("param\t0\t4001\tMotorAxis.NoSuch\t40010\t-\t-\n", "a.txt:6"),
        "not under parent": ("record\t0\t40030\tvalue\tMotorAxis.Name\nphantom\t0\t40030\t\"x\"\n", "a.txt:6"),
        "id out of range": ("record\t0\t47000\tvalue\tMotorAxis.AtVel\n", "a.txt:6"),
        "one id two meanings": ("record\t0\t40010\ttitle\tMotorAxis.AtVel\n", "a.txt:6"),
        "table-bound without record": ("control\t0\t4001\t40050\tedit\ttable\n", "a.txt:6"),
        "record on no template": ("record\t0\t40060\tvalue\tMotorAxis.AtVel\n", "a.txt:6"),
        "unknown template": ("control\t0\t4999\t44200\tbutton\tclaimed\n", "a.txt:6"),
        "kind changes": ("control\t0\t4002\t44001\tlist\tclaimed\n", "a.txt:6"),
        "unknown kind": ("control\t0\t4001\t44300\twidget\tclaimed\n", "a.txt:6"),
        "unbound with record": ("control\t0\t4001\t40010\tedit\tunbound\n", "a.txt:6"),
        "row of a control not on its template": ("row\t0\t4002\t40010\n", "a.txt:6"),
        "row holding a tab control": ("row\t0\t4001\t44001\n", "a.txt:6"),
        "control on two rows": ("row\t0\t4001\t40010\nrow\t0\t4001\t40012,40010\n", "a.txt:7"),
        "label of a control not on its template": ("label\t0\t4001\t44999\t\"x\"\n", "a.txt:6"),
        "label from an unknown name": ("label\t0\t4001\t44001\tMotorAxis.NoSuch\n", "a.txt:6"),
        "template without controls or excuse": ("template\t0\t4006\tvmA\t\"X\"\tpage\tall\tall\n", "a.txt:6"),
        "excused template with controls": ("excused\t0\t4001\t\"x\"\n", "a.txt:6"),
        "excuse without a reason": ("excused\t0\t4002\t\"\"\n", "a.txt:6"),
        "derived template without controls": ("template\t0\t4007\tvmA\t\"X\"\tpage\tall\tall\tderived\n", "a.txt:6"),
        "hidden control not on its template": ("hidden\t0\t4001\t44999\n", "a.txt:6"),
        "hidden control on a row": ("hidden\t0\t4001\t44001\nrow\t0\t4001\t44001\n", "a.txt:6"),
        "row of no control": ("row\t0\t4001\t-,-\n", "a.txt:6"),
        "order of a control not on its template": ("order\t0\t4001\t44999\n", "a.txt:6"),
        "template ordered twice": ("order\t0\t4001\t44001\norder\t0\t4001\t44001\n", "a.txt:7"),
        "control labelled twice": ("label\t0\t4001\t44001\t\"x\"\nlabel\t0\t4001\t44001\t\"y\"\n", "a.txt:7"),
    }
    # the first lines of the good data, the Online tab given a control so that it needs no excuse
    base = "".join(GOOD.splitlines(True)[:4]) + "control\t0\t4001,4002\t44001\ttab\tclaimed\n"
    for what, (line, where) in bad.items():
        d = Path(tmp) / what.replace(" ", "_")
        d.mkdir()
        reg, pg = setup(d, base + line)
        rc, err = run(d, "lookup", str(pg), str(reg), "out.cpp")
        check(rc != 0 and where in err, f"{what}: rc {rc}, {err!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
