"""Further devices on the line, each at a unit of its own, set whole by a
test (control command "bus").

A device is described as

  {"holding": {"<reg>": value}, "input": {"<reg>": value},
   "holding_size": n, "input_size": n, "fault": "crc" | "unit" | "function" | null}

It answers reads of holding registers (function 3) and input registers
(function 4) and writes of holding registers (functions 6 and 16). A
register exists when its table lists it or when it lies below the table's
size (unlisted ones there read 0); any other register gets exception 2,
another function exception 1, a bad quantity or length exception 3.
A device's fault changes each normal answer: "crc" spoils its checksum (on
the serial line), "unit" answers for the next unit, "function" answers
function 4 to a function 3 request and 3 to any other.

With "alone" the drive of device.py and the register-mapped drive stay
silent, so that only the bus devices answer on the line.
"""


class BusDevice:
    def __init__(self, unit, spec):
        self.unit = unit
        self.tables = {
            3: {int(k): int(v) & 0xFFFF for k, v in spec.get("holding", {}).items()},
            4: {int(k): int(v) & 0xFFFF for k, v in spec.get("input", {}).items()},
        }
        self.sizes = {3: int(spec.get("holding_size", 0)), 4: int(spec.get("input_size", 0))}
        self.fault = spec.get("fault")

    def _has(self, fn, addr):
        return addr in self.tables[fn] or addr < self.sizes[fn]

    def _exc(self, adu, code):
        return bytes([adu[0], adu[1] | 0x80, code])

    def answer(self, adu):
        """(reply bytes or None, spoil the CRC)"""
        fn = adu[1]
        if fn in (3, 4, 6):
            if len(adu) != 6:
                return self._exc(adu, 3), False
            addr = int.from_bytes(adu[2:4], "big")
            val = int.from_bytes(adu[4:6], "big")
        if fn in (3, 4):
            if not 1 <= val <= 125:
                return self._exc(adu, 3), False
            if any(not self._has(fn, a) for a in range(addr, addr + val)):
                return self._exc(adu, 2), False
            body = b"".join(self.tables[fn].get(a, 0).to_bytes(2, "big") for a in range(addr, addr + val))
            reply = bytes([adu[0], fn, len(body)]) + body
        elif fn == 6:
            if not self._has(3, addr):
                return self._exc(adu, 2), False
            self.tables[3][addr] = val
            reply = bytes(adu)
        elif fn == 16:
            if len(adu) < 7:
                return self._exc(adu, 3), False
            addr = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if not 1 <= qty <= 123 or adu[6] != 2 * qty or len(adu) != 7 + 2 * qty:
                return self._exc(adu, 3), False
            if any(not self._has(3, a) for a in range(addr, addr + qty)):
                return self._exc(adu, 2), False
            for i in range(qty):
                self.tables[3][addr + i] = int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big")
            reply = bytes(adu[:6])
        else:
            return self._exc(adu, 1), False
        if self.fault == "unit":
            reply = bytes([(reply[0] + 1) & 0xFF]) + reply[1:]
        elif self.fault == "function":
            reply = reply[:1] + bytes([4 if fn == 3 else 3]) + reply[2:]
        return reply, self.fault == "crc"


class Bus:
    def __init__(self):
        self.devices = {}
        self.alone = False

    def configure(self, devices, alone=False):
        self.devices = {int(u): BusDevice(int(u), spec) for u, spec in devices.items()}
        self.alone = bool(alone)

    def owns(self, unit):
        return unit in self.devices

    def answer(self, adu):
        return self.devices[adu[0]].answer(adu)
