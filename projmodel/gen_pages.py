#!/usr/bin/python3
"""Builds the control-lookup tables and the page templates of the family
resource modules from the page data in data/pages/.

  gen_pages.py lookup <pages dir> <registry data dir> <out.cpp>
  gen_pages.py rc <module> <pages dir> <registry data dir> <out.rc> [<module folder>]
            the module folder's own .rc files keep their templates: a page
            template with the id of one of them is refused
  gen_pages.py manifest <pages dir> <registry data dir> <out.tsv>
  gen_pages.py list <pages dir> <registry data dir> <out.tsv> <module folder>...
            the list of every template the pages name and every template the
            modules' own .rc files write: its state (generated, derived,
            hand-written, missing) and, for a missing one, why

Page data lines (tab-separated; '#' starts a comment line):
  template  table id page-class "caption" place types revisions [derived]
            derived: the Parts leave the layout to us and name the controls
            (or the parameters a page shows) only; its control ids and
            labels are chosen here where they give none
            place: page | tab:<templates> | pane:<templates> | dialog, or
            several of them separated by ';' (a tab page shared by pages);
            a template that no control line places is named but not generated
            types: all | registry types, comma-separated
            revisions: all | N- | -N | N-M (module interface revision)
  control   table templates ids kind role ["text"]
            kind: one of KINDS below, or value (the parameter decides)
            role: table (bound through the control table), claimed (the page
            binds it itself), served (the page answers for it), unbound (the
            page names it without saying what it shows: no record)
  param     table templates dotted-name value-id units-id title-id [claimed-ids]
            the usual trio of a parameter; '-' for an id the page lacks;
            each id becomes a record and a table-bound control
  record    table id attribute dotted-name
            attribute: value | units | title
  excused   table templates "reason"
            a template that no control line places: why it has none, in a
            user's words (every such template needs one)
  phantom   table id "reason"
            a record whose id no template carries, and why
  block     table template first-last dotted-object
            ids a page gives to one object without naming each: no records
  row       table templates ids
            controls that a page binds itself to one parameter, laid out on
            one row in the title, value and units columns, in that order; '-'
            leaves a column empty (a value without a title control is labelled)
  label     table templates ids source
            the label of controls that a page binds itself: source is a text
            in double quotes, a dotted name (the parameter's title in the
            description data) or =Name (a parameter name that the pages give,
            shown split at its capitals); a title control of a row takes it as
            its text, a value control gets it beside it, an area (a list, a
            tree, a grid) above it. It binds nothing.
  order     table templates ids
            the order of the rows of a template, each named by one of its
            controls (a heading's, a parameter's value): these rows come
            first, in the order given, and the others follow by their ids
  hidden    table templates ids
            controls that a template carries but does not show: a value the
            page reads, or shows and edits through another of its controls,
            so that no setting shows twice; they start hidden, keep their
            bindings and get no label

Dotted names resolve segment by segment through the registry's names
(registry_ids*.txt) and the variants of the table's database (table 0 the
main, table 1 the second); a segment '#0x....' is a bare registry id.
Any fault stops the build with the file and line.
"""
import fnmatch
import re
import sys
from pathlib import Path

TABLE_DB = {0: "main", 1: "second"}
TABLE_MODULE = {0: "Kor3RZ", 1: "QdRZ"}
TABLE_RANGE = {0: (40000, 43040), 1: (47000, 48104)}
ATTRS = {"value": 0x3017, "units": 0x3008, "title": 0x300E}
ROLES = ("table", "claimed", "served", "unbound")
UNITS_ROOT = 0x5100      # the units items of the description data sit under cvxUnits
FIXED_UNITS = "11"       # the support class of a units item with a fixed text
# The support classes of a units item that is a selection list of named values: the plain list
# and the lists that offer only the entries the drive supports (line voltage, switching
# frequency, filter samples, encoder type, encoder comms baud rate).
LIST_UNITS = ("1", "31", "32", "34", "40", "41")

# kind -> (rc class or statement, item text for custom controls, size class)
# size class: row (one line of a parameter row), button (bottom row), area
KINDS = {
    "edit": ("EDIT", None, "row"),
    "reading": ("READING", None, "row"),  # an edit that shows a live reading and takes no typing
    "password": ("PASSWORD", None, "row"),  # an edit that never shows its text
    "combo": ("COMBO", None, "row"),
    "check": ("CHECK", None, "row"),
    "radio": ("RADIO", None, "row"),
    "radiofirst": ("RADIOFIRST", None, "row"),  # a radio that starts a group of its own
    "static": ("STATIC", None, "row"),
    "label": ("STATIC", None, "row"),
    "note": ("STATIC", None, "row"),  # a text of up to NOTE_LINES lines, across the row
    "group": ("GROUP", None, "row"),
    "button": ("BUTTON", None, "button"),
    "list": ("LIST", None, "area"),
    "tree": ("SysTreeView32", None, "area"),
    "listview": ("SysListView32", None, "area"),
    "tab": ("SysTabControl32", None, "area"),
    "slider": ("msctls_trackbar32", None, "row"),
    "progedit": ("SvcCustomControl", "CoContSvcObjEdit", "area"),
    "splitter": ("SvcCustomControl", "CoSvcSplitterCtrl", "area"),
    "sheet": ("SvcCustomControl", "CoSvcSheetCtrl", "area"),
    "ip": ("SvcCustomControl", "CoSvcIpCtrl", "row"),
    "pbmap": ("SvcCustomControl", "CoSvcPbCtrl", "area"),
    "buttongrid": ("SvcCustomControl", "CoSvcGrdBtnCtrl", "area"),
    "spin": ("SvcCustomControl", "CoSvcSpinCtrl", "row"),
    "actionbutton": ("SvcCustomControl", "CoSvcActionButtonCtrl", "button"),
    "led": ("SvcCustomControl", "SvcLed", "row"),
    "chart": ("SvcCustomControl", "SvcGraph", "area"),
    "indexchart": ("SvcCustomControl", "SvcGraphCamIndex", "area"),
    "cam": ("SvcCustomControl", "SvcCam", "area"),
    "dnassembly": ("SvcCustomControl", "SvcDnAssembly", "area"),
    "mask": ("SvcCustomControl", "SvcMask", "row"),
    "grid": ("SvcCustomControl", "CoSvcTableCtrl", "area"),
}


class DataError(Exception):
    pass


def rows(path, skip_comments=True):
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        yield n, line.rstrip("\r").split("\t")


def data_rows(regdir, stem):
    """Rows of <stem>.txt and then of every <stem>_<part>.txt beside it, the
    way the description build reads them, with the file name of each row."""
    for path in [regdir / f"{stem}.txt"] + sorted(regdir.glob(f"{stem}_*.txt")):
        for n, c in rows(path):
            yield f"{path.name}:{n}", c


def num(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f"{where}: not a number: {text!r}")


def quoted(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise DataError(f"{where}: text must be in double quotes: {text!r}")
    return text[1:-1]


class Registry:
    """The names and variants of the description data, enough to resolve a
    dotted name and to read a parameter's atomic type and title."""

    def __init__(self, regdir):
        self.regdir = regdir
        self.ids = {}      # name -> id
        self.texts = {}    # id -> text
        for where, c in data_rows(regdir, "registry_ids"):
            rid = num(c[0], where)
            self.texts[rid] = c[1]
            if c[2] != "-":
                self.ids.setdefault(c[2], rid)
        self.children = {}
        self.attrs = {}
        for db in TABLE_DB.values():
            kids = {}
            index_of = {}
            for where, c in data_rows(regdir, f"{db}_variants"):
                idx, parent, rid = num(c[0], where), num(c[1], where), num(c[2], where)
                kids.setdefault(parent, set()).add(rid)
                index_of.setdefault((parent, rid), idx)
            by_index = {}
            for where, c in data_rows(regdir, f"{db}_attributes"):
                by_index.setdefault(num(c[0], where), {})[c[1]] = c[2]
            self.children[db] = kids
            self.attrs[db] = {k: by_index.get(i, {}) for k, i in index_of.items()}

    def is_reading(self, dotted):
        """A live reading of the device by the classes of the transfer rule
        (registry/data/transfer_rule.txt), unless a setting line excepts it."""
        if not hasattr(self, "_readings"):
            self._readings, self._settings = [], set()
            rule = self.regdir / "transfer_rule.txt"
            for _, c in rows(rule) if rule.exists() else ():
                # a class of readings, or one parameter the device keeps or reads live
                if c[0] == "reading" or (c[0] == "live" and len(c) > 2 and
                                         c[2].startswith(("live reading", "kept by the device"))):
                    obj, _, pattern = c[1].rpartition(".")
                    self._readings.append((None if obj in ("", "*") else obj, pattern))
                elif c[0] == "setting":
                    self._settings.add(c[1])
        segs = dotted.split(".")
        name = segs[-1]
        if any(f"{obj}.{name}" in self._settings for obj in segs[:-1]):
            return False
        return any((obj is None or obj in segs[:-1]) and fnmatch.fnmatchcase(name, pattern)
                   for obj, pattern in self._readings)

    def resolve(self, db, dotted, where):
        parent, path = 0xFFFF, []
        for seg in dotted.split("."):
            if seg.startswith("#"):
                rid = num(seg[1:], where)
            elif seg in self.ids:
                rid = self.ids[seg]
            else:
                raise DataError(f"{where}: unknown name {seg!r} in {dotted}")
            if rid not in self.children[db].get(parent, ()):
                raise DataError(f"{where}: {dotted}: {seg} is not under "
                                f"{'the root' if parent == 0xFFFF else hex(parent)} in the {db} description data")
            path.append(rid)
            parent = rid
        if not 1 <= len(path) <= 4:
            raise DataError(f"{where}: {dotted}: an address holds one to four ids")
        return tuple(path)

    def param_attrs(self, db, address):
        key = (address[-2] if len(address) > 1 else 0xFFFF, address[-1])
        return self.attrs[db].get(key, {})


class Pages:
    def __init__(self, pagedir, reg):
        self.reg = reg
        self.templates = {}   # (table, id) -> dict
        self.controls = {}    # (table, template, id) -> dict
        self.records = {}     # (table, id) -> list of (attr, address, dotted, where)
        self.phantoms = {}    # (table, id) -> reason
        self.blocks = []      # (table, template, first, last, dotted)
        self.rows = {}        # (table, template, id) -> (row number, column, where)
        self.params = {}      # (table, id) -> dotted of its record, for labels
        self.labels = {}      # (table, template, id) -> (text, where)
        self.excused = {}     # (table, template) -> (reason, where)
        self.hidden = {}      # (table, template, id) -> where
        self.order = {}       # (table, template) -> ([ids], where)
        files = sorted(pagedir.glob("*.txt"))
        if not files:
            raise DataError(f"{pagedir}: no page data")
        for f in files:
            for n, c in rows(f):
                self._line(f"{f.name}:{n}", c)
        self._check()

    def _table(self, text, where):
        t = num(text, where)
        if t not in TABLE_DB:
            raise DataError(f"{where}: no table {t}")
        return t

    def _add_control(self, key, kind, role, text, where):
        old = self.controls.get(key)
        if not old:
            self.controls[key] = {"kind": kind, "role": role, "text": text, "where": where}
            return
        # A page's own line may say more of a control that a parameter line placed:
        # who binds it, and its kind where the parameter alone would decide.
        if old["role"] != role:
            if old["role"] == "table" and role in ("claimed", "served"):
                old["role"] = role
            elif not (role == "table" and old["role"] in ("claimed", "served")):
                raise DataError(f"{where}: control {key[2]} of template {key[1]} is already "
                                f"{old['role']} ({old['where']})")
        if old["kind"] != kind:
            if old["kind"] == "value":
                old["kind"] = kind
            elif kind != "value":
                raise DataError(f"{where}: control {key[2]} of template {key[1]} is already "
                                f"a {old['kind']} ({old['where']})")
        if text:
            old["text"] = text

    def _add_record(self, table, cid, attr, dotted, where):
        lo, hi = TABLE_RANGE[table]
        if not lo <= cid <= hi:
            raise DataError(f"{where}: control id {cid} is outside table {table} ({lo} to {hi})")
        address = self.reg.resolve(TABLE_DB[table], dotted, where)
        rec = (ATTRS[attr], address)
        for old in self.records.get((table, cid), []):
            if old[:2] != rec:
                raise DataError(f"{where}: id {cid} of table {table} is already {old[2]} {old[3]} ({old[4]})")
        self.records.setdefault((table, cid), []).append(rec + (dotted, attr, where))

    def _line(self, where, c):
        what = c[0]
        if what == "template":
            if len(c) < 8:
                raise DataError(f"{where}: template needs 7 fields")
            t = self._table(c[1], where)
            tid = num(c[2], where)
            place = c[5]
            for p in place.split(";"):
                if not (p in ("page", "dialog") or p.startswith(("tab:", "pane:"))):
                    raise DataError(f"{where}: unknown place {p!r}")
            if (t, tid) in self.templates:
                raise DataError(f"{where}: template {tid} is defined twice")
            derived = len(c) > 8 and c[8] == "derived"
            if len(c) > 8 and c[8] and not derived:
                raise DataError(f"{where}: unknown template mark {c[8]!r}")
            self.templates[(t, tid)] = {"class": c[3], "caption": quoted(c[4], where), "place": place,
                                        "types": c[6], "revs": c[7], "where": where, "derived": derived}
        elif what == "control":
            if len(c) < 6:
                raise DataError(f"{where}: control needs 5 fields")
            t = self._table(c[1], where)
            kind, role = c[4], c[5]
            if kind != "value" and kind not in KINDS:
                raise DataError(f"{where}: unknown kind {kind!r}")
            if role not in ROLES:
                raise DataError(f"{where}: unknown role {role!r}")
            text = quoted(c[6], where) if len(c) > 6 and c[6] else ""
            for tpl in id_list(c[2], where):
                for cid in id_list(c[3], where):
                    self._add_control((t, tpl, cid), kind, role, text, where)
        elif what == "param":
            if len(c) < 7:
                raise DataError(f"{where}: param needs 6 fields")
            t = self._table(c[1], where)
            claimed = set(id_list(c[7], where)) if len(c) > 7 and c[7] else set()
            for attr, field in zip(("value", "units", "title"), c[4:7]):
                for cid in ([] if field == "-" else id_list(field, where)):
                    self._add_record(t, cid, attr, c[3], where)
                    kind = "value" if attr == "value" else "static"
                    for tpl in id_list(c[2], where):
                        self._add_control((t, tpl, cid), kind, "claimed" if cid in claimed else "table", "", where)
        elif what == "record":
            if len(c) < 5:
                raise DataError(f"{where}: record needs 4 fields")
            if c[3] not in ATTRS:
                raise DataError(f"{where}: unknown attribute {c[3]!r}")
            self._add_record(self._table(c[1], where), num(c[2], where), c[3], c[4], where)
        elif what == "excused":
            if len(c) < 4:
                raise DataError(f"{where}: excused needs 3 fields")
            t = self._table(c[1], where)
            reason = quoted(c[3], where)
            if not reason:
                raise DataError(f"{where}: an excuse needs its reason")
            for tpl in id_list(c[2], where):
                if (t, tpl) in self.excused:
                    raise DataError(f"{where}: template {tpl} is already excused ({self.excused[(t, tpl)][1]})")
                self.excused[(t, tpl)] = (reason, where)
        elif what == "phantom":
            if len(c) < 4:
                raise DataError(f"{where}: phantom needs 3 fields")
            self.phantoms[(self._table(c[1], where), num(c[2], where))] = quoted(c[3], where)
        elif what == "block":
            if len(c) < 5:
                raise DataError(f"{where}: block needs 4 fields")
            t = self._table(c[1], where)
            first, _, last = c[3].partition("-")
            a, b = num(first, where), num(last or first, where)
            if b < a:
                raise DataError(f"{where}: empty range {c[3]}")
            self.reg.resolve(TABLE_DB[t], c[4], where)
            self.blocks.append((t, num(c[2], where), a, b, c[4]))
        elif what == "row":
            if len(c) < 4:
                raise DataError(f"{where}: row needs 3 fields")
            t = self._table(c[1], where)
            ids = [cid for part in c[3].split(",")
                   for cid in ([None] if part.strip() == "-" else id_list(part, where))]
            if not 1 <= len(ids) <= 3 or ids == [None] * len(ids):
                raise DataError(f"{where}: a row holds one to three controls")
            number = len(self.rows)
            for tpl in id_list(c[2], where):
                for column, cid in enumerate(ids):
                    if cid is None:
                        continue
                    if (t, tpl, cid) in self.rows:
                        raise DataError(f"{where}: control {cid} of template {tpl} is already on a row "
                                        f"({self.rows[(t, tpl, cid)][2]})")
                    self.rows[(t, tpl, cid)] = (number, ("title", "value", "units")[column], where)
        elif what == "label":
            if len(c) < 5:
                raise DataError(f"{where}: label needs 4 fields")
            t = self._table(c[1], where)
            text = self._label_text(t, c[4], where)
            for tpl in id_list(c[2], where):
                for cid in id_list(c[3], where):
                    if (t, tpl, cid) in self.labels:
                        raise DataError(f"{where}: control {cid} of template {tpl} is already labelled "
                                        f"({self.labels[(t, tpl, cid)][1]})")
                    self.labels[(t, tpl, cid)] = (text, where)
        elif what == "order":
            if len(c) < 4:
                raise DataError(f"{where}: order needs 3 fields")
            t = self._table(c[1], where)
            ids = id_list(c[3], where)
            if len(set(ids)) != len(ids):
                raise DataError(f"{where}: a control named twice in an order")
            for tpl in id_list(c[2], where):
                if (t, tpl) in self.order:
                    raise DataError(f"{where}: template {tpl} is already ordered ({self.order[(t, tpl)][1]})")
                self.order[(t, tpl)] = (ids, where)
        elif what == "hidden":
            if len(c) < 4:
                raise DataError(f"{where}: hidden needs 3 fields")
            t = self._table(c[1], where)
            for tpl in id_list(c[2], where):
                for cid in id_list(c[3], where):
                    self.hidden[(t, tpl, cid)] = where
        else:
            raise DataError(f"{where}: unknown line kind {what!r}")

    def _label_text(self, table, source, where):
        if source.startswith('"'):
            return quoted(source, where)
        if source.startswith("="):
            name = source[1:]
            if not name.isidentifier():
                raise DataError(f"{where}: not a parameter name: {name!r}")
            return " ".join(re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z0-9]+", name.removeprefix("cvx")))
        address = self.reg.resolve(TABLE_DB[table], source, where)
        title = self.reg.param_attrs(TABLE_DB[table], address).get("Title", "")
        if len(title) >= 2 and title[0] == '"':
            return title[1:-1]
        return source.rsplit(".", 1)[-1]

    def _check(self):
        for (t, tpl, cid), ctl in self.controls.items():
            if (t, tpl) not in self.templates:
                raise DataError(f"{ctl['where']}: template {tpl} of table {t} is not defined")
            if ctl["role"] == "table" and (t, cid) not in self.records:
                raise DataError(f"{ctl['where']}: control {cid} is table-bound but has no record")
            if ctl["role"] == "unbound" and (t, cid) in self.records:
                raise DataError(f"{ctl['where']}: control {cid} is listed unbound but has a record")
        for (t, tid), tpl in self.templates.items():
            for place in tpl["place"].split(";"):
                if ":" not in place:
                    continue
                for parent in id_list(place.split(":", 1)[1], tpl["where"]):
                    if (t, parent) not in self.templates:
                        raise DataError(f"{tpl['where']}: {place} names no template {parent}")
        for key, (_, where) in self.labels.items():
            if key not in self.controls:
                raise DataError(f"{where}: control {key[2]} is not on template {key[1]}")
        for (t, tpl), (ids, where) in self.order.items():
            for cid in ids:
                if (t, tpl, cid) not in self.controls:
                    raise DataError(f"{where}: control {cid} is not on template {tpl}")
        for key, where in self.hidden.items():
            if key not in self.controls:
                raise DataError(f"{where}: control {key[2]} is not on template {key[1]}")
            if key in self.rows or key in self.labels:
                raise DataError(f"{where}: control {key[2]} of template {key[1]} is hidden and placed or labelled")
        for key, (_, _, where) in self.rows.items():
            ctl = self.controls.get(key)
            if not ctl:
                raise DataError(f"{where}: control {key[2]} is not on template {key[1]}")
            if ctl["kind"] != "value" and KINDS[ctl["kind"]][2] != "row":
                raise DataError(f"{where}: a {ctl['kind']} does not sit on a parameter row")
        kinds = {}
        for (t, tpl, cid), ctl in self.controls.items():
            seen = kinds.setdefault((t, cid), (ctl["kind"], ctl["where"]))
            if seen[0] != ctl["kind"]:
                raise DataError(f"{ctl['where']}: control {cid} is a {ctl['kind']} here and a {seen[0]} at {seen[1]}")
        placed = {(t, cid) for (t, _, cid) in self.controls}
        for key, recs in self.records.items():
            if key not in placed and key not in self.phantoms:
                raise DataError(f"{recs[0][4]}: record {key[1]} is on no template and not listed as phantom")
        for key in self.phantoms:
            if key not in self.records:
                raise DataError(f"phantom {key[1]} of table {key[0]} has no record")
        for key, tpl in self.templates.items():
            stated = self.states_controls(*key)
            if not stated and key not in self.excused:
                raise DataError(f"{tpl['where']}: template {key[1]} has no controls and no excuse")
            if stated and key in self.excused:
                raise DataError(f"{self.excused[key][1]}: template {key[1]} has controls and is excused")
            if tpl["derived"] and not stated:
                raise DataError(f"{tpl['where']}: a derived template {key[1]} needs its controls")
        for key, (_, where) in self.excused.items():
            if key not in self.templates:
                raise DataError(f"{where}: template {key[1]} of table {key[0]} is not defined")

    def states_controls(self, table, tid):
        """A template is generated only when the pages state controls for it."""
        if not hasattr(self, "_stated"):
            self._stated = {(t, tpl) for (t, tpl, _) in self.controls}
        return (table, tid) in self._stated

    def table_records(self, table):
        out = []
        for (t, cid), recs in sorted(self.records.items()):
            if t == table:
                for attr, address, *_ in recs:
                    out.append((cid, attr, address))
        return out

    def kind_of(self, table, cid, kind):
        """The kind a control takes: its own, or what its parameter is."""
        if kind != "value":
            return kind
        recs = self.records.get((table, cid))
        if not recs:
            return "edit"
        attrs = self.reg.param_attrs(TABLE_DB[table], recs[0][1])
        atomic = attrs.get("AtomicDataType", "")
        if atomic == "7" or attrs.get("UnitsSelection") == "0x510B" and atomic in ("", "7"):
            return "check"
        if atomic == "10" or self.offers_list(table, attrs):
            return "combo"
        if self.reg.is_reading(recs[0][2]):
            return "reading"
        return "edit"

    def offers_list(self, table, attrs):
        """Whether a whole number's units item is a list of named values
        (a selection list with its entries below it): its control is then a
        drop-down list of those names rather than a number field."""
        selection = attrs.get("UnitsSelection")
        if not selection or attrs.get("AtomicDataType", "") in ("7", "8"):
            return False
        db = TABLE_DB[table]
        units = num(selection, "UnitsSelection")
        if self.reg.attrs[db].get((UNITS_ROOT, units), {}).get("SupportClass") not in LIST_UNITS:
            return False
        return any(parent == units for parent, _ in self.reg.attrs[db])

    def units_of(self, table, cid):
        """The fixed units text that the description data gives a control's
        parameter: its own, or that of the fixed-units item it selects.
        Computed units (user units and the like) have no fixed text: ''."""
        recs = self.records.get((table, cid))
        if not recs:
            return ""
        db = TABLE_DB[table]
        attrs = self.reg.param_attrs(db, recs[0][1])
        text = attrs.get("UnitString", "")
        selection = attrs.get("UnitsSelection")
        if not text and selection:
            item = self.reg.attrs[db].get((UNITS_ROOT, num(selection, "UnitsSelection")), {})
            if item.get("SupportClass") == FIXED_UNITS:
                text = item.get("UnitString", "")
        if len(text) >= 2 and text[0] == '"':
            text = text[1:-1]
        return "" if text in ("-", "") or text.startswith("{") else text

    def title_of(self, table, cid):
        recs = self.records.get((table, cid))
        if not recs:
            return ""
        title = self.reg.param_attrs(TABLE_DB[table], recs[0][1]).get("Title", "")
        if len(title) >= 2 and title[0] == '"':
            return title[1:-1]
        return recs[0][2].rsplit(".", 1)[-1]


def id_list(text, where):
    out = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        a, sep, b = part.partition("-")
        if sep:
            lo, hi = num(a, where), num(b, where)
            if hi < lo:
                raise DataError(f"{where}: empty range {part}")
            out.extend(range(lo, hi + 1))
        else:
            out.append(num(a, where))
    return out


def emit_lookup(pages, out):
    lines = ["// Generated from projmodel/data/pages by gen_pages.py: do not edit.",
             '#include "projmodel/SvcDbItemStruct.h"', "", "namespace caldx_lookup_data {", ""]
    for t in sorted(TABLE_DB):
        recs = pages.table_records(t)
        lines.append(f"extern const SvcDbItemStruct kTable{t}[] = {{")
        for cid, attr, address in recs:
            ids = ", ".join(f"0x{a:04X}" for a in (list(address) + [0] * 5)[:5])
            lines.append(f"    {{{cid}u, 1, static_cast<AttributeIdEnum>(0x{attr:04X}), {{{ids}}}}},")
        if not recs:
            lines.append("    {0u, 0, static_cast<AttributeIdEnum>(0), {0, 0, 0, 0, 0}},")
        lines.append("};")
        lines.append(f"extern const size_t kTable{t}Size = {len(recs)};")
        lines.append("")
    lines.append("}  // namespace caldx_lookup_data")
    write_if_changed(out, "\n".join(lines) + "\n")


# Layout, in dialog units. The pages state no positions: every position,
# size and label below is chosen here.
MARGIN, ROW_H, ROW_STEP, GAP = 7, 12, 16, 5
TITLE_W, VALUE_W, UNITS_W = 150, 110, 100
BTN_W, BTN_H, AREA_H = 60, 14, 120
NOTE_LINES = 3
MIN_WIDTH = 400
MIN_TAB_WIDTH = 360   # a tab's page sits inside its tab control, narrower than a page
SCROLL_W = 10         # an area leaves room at its right for the view's scroll bar
# Kinds that carry their own caption; any other kind in the value column gets
# a label in the title column when its row has no title control.
CAPTIONED = ("check", "radio", "radiofirst", "group", "button", "actionbutton")
CHECK_BOX_W = 14   # the box of a check or radio button, before its caption


def rc_text(s):
    return s.replace('"', '""')


def text_width(text):
    """A generous width of a text in dialog units of the template font: four
    units is the font's average character, capitals and wide letters take
    more, narrow ones less."""
    w = 0.0
    for ch in text:
        if ch in "mwMW@%":
            w += 7
        elif ch.isupper() or ch.isdigit() or ch in "#&?_":
            w += 5.5
        elif ch in " .,:;'!|()[]{}/-iljtfr":
            w += 3
        else:
            w += 4.5
    return int(w) + 4


class Columns:
    """The three columns of the parameter rows of one template, each as wide
    as its widest text needs, at least the standard widths."""

    def __init__(self, title_w, units_w, min_width=MIN_WIDTH):
        self.title_w = max(TITLE_W, title_w)
        self.value_x = MARGIN + self.title_w + GAP
        self.units_x = self.value_x + VALUE_W + 6
        self.units_w = max(UNITS_W, units_w)
        self.width = max(min_width, self.units_x + self.units_w + MARGIN)


def layout(pages, table, tid):
    """Items of one template: (kind, id, text, x, y, cx, cy); id None is a
    text without an id (a label chosen here)."""
    ctls = {cid: c for (t, tpl, cid), c in pages.controls.items() if t == table and tpl == tid}
    # Parameter rows: the controls of one parameter share a row, ordered value, units, title by role.
    rows_by_key, areas, buttons, hidden = {}, [], [], []
    for cid in sorted(ctls):
        c = ctls[cid]
        kind = pages.kind_of(table, cid, c["kind"])
        if (table, tid, cid) in pages.hidden:
            hidden.append((kind, cid, c["text"], MARGIN, MARGIN, VALUE_W, ROW_H, True))
            continue
        size = KINDS[kind][2]
        if size == "area":
            areas.append((cid, kind, c))
            continue
        if size == "button":
            buttons.append((cid, kind, c))
            continue
        recs = pages.records.get((table, cid))
        row = pages.rows.get((table, tid, cid))
        if row:
            key, attr = ("r", row[0]), row[1]
        else:
            key, attr = (("p", recs[0][1]) if recs else ("c", cid)), (recs[0][3] if recs else None)
        rows_by_key.setdefault(key, []).append((cid, kind, c, attr))

    # Where each control of a row goes, and the labels its row lacks.
    planned = []   # per row: list of (column, kind, id, text)
    title_need, units_need = 0, 0
    order = pages.order.get((table, tid), ([], None))[0]

    def row_place(k):
        ids = [x[0] for x in rows_by_key[k]]
        named = [order.index(cid) for cid in ids if cid in order]
        return (0, min(named)) if named else (1, min(ids))
    for key in sorted(rows_by_key, key=row_place):
        row = rows_by_key[key]
        has_title = any(r[3] == "title" for r in row)
        has_units = any(r[3] == "units" for r in row)
        out = []
        for cid, kind, c, attr in row:
            text = c["text"]
            given = pages.labels.get((table, tid, cid), ("",))[0]
            if given and (attr == "title" or kind in CAPTIONED or kind in ("static", "label", "note", "group")):
                text = text or given
                given = ""
            if attr == "title":
                out.append(("title", kind, cid, text or pages.title_of(table, cid)))
            elif attr == "units":
                out.append(("units", kind, cid, text))
            elif kind in ("check", "radio", "radiofirst", "static", "group", "label", "note") and attr is None:
                out.append(("wide", kind, cid, text))
            elif kind == "check" and not has_title:
                # a check box without a title label carries the parameter's title itself
                out.append(("wide", kind, cid, text or pages.title_of(table, cid)))
            else:
                out.append(("value", kind, cid, "" if kind not in CAPTIONED else text))
                if not has_title and kind not in CAPTIONED:
                    # the value's label: the text the page gives, else the parameter's own name
                    label = given or text or pages.title_of(table, cid)
                    if label:
                        # before its value: a text without an id names the control that follows it
                        out.insert(len(out) - 1, ("title", "text", None, label))
                        has_title = True
                if not has_units and attr == "value":
                    units = pages.units_of(table, cid)
                    if units:
                        out.append(("units", "text", None, units))
                        has_units = True
        # a row's title comes first: a text names the control that follows it
        out.sort(key=lambda e: e[0] != "title")
        for column, kind, cid, text in out:
            if column == "title":
                title_need = max(title_need, text_width(text))
            elif column == "units":
                units_need = max(units_need, text_width(text))
        planned.append(out)
    places = pages.templates[(table, tid)]["place"].split(";")
    min_width = MIN_TAB_WIDTH if all(p.startswith("tab:") for p in places) else MIN_WIDTH
    cols = Columns(title_need, units_need, min_width)
    for out in planned:
        for column, kind, cid, text in out:
            if column == "wide" and kind in ("check", "radio", "radiofirst"):
                cols.title_w = max(cols.title_w, text_width(text) + CHECK_BOX_W - VALUE_W - GAP)
            elif column == "wide" and kind != "note":  # a note wraps over its lines
                cols.title_w = max(cols.title_w, text_width(text) - VALUE_W - GAP)
    cols = Columns(cols.title_w, units_need, min_width)
    if not planned:
        cols.width = min_width   # no parameter rows: the areas and buttons take the width

    items = []
    y = MARGIN
    for out in planned:
        lines = NOTE_LINES if any(kind == "note" for _, kind, _, _ in out) else 1
        for column, kind, cid, text in out:
            if column == "title":
                x, w = MARGIN, cols.title_w
            elif column == "units":
                x, w = cols.units_x, cols.units_w
            elif column == "wide":
                x, w = MARGIN, cols.title_w + GAP + VALUE_W
            else:
                # a light is a round lamp as tall as its row, not a stretched one
                x, w = cols.value_x, ROW_H if kind == "led" else VALUE_W
            items.append((kind, cid, text, x, y, w, ROW_H + (ROW_STEP - 4) * (lines - 1) if kind == "note" else ROW_H))
        y += ROW_STEP * lines
    for cid, kind, c in areas:
        # an area that the pages label gets its label as a heading above it
        heading = pages.labels.get((table, tid, cid), ("",))[0]
        if heading:
            items.append(("text", None, heading, MARGIN, y, cols.width - 2 * MARGIN, ROW_H))
            y += ROW_STEP
        items.append((kind, cid, c["text"], MARGIN, y, cols.width - 2 * MARGIN - SCROLL_W, AREA_H))
        y += AREA_H + 4
    if buttons:
        x = MARGIN
        for cid, kind, c in buttons:
            text = c["text"] or pages.labels.get((table, tid, cid), ("",))[0]
            w = max(BTN_W, text_width(text) + 8)
            if x + w > cols.width - MARGIN:
                x = MARGIN
                y += BTN_H + 4
            items.append((kind, cid, text, x, y, w, BTN_H))
            x += w + 4
        y += BTN_H + 4
    return items + hidden, cols.width, max(y + MARGIN - 4, 40)


# The statement of each standard item; {t} text, {cid} id, {pos} x, y, cx, cy.
STATEMENTS = {
    "EDIT": "EDITTEXT {cid}, {pos}, ES_AUTOHSCROLL | WS_TABSTOP",
    "READING": "EDITTEXT {cid}, {pos}, ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP",
    "PASSWORD": "EDITTEXT {cid}, {pos}, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP",
    "COMBO": "COMBOBOX {cid}, {x}, {y}, {w}, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP",
    "CHECK": 'CONTROL "{t}", {cid}, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, {pos}',
    "RADIO": 'CONTROL "{t}", {cid}, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, {pos}',
    "RADIOFIRST": 'CONTROL "{t}", {cid}, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {pos}',
    "STATIC": 'LTEXT "{t}", {cid}, {pos}',
    "GROUP": 'GROUPBOX "{t}", {cid}, {pos}',
    "BUTTON": 'PUSHBUTTON "{t}", {cid}, {pos}',
    "LIST": "LISTBOX {cid}, {pos}, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP",
}


def rc_item(kind, cid, text, x, y, w, h, hidden=False):
    if cid is None:
        return f'    LTEXT "{rc_text(text)}", -1, {x}, {y}, {w}, {h}'
    cls, custom, _ = KINDS[kind]
    fields = dict(cid=cid, t=rc_text(text), x=x, y=y, w=w, pos=f"{x}, {y}, {w}, {h}")
    if cls in STATEMENTS:
        statement = STATEMENTS[cls]
        if hidden:
            statement = (statement.replace("WS_TABSTOP", "WS_TABSTOP | NOT WS_VISIBLE") if "WS_TABSTOP" in statement
                         else statement + ", NOT WS_VISIBLE")
        return "    " + statement.format(**fields)
    style = "WS_TABSTOP" if custom else "WS_TABSTOP | WS_BORDER"
    if hidden:
        style += " | NOT WS_VISIBLE"
    if custom:
        return '    CONTROL "{c}", {cid}, "SvcCustomControl", {s}, {pos}'.format(c=custom, s=style, **fields)
    return '    CONTROL "{t}", {cid}, "{c}", {s}, {pos}'.format(c=cls, s=style, **fields)


def check_hand_written(pages, table, folder, generated):
    """A template that the module's own .rc files write by hand is theirs:
    two templates with one id would leave the loader to pick one."""
    for path in sorted(folder.glob("*.rc")):
        if path.name == generated:
            continue
        for n, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            head = line.split()
            if len(head) >= 2 and head[1] == "DIALOGEX" and head[0].isdigit():
                tpl = pages.templates.get((table, int(head[0])))
                if tpl:
                    raise DataError(f"{tpl['where']}: template {head[0]} is written by hand in {path.name}:{n}")


def emit_rc(pages, table, out):
    lines = ["// Generated from projmodel/data/pages by gen_pages.py: do not edit.",
             f"// Page templates of the {TABLE_MODULE[table]} resource module.", ""]
    for (t, tid), tpl in sorted(pages.templates.items()):
        if t != table or not pages.states_controls(t, tid):
            continue
        items, width, height = layout(pages, table, tid)
        style = "DS_SETFONT | WS_CHILD | DS_CONTROL"
        if "dialog" in tpl["place"].split(";"):
            style = "DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU"
        lines.append(f"{tid} DIALOGEX 0, 0, {width}, {height}")
        lines.append(f"STYLE {style}")
        lines.append(f'CAPTION "{rc_text(tpl["caption"])}"')
        lines.append('FONT 8, "MS Sans Serif", 0, 0, 0x1')
        lines.append("BEGIN")
        for it in items:
            line = rc_item(*it)
            # a check box that shows a live reading takes no click
            recs = pages.records.get((table, it[1])) if it[1] is not None else None
            if it[0] == "check" and recs and recs[0][3] == "value" and pages.reg.is_reading(recs[0][2]):
                line = line.replace("BS_AUTOCHECKBOX | WS_TABSTOP", "BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP")
            lines.append(line)
        lines.append("END")
        lines.append("")
    write_if_changed(out, "\n".join(lines))


def emit_manifest(pages, out):
    """One line per placed control and per record, for the tests."""
    lines = ["# kind\ttable\ttemplate\tid\tcontrol kind\trole\tfirst template line"]
    for (t, tid), tpl in sorted(pages.templates.items()):
        if pages.states_controls(t, tid):
            lines.append(f"template\t{t}\t{tid}\t{tpl['class']}\t{tpl['place']}\t{tpl['types']}\t{tpl['revs']}"
                         f"\t{'derived' if tpl['derived'] else ''}")
        else:
            lines.append(f"unstated\t{t}\t{tid}\t{tpl['class']}\t{tpl['place']}\t{pages.excused[(t, tid)][0]}")
    for (t, tpl, cid), c in sorted(pages.controls.items()):
        lines.append(f"control\t{t}\t{tpl}\t{cid}\t{pages.kind_of(t, cid, c['kind'])}\t{c['role']}")
    for (t, cid), reason in sorted(pages.phantoms.items()):
        lines.append(f"phantom\t{t}\t{cid}")
    for (t, cid), recs in sorted(pages.records.items()):
        attr, address, dotted = recs[0][:3]
        lines.append(f"record\t{t}\t{cid}\t{attr}\t{'.'.join(hex(a) for a in address)}\t{dotted}")
    for t, tpl, a, b, dotted in pages.blocks:
        lines.append(f"block\t{t}\t{tpl}\t{a}\t{b}\t{dotted}")
    write_if_changed(out, "\n".join(lines) + "\n")


def hand_written(folder):
    """The templates a module's own .rc files write: id -> file name."""
    out = {}
    for path in sorted(Path(folder).glob("*.rc")):
        if path.name.endswith("Pages.rc"):
            continue
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            head = line.split()
            if len(head) >= 2 and head[1] == "DIALOGEX" and head[0].isdigit():
                out.setdefault(int(head[0]), path.name)
    return out


def emit_list(pages, folders, out):
    """Every template of the family modules that the pages name or the
    modules write by hand: how it is made, or why it is missing."""
    lines = ["# Page templates of the family modules, generated by gen_pages.py: do not edit.",
             "# module\tid\tstate\tpage class\tplace\tcaption or reason"]
    for t in sorted(TABLE_DB):
        module = TABLE_MODULE[t]
        folder = next((f for f in folders if Path(f).name == module), None)
        written = hand_written(folder) if folder else {}
        ids = sorted({tid for (tt, tid) in pages.templates if tt == t} | set(written))
        for tid in ids:
            tpl = pages.templates.get((t, tid))
            if tid in written:
                lines.append(f"{module}\t{tid}\thand-written\t{tpl['class'] if tpl else '-'}\t"
                             f"{tpl['place'] if tpl else '-'}\t{written[tid]}")
            elif pages.states_controls(t, tid):
                state = "derived" if tpl["derived"] else "generated"
                lines.append(f"{module}\t{tid}\t{state}\t{tpl['class']}\t{tpl['place']}\t{tpl['caption']}")
            else:
                lines.append(f"{module}\t{tid}\tmissing\t{tpl['class']}\t{tpl['place']}\t{pages.excused[(t, tid)][0]}")
    write_if_changed(out, "\n".join(lines) + "\n")


def write_if_changed(path, text):
    path = Path(path)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.write_text(text, encoding="utf-8")


def main(argv):
    try:
        if len(argv) == 5 and argv[1] in ("lookup", "manifest"):
            pages = Pages(Path(argv[2]), Registry(Path(argv[3])))
            (emit_lookup if argv[1] == "lookup" else emit_manifest)(pages, argv[4])
        elif len(argv) >= 5 and argv[1] == "list":
            pages = Pages(Path(argv[2]), Registry(Path(argv[3])))
            emit_list(pages, argv[5:], argv[4])
        elif len(argv) in (6, 7) and argv[1] == "rc":
            tables = [t for t, m in TABLE_MODULE.items() if m == argv[2]]
            if not tables:
                raise DataError(f"{argv[2]} is no family module")
            pages = Pages(Path(argv[3]), Registry(Path(argv[4])))
            if len(argv) == 7:
                check_hand_written(pages, tables[0], Path(argv[6]), Path(argv[5]).name)
            emit_rc(pages, tables[0], argv[5])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except DataError as e:
        print(f"gen_pages.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
