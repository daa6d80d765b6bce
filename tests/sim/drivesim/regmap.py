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

# Beside the registers above, the drive holds its parameters where the
# register map of its description data (regdesc.Database.registers) puts
# them, each at its default: a value over its registers big-endian, an
# instance kind's parameters for each of its instances. An erase puts them
# back to their defaults. Those maps start at register 1000, clear of the
# registers above.

# The drives of the register-mapped families a new project of each is made
# for (as_kind): the identity block's product sub-group, product id and
# option ids, and the Quadrel interface revision, base and module.
KINDS = {
    "vyxb": (5, 1, 1, 0, 0, 34, 34),
    "vyxi": (5, 1, 4, 0, 0, 34, 34),
    "vyxidn": (5, 1, 4, 2, 1, 34, 34),
    "wyb": (2, 1, 1, 0, 0, 34, 34),
    "wyi": (2, 1, 4, 0, 0, 34, 34),
    "wyidn": (2, 2, 8, 2, 1, 34, 34),
    "kor2": (1, 11, 4, 0, 0, 30, 34),
    "ovm": (3, 11, 1, 0, 0, 34, 34),
}
# The parameters that play a role in a pre-configuration, by (object id,
# parameter id): the key (Setup.ModulePrivilegedKey), the erase to the
# defaults (NVM.UpdatePredefinedSetup) and the save (NVM.WriteRAMtoNVM).
KEY_PARAMETER = (0x50A9, 0x2383)
ERASE_PARAMETER = (0x50A2, 0x23B2)
SAVE_PARAMETER = (0x50A2, 0x23B5)


def _described():
    """The described registers: {register: default word}, and the register
    of each (object id, parameter id) of no instance kind."""
    from . import regdesc
    db = regdesc.database()
    words, first = {}, {}
    for key, (start, count, step, _type, default) in db.registers.items():
        value = (int(default) & ((1 << (16 * count)) - 1)) if count <= 2 else 0
        data = value.to_bytes(2 * count, "big")
        for n in range(db.register_instances if step else 1):
            base = start - 40001 + n * step
            for i in range(count):
                words[base + i] = int.from_bytes(data[2 * i:2 * i + 2], "big")
        first[key] = start - 40001
    return words, first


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
        self.defaults, self.described = _described()
        for a, v in self.defaults.items():
            self.holding.setdefault(a, v)

    def as_kind(self, kind):
        """The drive a new project of the kind is made for, at unit 1: its
        identity block (input registers 9980 to 9994) and serial numbers,
        its enable input off, and the key, erase and save of its own map
        (each a 32-bit parameter: the low word carries the value)."""
        sub, product, opt1, opt2, opt3, base, module = KINDS[kind]
        self.unit = 1
        ident = [0x0B15, 1, sub, product, opt1, opt2, opt3, 0x4131, 0x2020, 0x4232, 0x2020, base, module, 0, 0]
        for i, v in enumerate(ident):
            self.input_registers[9980 + i] = v
        for first, text in ((9956, b"RM0000000001"), (9902, b"RD00000001\0\0\0\0\0\0")):
            for i in range(len(text) // 2):
                self.holding[first + i] = int.from_bytes(text[2 * i:2 * i + 2], "big")
        self.inputs[0] = 0
        self.set_roles(key=self.described[KEY_PARAMETER] + 1, erase=self.described[ERASE_PARAMETER] + 1,
                       save=self.described[SAVE_PARAMETER] + 1, busy_reads=2)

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
                    # The described parameters go back to their defaults,
                    # but the roles' own registers keep their handshake.
                    roles = set(self.roles.values())
                    for a, v in self.defaults.items():
                        if a not in roles and a + 1 not in roles:
                            self.holding[a] = v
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
