"""A register-mapped drive on the same line as the drive of device.py.

It answers its own unit id (2 unless set otherwise) and offers its
parameters only as Modbus data: coils (functions 1, 5), discrete inputs (2),
input registers (4) and holding registers (3, 6, 16). The map holds only the
addresses listed below; any request that touches another address gets
exception 2, a quantity outside the protocol's limits or a coil value other
than 0xFF00/0x0000 exception 3, any other function exception 1.

Addresses are the protocol's (0-based): coil 0 is the first coil.
"""

TABLES = ("coils", "inputs", "input_registers", "holding")


class RegisterMap:
    def __init__(self, unit=2):
        self.unit = unit
        # Coils 0-31 and discrete inputs 0-31; input registers 0-63 and
        # holding registers 0-199 with a recognisable pattern.
        self.coils = {a: 0 for a in range(32)}
        self.inputs = {a: a % 2 for a in range(32)}
        self.input_registers = {a: 0x3000 + a for a in range(64)}
        self.holding = {a: 0x4000 + a for a in range(200)}

    def table(self, name):
        if name not in TABLES:
            raise ValueError("unknown table " + str(name))
        return getattr(self, name)

    @staticmethod
    def _exc(adu, code):
        return bytes([adu[0], adu[1] | 0x80, code])

    def dispatch(self, adu):
        fn = adu[1]
        if fn in (1, 2, 3, 4, 5, 6):
            if len(adu) != 6:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            val = int.from_bytes(adu[4:6], "big")
        if fn in (1, 2):
            if not 1 <= val <= 2000:
                return self._exc(adu, 3)
            t = self.coils if fn == 1 else self.inputs
            if any(a not in t for a in range(addr, addr + val)):
                return self._exc(adu, 2)
            body = bytearray((val + 7) // 8)
            for i in range(val):
                if t[addr + i]:
                    body[i // 8] |= 1 << (i % 8)
            return bytes([adu[0], fn, len(body)]) + bytes(body)
        if fn in (3, 4):
            if not 1 <= val <= 125:
                return self._exc(adu, 3)
            t = self.holding if fn == 3 else self.input_registers
            if any(a not in t for a in range(addr, addr + val)):
                return self._exc(adu, 2)
            body = b"".join((t[a] & 0xFFFF).to_bytes(2, "big") for a in range(addr, addr + val))
            return bytes([adu[0], fn, len(body)]) + body
        if fn == 5:
            if val not in (0xFF00, 0x0000):
                return self._exc(adu, 3)
            if addr not in self.coils:
                return self._exc(adu, 2)
            self.coils[addr] = 1 if val else 0
            return bytes(adu)
        if fn == 6:
            if addr not in self.holding:
                return self._exc(adu, 2)
            self.holding[addr] = val
            return bytes(adu)
        if fn == 16:
            if len(adu) < 7:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if not 1 <= qty <= 123 or adu[6] != 2 * qty or len(adu) != 7 + 2 * qty:
                return self._exc(adu, 3)
            if any(a not in self.holding for a in range(addr, addr + qty)):
                return self._exc(adu, 2)
            for i in range(qty):
                self.holding[addr + i] = int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big")
            return bytes(adu[:6])
        return self._exc(adu, 1)
