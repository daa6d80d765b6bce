"""Boot loaders as a flash upgrade by script or by application meets them
(control command "flashloader"): the loader of bootloader.py with the
registers an upgrade reads before it programs.

- Protocol revision: holding registers 9996-9997 and 9998-9999, each pair
  the boot protocol revision and then the programming revision.
- Enable word: input registers 101 and 9994 (bit 0 set: the drive's enable
  input is on).
- Firmware size: holding registers base, base+1 and base+2: the format of
  the application the loader takes, a size word and the sector size in
  words.
- Application type: holding register base+10.
- Program keys: holding registers base+11 and base+12. A program operation
  while they do not hold the expected pair ends with the write error.
- Command register (base+21): reads back the command while an operation
  runs and 0 afterwards, at every revision.
- Data: revisions 1 and 2 write a sector at base+22 as its number and its
  words; revision 3 writes 2, its number and its words at base+21 (1, 0 and
  the first sector start the update). The loader keeps the sectors by
  number; "flashloader_get" returns them joined as the programmed image.
"""

from . import bootloader

DEFAULT_KEYS = [0x5A3C, 0xC3A5]


class FlashLoader(bootloader.BootLoader):
    def __init__(self, unit, revision=1, subgroup=2, option1=0, base=9700, sector_words=64, fmt=0,
                 boot_revision=1):
        super().__init__(unit, revision, 1, subgroup, base)
        self.identity[4] = option1
        self.enable = 0
        self.fail = None  # {"fn", "register", "skip", "count", "kind", "code"}
        self.expected_keys = list(DEFAULT_KEYS)
        self.key_writes = []
        self.app_types = []
        self.commands = []
        self.sectors = {}
        # Called with the programmed image when an end command (4) ends well.
        self.on_end = None
        for first in (9996, 9998):
            self.registers[first] = boot_revision
            self.registers[first + 1] = revision
        self.set_size(fmt, sector_words)

    def set_size(self, fmt, sector_words, first_value=1):
        self.registers[self.base] = fmt
        self.registers[self.base + 1] = first_value
        self.registers[self.base + 2] = sector_words

    def keys(self):
        return [self.registers.get(self.base + 11, 0), self.registers.get(self.base + 12, 0)]

    def state(self):
        s = super().state()
        s.update({"keys": self.keys(), "key_writes": self.key_writes, "app_types": self.app_types,
                  "commands": self.commands, "image": self.image().hex(), "sectors": sorted(self.sectors)})
        return s

    def image(self):
        out = bytearray()
        for n in sorted(self.sectors):
            for w in self.sectors[n]:
                out += (w & 0xFFFF).to_bytes(2, "big")
        return bytes(out)

    def _fault(self, adu):
        """The injected failure for this request: an exception reply, or
        no answer at all (None); False when the request goes through."""
        f = self.fail
        if not f or f.get("count", 1) == 0 or len(adu) < 4 or adu[1] != f["fn"]:
            return False
        if int.from_bytes(adu[2:4], "big") + 1 != f["register"]:
            return False
        if f.get("skip", 0) > 0:
            f["skip"] -= 1
            return False
        if f.get("count", 1) > 0:
            f["count"] = f.get("count", 1) - 1
        if f.get("kind", "exception") == "timeout":
            return None
        return self._exc(adu, f.get("code", 4))

    def _dispatch(self, adu):
        failed = self._fault(adu)
        if failed is not False:
            return failed
        if adu[1] == 4 and len(adu) == 6:
            first = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if qty == 1 and first in (100, 9993):
                return bytes([adu[0], 4, 2]) + (self.enable & 0xFFFF).to_bytes(2, "big")
        return super()._dispatch(adu)

    def _read(self, register):
        if self.revision >= 3 and register == self.command_reg:
            if self.busy_left == 0:
                return 0
            if self.busy_left > 0:
                self.busy_left -= 1
            if self.busy_left == 0:
                self._finish()
            return self.command
        return super()._read(register)

    def _write(self, first, words):
        span = range(first, first + len(words))
        if self.base + 11 in span or self.base + 12 in span:
            self.key_writes.append(list(words))
        if first == self.base + 10 and len(words) == 1:
            self.app_types.append(words[0])
        if first == self.command_reg:
            self.commands.append(words[0])
            if words[0] == 16 and len(words) == 1:
                # Start of the boot loader: the device restarts into it at once.
                return
        if self.revision < 3 and first == self.base + 22 and len(words) > 1:
            self.sectors[words[0]] = list(words[1:])
        if self.revision >= 3 and first == self.command_reg and len(words) > 2 and words[0] == 2:
            self.sectors[words[1]] = list(words[2:])
        super()._write(first, words)
        if self.command_reg in span:
            # The command register holds the command only while it runs.
            self.registers[self.command_reg] = 0

    def _finish(self):
        programs = self.command == 2 if self.revision < 3 else self.command in (1, 2)
        if programs and self.result == "ok" and self.keys() != self.expected_keys:
            self.registers[self.status_reg] = self.code("write")
            self.data_loaded = False
            return
        super()._finish()
        if self.command == 4 and self.registers.get(self.status_reg) == self.code("ok") and self.on_end:
            self.on_end(self.image())


def command(loaders, c):
    """flashloader (unit, revision, subgroup, option1, base, sector_words,
    fmt, boot_revision) adds a loader; flashloader_set (unit, key, value)
    sets enable, result, busy_polls, fail (a request that fails: fn,
    register, skip, count, kind "exception" with code or "timeout"),
    revision_word (the programming revision
    it reports), product (the product id of its identity), size ([fmt, first value, sector words]) or expected_keys;
    flashloader_get (unit) returns its state."""
    cmd = c["cmd"]
    if cmd == "flashloader":
        u = c["unit"]
        loaders.loaders[u] = FlashLoader(u, c.get("revision", 1), c.get("subgroup", 2), c.get("option1", 0),
                                         c.get("base", 9700), c.get("sector_words", 64), c.get("fmt", 0),
                                         c.get("boot_revision", 1))
        return {"ok": True}
    loader = loaders.loaders.get(c.get("unit"))
    if not isinstance(loader, FlashLoader):
        return {"ok": False, "error": "no such loader"}
    if cmd == "flashloader_get":
        return dict(ok=True, **loader.state())
    if cmd == "flashloader_set":
        key, value = c["key"], c["value"]
        if key in ("enable", "result", "busy_polls", "fail"):
            setattr(loader, key, value)
        elif key == "product":
            loader.identity[3] = value
        elif key == "revision_word":
            loader.registers[9997] = loader.registers[9999] = value
        elif key == "size":
            loader.set_size(value[0], value[2], value[1])
        elif key == "expected_keys":
            loader.expected_keys = list(value)
        else:
            return {"ok": False, "error": "unknown key"}
        return {"ok": True}
    return {"ok": False, "error": "unknown command"}
