#!/usr/bin/python3
"""Devices on a Modbus RTU line, for the bus-scan tests.

Usage: rtu_bus.py PTY CONFIG LOG

CONFIG (JSON, read again for every request so a test can change the bus):
  {"devices": {"<unit>": {"holding": {"<reg>": value}, "input": {"<reg>": value},
                          "fault": "crc" | "unit" | "function" | null}}}
Every request received is appended to LOG as one line of hex.
"""
import json
import os
import select
import sys


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(body):
    c = crc16(body)
    return bytes(body) + bytes([c & 0xFF, c >> 8])


def answer(req, config):
    unit, fn = req[0], req[1]
    dev = config.get("devices", {}).get(str(unit))
    if dev is None or fn not in (3, 4) or len(req) != 6:
        return None
    start = (req[2] << 8) | req[3]
    count = (req[4] << 8) | req[5]
    table = dev.get("holding" if fn == 3 else "input", {})
    values = []
    for r in range(start, start + count):
        if str(r) not in table:
            return frame([unit, fn | 0x80, 2])
        values.append(int(table[str(r)]))
    body = [unit, fn, 2 * count]
    for v in values:
        body += [(v >> 8) & 0xFF, v & 0xFF]
    fault = dev.get("fault")
    if fault == "unit":
        body[0] = (unit + 1) & 0xFF
    elif fault == "function":
        body[1] = 4 if fn == 3 else 3
    out = bytearray(frame(body))
    if fault == "crc":
        out[-1] ^= 0xFF
    return bytes(out)


def main():
    pty, config_path, log_path = sys.argv[1:4]
    fd = os.open(pty, os.O_RDWR | os.O_NOCTTY)
    buf = b""
    while True:
        r, _, _ = select.select([fd, sys.stdin], [], [], 0.02)
        if sys.stdin in r and not sys.stdin.readline():
            return
        if fd in r:
            buf += os.read(fd, 512)
            continue
        if not buf:
            continue
        req, buf = buf, b""
        with open(log_path, "a") as log:
            log.write(req.hex() + "\n")
        if len(req) < 4 or crc16(req[:-2]) != (req[-2] | (req[-1] << 8)):
            continue
        with open(config_path) as f:
            config = json.load(f)
        reply = answer(req[:-2], config)
        if reply:
            os.write(fd, reply)


if __name__ == "__main__":
    main()
