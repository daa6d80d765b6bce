"""The upgrade sides of the simulated device on their own: the boot loader
with the upgrade registers (flashloader.py) and the registry flash side
(regflash.py), request by request."""
import unittest

from drivesim import bootloader, flashloader, regflash


def read(loader, fn, first, qty=1):
    reply = loader.take(bytes([5, fn]) + (first - 1).to_bytes(2, "big") + qty.to_bytes(2, "big"))
    if reply[1] & 0x80:
        return ("exception", reply[2])
    return [int.from_bytes(reply[3 + 2 * i: 5 + 2 * i], "big") for i in range(qty)]


def write(loader, first, words):
    body = b"".join(w.to_bytes(2, "big") for w in words)
    adu = bytes([5, 16]) + (first - 1).to_bytes(2, "big") + len(words).to_bytes(2, "big") + bytes([2 * len(words)]) + body
    return loader.take(adu)


class FlashLoaderTest(unittest.TestCase):
    def setUp(self):
        self.loaders = bootloader.BootLoaders()
        flashloader.command(self.loaders, {"cmd": "flashloader", "unit": 5, "revision": 2, "subgroup": 2,
                                           "option1": 1, "base": 9500, "sector_words": 32, "fmt": 1})
        self.l = self.loaders.loaders[5]

    def test_registers_read_before_programming(self):
        self.assertEqual(read(self.l, 3, 9998, 2), [1, 2])
        self.assertEqual(read(self.l, 3, 9500, 3), [1, 1, 32])
        self.assertEqual(read(self.l, 4, 101), [0])
        self.l.enable = 1
        self.assertEqual(read(self.l, 4, 9994), [1])

    def test_identity_block_as_the_scanner_reads_it(self):
        # The whole 15-word block from 9980 (read here by wire address), with the product id set.
        flashloader.command(self.loaders, {"cmd": "flashloader_set", "unit": 5, "key": "product", "value": 2})
        block = read(self.l, 4, 9981, 15)
        self.assertEqual(block[1:5], [1, 2, 2, 1])
        self.assertEqual(read(self.l, 4, 9981, 16), ("exception", 2))

    def test_programming_needs_the_keys_and_keeps_sectors_by_number(self):
        write(self.l, 9522, [0, 0x1122, 0x3344])
        write(self.l, 9521, [2])
        self.assertEqual(read(self.l, 3, 9503), [bootloader.CODES[2]["write"]])
        write(self.l, 9511, flashloader.DEFAULT_KEYS)
        write(self.l, 9522, [1, 0x5566])
        write(self.l, 9522, [0, 0x1122, 0x3344])
        write(self.l, 9521, [2])
        self.assertEqual(read(self.l, 3, 9503), [bootloader.CODES[2]["ok"]])
        self.assertEqual(self.l.image().hex(), "112233445566")
        self.assertEqual(read(self.l, 3, 9521), [0])

    def test_a_chosen_request_fails(self):
        flashloader.command(self.loaders, {"cmd": "flashloader_set", "unit": 5, "key": "fail",
                                           "value": {"fn": 3, "register": 9998, "skip": 1}})
        self.assertEqual(read(self.l, 3, 9998, 2), [1, 2])
        self.assertEqual(read(self.l, 3, 9998, 2), ("exception", 4))
        self.assertEqual(read(self.l, 3, 9998, 2), [1, 2])


class RegistryFlashTest(unittest.TestCase):
    def test_erase_size_data_and_warm_start(self):
        r = regflash.RegistryFlash()
        r.erase_polls = 1
        erase = bytes.fromhex("50b3a2412025000500 01".replace(" ", ""))
        self.assertEqual(r.answer(erase), erase[:8])
        self.assertEqual(r.answer(regflash.STATUS)[6:], b"\x00\x01")
        self.assertEqual(r.answer(regflash.STATUS)[6:], b"\x00\x00")
        size = bytes.fromhex("50b3a24120fd0005") + (3).to_bytes(4, "big")
        self.assertEqual(r.answer(size), size[:6])
        self.assertEqual(r.answer(b"abc"), size[:8])
        self.assertEqual(r.files[0x41], b"abc")
        r.echo_error = "warm"
        self.assertNotEqual(r.answer(regflash.WARM)[:6], regflash.WARM[:6])
        self.assertEqual(r.answer(regflash.WARM), regflash.WARM[:6])

    def test_a_request_instead_of_the_announced_data_drops_it(self):
        r = regflash.RegistryFlash()
        size = bytes.fromhex("50b3a24120fd0005") + (300).to_bytes(4, "big")
        r.answer(size)
        self.assertEqual(r.answer(regflash.ENABLE), regflash.ENABLE + b"\x00\x00")
        self.assertEqual(r.files, {})


if __name__ == "__main__":
    unittest.main()
