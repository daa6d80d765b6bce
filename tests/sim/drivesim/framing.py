"""Wire framing of the device side.

RTU frames are unit, function, data, CRC-16 (low byte first); the CRC comes
from pymodbus so that it is not our own reading of the algorithm. Frame ends
are found from the request content where it tells the length; any other
request (an unknown function, a motion-module file or signal command) ends
when the line goes quiet.
"""
import struct

from pymodbus.utilities import computeCRC


def crc(data: bytes) -> bytes:
    return struct.pack(">H", computeCRC(data))


def add_crc(frame: bytes) -> bytes:
    return frame + crc(frame)


def crc_ok(frame: bytes) -> bool:
    return len(frame) >= 4 and crc(frame[:-2]) == frame[-2:]


def rtu_request_length(buf: bytes):
    """Total length (CRC included) of the request that starts buf, or None
    when more bytes are needed to tell; -1 for a function without a rule."""
    if len(buf) < 2:
        return None
    fn = buf[1]
    if fn in (1, 2, 3, 4, 5, 6, 8):
        return 8
    if fn in (15, 16):
        return None if len(buf) < 7 else 7 + buf[6] + 2
    if fn == 0x5A:
        return None if len(buf) < 6 else 6 + buf[5] + 2
    if fn == 0x40:
        if len(buf) < 8:
            return None
        cls, cmd = buf[4], buf[7]
        if cls == 0x10:
            return 11 + 2
        if cls == 0x11:
            return 16 + 2
        if cls == 0x01 and cmd == 0x50:
            return None if len(buf) < 12 else 12 + buf[11] + 2
        return -1
    return -1


def mbap_header(transaction: int, unit: int, pdu_len: int) -> bytes:
    return struct.pack(">HHHB", transaction, 0, pdu_len + 1, unit)
