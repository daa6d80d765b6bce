"""The drive carrying the motion option module (--option-module), through
the requests a host sends: a scanner knows it by its drive parameters, the
module answers registry messages through the drive's CMP channel, and the
drive takes the module's operating mode after a warm start."""
import unittest

from drivesim import optmodule
from drivesim.device import Device
from drivesim.regdev import words


def reg(menu, param):
    return menu * 100 + param - 1


class OptionModuleTest(unittest.TestCase):
    def setUp(self):
        self.device = Device()
        optmodule.as_option_module(self.device)
        self.stream_id = 0

    def request(self, *data):
        return self.device.handle(bytes(data)).data

    def holding(self, address, count=1):
        reply = self.request(1, 3, address >> 8, address & 0xFF, 0, count)
        self.assertEqual(reply[:3], bytes([1, 3, 2 * count]), "holding register %d" % address)
        return [int.from_bytes(reply[3 + 2 * i:5 + 2 * i], "big") for i in range(count)]

    def stream(self, message):
        """A registry message to the motion module's slot, through CMP; its answer."""
        def block(id1, id2, payload=b""):
            reply = self.request(1, 0x40, 3, 0, 0x01, 0, 0, 0x50, 0, id1, id2, len(payload), *payload)
            self.assertEqual(reply[:8], bytes([1, 0x40, 3, 0, 0x01, 0, 0, 0x50]))
            return reply
        if self.stream_id == 0:
            block(1, 0)
            self.stream_id = 1
        answer = b""
        payload = message
        while True:
            nxt = self.stream_id % 255 + 1
            reply = block(nxt, self.stream_id, payload)
            self.stream_id = nxt
            answer += reply[12:]
            payload = b""
            if reply[8] & 1:
                return answer

    def read(self, path, size):
        answer = self.stream(words(*path, 4))
        self.assertEqual(answer[:2 * len(path) + 2], words(*path, 4), "the module holds %s" % (path,))
        return int.from_bytes(answer[-size:], "big")

    def test_a_scanner_knows_the_drive_by_its_parameters_not_an_identity_block(self):
        self.assertEqual(self.request(1, 4, 0x26, 0xFC, 0, 1), bytes([1, 0x84, 2]), "no identity block at 9980")
        for what, address, count, expected in [
            ("ratings: 2.10 A, 400 V (model 1401)", reg(11, 32), 2, [210, 400]),
            ("a drive type of the range", reg(99, 15), 1, [0x98]),
            ("address", reg(11, 23), 1, [1]),
            ("slot codes: empty, Ethernet, motion module", reg(15, 1), 1, [0]),
            ("slot 2", reg(16, 1), 1, [410]),
            ("slot 3", reg(17, 1), 1, [303]),
            ("the motion module's firmware", reg(17, 2), 1, [103]),
            ("its interface revision", reg(17, 51), 1, [optmodule.INTERFACE_REV]),
            ("disabled", reg(8, 9), 1, [0]),
            ("servo mode", reg(11, 31), 1, [3]),
        ]:
            with self.subTest(what):
                self.assertEqual(self.holding(address, count), expected)
        # The same through CMP, as a host reading the drive's ratings there.
        reply = self.request(1, 0x40, 0, 0, 0x10, 0, 0, 1, 32, 11, 0)
        self.assertEqual(reply[5], 1)
        self.assertEqual(int.from_bytes(reply[12:16], "little"), 210)

    def test_the_module_answers_registry_messages_through_the_drive(self):
        for what, path, size, expected in [
            ("highest revision of its firmware", (0x5022, 0x253F), 2, optmodule.INTERFACE_REV),
            ("its application's revision", (0x5022, 0x2274), 2, optmodule.INTERFACE_REV),
            ("upload allowed", (0x5022, 0x2192), 4, 0),
            ("absolute position: none yet", (0x5006, 0x2060), 2, 0),
            ("nothing moving", (0x5006, 0x206A), 4, 0),
            ("jog 7's speed", (0x501D, 0xAC07, 0x2005), 4, 10000),
            ("no drive fault", (0x5019, 0x2069), 4, 0),
            ("its data capture, not armed", (0x508E, 0x22D6), 4, 0),
            ("the host drive's bus voltage", (0x5045, 0x21D2), 4, 565),
            ("the host drive's power-up time", (0x5045, 0x2242), 4, 1230),
            ("no drive error", (0x5068, 0x254F), 4, 0),
            ("no module error", (0x5068, 0x2550), 4, 0),
        ]:
            with self.subTest(what):
                self.assertEqual(self.read(path, size), expected)
        # What a download writes is kept.
        self.assertEqual(self.stream(words(0x501D, 0xAC02, 0x2005, 5) + (1234).to_bytes(4, "big")),
                         words(0x501D, 0xAC02, 0x2005, 5))
        self.assertEqual(self.read((0x501D, 0xAC02, 0x2005), 4), 1234)
        # The capture's settings the Graph page's Run sends are taken.
        self.assertEqual(self.stream(words(0x508E, 0x22CD, 5) + (3).to_bytes(4, "big")), words(0x508E, 0x22CD, 5))

    def test_the_modules_menu_window_reaches_the_drives_menu_parameters(self):
        def write(path, value, size):
            self.assertEqual(self.stream(words(*path, 5) + value.to_bytes(size, "big", signed=True)),
                             words(*path, 5))

        def select(menu, param):
            write(optmodule.MENU_ID, menu, 2)
            write(optmodule.PARAM_ID, param, 2)

        for what, menu, param, value, status in [
            ("the drive's firmware", 11, 29, 106, 0),
            ("its rating", 11, 32, 210, 0),
            ("a parameter it does not have", 42, 99, None, optmodule.NO_SUCH_PARAMETER),
            ("parameter 0 of a menu", 11, 0, None, optmodule.NO_SUCH_PARAMETER),
        ]:
            with self.subTest(what):
                select(menu, param)
                got = self.read(optmodule.MENU_VALUE, 4)
                if value is not None:
                    self.assertEqual(got, value)
                self.assertEqual(self.read(optmodule.DRIVE_DECIMAL, 2), 0)
                self.assertEqual(self.read(optmodule.MENU_ERROR, 2), status)
        # A value written through the window is the drive's parameter, and
        # reads back; a write of a parameter it lacks is refused in the status.
        select(11, 26)
        write(optmodule.MENU_VALUE, 77, 4)
        self.assertEqual(self.read(optmodule.MENU_ERROR, 2), 0)
        self.assertEqual(self.holding(reg(11, 26)), [77])
        select(42, 99)
        write(optmodule.MENU_VALUE, 5, 4)
        self.assertEqual(self.read(optmodule.MENU_ERROR, 2), optmodule.NO_SUCH_PARAMETER)
        self.assertNotIn(reg(42, 99), self.device.holding)

    def test_after_a_warm_start_the_drive_takes_the_modules_operating_mode(self):
        # The project's closed-loop mode downloaded, then the warm start.
        self.stream(words(*optmodule.DRIVE_MODE, 5) + (2).to_bytes(4, "big"))
        self.stream(words(0x5012, 0x200B, 5) + (1).to_bytes(4, "big"))
        self.assertEqual(self.holding(reg(11, 31)), [3], "the mode changes while the drive restarts")
        # The restart's time has passed.
        self.device.regdev.last_warm_start -= optmodule.MODE_CHANGE_S
        self.assertEqual(self.holding(reg(11, 31)), [2])
        # A later warm start with servo mode held goes back.
        self.stream(words(*optmodule.DRIVE_MODE, 5) + (3).to_bytes(4, "big"))
        self.stream(words(0x5012, 0x200B, 5) + (1).to_bytes(4, "big"))
        self.device.regdev.last_warm_start -= optmodule.MODE_CHANGE_S
        self.assertEqual(self.holding(reg(11, 31)), [3])


if __name__ == "__main__":
    unittest.main()
