#!/usr/bin/python3
"""Builds the packed description tables from the text sources in data/.

Inputs (tab-separated, '#' starts a comment line):
  registry_ids.txt      id, text, name ('-' for none), origin (stated, chosen, or derived:
                        a name reconciled with the one the program words use)
  attribute_types.txt   attribute id, name, value type
  <db>_variants.txt     index, parent, id, order key, lowest rev, highest rev,
                        mask, origin, parent.node name (for the reader of the file)
  <db>_attributes.txt   index, attribute name, value, origin (stated, chosen, or derived
                        from what the program language and tables need)
for the databases 'main' and 'second'; files named registry_ids_<part>.txt,
<db>_variants_<part>.txt and <db>_attributes_<part>.txt are read after them
as their continuation.

Output: one C++ source holding the tables as packed little-endian byte
arrays and one pool of zero-terminated texts. A text reference is the
offset of the text in the pool plus one, so that 0 stays the null reference.
Any malformed line stops the build with the file and line number.
"""
import fnmatch
import re
import struct
import sys
from pathlib import Path


class DataError(Exception):
    pass


def rows(path, ncols):
    out = []
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        cols = line.split("\t")
        if len(cols) < ncols:
            raise DataError(f"{path}:{n}: expected {ncols} columns, found {len(cols)}")
        out.append((n, cols))
    return out


def data_rows(datadir, stem, ncols):
    """Rows of <stem>.txt and then of every <stem>_<part>.txt beside it, so
    that each part of the data can live in a file of its own."""
    paths = [datadir / f"{stem}.txt"] + sorted(datadir.glob(f"{stem}_*.txt"))
    return [(path, n, c) for path in paths for n, c in rows(path, ncols)]


def num(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f"{where}: not a number: {text!r}")


def unquote(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise DataError(f"{where}: text value must be in double quotes: {text!r}")
    body = text[1:-1]
    return body.replace('\\t', '\t').replace('\\n', '\n').replace('\\"', '"').replace('\\\\', '\\')


class Pool:
    def __init__(self):
        self.data = bytearray()
        self.refs = {}

    def ref(self, text):
        if text is None:
            return 0
        raw = text.encode("cp1252")
        if raw not in self.refs:
            self.refs[raw] = len(self.data) + 1
            self.data += raw + b"\0"
        return self.refs[raw]


TEXT_TYPES = (8, 18)


def load(datadir):
    attr_types = {}
    attr_by_name = {}
    for n, c in rows(datadir / "attribute_types.txt", 3):
        where = f"attribute_types.txt:{n}"
        aid, name, vt = num(c[0], where), c[1], num(c[2], where)
        attr_types[aid] = vt
        attr_by_name[name] = aid
        if not name.startswith("ATTR_"):
            attr_by_name["ATTR_" + name] = aid

    rids = []
    for path, n, c in data_rows(datadir, "registry_ids", 4):
        where = f"{path.name}:{n}"
        rid = num(c[0], where)
        if any(r[0] == rid for r in rids):
            raise DataError(f"{where}: registry id {c[0]} is given twice")
        name = None if c[2] == "-" else c[2]
        if c[3] not in ("stated", "chosen", "derived"):
            raise DataError(f"{where}: origin must be stated, chosen or derived")
        rids.append((rid, c[1], name))

    dbs = {}
    for db in ("main", "second"):
        variants = []
        for path, n, c in data_rows(datadir, f"{db}_variants", 8):
            where = f"{path.name}:{n}"
            index = num(c[0], where)
            parent = None if c[1] == "-" else num(c[1], where)
            rid = None if c[2] == "-" else num(c[2], where)
            if (parent is None) != (rid is None):
                raise DataError(f"{where}: parent and id are both given or both '-'")
            if c[7] not in ("stated", "placed", "chosen"):
                raise DataError(f"{where}: origin must be stated, placed or chosen")
            if any(v["index"] == index for v in variants):
                raise DataError(f"{where}: description index {index} is used twice")
            variants.append(dict(index=index, parent=parent, id=rid, order=num(c[3], where),
                                 lo=num(c[4], where), hi=num(c[5], where), mask=num(c[6], where)))
        attrs = []
        for path, n, c in data_rows(datadir, f"{db}_attributes", 4):
            where = f"{path.name}:{n}"
            index = num(c[0], where)
            aid = attr_by_name.get(c[1])
            if aid is None:
                aid = num(c[1], where) if c[1][:2] == "0x" else None
            if aid is None or aid not in attr_types:
                raise DataError(f"{where}: unknown attribute {c[1]!r}")
            if c[3] not in ("stated", "chosen", "derived"):
                raise DataError(f"{where}: origin must be stated, chosen or derived")
            vt = attr_types[aid]
            if vt in TEXT_TYPES:
                attrs.append((index, aid, 0, unquote(c[2], where)))
            else:
                attrs.append((index, aid, num(c[2], where) & 0xFFFFFFFF, None))
        dbs[db] = (variants, attrs)
    variants, attrs = dbs["main"]
    added, groups, before, since = derive_transfer(datadir, attr_by_name, rids, variants, attrs)
    attrs.extend(added)
    second_variants, second_attrs = dbs["second"]
    second_attrs.extend(register_map(attr_by_name, rids, second_variants, second_attrs)[0])
    return attr_types, rids, dbs, Derived(groups, before, since)


class Derived:
    """What the transfer rule derives beside the attributes: the objects of each derived group,
    the parameters (parent id, parameter id) older create data hold in their place (3b), and
    those older create data lack (5)."""

    def __init__(self, groups, created_before, created_since=None):
        self.groups, self.created_before = groups, created_before
        # (parent id, parameter id) -> the generation of create data that first held it
        self.created_since = dict(created_since or {})


# The widths of the value types in a datagram (texts and blobs count at their Max, else 32 bytes).
VALUE_WIDTHS = {1: 1, 2: 4, 3: 2, 4: 1, 5: 2, 6: 4, 7: 1, 10: 4, 11: 8, 12: 2, 13: 8, 16: 4, 17: 4}
BLOB_TYPES = (9, 19, 20, 21)
DATAGRAM_HEAD = 8  # command, address and length of one datagram


def derive_transfer(datadir, attr_by_name, rids, variants, attrs):
    """Derives the encode groups and transfer marks of the main database from transfer_rule.txt
    (the rule is written at the head of that file). Returns the attribute rows to add, per
    derived group the names of the objects placed in it, and the states older create data hold."""
    rule = rows(datadir / "transfer_rule.txt", 3)
    names = {r[2]: r[0] for r in rids if r[2] is not None}
    fixed, budget, out, live, programs, items, keep, cam, texts = set(), 0, set(), set(), [], [], [], None, set()
    classes, settings, readonly = [], set(), []  # (object id or None, name pattern); exceptions; DataAccess values
    since = {}  # (object id, parameter id) -> generation: created since older create data were written (5)

    def rid_of(name, where):
        if name not in names:
            raise DataError(f"{where}: no registry id is named {name!r}")
        return names[name]

    def dotted(text, where):
        obj, _, item = text.partition(".")
        if not item:
            raise DataError(f"{where}: expected Object.Parameter, found {text!r}")
        return (None if obj == "*" else rid_of(obj, where), rid_of(item, where))

    for n, c in rule:
        where = f"transfer_rule.txt:{n}"
        kind, what = c[0], c[1]
        if kind == "fixed":
            fixed |= {num(x, where) for x in what.split(",")}
        elif kind == "budget":
            budget = num(what, where)
        elif kind == "out":
            out.add(rid_of(what, where))
        elif kind == "live":
            live.add(dotted(what, where))
        elif kind == "program":
            programs.append(rid_of(what, where))
        elif kind == "item":
            items.append(rid_of(what, where))
        elif kind == "keep":
            keep.append(dotted(what, where))
        elif kind == "text":
            texts.add(dotted(what, where))
        elif kind in ("command", "reading", "state", "trigger"):
            if len(c) < 3 or not c[2].strip():
                raise DataError(f"{where}: a {kind} class needs its reason")
            obj, _, pattern = what.rpartition(".")
            if not pattern or not re.fullmatch(r"[A-Za-z0-9_*]+", pattern):
                raise DataError(f"{where}: expected a parameter name or pattern, found {what!r}")
            classes.append((None if obj in ("", "*") else rid_of(obj, where), pattern, kind))
        elif kind == "setting":
            if len(c) < 3 or not c[2].strip():
                raise DataError(f"{where}: an exception needs its reason")
            settings.add(dotted(what, where))
        elif kind == "readonly":
            readonly.append(num(what, where))
        elif kind == "since":
            if len(c) < 3 or not c[2].strip():
                raise DataError(f"{where}: a parameter created since needs its reason")
            obj, rid = dotted(what, where)
            if obj is None:
                raise DataError(f"{where}: a parameter created since is named with its object, found {what!r}")
            generation = num(c[3], where) if len(c) > 3 and c[3].strip() else 1
            if not 1 <= generation <= 0xFFFF:
                raise DataError(f"{where}: a generation is a number from 1, found {c[3]!r}")
            since[(obj, rid)] = generation
        elif kind == "cam":
            obj, _, group = what.partition(" ")
            cam = (rid_of(what, where), num(c[2], where)) if not group else None
        else:
            raise DataError(f"{where}: unknown kind {kind!r}")
    if budget <= 0 or cam is None:
        raise DataError("transfer_rule.txt: a budget and the cam object must be given")

    own = {}
    for index, aid, value, text in attrs:
        own.setdefault(index, {})[aid] = text if text is not None else value
    a_type, a_max, a_group = attr_by_name["AtomicDataType"], attr_by_name["Max"], attr_by_name["EncodeGroup"]
    a_create, a_read = attr_by_name["FnCreate"], attr_by_name["FnRead"]
    children = {}
    for v in variants:
        if v["parent"] is not None:
            children.setdefault(v["parent"], []).append(v)

    def is_param(rid):
        return (rid & 0xF000) == 0x2000

    def width(v):
        t = own.get(v["index"], {}).get(a_type, 0)
        if t in BLOB_TYPES or t == 8 or t == 18:
            return own.get(v["index"], {}).get(a_max, 32) or 32
        return VALUE_WIDTHS.get(t, 4)

    added = []

    def mark(v, read):
        have = own.get(v["index"], {})
        if not have.get(a_create):
            added.append((v["index"], a_create, 1, None))
            have[a_create] = 1
        if read and not have.get(a_read):
            added.append((v["index"], a_read, 1, None))
            have[a_read] = 1
        own[v["index"]] = have

    pname = {r[0]: r[2] for r in rids if r[2] is not None}
    a_access = attr_by_name.get("DataAccess")
    used_settings = set()

    def class_of(parent, top, rid):
        """The class (command, reading or state) a parameter falls in, unless an exception names
        it; None for a setting."""
        name = pname.get(rid)
        if name is None:
            return None
        for obj, pattern, kind in classes:
            if obj in (None, top, parent) and fnmatch.fnmatchcase(name, pattern):
                for key in ((top, rid), (parent, rid), (None, rid)):
                    if key in settings:
                        used_settings.add(key)
                        return None
                return kind
        return None

    def is_live(parent, top, rid):
        return (top, rid) in live or (None, rid) in live or (parent, rid) in live or \
            class_of(parent, top, rid) is not None

    before = set()  # (parent, parameter): states and triggers kept out that older create data hold (3b)

    def created_before(v, parent, top):
        kind = class_of(parent, top, v["id"])
        if kind not in ("state", "trigger"):
            return
        if own.get(v["index"], {}).get(a_type, 0) in BLOB_TYPES:
            raise DataError(f"transfer_rule.txt: the {kind} {parent:#06x}.{v['id']:#06x} is a byte array")
        before.add((parent, v["id"]))

    def is_readonly(v):
        return a_access is not None and own.get(v["index"], {}).get(a_access) in readonly

    def travel(parent, top, seen):
        """Marks every parameter below parent (object id top); returns the estimated bytes."""
        size = DATAGRAM_HEAD
        created = [v for v in children.get(parent, []) if is_param(v["id"]) and not is_live(parent, top, v["id"])
                   and not is_readonly(v) and (own.get(v["index"], {}).get(a_type, 0) != 9 or (parent, v["id"]) in texts)]
        last = max((v["order"] for v in created), default=None)
        for v in children.get(parent, []):
            rid = v["id"]
            if is_param(rid):
                if is_live(parent, top, rid) or is_readonly(v):
                    created_before(v, parent, top)
                    continue
                t = own.get(v["index"], {}).get(a_type, 0)
                if t == 9 and (parent, rid) not in texts:
                    continue  # a plain byte array takes the rest of its datagram
                if t == 9 and v["order"] != last:
                    raise DataError(f"transfer_rule.txt: the text {parent:#06x}.{rid:#06x} is not the last parameter its "
                                    "object creates")
                mark(v, top == cam[0])
                size += DATAGRAM_HEAD + width(v)
            elif rid not in seen and (rid & 0xF000) != 0x2000:
                if (top, rid) in live or (parent, rid) in live:
                    continue  # a part of the object the device keeps
                size += travel(rid, top, seen | {rid})
        return size

    # 1. The objects that travel and the groups the data state.
    tops = sorted((v for v in variants if v["parent"] == 0xFFFF), key=lambda v: (v["id"], v["index"]))
    moving = []
    for v in tops:
        rid = v["id"]
        if rid in out or rid in programs:
            continue
        if a_group in own.get(v["index"], {}):
            travel(rid, rid, {rid})  # the group is stated: its parameters are created likewise
            continue
        if rid == cam[0]:
            added.append((v["index"], a_group, cam[1], None))
            own.setdefault(v["index"], {})[a_group] = cam[1]
            travel(rid, rid, {rid})
            continue
        moving.append(v)
    # 2. Free numbers from 1 up, filled in registry-id order within the budget.
    placed = {}
    group, used, free = 0, budget, (g for g in range(1, 255) if g not in fixed)
    sizes = {}
    for v in moving:
        rid = v["id"]
        if rid not in sizes:
            sizes[rid] = travel(rid, rid, {rid})
        if rid not in [p for ps in placed.values() for p in ps]:
            if used + sizes[rid] > budget:
                group, used = next(free), 0
            used += sizes[rid]
            placed.setdefault(group, []).append(rid)
        g = next(g for g, ps in placed.items() if rid in ps)
        added.append((v["index"], a_group, g, None))
    # 4. The program items of every program instance.
    for p in programs:
        for v in children.get(p, []):
            if (v["id"] & 0x80FF) == 0x80FF:
                for item in children.get(v["id"], []):
                    if item["id"] in items:
                        mark(item, True)
            elif (p, v["id"]) in keep:
                mark(v, True)
    byname = {r[0]: (r[2] or r[1]) for r in rids}
    for key in sorted(settings - used_settings, key=str):
        raise DataError(f"transfer_rule.txt: the exception {key} names no command or reading of a travelling object")
    # 5. A parameter created since must be one its object creates now.
    for obj, rid in sorted(since):
        params = [v for v in children.get(obj, []) if v["id"] == rid]
        if not params or not all(own.get(v["index"], {}).get(a_create) for v in params):
            raise DataError(f"transfer_rule.txt: {byname.get(obj, obj)}.{byname.get(rid, rid)} is named created since, "
                            "but its object does not create it")
        if (obj, rid) in before:
            raise DataError(f"transfer_rule.txt: {byname.get(obj, obj)}.{byname.get(rid, rid)} is created both before "
                            "and since")
    return added, {g: [byname[r] for r in ps] for g, ps in placed.items()}, before, since


# Derived: the description data give the register-mapped drives' parameters (the second
# database) no Modbus register, and mark none of them as a drive parameter. The rule:
#  - every atomic parameter gets holding registers, from address FIRST_REGISTER up, in the
#    order of its parent id and then its own id: one register for a value of 16 bits or less,
#    two for 32 bits, half its Max characters for a text (TEXT_CHARS when the data give no
#    Max), BLOB_REGISTERS for a byte array;
#  - the parameters of an instance kind (a parent id of the form 0x8nFF and up) form one block
#    per instance, INSTANCES blocks a kind: a parameter's ModbusAddrIncrement is its block's
#    length, so instance n of it lies n blocks after instance 0;
#  - the program's own values get none: an item named cvx..., and every item of an object or
#    instance kind named cvx...; the data mark them as no drive parameter (KorParameter 0);
#  - a parameter with a register that a project keeps (cvxEncodePriority 1 to 3) is one the
#    transfers move: KorParameter 1 and cvxUserApplication 1.
# A variant whose data state one of these attributes keeps it. The simulated register-mapped
# drive reads the same map (register_map), as a drive holds what its maker's map says.
FIRST_REGISTER = 41001
INSTANCES = 40
TEXT_CHARS = 64
BLOB_REGISTERS = 128
REGISTER_WIDTHS = {2: 2, 4: 2}
NO_REGISTER_TYPES = (11, 12, 14, 15)


def register_map(attr_by_name, rids, variants, attrs):
    """The derived register map of the second database (the rule above). Returns the attribute
    rows to add and, by (parent id, parameter id), (first address, registers, increment or 0,
    data type, default value)."""
    needed = ("AtomicDataType", "Max", "DefaultNum", "ModbusAddrStart", "ModbusAddrIncrement", "KorParameter",
              "cvxUserApplication", "cvxEncodePriority")
    if any(n not in attr_by_name for n in needed):
        return [], {}  # data that know none of the attributes the map is made of
    names = {r[0]: (r[2] or "") for r in rids}
    a_type, a_max, a_default = attr_by_name["AtomicDataType"], attr_by_name["Max"], attr_by_name["DefaultNum"]
    a_start, a_step = attr_by_name["ModbusAddrStart"], attr_by_name["ModbusAddrIncrement"]
    a_kor, a_app, a_prio = attr_by_name["KorParameter"], attr_by_name["cvxUserApplication"], attr_by_name["cvxEncodePriority"]
    own = {}
    for index, aid, value, text in attrs:
        own.setdefault(index, {}).setdefault(aid, text if text is not None else value)
    params = {}  # (parent, id) -> [variants]
    for v in variants:
        if v["parent"] is None:
            continue
        t = own.get(v["index"], {}).get(a_type)
        if t is None or t in NO_REGISTER_TYPES:
            continue
        params.setdefault((v["parent"], v["id"]), []).append(v)

    def programs_own(key):
        return names.get(key[0], "").startswith("cvx") or names.get(key[1], "").startswith("cvx")

    def width(vs):
        w = 1
        for v in vs:
            a = own.get(v["index"], {})
            t = a[a_type]
            if t in (8, 18):
                w = max(w, (int(a.get(a_max, TEXT_CHARS)) + 1) // 2)
            elif t in (9, 19, 20, 21):
                w = max(w, BLOB_REGISTERS)
            else:
                w = max(w, REGISTER_WIDTHS.get(t, 1))
        return w

    def is_instance_kind(rid):
        return (rid & 0x80FF) == 0x80FF and rid != 0xFFFF

    keys = sorted(k for k in params if not programs_own(k))
    placed, address = {}, FIRST_REGISTER
    for key in (k for k in keys if not is_instance_kind(k[0])):
        placed[key] = (address, width(params[key]), 0)
        address += width(params[key])
    for kind in sorted({k[0] for k in keys if is_instance_kind(k[0])}):
        members = [k for k in keys if k[0] == kind]
        block = sum(width(params[k]) for k in members)
        offset = 0
        for key in members:
            placed[key] = (address + offset, width(params[key]), block)
            offset += width(params[key])
        address += block * INSTANCES
    if address > 49999:
        raise DataError(f"the derived register map needs addresses up to {address}, past 49999")
    added, table = [], {}
    for key, vs in params.items():
        for v in vs:
            a = own.get(v["index"], {})
            if key not in placed:
                if a_kor not in a:
                    added.append((v["index"], a_kor, 0, None))
                continue
            start, words, step = placed[key]
            if a_start not in a:
                added.append((v["index"], a_start, start, None))
            if step and a_step not in a:
                added.append((v["index"], a_step, step, None))
            if 1 <= int(a.get(a_prio, 0)) <= 3:
                if a_kor not in a:
                    added.append((v["index"], a_kor, 1, None))
                if a_app not in a:
                    added.append((v["index"], a_app, 1, None))
        if key in placed:
            a = own.get(vs[0]["index"], {})
            table[key] = placed[key] + (a[a_type], a.get(a_default, 0))
    return added, table


def pack(attr_types, rids, dbs, created_before, created_since=None):
    pool = Pool()
    tables = {}
    # The parameters older create data hold in their place: parent id, parameter id, sorted.
    tables["created_before"] = (b"".join(struct.pack("<HH", parent, rid) for parent, rid in sorted(created_before)),
                                len(created_before))
    # The parameters older create data lack: parent id, parameter id and the generation of create
    # data that first held it, sorted.
    since = created_since or {}
    tables["created_since"] = (b"".join(struct.pack("<HHH", parent, rid, since[(parent, rid)])
                                        for parent, rid in sorted(since)), len(since))
    for db, (variants, attrs) in dbs.items():
        nodes = sorted((v for v in variants if v["parent"] is not None),
                       key=lambda v: (v["parent"], v["index"]))
        tables[f"{db}_nodes"] = (b"".join(struct.pack("<III", v["index"], v["parent"], v["id"])
                                          for v in nodes), len(nodes))
        valid = sorted(variants, key=lambda v: v["index"] & 0xFFFF)
        tables[f"{db}_validity"] = (b"".join(struct.pack("<HHiiI", v["index"], v["order"], v["lo"],
                                                         v["hi"], v["mask"]) for v in valid), len(valid))
        # stable sort keeps each variant's attributes in ascending id order
        ordered = sorted(attrs, key=lambda a: (a[0] & 0xFFFF, a[1]))
        tables[f"{db}_attributes"] = (b"".join(struct.pack("<HHIII", a[0], 0, a[1], a[2], pool.ref(a[3]))
                                               for a in ordered), len(ordered))
    ridrecs = sorted(rids, key=lambda r: r[0])
    tables["rid_texts"] = (b"".join(struct.pack("<iII", r[0], pool.ref(r[1]), pool.ref(r[2]))
                                    for r in ridrecs), len(ridrecs))
    names = sorted(((r[2].upper().encode("cp1252"), r[0]) for r in rids if r[2] is not None))
    tables["names"] = (b"".join(struct.pack("<II", pool.ref(n.decode("cp1252")), rid) for n, rid in names),
                       len(names))
    types = sorted(attr_types.items())
    tables["attribute_types"] = (b"".join(struct.pack("<II", a, t) for a, t in types), len(types))
    return pool, tables


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ",".join(str(b) for b in data[i:i + 16]) + ",")
    return "\n".join(lines) if lines else "    0,"


def emit(pool, tables, out):
    parts = ["// Generated from registry/data by gen_desc_tables.py. Do not edit.",
             '#include "registry/DescTables.h"', "", "namespace desc_data {", ""]
    parts.append(f"alignas(4) const unsigned char kTextPool[{max(len(pool.data), 1)}] = {{")
    parts.append(c_bytes(pool.data))
    parts.append("};")
    parts.append(f"const uint32_t kTextPoolSize = {len(pool.data)};")
    for name, (data, count) in tables.items():
        parts.append(f"alignas(4) const unsigned char k_{name}[{max(len(data), 1)}] = {{")
        parts.append(c_bytes(data))
        parts.append("};")
        parts.append(f"const uint32_t k_{name}_count = {count};")
    parts.append("")
    parts.append("}  // namespace desc_data")
    text = "\n".join(parts) + "\n"
    if not out.exists() or out.read_text() != text:
        out.write_text(text)


def main(argv):
    if len(argv) not in (3, 4):
        print("usage: gen_desc_tables.py <data dir> <output .cpp>", file=sys.stderr)
        return 2
    try:
        attr_types, rids, dbs, derived = load(Path(argv[1]))
        if len(argv) == 4 and argv[3] == "--groups":
            for g, objects in sorted(derived.groups.items()):
                print(g, len(objects), " ".join(objects))
            return 0
        pool, tables = pack(attr_types, rids, dbs, derived.created_before, derived.created_since)
    except (DataError, OSError, UnicodeError) as e:
        print(f"gen_desc_tables.py: {e}", file=sys.stderr)
        return 1
    emit(pool, tables, Path(argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
