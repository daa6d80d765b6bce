"""Transports of the simulated device: Modbus TCP (MBAP) and Modbus RTU on
a serial line (a pseudo-terminal)."""
import asyncio
import os
import struct
import termios
import tty

from . import framing


class TcpServer:
    def __init__(self, device):
        self.device = device
        self.server = None
        self.writers = set()

    async def start(self, host="127.0.0.1", port=0):
        self.server = await asyncio.start_server(self._client, host, port, reuse_address=True)
        return self.server.sockets[0].getsockname()[1]

    def drop_all(self):
        for w in list(self.writers):
            w.close()

    async def _client(self, reader, writer):
        self.writers.add(writer)
        # What the client sent and is not taken yet. A request that was all
        # here (it came with the bytes before it) once the one before was
        # answered had been sent before that answer came back: it travelled
        # in the same round trip.
        buf = bytearray()
        here = 0

        async def take(n):
            while len(buf) < n:
                chunk = await reader.read(65536)
                if not chunk:
                    raise asyncio.IncompleteReadError(bytes(buf), n)
                buf.extend(chunk)
            out = bytes(buf[:n])
            del buf[:n]
            return out

        try:
            while True:
                head = await take(7)
                tid, proto, length, unit = struct.unpack(">HHHB", head)
                if length < 2 or length > 260:
                    break
                ahead = here >= 6 + length
                pdu = await take(length - 1)
                here = 0
                if proto != 0:
                    continue
                reply = self.device.handle(bytes([unit]) + pdu, ahead=ahead, link="tcp")
                if reply.drop:
                    break
                await self._answer(writer, tid, reply)
                # Done with it, answered or not.
                here = len(buf)
        except (asyncio.IncompleteReadError, ConnectionError, RuntimeError):
            pass
        finally:
            self.writers.discard(writer)
            writer.close()

    async def _answer(self, writer, tid, reply):
        if reply.delay_ms:
            await asyncio.sleep(reply.delay_ms / 1000)
            if not self.device.still_due(reply):
                return
        if reply.held and reply.data is not None:
            released = asyncio.get_running_loop().create_future()
            self.device.hold(lambda f=released: f.done() or f.set_result(None))
            await released
            if not self.device.still_due(reply):
                return
        if reply.data is None:
            return
        data = reply.data
        writer.write(framing.mbap_header(tid, data[0], len(data) - 1) + data[1:])
        await writer.drain()


class RtuServer:
    """Reads requests from a serial line: a pseudo-terminal whose other end,
    `host`, the master under test opens as its serial port."""

    QUIET_S = 0.05  # the line this long quiet ends a frame of untold length

    def __init__(self, device):
        self.device = device
        self.fd, self.line = os.openpty()
        # The line is raw and does not echo, as a serial port. Its end stays
        # open here too: its settings hold, and the device reads on while the
        # master under test has the port closed.
        tty.setraw(self.line)
        attrs = termios.tcgetattr(self.line)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.line, termios.TCSANOW, attrs)
        os.set_blocking(self.fd, False)
        self.host = os.ttyname(self.line)
        self.buf = bytearray()
        self.quiet = None

    def start(self, loop):
        loop.add_reader(self.fd, self._readable, loop)

    def _readable(self, loop):
        try:
            data = os.read(self.fd, 1024)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            return
        self.buf += data
        if self.quiet:
            self.quiet.cancel()
        self.quiet = loop.call_later(self.QUIET_S, self._line_quiet, loop)
        self._frames(loop)

    def _line_quiet(self, loop):
        """The line fell quiet: a request whose length its content does not
        tell (a file data block, a signal) ends here; anything else left is
        a partial frame and is thrown away."""
        self.quiet = None
        if not self.buf:
            return
        frame = bytes(self.buf)
        self.buf.clear()
        if framing.rtu_request_length(frame) == -1 and framing.crc_ok(frame):
            self._answer(frame, loop)
        else:
            self.device.log.append({"discarded": frame.hex()})

    def _frames(self, loop):
        while True:
            need = framing.rtu_request_length(bytes(self.buf))
            if need is None or need == -1 or len(self.buf) < need:
                return  # wait for more, or for the line to fall quiet
            frame, self.buf = bytes(self.buf[:need]), self.buf[need:]
            if not framing.crc_ok(frame):
                self.device.log.append({"bad_crc": frame.hex()})
                self.buf.clear()
                return
            self._answer(frame, loop)

    # termios speed codes of the rates a drive can be set to speak.
    SPEEDS = {9600: termios.B9600, 19200: termios.B19200}

    def _line_speaks(self, baud):
        """Whether the line runs at the rate: the master's settings of its
        end are the line's (a pseudo-terminal keeps one set for both)."""
        try:
            attrs = termios.tcgetattr(self.line)
        except termios.error:
            return True
        return self.SPEEDS.get(baud) in (attrs[4], attrs[5])

    def _answer(self, frame, loop):
        baud = self.device.baud
        if baud is not None and not self._line_speaks(baud):
            # A drive set to another rate hears only noise: no answer.
            self.device.log.append({"wrong_rate": frame.hex(), "drive_baud": baud})
            return
        reply = self.device.handle(frame[:-2], link="rtu")
        if reply.data is None or reply.drop:
            return
        out = framing.add_crc(reply.data)
        if reply.corrupt_crc:
            out = out[:-1] + bytes([out[-1] ^ 0xFF])
        if reply.held:
            self.device.hold(lambda: self._write_if_due(reply, out))
        elif reply.delay_ms:
            loop.call_later(reply.delay_ms / 1000, self._write_if_due, reply, out)
        else:
            self._write(out)

    def _write_if_due(self, reply, out):
        if self.device.still_due(reply):
            self._write(out)

    def _write(self, data):
        try:
            os.write(self.fd, data)
        except OSError:
            pass
