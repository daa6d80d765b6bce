"""The flash side of a drive upgraded through registry messages (registry
mode "flash"): the drive answers the drive-enable and flash-status queries,
command texts, the erase of an application's flash area, the size and the
data of an application, and the warm start.

Requests (hex) and answers:
- 50 06 20 A8 00 04: the request and the enable state (2 bytes, high first).
- 50 B3 20 A7 00 04: the request and the flash status: busy (1) for
  `erase_polls` queries after an erase (-1: for ever), then 0; after a warm
  start `warm_status`.
- 50 B3 23 C7 00 05, length (2 bytes), text: the first 6 bytes.
- 50 B3 A2 id 20 25 00 05 00 01 (erase): the first 8 bytes.
- 50 B3 A2 id 20 FD 00 05 size (4 bytes): the first 6 bytes (`size_reply`
  bytes of the request when set); the next message is the application's
  data, answered with the first 8 bytes of the size request once it holds
  the announced size (else with 2 bytes; a known request instead of the
  data drops the announcement).
- 50 12 20 0B 00 05 00 01 (warm start): the first 6 bytes.
`echo_error` names one of enable, status, command, erase, size, data, warm:
that answer's first byte is changed once.
"""

ENABLE = bytes.fromhex("500620a80004")
STATUS = bytes.fromhex("50b320a70004")
COMMAND = bytes.fromhex("50b323c70005")
WARM = bytes.fromhex("5012200b00050001")


class RegistryFlash:
    def __init__(self):
        self.enable = 0
        self.erase_polls = 2
        self.warm_status = 0
        self.size_reply = 0
        self.echo_error = ""
        self.busy_left = 0
        self.status_value = 0
        self.expect = None  # the size request whose data comes next
        self.files = {}
        self.commands = []
        self.erased = []
        self.warm_starts = 0

    def _answer(self, name, reply):
        if self.echo_error == name:
            self.echo_error = ""
            reply = bytes([reply[0] ^ 0xFF]) + reply[1:]
        return reply

    def answer(self, m):
        if self.expect is not None:
            size_request, self.expect = self.expect, None
            fid = size_request[3]
            size = int.from_bytes(size_request[8:12], "big")
            if len(m) == size:
                self.files[fid] = bytes(m)
                return self._answer("data", size_request[:8])
            if not (m in (ENABLE, STATUS, WARM) or m.startswith(COMMAND) or m[:3] == bytes.fromhex("50b3a2")):
                return b"\x00\x00"
            # Another request: the announced data never came.
        if m == ENABLE:
            return self._answer("enable", m + self.enable.to_bytes(2, "big"))
        if m == STATUS:
            if self.busy_left != 0:
                if self.busy_left > 0:
                    self.busy_left -= 1
                value = 1
            else:
                value = self.status_value
            return self._answer("status", m + value.to_bytes(2, "big"))
        if m.startswith(COMMAND) and len(m) >= 8:
            n = int.from_bytes(m[6:8], "big")
            self.commands.append(m[8:8 + n].decode("latin-1"))
            return self._answer("command", m[:6])
        if len(m) == 10 and m[:3] == bytes.fromhex("50b3a2") and m[4:] == bytes.fromhex("202500050001"):
            self.erased.append(m[3])
            self.busy_left = self.erase_polls
            self.status_value = 0
            return self._answer("erase", m[:8])
        if len(m) == 12 and m[:3] == bytes.fromhex("50b3a2") and m[4:8] == bytes.fromhex("20fd0005"):
            self.expect = bytes(m)
            reply = m[: self.size_reply] if self.size_reply else m[:6]
            return self._answer("size", reply)
        if m == WARM:
            self.warm_starts += 1
            self.status_value = self.warm_status
            return self._answer("warm", m[:6])
        return None

    def state(self):
        return {"files": {str(k): v.hex() for k, v in self.files.items()}, "commands": self.commands,
                "erased": self.erased, "warm_starts": self.warm_starts}

    def command(self, c):
        """regflash_set (key, value): enable, erase_polls, warm_status,
        size_reply or echo_error; regflash_get: what the drive took."""
        if c["cmd"] == "regflash_get":
            return dict(ok=True, **self.state())
        if c["cmd"] == "regflash_set" and c["key"] in ("enable", "erase_polls", "warm_status", "size_reply",
                                                          "echo_error"):
            setattr(self, c["key"], c["value"])
            return {"ok": True}
        return {"ok": False, "error": "unknown command"}
