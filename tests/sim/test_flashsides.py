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


class Kor3DriveFlashTest(unittest.TestCase):
    """The Kor-3 drive of --kor3 answers its own upgrade at its unit and
    afterwards reports the revision the image it took names."""

    def setUp(self):
        from drivesim import device
        self.d = device.Device()
        self.d.as_new_kor3()

    def ask(self, fn, first, qty=1, words=None):
        if fn == 16:
            body = b"".join(w.to_bytes(2, "big") for w in words)
            adu = bytes([1, 16]) + (first - 1).to_bytes(2, "big") + len(words).to_bytes(2, "big") + \
                bytes([2 * len(words)]) + body
        elif fn == 6:
            adu = bytes([1, 6]) + (first - 1).to_bytes(2, "big") + words[0].to_bytes(2, "big")
        else:
            adu = bytes([1, fn]) + (first - 1).to_bytes(2, "big") + qty.to_bytes(2, "big")
        reply = self.d.handle(adu).data
        if reply[1] & 0x80:
            return ("exception", reply[2])
        return [int.from_bytes(reply[3 + 2 * i: 5 + 2 * i], "big") for i in range(qty)] if fn in (3, 4) else reply

    def test_upgrade_registers_beside_the_drive_parameters(self):
        self.assertEqual(self.ask(3, 9996, 2), [1, 3])
        self.assertEqual(self.ask(3, 9700, 3), [3, 1, 64])
        self.assertEqual(self.ask(4, 9994), [0])
        self.d.set_enable_input(True)
        self.assertEqual(self.ask(4, 9994), [1])
        # The identity block (read by wire address 9980) and the parameters
        # stay the drive's.
        self.assertEqual(self.ask(4, 9981, 15)[1:5], [1, 1, 1, 5])
        self.assertEqual(self.ask(3, 1129), [106])

    def test_the_end_of_an_update_gives_the_image_revision(self):
        image = bytearray(range(128))
        image[10:12] = bytes([1, 5])
        image[20:24] = b"B3  "
        words = [image[i] << 8 | image[i + 1] for i in range(0, len(image), 2)]
        self.ask(16, 9711, words=flashloader.DEFAULT_KEYS)
        self.ask(16, 9721, words=[1, 0] + words)
        self.ask(16, 9721, words=[2, 0] + words)
        self.assertEqual(self.ask(4, 9981, 15)[9:11], [0x4232, 0x2020], "no new revision before the end")
        self.ask(6, 9721, words=[4])
        self.assertEqual(self.ask(3, 9703), [bootloader.CODES[3]["ok"]])
        self.assertEqual(self.ask(4, 9981, 15)[9:11], [0x4233, 0x2020])
        self.assertEqual(self.d.regdev.get_value(list(self.d.MODULE_FW_REV)), (0x4233).to_bytes(2, "big"))

    def test_an_image_for_another_drive_leaves_the_revision(self):
        image = bytearray(64)
        image[10:12] = bytes([3, 6])
        image[20:24] = b"C1  "
        words = [image[i] << 8 | image[i + 1] for i in range(0, len(image), 2)]
        self.ask(16, 9711, words=flashloader.DEFAULT_KEYS)
        self.ask(16, 9721, words=[2, 0] + words)
        self.ask(6, 9721, words=[4])
        self.assertEqual(self.ask(4, 9981, 15)[9:11], [0x4232, 0x2020])
