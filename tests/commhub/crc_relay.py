"""Relays bytes between two serial lines and breaks the CRC of replies.

    crc_relay.py <host line> <device line> <replies to corrupt>

Bytes from the host go to the device unchanged. A reply from the device is
taken as ended when its line is quiet for 20 ms; the first N replies go to
the host with their last byte inverted. Prints READY when both lines are open.
"""
import os
import select
import sys
import termios
import tty


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


def main():
    host = open_raw(sys.argv[1])
    device = open_raw(sys.argv[2])
    corrupt = int(sys.argv[3])
    print("READY", flush=True)
    reply = b""
    while True:
        ready, _, _ = select.select([host, device], [], [], 0.02)
        if host in ready:
            os.write(device, os.read(host, 512))
        if device in ready:
            reply += os.read(device, 512)
        elif reply:
            if corrupt > 0:
                reply = reply[:-1] + bytes([reply[-1] ^ 0xFF])
                corrupt -= 1
            os.write(host, reply)
            reply = b""


if __name__ == "__main__":
    main()
