#!/usr/bin/env python3
"""Wire programs written from the encoding alone, for the wiring tests.

Each line: a name, a blank and the program's bytes in hex (empty program: no
bytes). Entry: source address words, 0x0006, 0x00 and the wire type byte,
destination address words, 0x0008; every word big-endian.
"""
import struct

INPUT1 = (0x5008, 0x2101)
INPUT3 = (0x5008, 0x2103)          # a variable of the system level only
OUTPUT1 = (0x5009, 0x2201)
OUTPUT2 = (0x5009, 0x2202)
INDEX_DONE = (0x5007, 0x8401, 0x2301)
INDEX_START = (0x5007, 0x8401, 0x2303)
POWER_UP = (0x5013, 0x2401)
UNKNOWN = (0x5099, 0x2501)         # no such variable


def words(*values):
    return struct.pack(">%dH" % len(values), *values)


def entry(source, wire_type, destination):
    return words(*source) + words(0x0006) + struct.pack(">BB", 0, wire_type) + words(*destination) + words(0x0008)


V = {
    "empty": b"",
    "two_wires": entry(INPUT1, 14, OUTPUT1) + entry(INDEX_DONE, 6, INDEX_START),
    # After an edit the wires come in tree order: the index branch before the inputs.
    "two_wires_rebuilt": entry(INDEX_DONE, 6, INDEX_START) + entry(INPUT1, 14, OUTPUT1),
    "set_type_13": entry(INDEX_DONE, 6, INDEX_START) + entry(INPUT1, 13, OUTPUT1),
    "deleted_input1": entry(INDEX_DONE, 6, INDEX_START),
    "kept": entry(UNKNOWN, 14, OUTPUT1) + entry(INPUT3, 13, OUTPUT2) + entry(INPUT1, 14, OUTPUT1)
            + entry(INPUT1, 10, OUTPUT1),
    "kept_after_add": entry(INDEX_DONE, 14, INDEX_START) + entry(INPUT1, 14, OUTPUT1)
                      + entry(UNKNOWN, 14, OUTPUT1) + entry(INPUT3, 13, OUTPUT2) + entry(INPUT1, 10, OUTPUT1),
    "power_up": entry(POWER_UP, 14, OUTPUT1),
    "bad_command": words(*INPUT1) + words(0x0007, 0x000E) + words(*OUTPUT1) + words(0x0008),
    "no_end": entry(INPUT1, 14, OUTPUT1) + words(*INDEX_DONE) + words(0x0006, 0x0006) + words(*INDEX_START),
    "no_destination": entry(INPUT1, 14, OUTPUT1) + words(*INDEX_DONE) + words(0x0006, 0x0006, 0x0008),
    "odd_tail": entry(INPUT1, 14, OUTPUT1) + b"\x00",
    "zero_tail": entry(INPUT1, 14, OUTPUT1) + words(0x0000),
    "only_input1": entry(INPUT1, 14, OUTPUT1),
    # The index instance renumbered from 1 to 2.
    "renumbered": entry(INPUT1, 14, OUTPUT1) + entry((0x5007, 0x8402, 0x2301), 6, (0x5007, 0x8402, 0x2303)),
}

for name, data in V.items():
    print(name, data.hex())
