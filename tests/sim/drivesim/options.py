"""Option modules of the simulated drive: the Ethernet module's priority
switch and the motion module's file transfer and firmware signals.

The drive moves its primary communication path (parameter 6.50) when the
priority switch (parameter 37 of an Ethernet module's menu, 14 + slot) is
written: 1 puts the path on that slot, 0 back on the drive's own port.

CMP class-1 commands of the motion module (every answer is 8 bytes, status
in byte 5, 1 = ok): 0x31 open a file (name in bytes 8 to 16), 0x32 a data
block, 0x35 close (the file is kept in `files`), 0x15 a signal (byte 8 = 2,
then the text and a zero), 0x24 poll for the acknowledgement of the last
signal. `signals_acknowledged` False leaves signals and polls unanswered;
"busy" answers each of them at once with exception 6, server busy (the
control command `set` changes it; `files` shows the closed files).
"""

ETHERNET_MODULE = 410
FILE_COMMANDS = (0x31, 0x32, 0x35, 0x15, 0x24)


def reg(menu, param):
    return menu * 100 + param - 1


def after_write(device, addr, value):
    """Called after a drive parameter (holding register) was written."""
    for slot in (1, 2, 3):
        if device.holding.get(reg(14 + slot, 1)) == ETHERNET_MODULE and addr == reg(14 + slot, 37):
            device.holding[reg(6, 50)] = slot if value else 0


def class1(device, adu):
    """Answer to a CMP class-1 file or signal command, or None for no answer."""
    state = device.__dict__.setdefault("option_state", {"open": None, "data": bytearray(), "signal": None})
    files = device.__dict__.setdefault("files", {})
    cmd = adu[7]
    status = 1
    acknowledged = getattr(device, "signals_acknowledged", True)
    if cmd in (0x15, 0x24) and acknowledged == "busy":
        if cmd == 0x15:
            state["signal"] = bytes(adu[9:]).rstrip(b"\0").decode("latin-1")
        return bytes([adu[0], adu[1] | 0x80, 6])
    if cmd == 0x31:
        state["open"] = bytes(adu[8:17]).rstrip(b"\0").decode("latin-1")
        state["data"] = bytearray()
    elif cmd == 0x32:
        if state["open"] is None:
            status = 2
        else:
            state["data"] += adu[8:]
    elif cmd == 0x35:
        if state["open"] is None:
            status = 2
        else:
            files[state["open"]] = bytes(state["data"])
            state["open"] = None
    elif cmd == 0x15:
        state["signal"] = bytes(adu[9:]).rstrip(b"\0").decode("latin-1")
        if not acknowledged:
            return None
    elif cmd == 0x24:
        if state["signal"] is None or not acknowledged:
            return None
    return bytes([adu[0], 0x40, adu[2], 0, 0x01, status, 0, cmd])
