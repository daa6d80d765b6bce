"""A register-mapped drive on the same line as the drive of device.py.

It answers its own unit id (2 unless set otherwise) and offers its
parameters only as Modbus data: coils (functions 1, 5), discrete inputs (2),
input registers (4) and holding registers (3, 6, 16). The map holds only the
addresses listed below; any request that touches another address gets
exception 2, a quantity outside the protocol's limits or a coil value other
than 0xFF00/0x0000 exception 3, any other function exception 1.

Addresses are the protocol's (0-based): coil 0 is the first coil.

Pre-configuration (set with roles()): holding registers given as
"guarded" take writes only while the "key" register holds KEY_VALUE
(otherwise exception 4); writing a non-zero value to the "erase" or "save"
register starts a job that ends after `busy_reads` reads of it, which then
read 0: erase puts every guarded register back to its default, save keeps a
copy of the holding registers in `saved`. Every value written to the key
register is kept in `key_writes`.
"""

# The guard value shared with the host.
KEY_VALUE = 0x5A3C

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
        self.roles = {}
        self.guarded = set()
        self.busy_reads = 1
        self.jobs = {}
        self.saved = None
        self.key_writes = []

    def set_roles(self, key=None, erase=None, save=None, guarded=(), busy_reads=1):
        self.roles = {k: v for k, v in (("key", key), ("erase", erase), ("save", save)) if v is not None}
        self.guarded = set(guarded)
        self.busy_reads = busy_reads

    def _write_allowed(self, addrs):
        key = self.roles.get("key")
        if key is None or not self.guarded.intersection(addrs):
            return True
        return self.holding.get(key) == KEY_VALUE

    def _written(self, addr, val):
        if addr == self.roles.get("key"):
            self.key_writes.append(val)
        if val and addr in (self.roles.get("erase"), self.roles.get("save")):
            self.jobs[addr] = self.busy_reads

    def _read(self, addr):
        if addr in self.jobs:
            self.jobs[addr] -= 1
            if self.jobs[addr] <= 0:
                del self.jobs[addr]
                self.holding[addr] = 0
                if addr == self.roles.get("erase"):
                    for a in self.guarded:
                        self.holding[a] = 0x4000 + a
                else:
                    self.saved = dict(self.holding)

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
            if fn == 3:
                for a in range(addr, addr + val):
                    self._read(a)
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
            if not self._write_allowed([addr]):
                return self._exc(adu, 4)
            self.holding[addr] = val
            self._written(addr, val)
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
            if not self._write_allowed(range(addr, addr + qty)):
                return self._exc(adu, 4)
            for i in range(qty):
                self.holding[addr + i] = int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big")
                self._written(addr + i, self.holding[addr + i])
            return bytes(adu[:6])
        return self._exc(adu, 1)
