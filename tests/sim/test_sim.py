"""Checks the simulated device with pymodbus as the master, so that the
device side is proven against an outside implementation of the framing."""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

from pymodbus.client import ModbusSerialClient, ModbusTcpClient

HERE = os.path.dirname(os.path.abspath(__file__))
# How long a master waits for an answer the device gives: only a hung device
# takes that long, also on a loaded machine. A wait for an answer that must
# not come (a silent unit, a held answer) is short; it proves nothing by its
# length.
ANSWER_S = 60
SILENCE_S = 0.3


class Sim:
    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "sim.py"), "--dir", self.dir.name],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        self.info = json.loads(line.split("READY ", 1)[1])
        self.ctl = socket.create_connection(("127.0.0.1", self.info["control"]))
        self.ctl_file = self.ctl.makefile("r")

    def cmd(self, **c):
        self.ctl.sendall((json.dumps(c) + "\n").encode())
        return json.loads(self.ctl_file.readline())

    def close(self):
        self.ctl.close()
        self.ctl_file.close()
        self.proc.stdin.close()
        self.proc.stdout.close()
        self.proc.wait(ANSWER_S)
        self.dir.cleanup()


def raw_tcp(sock, adu, tid=1):
    sock.sendall(struct.pack(">HHHB", tid, 0, len(adu), adu[0]) + adu[1:])
    head = sock.recv(7, socket.MSG_WAITALL)
    _, _, length, unit = struct.unpack(">HHHB", head)
    return bytes([unit]) + sock.recv(length - 1, socket.MSG_WAITALL)


class SimTest(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()

    def tearDown(self):
        self.sim.close()

    def test_registers_over_tcp_and_rtu(self):
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        self.assertEqual(c.read_holding_registers(11 * 100 + 29 - 1, 1, slave=1).registers, [106])
        self.assertEqual(c.read_input_registers(9980, 14, slave=1).registers[1:4], [1, 4, 21])
        # The whole identity block the device scanner reads, and not a register more.
        self.assertEqual(len(c.read_input_registers(9980, 15, slave=1).registers), 15)
        self.assertTrue(c.read_input_registers(9980, 16, slave=1).isError())
        c.write_register(6 * 100 + 50 - 1, 2, slave=1)
        self.assertEqual(self.sim.cmd(cmd="get_param", menu=6, param=50)["value"], 2)
        r = c.read_holding_registers(5000, 1, slave=1)
        self.assertTrue(r.isError())
        self.assertEqual(r.exception_code, 2)
        c.close()
        s = ModbusSerialClient(method="rtu", port=self.sim.info["rtu"], baudrate=19200, timeout=ANSWER_S)
        self.assertTrue(s.connect())
        self.assertEqual(s.read_holding_registers(649, 1, slave=1).registers, [2])
        self.sim.cmd(cmd="fault", kind="exception", code=6, fn=3)
        r = s.read_holding_registers(649, 1, slave=1)
        self.assertEqual(r.exception_code, 6)
        s.close()

    def test_answers_of_another_unit_function_or_size(self):
        # The drive's answer as the fault switches spoil it, seen raw.
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        read = bytes([1, 3, 0x04, 0x68, 0, 1])  # 11.29
        good = raw_tcp(sock, read)
        self.assertEqual(good, bytes([1, 3, 2, 0, 106]))
        for spec, answer in (({"kind": "wrong_unit"}, bytes([2]) + good[1:]),
                             ({"kind": "wrong_unit", "unit": 9}, bytes([9]) + good[1:]),
                             ({"kind": "wrong_function"}, bytes([1, 4]) + good[2:]),
                             ({"kind": "short", "length": 4}, good[:4])):
            self.assertTrue(self.sim.cmd(cmd="fault", fn=3, **spec)["ok"])
            self.assertEqual(raw_tcp(sock, read), answer, spec)
            self.assertEqual(raw_tcp(sock, read), good, spec)  # one answer spoilt (count 1)
        sock.close()

    def test_serial_numbers_are_texts_the_drive_keeps(self):
        # The drive's serial number in 16 characters from 99.03, its module's
        # in 12 from 99.57: two characters a register, the first in the high
        # byte, blank-padded; the same numbers as the drive's registry items.
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        for start, count, text in ((9902, 8, "1604220117      "), (9956, 6, "1605110342  ")):
            words = c.read_holding_registers(start, count, slave=1).registers
            self.assertEqual(bytes(b for w in words for b in (w >> 8, w & 0xFF)).decode(), text)
            r = c.write_register(start, 0x3030, slave=1)
            self.assertTrue(r.isError())
            self.assertEqual(r.exception_code, 2)
            self.assertEqual(c.read_holding_registers(start, count, slave=1).registers, words)
        # Not a register beyond them.
        for start, count in ((9902, 9), (9956, 7)):
            self.assertTrue(c.read_holding_registers(start, count, slave=1).isError())
        c.close()

    def test_cmp_and_registry_stream_frames(self):
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        # CMP read of drive 11.29: parameter before menu; value little-endian.
        reply = raw_tcp(sock, bytes([1, 0x40, 0, 0, 0x10, 0, 0, 1, 29, 11, 0]))
        self.assertEqual(len(reply), 16)
        self.assertEqual(reply[5], 1)
        self.assertEqual(int.from_bytes(reply[12:16], "little"), 106)
        # Reset, then a 300-byte message answered by echo in two blocks.
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 1, 0, 0]))
        self.assertEqual(reply, bytes([1, 0x5A, 1, 1, 1, 0]))
        msg = bytes(range(256)) + bytes(44)
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 2, 1, 240]) + msg[:240])
        self.assertEqual(reply, bytes([1, 0x5A, 1, 2, 2, 0]))
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 3, 2, 60]) + msg[240:])
        self.assertEqual(reply[:6], bytes([1, 0x5A, 0, 3, 3, 240]))
        self.assertEqual(reply[6:], msg[:240])
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 4, 3, 0]))
        self.assertEqual(reply[:6], bytes([1, 0x5A, 1, 4, 4, 60]))
        self.assertEqual(reply[6:], msg[240:])
        # Out of step: the device names the last id it took.
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 9, 8, 1, 0xAA]))
        self.assertEqual(reply, bytes([1, 0x5A, 1, 4, 4, 0]))
        self.assertEqual(self.sim.cmd(cmd="log")["messages"], [msg.hex()])
        sock.close()

    def test_each_port_keeps_its_own_registry_stream(self):
        # Two hosts online at once, one on the serial line and one over TCP:
        # each port's block sequence, the message it is sending and the
        # answer it fetches stay its own, however their blocks interleave.
        import serial
        from pymodbus.utilities import computeCRC
        port = serial.Serial(self.sim.info["rtu"], 19200, timeout=ANSWER_S)

        def rtu(adu, expect):
            port.write(adu + struct.pack(">H", computeCRC(adu)))
            frame = port.read(expect + 2)
            self.assertEqual(struct.pack(">H", computeCRC(frame[:-2])), frame[-2:])
            return frame[:-2]

        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        long_msg = bytes(range(256)) + bytes(44)
        self.assertEqual(raw_tcp(sock, bytes([1, 0x5A, 0, 1, 0, 0])), bytes([1, 0x5A, 1, 1, 1, 0]))
        self.assertEqual(raw_tcp(sock, bytes([1, 0x5A, 0, 2, 1, 240]) + long_msg[:240]),
                         bytes([1, 0x5A, 1, 2, 2, 0]), "half of a message taken")
        # The serial host starts its own sequence in the middle of it.
        self.assertEqual(rtu(bytes([1, 0x5A, 0, 1, 0, 0]), 6), bytes([1, 0x5A, 1, 1, 1, 0]))
        self.assertEqual(rtu(bytes([1, 0x5A, 0, 2, 1, 3, 7, 8, 9]), 9), bytes([1, 0x5A, 1, 2, 2, 3, 7, 8, 9]))
        reply = raw_tcp(sock, bytes([1, 0x5A, 0, 3, 2, 60]) + long_msg[240:])
        self.assertEqual(reply, bytes([1, 0x5A, 0, 3, 3, 240]) + long_msg[:240], "the TCP host's message whole")
        # A serial message while the TCP host still fetches its answer.
        self.assertEqual(rtu(bytes([1, 0x5A, 0, 3, 2, 1, 4]), 7), bytes([1, 0x5A, 1, 3, 3, 1, 4]))
        # A block out of a port's step is named by that port's last id alone.
        self.assertEqual(rtu(bytes([1, 0x5A, 0, 9, 8, 1, 0xAA]), 6), bytes([1, 0x5A, 1, 3, 3, 0]))
        # The TCP host connects again and goes on where its port stood.
        sock.close()
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        self.assertEqual(raw_tcp(sock, bytes([1, 0x5A, 0, 4, 3, 0])), bytes([1, 0x5A, 1, 4, 4, 60]) + long_msg[240:])
        self.assertEqual(self.sim.cmd(cmd="log")["messages"],
                         [bytes([7, 8, 9]).hex(), long_msg.hex(), bytes([4]).hex()])
        sock.close()
        port.close()

    def test_the_drive_answers_at_the_address_and_rate_it_holds(self):
        # A drive holds its address and serial rate from the start and tells
        # them in its registry; written, it answers the write, then only at
        # its new address, and speaks only its new rate on the serial line.
        words = lambda *ws: b"".join((w & 0xFFFF).to_bytes(2, "big") for w in ws)
        modbus_id, baud = (0x500D, 0x20DF), (0x500D, 0x202C)
        self.sim.cmd(cmd="set", key="registry_mode", value="datagram")
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        seq = [1]

        def datagram(unit, msg):
            seq[0] += 1
            reply = raw_tcp(sock, bytes([unit, 0x5A, 0, seq[0], seq[0] - 1, len(msg)]) + msg)
            return reply[6:]

        self.assertEqual(raw_tcp(sock, bytes([1, 0x5A, 0, 1, 0, 0])), bytes([1, 0x5A, 1, 1, 1, 0]))
        self.assertEqual(datagram(1, words(*modbus_id, 4)), words(*modbus_id, 4, 1))
        self.assertEqual(datagram(1, words(*baud, 4)), words(*baud, 4) + (7).to_bytes(4, "big"))  # 19200

        serial_at = lambda rate, answers=True: ModbusSerialClient(
            method="rtu", port=self.sim.info["rtu"], baudrate=rate, timeout=ANSWER_S if answers else SILENCE_S,
            retries=0)
        for rate in (9600, 19200):
            with self.subTest("any rate before one is set", rate=rate):
                s = serial_at(rate)
                self.assertTrue(s.connect())
                self.assertEqual(s.read_holding_registers(11 * 100 + 29 - 1, 1, slave=1).registers, [106])
                s.close()
        self.assertEqual(datagram(1, words(*baud, 5) + (6).to_bytes(4, "big")), words(*baud, 5))
        for rate, answers in ((19200, False), (9600, True)):
            with self.subTest("the rate written", rate=rate):
                s = serial_at(rate, answers)
                self.assertTrue(s.connect())
                self.assertEqual(not s.read_holding_registers(11 * 100 + 29 - 1, 1, slave=1).isError(), answers)
                s.close()

        self.assertEqual(datagram(1, words(*modbus_id, 5, 7)), words(*modbus_id, 5), "answered at the old address")
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"], timeout=ANSWER_S, retries=0)
        self.assertTrue(c.connect())
        c.params.timeout = SILENCE_S  # for the reads, once connected
        self.assertTrue(c.read_holding_registers(11 * 100 + 29 - 1, 1, slave=1).isError())
        c.close()
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"], timeout=ANSWER_S, retries=0)
        self.assertTrue(c.connect())
        self.assertEqual(c.read_holding_registers(11 * 100 + 29 - 1, 1, slave=7).registers, [106])
        c.close()
        self.assertEqual(raw_tcp(sock, bytes([7, 0x5A, 0, 1, 0, 0])), bytes([7, 0x5A, 1, 1, 1, 0]))
        seq[0] = 1
        self.assertEqual(datagram(7, words(*modbus_id, 4)), words(*modbus_id, 4, 7))
        sock.close()

    def test_vendor_frames_over_rtu(self):
        import serial
        from pymodbus.utilities import computeCRC
        port = serial.Serial(self.sim.info["rtu"], 19200, timeout=ANSWER_S)

        def exchange(adu, expect):
            port.write(adu + struct.pack(">H", computeCRC(adu)))
            frame = port.read(expect + 2)
            self.assertEqual(len(frame), expect + 2)
            self.assertEqual(struct.pack(">H", computeCRC(frame[:-2])), frame[-2:])
            return frame[:-2]

        reply = exchange(bytes([1, 0x40, 0, 0, 0x10, 0, 0, 1, 29, 11, 0]), 16)
        self.assertEqual(int.from_bytes(reply[12:16], "little"), 106)
        self.assertEqual(exchange(bytes([1, 0x5A, 0, 1, 0, 0]), 6), bytes([1, 0x5A, 1, 1, 1, 0]))
        reply = exchange(bytes([1, 0x5A, 0, 2, 1, 3, 7, 8, 9]), 9)
        self.assertEqual(reply, bytes([1, 0x5A, 1, 2, 2, 3, 7, 8, 9]))
        port.close()

    def test_a_reset_drops_the_replies_still_delayed(self):
        # A reply delayed before clear_faults never comes after it, over
        # either link: the first answer read is the one asked for afterwards.
        import serial
        from pymodbus.utilities import computeCRC
        read_11_29 = bytes([1, 3, 0x04, 0x6C, 0, 1])
        read_6_50 = bytes([1, 3, 0x02, 0x89, 0, 1])
        value_6_50 = self.sim.cmd(cmd="get_param", menu=6, param=50)["value"]
        # The delay outlasts what a loaded machine may take between the
        # device taking the request and taking the reset after it.
        DELAY_MS = 5000

        def taken(adu):
            # Waits until the device took the request (its log shows it).
            for _ in range(1000):
                if any(e.get("frame") == adu.hex() for e in self.sim.cmd(cmd="log")["log"]):
                    return True
                self.sim.cmd(cmd="ping")
            return False

        port = serial.Serial(self.sim.info["rtu"], 19200, timeout=ANSWER_S)
        self.sim.cmd(cmd="fault", kind="delay", ms=DELAY_MS, count=-1)
        port.write(read_11_29 + struct.pack(">H", computeCRC(read_11_29)))
        self.assertTrue(taken(read_11_29))
        self.sim.cmd(cmd="clear_faults")
        self.sim.cmd(cmd="clear_log")
        # The next reply is due after the dropped one would have been.
        self.sim.cmd(cmd="fault", kind="delay", ms=DELAY_MS)
        port.write(read_6_50 + struct.pack(">H", computeCRC(read_6_50)))
        frame = port.read(7)
        self.assertEqual(frame[:5], bytes([1, 3, 2]) + value_6_50.to_bytes(2, "big"), frame.hex())
        port.close()

        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        self.sim.cmd(cmd="clear_log")
        self.sim.cmd(cmd="fault", kind="delay", ms=DELAY_MS, count=-1)
        sock.sendall(struct.pack(">HHHB", 1, 0, len(read_11_29), 1) + read_11_29[1:])
        self.assertTrue(taken(read_11_29))
        self.sim.cmd(cmd="clear_faults")
        sock.sendall(struct.pack(">HHHB", 2, 0, len(read_6_50), 1) + read_6_50[1:])
        tid, _, length, _ = struct.unpack(">HHHB", sock.recv(7, socket.MSG_WAITALL))
        self.assertEqual(tid, 2)
        self.assertEqual(sock.recv(length - 1, socket.MSG_WAITALL), bytes([3, 2]) + value_6_50.to_bytes(2, "big"))
        sock.close()

    def test_a_held_answer_comes_on_release(self):
        # The request is taken at once (a write changes the value), its
        # answer only once released, over either link; a reset drops it.
        import serial
        from pymodbus.utilities import computeCRC
        write_6_1 = bytes([1, 6, 0x02, 0x58, 0, 7])
        read_6_1 = bytes([1, 3, 0x02, 0x58, 0, 1])
        port = serial.Serial(self.sim.info["rtu"], 19200, timeout=SILENCE_S)
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        sock.settimeout(SILENCE_S)
        for name, send, receive in (
                ("rtu", lambda adu: port.write(adu + struct.pack(">H", computeCRC(adu))),
                 lambda n: port.read(n + 2)[:-2]),
                ("tcp", lambda adu: sock.sendall(struct.pack(">HHHB", 1, 0, len(adu), adu[0]) + adu[1:]),
                 lambda n: sock.recv(7 + n - 1, socket.MSG_WAITALL)[6:])):
            with self.subTest(name):
                self.sim.cmd(cmd="set_param", menu=6, param=1, value=42)
                self.assertTrue(self.sim.cmd(cmd="fault", kind="hold", contains="0258")["ok"])
                send(write_6_1)
                while self.sim.cmd(cmd="held")["held"] == 0:
                    pass
                self.assertEqual(self.sim.cmd(cmd="get_param", menu=6, param=1)["value"], 7)
                if name == "rtu":
                    self.assertEqual(port.read(8), b"")
                else:
                    self.assertRaises(socket.timeout, sock.recv, 1)
                self.assertEqual(self.sim.cmd(cmd="release")["released"], 1)
                port.timeout = ANSWER_S
                sock.settimeout(ANSWER_S)
                self.assertEqual(receive(6), write_6_1)
                # Held, then dropped by a reset: the next answer is the next request's.
                self.sim.cmd(cmd="fault", kind="hold", fn=6)
                send(write_6_1)
                while self.sim.cmd(cmd="held")["held"] == 0:
                    pass
                self.sim.cmd(cmd="clear_faults")
                send(read_6_1)
                self.assertEqual(receive(5), bytes([1, 3, 2, 0, 7]))
                port.timeout = SILENCE_S
                sock.settimeout(SILENCE_S)
        port.close()
        sock.close()

    def test_register_mapped_drive(self):
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        self.assertEqual(c.read_holding_registers(99, 2, slave=2).registers, [0x4063, 0x4064])
        self.assertEqual(c.read_input_registers(3, 1, slave=2).registers, [0x3003])
        self.assertEqual(c.read_discrete_inputs(0, 3, slave=2).bits[:3], [False, True, False])
        c.write_coil(5, True, slave=2)
        self.assertEqual(c.read_coils(4, 3, slave=2).bits[:3], [False, True, False])
        c.write_registers(10, [7, 8], slave=2)
        self.assertEqual(self.sim.cmd(cmd="regmap_get", table="holding", address=10, count=2)["values"], [7, 8])
        # Addresses outside the map and bad quantities are refused.
        for r, code in ((c.read_holding_registers(200, 1, slave=2), 2), (c.read_coils(31, 2, slave=2), 2),
                        (c.write_register(250, 1, slave=2), 2), (c.read_input_registers(0, 126, slave=2), 3)):
            self.assertTrue(r.isError())
            self.assertEqual(r.exception_code, code)
        # The drive of unit 1 is still there beside it.
        self.assertEqual(c.read_holding_registers(11 * 100 + 29 - 1, 1, slave=1).registers, [106])
        c.close()
        s = ModbusSerialClient(method="rtu", port=self.sim.info["rtu"], baudrate=19200, timeout=ANSWER_S)
        self.assertTrue(s.connect())
        self.sim.cmd(cmd="regmap_set", table="coils", address=0, values=[1, 1])
        self.assertEqual(s.read_coils(0, 2, slave=2).bits[:2], [True, True])
        self.assertEqual(s.write_register(0, 0x1234, slave=2).value, 0x1234)
        self.assertEqual(s.read_holding_registers(0, 1, slave=2).registers, [0x1234])
        s.close()

    def test_register_mapped_drive_of_a_kind(self):
        # The drive a new Vyx-I project is made for answers at unit 1: its
        # identity block, its parameters where its description data map them
        # (Setup.ModulePrivilegedKey, NVM.UpdatePredefinedSetup and
        # UserUnit.Scale, whose default is 10000), the key, erase and save.
        from drivesim import regdesc
        regs = regdesc.database().registers
        key, erase = regs[(0x50A9, 0x2383)][0] - 40001, regs[(0x50A2, 0x23B2)][0] - 40001
        scale = regs[(0x50AD, 0x2045)][0] - 40001
        self.assertTrue(self.sim.cmd(cmd="register_mapped", kind="vyxi")["ok"])
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        ident = c.read_input_registers(9980, 15, slave=1).registers
        self.assertEqual(ident[1:5], [1, 5, 1, 4])
        self.assertEqual(ident[11:13], [34, 34])
        self.assertEqual(c.read_discrete_inputs(0, 1, slave=1).bits[:1], [False])  # disabled
        self.assertEqual(c.read_holding_registers(scale, 2, slave=1).registers, [0, 10000])
        c.write_registers(scale, [0, 500], slave=1)
        c.write_registers(key, [0, 0x5A3C], slave=1)
        c.write_registers(erase, [0, 1], slave=1)
        reads = []
        while not reads or reads[-1] != [0, 0]:
            reads.append(c.read_holding_registers(erase, 2, slave=1).registers)
        self.assertEqual(reads, [[0, 1], [0, 0]])  # busy for a read, then done
        self.assertEqual(c.read_holding_registers(scale, 2, slave=1).registers, [0, 10000])
        self.assertEqual(c.read_holding_registers(key, 2, slave=1).registers, [0, 0x5A3C])
        self.assertEqual(self.sim.cmd(cmd="regmap_state")["key_writes"], [0x5A3C])
        # The Kor-3 drive has stepped aside to the last address.
        self.assertEqual(c.read_holding_registers(11 * 100 + 29 - 1, 1, slave=247).registers, [106])
        c.close()

    def test_bus_devices(self):
        self.assertTrue(self.sim.cmd(cmd="bus", alone=True, devices={
            "3": {"holding": {"7": 70}, "input": {"9": 90}, "holding_size": 5},
            "4": {"holding": {"7": 71}, "fault": "unit"},
            "5": {"holding": {"7": 72}, "fault": "function"},
            "6": {"holding": {"7": 73}, "fault": "crc"}})["ok"])
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        self.assertEqual(c.read_holding_registers(0, 1, slave=3).registers, [0])  # below the size
        self.assertEqual(c.read_holding_registers(7, 1, slave=3).registers, [70])
        self.assertEqual(c.read_input_registers(9, 1, slave=3).registers, [90])
        c.write_registers(1, [5, 6], slave=3)
        self.assertEqual(c.read_holding_registers(1, 2, slave=3).registers, [5, 6])
        for r, code in ((c.read_holding_registers(6, 1, slave=3), 2), (c.write_register(8, 1, slave=3), 2),
                        (c.read_coils(0, 1, slave=3), 1)):
            self.assertTrue(r.isError())
            self.assertEqual(r.exception_code, code)
        c.close()
        # Faults, seen raw on the serial line; with "alone" the drive of unit 1 is silent.
        import serial
        from pymodbus.utilities import computeCRC
        port = serial.Serial(self.sim.info["rtu"], 19200, timeout=ANSWER_S)

        def exchange(adu):
            port.write(adu + struct.pack(">H", computeCRC(adu)))
            return port.read(7)

        read7 = bytes([0, 3, 0, 7, 0, 1])
        good = exchange(bytes([3]) + read7[1:])
        self.assertEqual(good[:5], bytes([3, 3, 2, 0, 70]))
        self.assertEqual(exchange(bytes([4]) + read7[1:])[:2], bytes([5, 3]))
        self.assertEqual(exchange(bytes([5]) + read7[1:])[:2], bytes([5, 4]))
        bad = exchange(bytes([6]) + read7[1:])
        self.assertEqual(bad[:5], bytes([6, 3, 2, 0, 73]))
        self.assertNotEqual(struct.pack(">H", computeCRC(bad[:5])), bad[5:])
        port.timeout = SILENCE_S
        self.assertEqual(exchange(bytes([1, 3, 0x04, 0x6C, 0, 1])), b"")
        port.close()

    def test_boot_loader(self):
        self.sim.cmd(cmd="bootloader", unit=5, revision=1, group=1, subgroup=2)
        self.sim.cmd(cmd="bootloader_set", unit=5, key="busy_polls", value=2)
        c = ModbusTcpClient("127.0.0.1", port=self.sim.info["tcp"])
        self.assertTrue(c.connect())
        self.assertEqual(c.read_input_registers(9980, 3, slave=5).registers, [0x0B15, 1, 2])
        # The whole identity block the device scanner reads, and not a register more.
        self.assertEqual(len(c.read_input_registers(9980, 15, slave=5).registers), 15)
        self.assertTrue(c.read_input_registers(9980, 16, slave=5).isError())
        # Function 8 (raw: this pymodbus client puts the unit into the data):
        # clear the counters, then the count includes the query itself.
        sock = socket.create_connection(("127.0.0.1", self.sim.info["tcp"]))
        self.assertEqual(raw_tcp(sock, bytes([5, 8, 0, 10, 0, 0])), bytes([5, 8, 0, 10, 0, 0]))
        c.read_holding_registers(9702, 1, slave=5)
        self.assertEqual(raw_tcp(sock, bytes([5, 8, 0, 14, 0, 0])), bytes([5, 8, 0, 14, 0, 2]))
        sock.close()
        # Revision 1: data, program command, busy twice, then idle and status 0.
        c.write_registers(9721, [0x1111, 0x2222, 0x3333], slave=5)
        c.write_register(9720, 2, slave=5)
        busy = [c.read_holding_registers(9720, 1, slave=5).registers[0] for _ in range(3)]
        self.assertEqual(busy, [2, 2, 0])
        self.assertEqual(c.read_holding_registers(9702, 1, slave=5).registers, [0])
        self.assertEqual(self.sim.cmd(cmd="bootloader_get", unit=5)["programmed"], [[0x1111, 0x2222, 0x3333]])
        # A program command without new data is out of sequence: start error (4).
        c.write_register(9720, 2, slave=5)
        for _ in range(2):
            c.read_holding_registers(9720, 1, slave=5)
        self.assertEqual(c.read_holding_registers(9702, 1, slave=5).registers, [4])
        c.close()
        self.sim.cmd(cmd="bootloader_clear")


class ZygoteTest(unittest.TestCase):
    """sim.py --zygote forks devices on request; each is a whole device of its
    own and ends with its standard input, and the zygote ends with its socket."""

    def start(self, z, args):
        dev_in, dev_out = os.pipe(), os.pipe()
        socket.send_fds(z, [json.dumps(args).encode()], [dev_in[0], dev_out[1]])
        os.close(dev_in[0])
        os.close(dev_out[1])
        pid = int(z.recv(32))
        return pid, os.fdopen(dev_in[1], "w"), os.fdopen(dev_out[0], "r")

    def test_devices_forked_on_request(self):
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        zygote = subprocess.Popen([sys.executable, os.path.join(HERE, "sim.py"), "--zygote", str(theirs.fileno())],
                                  pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL)
        theirs.close()
        with tempfile.TemporaryDirectory() as folder:
            devices = [self.start(ours, ["--dir", folder]), self.start(ours, ["--no-rtu"])]
            ports = []
            for pid, dev_in, dev_out in devices:
                self.assertGreater(pid, 0)
                info = json.loads(dev_out.readline().split("READY ", 1)[1])
                ports.append(info["tcp"])
                c = ModbusTcpClient("127.0.0.1", port=info["tcp"])
                self.assertTrue(c.connect())
                c.write_register(6 * 100 + 50 - 1, len(ports), slave=1)
                self.assertEqual(c.read_holding_registers(6 * 100 + 50 - 1, 1, slave=1).registers, [len(ports)])
                c.close()
            self.assertNotEqual(ports[0], ports[1])
            self.assertTrue(os.path.exists(os.path.join(folder, "host")))
            # A request that names no device is refused, and the zygote goes on.
            ours.send(b"not json")
            self.assertEqual(int(ours.recv(32)), -1)
            # Each device ends when its standard input closes.
            for pid, dev_in, dev_out in devices:
                dev_in.close()
                self.assertEqual(dev_out.read(), "")
                dev_out.close()
        ours.close()
        self.assertEqual(zygote.wait(ANSWER_S), 0)


if __name__ == "__main__":
    unittest.main()
