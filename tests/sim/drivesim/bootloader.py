"""Boot loaders: devices on the line that wait to be reprogrammed, each at
a unit of its own (control command "bootloader").

What a boot loader answers:

- Identity: the 15-word identity block of input registers 9980 to 9994
  (function 4), as a drive of the family holds it: vendor id, product
  group, product subgroup, product id, option ids 1 to 3, firmware revision
  base and option (two registers each, high word first), interface revision
  base and option, and two unused words (0).
- Flash registers: holding registers 1 to 9999 (functions 3, 6, 16; the
  wire address is the register number minus 1), all readable. The block of
  the loader starts at `base` (9700, or 9500 for the other device types):
  base+3 is the flash status, base+21 the flash command, base+22 on the data
  block.
  Programming revisions 1 and 2: writing 2 (program) or 8 (read back) to
  the command register starts an operation; while it runs (`busy_polls`
  reads of the command register, -1 for ever) the command register reads
  back the command, afterwards 0, and the status register holds the outcome.
  Program needs data written since the last operation, else it fails as out
  of sequence (the start error); read back fills the data block from the
  first data word on.
  Revision 3: a write that touches base+21 (the data block: command word
  and two more) starts the operation; the status register reads busy (6)
  `busy_polls` times, then the outcome.
  A command that arrives while an operation runs fails as out of sequence.
  Every other write to the loader sets the status to success (the short
  writes of revisions 1 and 2, such as the key words, take effect at once).
  Status codes, revision 1: 0 success, 1 checksum, 2 write, 3 read, 4 start;
  revisions 2 and 3: the same plus one, and 6 busy (revision 3).
  `result` ("ok", "checksum", "write", "read", "start") picks the outcome of
  the next operations.
- Diagnostics (function 8): every request to the unit or to all (unit 0)
  counts as a bus message; sub-function 10 clears the count (and echoes),
  14 returns it (itself included). `miss_broadcasts` makes the loader miss
  that many broadcasts (they are neither counted nor obeyed).
- Broadcasts (unit 0) reach every loader and are never answered.
"""

CODES = {
    1: {"ok": 0, "checksum": 1, "write": 2, "read": 3, "start": 4},
    2: {"ok": 1, "checksum": 2, "write": 3, "read": 4, "start": 5},
    3: {"ok": 1, "checksum": 2, "write": 3, "read": 4, "start": 5},
}
BUSY_CODE = 6  # revision 3


class BootLoader:
    def __init__(self, unit, revision=1, group=1, subgroup=2, base=9700, vendor=0x0B15):
        self.unit = unit
        self.revision = revision
        self.base = base
        self.identity = [vendor, group, subgroup, 7, 0, 0, 0, 0, 0x0100, 0, 0, revision, 0, 0, 0]
        self.registers = {}
        self.busy_polls = 0
        self.result = "ok"
        self.miss_broadcasts = 0
        self.bus_messages = 0
        self.busy_left = 0
        self.command = 0
        self.data_loaded = False
        self.data_count = 0
        self.programmed = []  # data blocks taken by program operations
        self.registers[self.status_reg] = self.code("ok")

    @property
    def status_reg(self):
        return self.base + 3

    @property
    def command_reg(self):
        return self.base + 21

    def code(self, name):
        return CODES.get(self.revision, CODES[3])[name]

    def state(self):
        return {"unit": self.unit, "bus_messages": self.bus_messages, "programmed": self.programmed,
                "status": self.registers.get(self.status_reg, 0), "busy_left": self.busy_left}

    # ----- requests -----------------------------------------------------

    def take(self, adu):
        """One request to this loader or to all; the answer (None: none)."""
        broadcast = adu[0] == 0
        if broadcast and self.miss_broadcasts > 0:
            self.miss_broadcasts -= 1
            return None
        self.bus_messages = (self.bus_messages + 1) & 0xFFFF
        reply = self._dispatch(adu)
        return None if broadcast else reply

    def _exc(self, adu, code):
        return bytes([adu[0], adu[1] | 0x80, code])

    def _dispatch(self, adu):
        fn = adu[1]
        if fn == 8:
            if len(adu) != 6:
                return self._exc(adu, 3)
            sub = int.from_bytes(adu[2:4], "big")
            if sub == 10:
                self.bus_messages = 0
                return bytes(adu)
            if sub == 14:
                return bytes(adu[:4]) + self.bus_messages.to_bytes(2, "big")
            return self._exc(adu, 1)
        if fn in (3, 4):
            if len(adu) != 6:
                return self._exc(adu, 3)
            first = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if not 1 <= qty <= 125:
                return self._exc(adu, 3)
            values = []
            for a in range(first, first + qty):
                if fn == 4:
                    if not 9980 <= a < 9980 + len(self.identity):
                        return self._exc(adu, 2)
                    values.append(self.identity[a - 9980])
                else:
                    values.append(self._read(a + 1))
            body = b"".join((v & 0xFFFF).to_bytes(2, "big") for v in values)
            return bytes([adu[0], fn, len(body)]) + body
        if fn == 6:
            if len(adu) != 6:
                return self._exc(adu, 3)
            self._write(int.from_bytes(adu[2:4], "big") + 1, [int.from_bytes(adu[4:6], "big")])
            return bytes(adu)
        if fn == 16:
            qty = int.from_bytes(adu[4:6], "big") if len(adu) >= 6 else 0
            if len(adu) != 7 + 2 * qty or adu[6] != 2 * qty or qty == 0:
                return self._exc(adu, 3)
            words = [int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big") for i in range(qty)]
            self._write(int.from_bytes(adu[2:4], "big") + 1, words)
            return bytes(adu[:6])
        return self._exc(adu, 1)

    # ----- the flash handshake ------------------------------------------

    def _read(self, register):
        if self.revision >= 3 and register == self.status_reg and self.busy_left != 0:
            if self.busy_left > 0:
                self.busy_left -= 1
            if self.busy_left == 0:
                self._finish()
            return BUSY_CODE
        if self.revision < 3 and register == self.command_reg:
            if self.busy_left == 0:
                return 0
            if self.busy_left > 0:
                self.busy_left -= 1
            if self.busy_left == 0:
                self._finish()
            return self.command
        return self.registers.get(register, 0)

    def _write(self, first, words):
        span = range(first, first + len(words))
        starts = self.command_reg in span if self.revision >= 3 else (first == self.command_reg and len(words) == 1)
        if not starts:
            for i, w in enumerate(words):
                self.registers[first + i] = w
            if any(r >= self.base + 22 for r in span):
                self.data_loaded = True
                self.data_count = len(words)
            self.registers[self.status_reg] = self.code("ok")
            return
        if self.busy_left != 0:
            # A command in the middle of an operation: out of sequence.
            self.busy_left = 0
            self.registers[self.status_reg] = self.code("start")
            return
        for i, w in enumerate(words):
            self.registers[first + i] = w
        self.command = words[self.command_reg - first]
        if self.revision >= 3:
            self.data_loaded = True
        self.busy_left = self.busy_polls
        if self.busy_left == 0:
            self._finish()

    def _finish(self):
        if self.revision < 3 and self.command == 2 and not self.data_loaded:
            self.registers[self.status_reg] = self.code("start")
            return
        if self.result != "ok":
            self.registers[self.status_reg] = self.code(self.result)
        else:
            self.registers[self.status_reg] = self.code("ok")
            data_first = self.base + 22 if self.revision < 3 else self.base + 21
            if self.command == 8 and self.revision < 3:
                seed = self.registers.get(data_first, 0)
                for i in range(64):
                    self.registers[data_first + i] = (seed + i) & 0xFFFF
            else:
                count = self.data_count if self.revision < 3 else 3
                block = [self.registers.get(data_first + i, 0) for i in range(count)]
                self.programmed.append(block)
        self.data_loaded = False


class BootLoaders:
    def __init__(self):
        self.loaders = {}

    def serves(self, unit):
        return unit in self.loaders or (unit == 0 and bool(self.loaders))

    def take(self, adu):
        if adu[0] == 0:
            for loader in self.loaders.values():
                loader.take(adu)
            return None
        return self.loaders[adu[0]].take(adu)

    def command(self, c):
        """The control commands: bootloader (unit, revision, group,
        subgroup, base, vendor) adds or replaces a loader; bootloader_set (unit, key,
        value) sets busy_polls, result or miss_broadcasts; bootloader_get
        (unit) returns its state; bootloader_clear removes every loader."""
        cmd = c["cmd"]
        if cmd == "bootloader":
            u = c["unit"]
            self.loaders[u] = BootLoader(u, c.get("revision", 1), c.get("group", 1), c.get("subgroup", 2),
                                         c.get("base", 9700), c.get("vendor", 0x0B15))
            return {"ok": True}
        if cmd == "bootloader_set":
            if c["key"] not in ("busy_polls", "result", "miss_broadcasts"):
                return {"ok": False, "error": "unknown key"}
            setattr(self.loaders[c["unit"]], c["key"], c["value"])
            return {"ok": True}
        if cmd == "bootloader_get":
            return dict(ok=True, **self.loaders[c["unit"]].state())
        if cmd == "bootloader_clear":
            self.loaders.clear()
            return {"ok": True}
        return {"ok": False, "error": "unknown command"}
