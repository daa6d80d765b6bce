"""What the drive knows of its own registry: the tree of each object and
instance and the layout of the data a Create, Write or Read of it carries.

The tree is the drive's description database, the text data under
registry/data (loaded by the same reader that builds the database from
them, registry/gen_desc_tables.py, which also derives the transfer marks
the data leave to a rule). A device of one family at one interface
revision sees the variants valid for it: lowest <= revision <= highest,
its family bit among the variant's family bits, the variant's option bits
among its own.

The data of an object or instance for a command is the run of the values
of its children whose function flag selects them for that command (Create:
FnCreate or cvxUserApplication; Read: FnRead; Write: FnWrite), in the
children's order (order key, then id), an object child giving its own run
in turn. The size of each value comes from its data type: 16-bit integers,
Booleans, events and selections 2 bytes, 32-bit integers 4, 8-bit integers
1, a text its Max characters, a counted byte array (types 19, 20, 21) a
16-bit byte count and that many bytes, and a plain byte array (type 9) the
rest of the data, so only as the last value. This module is the one place
the simulated drive derives a layout; it answers None where it cannot
(an id it has no description for, an instance placeholder inside the data,
a value of no known size before the end).
"""
import importlib.util
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
DATA = ROOT / "registry" / "data"
READER = ROOT / "registry" / "gen_desc_tables.py"

CREATE, READ, WRITE = 2, 4, 5
FN_BIT = {CREATE: 0, READ: 1, WRITE: 2}

# Stream sizes of the fixed-size data types.
FIXED = {1: 2, 2: 4, 3: 2, 4: 4, 5: 2, 6: 2, 7: 2, 10: 2, 16: 1, 17: 1}
TEXTS = (8, 18)
COUNTED = (19, 20, 21)
REST = 9


def placeholder(rid):
    """The description id of a registry id: an instance's is its kind's placeholder."""
    return rid | 0xFF if rid & 0x8000 and rid != 0xFFFF else rid


class Leaf:
    """One value of a layout: its path below the node and how it is framed
    ("fixed" of size bytes, "counted", or "rest")."""
    __slots__ = ("path", "kind", "size")

    def __init__(self, path, kind, size=0):
        self.path, self.kind, self.size = path, kind, size

    def __repr__(self):
        return "Leaf(%s, %s, %d)" % (".".join("%04x" % i for i in self.path), self.kind, self.size)


class Database:
    """The main description database: variants by parent, with their attributes."""

    def __init__(self):
        spec = importlib.util.spec_from_file_location("_desc_reader", READER)
        reader = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(reader)
        attr_types, rids, dbs, _ = reader.load(DATA)
        by_name = {}
        for n, c in reader.rows(DATA / "attribute_types.txt", 3):
            by_name[c[1]] = int(c[0], 0)
        self.a_type = by_name["AtomicDataType"]
        self.a_max = by_name["Max"]
        self.a_flags = (by_name["FnCreate"], by_name["FnRead"], by_name["FnWrite"])
        self.a_user_app = by_name["cvxUserApplication"]
        # The register map the description data give the register-mapped
        # drives (the reader derives it by its rule): by (parent id, id),
        # (first address, registers, increment, data type, default).
        self.registers = reader.register_map(by_name, rids, *dbs["second"])[1]
        self.register_instances = reader.INSTANCES
        variants, attrs = dbs["main"]
        own = {}
        for index, aid, value, text in attrs:
            own.setdefault(index, {}).setdefault(aid, text if text is not None else value)
        self.children = {}  # parent id -> [(variant, attributes)]
        self.views = {}
        for v in variants:
            if v["parent"] is not None:
                self.children.setdefault(v["parent"], []).append((v, own.get(v["index"], {})))

    def view(self, mask, revision):
        """The tree of a device of that reader mask at that interface revision."""
        key = (mask, revision)
        if key not in self.views:
            self.views[key] = View(self, mask, revision)
        return self.views[key]


class View:
    """The tree a device of one family (mask: family bit and option bits)
    at one interface revision holds."""

    def __init__(self, db, mask, revision):
        self.db, self.mask, self.revision = db, mask, revision
        self.cache = {}

    def _valid(self, v):
        family, options = v["mask"] & 0xFFFF, (v["mask"] >> 16) & 0x7FFF
        mine, my_options = self.mask & 0xFFFF, (self.mask >> 16) & 0x7FFF
        return (v["lo"] <= self.revision <= v["hi"] and mine & family == mine
                and options & my_options == options)

    def children(self, rid):
        """The valid children of a description id, in order: (id, attributes)."""
        found = [(v["order"], v["id"], a) for v, a in self.db.children.get(rid, []) if self._valid(v)]
        found.sort(key=lambda t: (t[0], t[1]))
        return [(i, a) for _, i, a in found]

    def has(self, rid):
        return bool(self.children(placeholder(rid)))

    def _selected(self, attrs, command):
        bit = FN_BIT[command]
        if attrs.get(self.db.a_flags[bit]):
            return True
        return bit == 0 and bool(attrs.get(self.db.a_user_app))

    def layout(self, rid, command):
        """The values the data of a command on node rid carry, as Leafs in
        order; None when the device cannot tell them."""
        key = (placeholder(rid), command)
        if key not in self.cache:
            self.cache[key] = self._layout(placeholder(rid), command, ())
        return self.cache[key]

    def _layout(self, rid, command, seen):
        if rid in seen:
            return None
        out = []
        for child, attrs in self.children(rid):
            if not self._selected(attrs, command):
                continue
            kind = child >> 12
            if kind == 0x2:
                t = attrs.get(self.db.a_type)
                if t in FIXED:
                    out.append(Leaf((child,), "fixed", FIXED[t]))
                elif t in TEXTS and attrs.get(self.db.a_max):
                    out.append(Leaf((child,), "fixed", attrs[self.db.a_max]))
                elif t in COUNTED:
                    out.append(Leaf((child,), "counted"))
                elif t == REST or t in TEXTS:
                    out.append(Leaf((child,), "rest"))
                else:
                    return None  # a value of no known size
            elif kind == 0x5:
                sub = self._layout(child, command, seen + (rid,))
                if sub is None:
                    return None
                out += [Leaf((child,) + leaf.path, leaf.kind, leaf.size) for leaf in sub]
            else:
                return None  # instances are not part of their parent's data
        if any(leaf.kind == "rest" for leaf in out[:-1]):
            return None
        return out


def split(layout, data):
    """The data cut into the values of a layout: [(path, bytes, counted)],
    or None when the data do not fill the layout exactly."""
    if not layout:
        return None
    out = []
    pos = 0
    for leaf in layout:
        if leaf.kind == "fixed":
            size = leaf.size
            counted = False
            value = data[pos:pos + size]
        elif leaf.kind == "counted":
            if pos + 2 > len(data):
                return None
            size = int.from_bytes(data[pos:pos + 2], "big")
            counted = True
            value = data[pos + 2:pos + 2 + size]
            size += 2
        else:
            size = len(data) - pos
            counted = False
            value = data[pos:]
        if pos + size > len(data):
            return None
        out.append((leaf.path, bytes(value), counted))
        pos += size
    return out if pos == len(data) else None


def join(values):
    """The data of values [(bytes, counted)], a layout's values in order."""
    out = bytearray()
    for value, counted in values:
        if counted:
            out += len(value).to_bytes(2, "big")
        out += value
    return bytes(out)


_db = None
_lock = threading.Lock()


def database():
    """The description database, loaded once for the process (and its forks)."""
    global _db
    with _lock:
        if _db is None:
            _db = Database()
        return _db


def family_of(identity):
    """The reader mask (family bit, option bits) of a device by its
    identity registers (product sub-group, option 1 and option 3 ids), or
    None for a device whose registry is not of the datagram families."""
    if len(identity) < 6:
        return None
    sub, opt1, opt3 = identity[2], identity[4], identity[5]
    options = {0: 0, 1: 0x10000, 2: 0x20000}
    if sub in (1, 3):
        if opt1 == 5 and opt3 in options:
            return 0x1 | options[opt3]
        if opt1 == 6 and opt3 in options:
            return 0x2 | options[opt3]
        if opt1 == 10:
            return 0x40800
        if opt1 == 11:
            return 0x41000
        return None
    if sub == 4:
        return 0x4
    if sub == 5 and opt1 == 6 and opt3 in options:
        return 0x40080 | options[opt3]
    return None
