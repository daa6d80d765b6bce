#!/usr/bin/env python3
"""Writes the drag trees' description tables and fixed drag texts as C++
from data/drag_trees.txt, with the registry ids of the start objects taken
from the registry's registry_ids*.txt.

Usage: gen_drag_tables.py <drag_trees.txt> <registry data folder> <output.cpp>
A malformed line stops the build with its file and line number.
"""
import sys
from pathlib import Path

STRING_COUNT = 33
NOT_HELD = 0xFFFE  # no node of any database has this id: a row on it yields nothing


class DataError(Exception):
    pass


def number(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f"{where}: not a number: {text!r}")


def object_ids(datadir):
    """Object ids (0x5xxx) by their text and by their name."""
    by_text, by_name = {}, {}
    for path in sorted(Path(datadir).glob("registry_ids*.txt")):
        for line in path.read_text(encoding="utf-8").splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            rid = int(cells[0], 0)
            if rid & 0xF000 != 0x5000:
                continue
            by_text.setdefault(cells[1], rid)
            if cells[2] != "-":
                by_name.setdefault(cells[2], rid)
    return by_text, by_name


def resolve(path, ids, where):
    if path.startswith("-"):
        return [NOT_HELD]
    by_text, by_name = ids
    out = []
    for part in path.split("."):
        if part.startswith("0x"):
            out.append(number(part, where))
        elif part in by_text:
            out.append(by_text[part])
        elif part in by_name:
            out.append(by_name[part])
        else:
            raise DataError(f"{where}: no registry object is named {part!r}")
    return out


def unquote(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise DataError(f"{where}: a drag text must be in double quotes")
    return text[1:-1].replace("\\n", "\n")


def parse(path, ids):
    strings = {}
    tables = []  # (name, rows); a row is a dict
    current = None
    letters = {}
    sel2 = 255
    for n, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{n}"
        if not line.strip() or line.startswith("#"):
            continue
        c = line.split("\t")
        kind = c[0]
        if kind == "string" and len(c) == 3:
            strings[number(c[1], where)] = unquote(c[2], where)
        elif kind == "table" and len(c) == 2:
            current = (c[1], [])
            tables.append(current)
            letters, sel2 = {}, 255
        elif kind == "derive" and len(c) == 6:
            source = next((t for t in tables if t[0] == c[2]), None)
            if source is None:
                raise DataError(f"{where}: no table {c[2]!r} before this line")
            tables.append((c[1], derive(source[1], c[3], c[4].split(","), c[5], where)))
            current = None
        elif current is None:
            raise DataError(f"{where}: a row outside a table")
        elif kind == "letter" and len(c) == 5:
            letters[c[1]] = (number(c[2], where), number(c[3], where), number(c[4], where))
        elif kind == "select" and len(c) == 2:
            sel2 = number(c[1], where)
        elif kind == "folder" and len(c) == 4:
            if '"' in c[3] or "\\" in c[3]:
                raise DataError(f"{where}: a label may not hold quotes or backslashes")
            current[1].append(dict(label=c[3], level=number(c[1], where), flags=number(c[2], where), start=None))
        elif kind == "reg" and len(c) == 4:
            letter, _, group = c[3].partition("/")
            if letter not in letters:
                raise DataError(f"{where}: letter {letter!r} is not defined in this table")
            visible, label, sel1 = letters[letter]
            current[1].append(dict(label="", level=number(c[1], where), flags=0, start=resolve(c[2], ids, where),
                                   sel1=sel1, sel2=sel2, visible=visible, labelmask=label,
                                   group=number(group, where) if group else -1))
        else:
            raise DataError(f"{where}: malformed line")
    if sorted(strings) != list(range(STRING_COUNT)):
        raise DataError(f"{path}: the drag texts must be numbered 0 to {STRING_COUNT - 1}")
    return strings, tables


def derive(rows, dropped, kept, replacements, where):
    swap = {}
    for pair in replacements.split(","):
        a, _, b = pair.partition("=")
        swap[number(a, where)] = number(b, where)
    out, folder, skip = [], None, False
    for row in rows:
        if row["start"] is None and row["level"] == 1:
            folder = row["label"]
            skip = folder == dropped
        if skip:
            continue
        row = dict(row)
        if row["start"] is not None and folder not in kept:
            row["sel1"] = swap.get(row["sel1"], row["sel1"])
        out.append(row)
    return out


def c_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def emit(strings, tables, out):
    lines = ["// Generated by gen_drag_tables.py from data/drag_trees.txt; do not edit.",
             '#include "projmodel/programs/DragTreeTables.h"', "", "namespace {"]
    addresses = {}
    for _, rows in tables:
        for row in rows:
            if row["start"] is not None:
                key = tuple(row["start"])
                if key not in addresses:
                    addresses[key] = f"kAt{len(addresses)}"
                    ids = ", ".join(f"0x{i:04X}" for i in key)
                    lines.append(f"const RegistryIdType {addresses[key]}[] = {{{ids}, 0}};")
    lines += ["}  // namespace", "", f"const char* const DragStrings[{STRING_COUNT}] = {{"]
    lines += [f"    {c_text(strings[i])}," for i in range(STRING_COUNT)]
    lines.append("};")
    for name, rows in tables:
        lines += ["", f"const tagTreeItem {name}[] = {{"]
        for r in rows:
            if r["start"] is None:
                lines.append(f"    {{{c_text(r['label'])}, {r['level']}, -1, DRAG_NONE, -1, -1, 0x{r['flags']:X}, "
                             "nullptr, 0, 0, 0, 0, -1},")
            else:
                lines.append(f"    {{\"\", {r['level']}, -1, DRAG_HANDLE, -1, -1, 0, {addresses[tuple(r['start'])]}, "
                             f"static_cast<int>(0x{r['sel1']:X}u), {r['sel2']}, 0x{r['visible']:X}, "
                             f"0x{r['labelmask']:X}, {r['group']}}},")
        lines.append("    {nullptr, 0, -1, DRAG_NONE, -1, -1, 0, nullptr, 0, 0, 0, 0, -1},")
        lines.append("};")
    Path(out).write_text("\n".join(lines) + "\n", encoding="utf-8")


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    try:
        strings, tables = parse(argv[1], object_ids(argv[2]))
    except DataError as e:
        sys.exit(str(e))
    emit(strings, tables, argv[3])


if __name__ == "__main__":
    main(sys.argv)
