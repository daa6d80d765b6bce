#!/usr/bin/python3
"""Writes the typed header of a binary project, byte by byte, from a JSON
description (argv[1]) to a file (argv[2]), optionally followed by the bytes
of another file (argv[3]). Written from the file layout alone:

  family name    string: length byte (0xFF and a 16-bit length from 255),
                 then 8-bit characters
  file revision  16-bit
  version        string
  device code    32-bit
  drive rev, module rev, registry type   16-bit each
  flags          32-bit each (as given)
  slot types     16-bit each (as given)
  address        32-bit (when given)

All numbers little-endian."""
import json
import struct
import sys


def string(text):
    data = text.encode("latin-1")
    if len(data) < 255:
        return bytes([len(data)]) + data
    if len(data) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(data)) + data
    return b"\xff\xff\xff" + struct.pack("<I", len(data)) + data


def header(d):
    out = string(d["name"])
    out += struct.pack("<H", d["revision"])
    out += string(d["version"])
    out += struct.pack("<I", d["code"])
    out += struct.pack("<HHH", d["drive_rev"], d["module_rev"], d["type"])
    for flag in d.get("flags", []):
        out += struct.pack("<I", flag)
    for slot in d.get("slots", []):
        out += struct.pack("<H", slot)
    if "address" in d:
        out += struct.pack("<I", d["address"])
    return out


def main():
    data = header(json.loads(sys.argv[1]))
    if len(sys.argv) > 3:
        with open(sys.argv[3], "rb") as rest:
            data += rest.read()
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
