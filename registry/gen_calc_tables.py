#!/usr/bin/python3
"""Builds the explicit-message map of the calculation objects from data/.

Inputs (tab-separated, '#' starts a comment line):
  explicit_messages.txt   CIP class, CIP attribute, dotted name of the parameter
  registry_ids*.txt       id, text, name, origin (as for the description tables)

Each segment of a dotted name is looked up among the registry-id texts and
then among the names. A name with a segment that no registry id carries
gives a row with an empty address: the message exists, its parameter is
not supported. Output: C++ rows {class, attribute, {five ids}}, sorted by
class with the rows of one class in their given order.
"""
import sys
from pathlib import Path


def rows(path, ncols):
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        cols = line.split("\t")
        if len(cols) < ncols:
            sys.exit(f"{path}:{n}: expected {ncols} columns, found {len(cols)}")
        yield n, cols


def main(datadir, out):
    datadir = Path(datadir)
    texts, names = {}, {}
    for path in [datadir / "registry_ids.txt"] + sorted(datadir.glob("registry_ids_*.txt")):
        for _, c in rows(path, 4):
            rid = int(c[0], 0)
            texts.setdefault(c[1], rid)
            if c[2] != "-":
                names.setdefault(c[2], rid)
    messages = []
    for n, c in rows(datadir / "explicit_messages.txt", 3):
        try:
            cls, attr = int(c[0], 0), int(c[1], 0)
        except ValueError:
            sys.exit(f"explicit_messages.txt:{n}: class and attribute must be numbers")
        if not (0 <= cls <= 0xFFFF and 0 <= attr <= 0xFFFF):
            sys.exit(f"explicit_messages.txt:{n}: class and attribute are 16 bits")
        segments = c[2].strip().split(".")
        if len(segments) > 5:
            sys.exit(f"explicit_messages.txt:{n}: more than five segments")
        ids = [texts.get(s, names.get(s)) for s in segments]
        address = [0] * 5 if None in ids else ids + [0] * (5 - len(ids))
        messages.append((cls, attr, address, c[2].strip()))
    messages.sort(key=lambda m: m[0])  # stable: a class keeps its order
    lines = ["// Generated from registry/data/explicit_messages.txt by gen_calc_tables.py. Do not edit."]
    for cls, attr, address, name in messages:
        ids = ", ".join(f"0x{i:04X}" for i in address)
        lines.append(f"    {{{cls}, {attr}, {{{ids}}}}},  // {name}")
    Path(out).write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: gen_calc_tables.py DATADIR OUTPUT")
    main(sys.argv[1], sys.argv[2])
