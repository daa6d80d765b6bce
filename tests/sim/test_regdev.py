"""The registry datagram store of the simulated device, from the datagram
definition: what each request datagram is answered with."""
import unittest

from drivesim import regdesc
from drivesim.device import Device
from drivesim.regdev import RegistryDevice, words
from drivesim.regmap import KEY_VALUE, RegisterMap


class RegDevTest(unittest.TestCase):
    def setUp(self):
        self.d = RegistryDevice()
        self.d.set_value([0x5001, 0x2001], words(7))
        self.d.set_value([0x5001, 0x2002], b"\x01\x02\x03\x04")
        self.d.set_value([0x5001, 0x2003], b"ab", counted=True)

    def test_answers(self):
        cases = [
            ("read atomic", words(0x5001, 0x2001, 4), words(0x5001, 0x2001, 4, 7)),
            ("read counted", words(0x5001, 0x2003, 4), words(0x5001, 0x2003, 4, 2) + b"ab"),
            ("read unknown", words(0x5001, 0x2009, 4), words(0x5001, 0x2009, 0x3C, 0x7100)),
            ("write atomic", words(0x5001, 0x2001, 5, 9), words(0x5001, 0x2001, 5)),
            ("write unknown atomic drops the rest",
             words(0x5001, 0x2009, 5, 1, 0x5001, 0x2001, 4), words(0x5001, 0x2009, 0x3C, 0x7100)),
            ("create object then read it",
             words(0x5002, 2, 4, 0x1111, 0x2222, 0x5002, 4),
             words(0x5002, 2) + words(0x5002, 4, 4, 0x1111, 0x2222)),
            ("two datagrams in one message",
             words(0x5001, 0x2001, 5, 3, 0x5001, 0x2001, 4), words(0x5001, 0x2001, 5, 0x5001, 0x2001, 4, 3)),
            ("no command", words(0x5001, 0x2001), b""),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(self.d.answer(request).hex(), expected.hex())

    def test_a_scripted_value_starts_on_its_trigger_and_steps_on_each_falling_advance(self):
        trigger, target, advance = [0x5003, 0x2001], [0x5003, 0x2002], [0x5003, 0x2003]
        self.d.set_value(trigger, words(0))
        self.d.set_value(target, b"\x00\x00\x00\x00")
        self.d.set_value(advance, words(0))
        self.d.set_script(trigger, target, [3, -1], advance)
        read = words(*target, 4)
        self.assertEqual(self.d.answer(read)[-4:], bytes(4), "nothing before the trigger")
        self.d.answer(words(*advance, 5, 1) + words(*advance, 5, 0))
        self.assertEqual(self.d.answer(read)[-4:], bytes(4), "a pulse before the start moves nothing")
        self.d.answer(words(*trigger, 5, 1))
        self.assertEqual(self.d.answer(read)[-4:], (3).to_bytes(4, "big"))
        self.d.answer(words(*advance, 5, 0))
        self.assertEqual(self.d.answer(read)[-4:], (3).to_bytes(4, "big"), "0 to 0 is no falling edge")
        self.d.answer(words(*advance, 5, 1))
        self.d.answer(words(*advance, 5, 0))
        self.assertEqual(self.d.answer(read)[-4:], b"\xff\xff\xff\xff")
        writes = self.d.take_writes()
        self.assertEqual([w[1] for w in writes if w[0] == "5003.2003"], ["0001", "0000", "0000", "0001", "0000"])
        self.assertEqual(self.d.take_writes(), [])

    def test_a_datagram_split_across_messages_is_answered_once_whole(self):
        create = words(0x5002, 2, 6, 0x1111, 0x2222, 0x3333)
        for cut in (1, 3, 6, 9):
            with self.subTest(cut=cut):
                self.setUp()
                self.assertEqual(self.d.answer(words(0x5001, 0x2001, 4) + create[:cut]),
                                 words(0x5001, 0x2001, 4, 7))
                self.assertEqual(self.d.answer(create[cut:] + words(0x5002, 4)),
                                 words(0x5002, 2) + words(0x5002, 4, 6, 0x1111, 0x2222, 0x3333))
        # A reset of the stream forgets the unfinished piece.
        self.d.answer(create[:5])
        self.d.reset_stream()
        self.assertEqual(self.d.answer(words(0x5001, 0x2001, 4)), words(0x5001, 0x2001, 4, 7))

    def test_a_request_ends_whole_only_at_the_end_of_a_datagram(self):
        create = words(0x5002, 2, 6, 0x1111, 0x2222, 0x3333)
        for cut in range(len(create) + 1):
            with self.subTest(cut=cut):
                self.setUp()
                self.assertEqual(self.d.ends_whole(words(0x5001, 0x2001, 4) + create[:cut]),
                                 cut in (0, len(create)))
        # Behind an unfinished piece of an earlier message.
        self.d.answer(create[:5])
        self.assertFalse(self.d.ends_whole(create[5:9]))
        self.assertTrue(self.d.ends_whole(create[5:]))

    def test_counted_write_keeps_its_new_length(self):
        self.d.answer(words(0x5001, 0x2003, 5, 3) + b"xyz")
        self.assertEqual(self.d.get_value([0x5001, 0x2003]), b"xyz")
        self.assertEqual(self.d.answer(words(0x5001, 0x2003, 4)), words(0x5001, 0x2003, 4, 3) + b"xyz")

    def test_error_switch_hits_count_requests(self):
        self.d.set_error([0x5001, 0x2001], 0x711B, 1)
        self.assertEqual(self.d.answer(words(0x5001, 0x2001, 5, 1)), words(0x5001, 0x2001, 0x3C, 0x711B))
        self.assertEqual(self.d.get_value([0x5001, 0x2001]), words(7))
        self.assertEqual(self.d.answer(words(0x5001, 0x2001, 5, 1)), words(0x5001, 0x2001, 5))

    def test_erase_handshake_ends_after_busy_reads_and_forgets_programs(self):
        self.d.busy_reads = 2
        self.d.answer(words(0x5012, 0xA400, 2, 2, 0xBEEF))
        self.d.answer(words(0x5012, 0x8401, 2, 2, 0xBEEF))
        self.d.answer(words(0x5012, 0x2025, 5, 1))
        read = words(0x5012, 0x2025, 4)
        self.assertEqual(self.d.answer(read), read + words(1))
        self.assertEqual(self.d.answer(read), read + words(0))
        self.assertIsNone(self.d.get_value([0x5012, 0x8401]))
        self.assertEqual(self.d.handshakes_done, ["5012.2025"])

    def test_table_size_counts_the_instances_held(self):
        self.d.answer(words(0x5012, 2, 0) + words(0x5012, 0x8400, 2, 0) + words(0x5012, 0x8401, 2, 0))
        self.assertEqual(self.d.answer(words(0x5012, 0x2015, 4)), words(0x5012, 0x2015, 4, 2))


JOG, SYS_PROGRAM, MAP = 0x501D, 0x5012, 0x500D
NAME, ACCEL, VEL, CODE = 0x2001, 0x2003, 0x2005, 0x20FD


def i32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "big")


def data_of(layout, values):
    """The data of a layout with the values given by item id (bytes), every
    other fixed item zeros of its size."""
    out = b""
    for leaf in layout:
        out += values.get(leaf.path[-1], bytes(leaf.size))
    return out


class FakeDescription:
    """A description of a few nodes (parent -> [(id, order key, attributes)]),
    for layouts the drive's own databases do not have."""

    def __init__(self, tree):
        real = regdesc.database()
        self.a_type, self.a_max, self.a_flags, self.a_user_app = real.a_type, real.a_max, real.a_flags, real.a_user_app
        self.children = {p: [(dict(id=i, order=o, lo=0, hi=32000, mask=0x1FFF), a) for i, o, a in kids]
                         for p, kids in tree.items()}


class DecodeTest(unittest.TestCase):
    """The drive keeps an object's or instance's data as its items, as its
    description lays them out, and answers the whole from them again."""

    def setUp(self):
        self.d = RegistryDevice()
        self.d.view = regdesc.database().view(0x1, 36)  # a Kor-3 drive at interface revision 36
        self.jog = self.d.view.layout(0xAC01, 2)

    def test_the_layout_follows_the_order_keys_and_the_create_marks(self):
        # The jog's settings, without its commands and readings.
        self.assertEqual([leaf.path for leaf in self.jog],
                         [(i,) for i in (NAME, ACCEL, 0x2004, VEL, 0x2014, 0x211F, 0x2124, 0x2121, 0x2126, 0x20B4)])
        self.assertEqual([leaf.kind for leaf in self.d.view.layout(MAP, 2)], ["fixed", "counted", "fixed"])
        self.assertEqual(self.d.view.layout(0x8401, 2)[-1].kind, "rest", "a program's code takes the rest")
        self.assertIsNone(regdesc.database().view(0x1, 36).layout(0x5FFE, 2) or None)

    def test_data_kept_as_items_or_whole(self):
        jog1 = (JOG, 0xAC01)
        jog_data = data_of(self.jog, {NAME: b"Slow".ljust(32, b"\0"), VEL: i32(500), ACCEL: i32(7000)})
        table = words(40001, 2, 0x5006, 0x204E, 0, 0, 0)
        map_data = words(1, len(table)) + table + words(3)
        nested = FakeDescription({0x5F00: [(0x2001, 2, {0x3000: 3, 0x3003: 1}), (0x5F01, 1, {0x3003: 1}),
                                           (0x2002, 3, {0x3000: 2})],
                                  0x5F01: [(0x2003, 1, {0x3000: 2, 0x3003: 1}), (0x2004, 2, {0x3000: 20, 0x3003: 1})]})
        cases = [
            # name, view, path, data, {item path: bytes} the drive then holds (None: no such item)
            ("an instance's items", None, jog1, jog_data,
             {jog1 + (VEL,): i32(500), jog1 + (ACCEL,): i32(7000), jog1 + (NAME,): b"Slow".ljust(32, b"\0")}),
            ("a counted byte array", None, (MAP,), map_data,
             {(MAP, 0x2015): words(1), (MAP, 0x20FC): table, (MAP, 0x220D): words(3)}),
            ("a nested object, before the items of its parent", regdesc.View(nested, 0x1, 36), (0x5F00,),
             i32(-2) + words(2) + b"xy" + words(9),
             {(0x5F00, 0x5F01, 0x2003): i32(-2), (0x5F00, 0x5F01, 0x2004): b"xy", (0x5F00, 0x2001): words(9),
              (0x5F00, 0x2002): None}),
            ("data one byte short of the layout are kept whole", None, jog1, jog_data[:-1], {jog1 + (VEL,): None}),
            ("data of an object the drive has no description of are kept whole", None, (0x5FFE,), words(1, 2),
             {(0x5FFE, 0x2001): None}),
        ]
        for name, view, path, data, items in cases:
            with self.subTest(name):
                self.setUp()
                if view:
                    self.d.view = view
                self.assertEqual(self.d.answer(words(*path, 2, len(data)) + data), words(*path, 2))
                for item, value in items.items():
                    self.assertEqual(self.d.get_value(item), value, item)
                self.assertEqual(self.d.answer(words(*path, 4)), words(*path, 4, len(data)) + data,
                                 "the whole is answered as it was sent")
                if path == (MAP,):
                    self.assertEqual(self.d.answer(words(MAP, 0x20FC, 4)), words(MAP, 0x20FC, 4, len(table)) + table)

    def test_the_option_modules_menu_object_keeps_every_drive_menu_table_it_is_sent(self):
        # The menu object of the option module's drive (family 0x4): menu 70's
        # entry count, its five tables, each a counted byte array of its own
        # length, and the word order.
        self.d.view = regdesc.database().view(0x4, 36)
        menu = (0x506B,)
        layout = self.d.view.layout(0x506B, 2)
        tables = {0x20FC: bytes(range(24)), 0x2551: bytes(range(100, 112)), 0x2552: b"",
                  0x2553: bytes(range(200, 236)), 0x2554: b"\x01\x92" + bytes(10)}
        self.assertEqual([leaf.path for leaf in layout],
                         [(0x2015,), (0x20FC,), (0x2551,), (0x2552,), (0x2553,), (0x2554,), (0x220D,)])
        data = b"".join(words(len(tables[leaf.path[0]])) + tables[leaf.path[0]] if leaf.kind == "counted"
                        else words(1) for leaf in layout)
        self.assertEqual(self.d.answer(words(*menu, 2, len(data)) + data), words(*menu, 2))
        for item, table in tables.items():
            self.assertEqual(self.d.get_value(menu + (item,)), table, hex(item))
        self.assertEqual(self.d.get_value(menu + (0x220D,)), words(1))
        self.assertEqual(self.d.get_value(menu + (0x2015,)), words(1))
        self.assertEqual(self.d.answer(words(*menu, 4)), words(*menu, 4, len(data)) + data)
        # One table written on its own leaves the others as they were.
        self.assertEqual(self.d.answer(words(*menu, 0x2552, 5, 2) + b"ab"), words(*menu, 0x2552, 5))
        self.assertEqual(self.d.get_value(menu + (0x2552,)), b"ab")
        self.assertEqual(self.d.get_value(menu + (0x2551,)), tables[0x2551])

    def test_an_item_written_shows_in_the_whole_and_a_whole_written_in_its_items(self):
        jog1 = (JOG, 0xAC01)
        sent = data_of(self.jog, {VEL: i32(500)})
        self.d.answer(words(*jog1, 2, len(sent)) + sent)
        self.assertEqual(self.d.answer(words(*jog1, VEL, 5) + i32(650)), words(*jog1, VEL, 5))
        self.assertEqual(self.d.answer(words(*jog1, 4)), words(*jog1, 4, len(sent)) + data_of(self.jog, {VEL: i32(650)}))
        written = data_of(self.jog, {VEL: i32(720), ACCEL: i32(3)})
        self.assertEqual(self.d.answer(words(*jog1, 2, len(written)) + written), words(*jog1, 2))
        self.assertEqual(self.d.answer(words(*jog1, VEL, 4)), words(*jog1, VEL, 4) + i32(720))
        self.assertEqual(self.d.answer(words(*jog1, ACCEL, 4)), words(*jog1, ACCEL, 4) + i32(3))

    def test_a_system_program_creates_what_its_datagrams_name_and_gives_back_what_the_drive_holds(self):
        jog2 = (JOG, 0xAC02)
        jog_data = data_of(self.jog, {VEL: i32(500)})
        cabinet = b"cab\0"
        code = cabinet + words(*jog2, 2, len(jog_data)) + jog_data + words(JOG, 0x2368, 2, 4) + i32(9) + words(0x38)
        program = data_of(self.d.view.layout(0x8401, 2)[:-1], {0x2030: i32(len(cabinet) // 2)}) + code
        instance = (SYS_PROGRAM, 0x8401)
        self.assertEqual(self.d.answer(words(*instance, 2, len(program)) + program), words(*instance, 2))
        self.assertEqual(self.d.get_value(jog2 + (VEL,)), i32(500))
        self.assertEqual(self.d.get_value((JOG, 0x2368)), i32(9))
        # Changed on the drive, the item comes back in the program's code.
        self.d.answer(words(*jog2, VEL, 5) + i32(800))
        changed = program.replace(i32(500), i32(800))
        self.assertEqual(self.d.answer(words(*instance, 4)), words(*instance, 4, len(changed)) + changed)
        self.assertEqual(self.d.answer(words(*instance, CODE, 4)), words(*instance, CODE, 4) + changed[-len(code):])
        # The erase of the program flash forgets the program (the items it made stay, as the drive's RAM).
        self.d.busy_reads = 1
        self.d.answer(words(SYS_PROGRAM, 0x2025, 5, 1))
        self.d.answer(words(SYS_PROGRAM, 0x2025, 4))
        self.assertIsNone(self.d.get_value(instance))
        self.assertIsNone(self.d.get_value(instance + (CODE,)))
        self.assertEqual(self.d.get_value(jog2 + (VEL,)), i32(800))

    def test_a_code_that_is_no_run_of_datagrams_runs_nothing(self):
        for name, code in (("the auto-start program's calls", words(0x000A, 0, 1, 0, 0x003A, 0x38)),
                           ("a datagram longer than the code", words(JOG, 0xAC03, 2, 40, 1, 0x38)),
                           ("no Term", words(JOG, 0x2368, 2, 4) + i32(9))):
            with self.subTest(name):
                self.setUp()
                program = data_of(self.d.view.layout(0x8401, 2)[:-1], {}) + code
                instance = (SYS_PROGRAM, 0x8402)
                self.d.answer(words(*instance, 2, len(program)) + program)
                self.assertIsNone(self.d.get_value((JOG, 0x2368)))
                self.assertIsNone(self.d.get_value((JOG, 0xAC03)))
                self.assertEqual(self.d.get_value(instance + (CODE,)), code)
                self.assertEqual(self.d.answer(words(*instance, 4)), words(*instance, 4, len(program)) + program)


class ModbusMapTest(unittest.TestCase):
    """A downloaded Modbus map makes the device answer a master at the mapped
    addresses with the variables' values."""

    def setUp(self):
        self.dev = Device()
        self.d = self.dev.regdev
        self.d.set_value([0x5006, 0x2001], b"\x00\x01\x86\xa0")  # a 32-bit value, 100000
        self.d.set_value([0x5008, 0x8c02, 0x2529], b"\x01")  # a bit, on

    def download(self, entries, depth=5):
        table = b"".join(words(address, count, *(path + [0] * (depth - len(path)))) for address, count, path in entries)
        self.d.set_value([0x500D, 0x20FC], bytes(len(table)))
        self.d.set_value([0x500D, 0x2015], words(0))
        message = words(0x500D, 0x20FC, 5) + table + words(0x500D, 0x2015, 5, len(entries))
        self.assertEqual(self.d.answer(message), words(0x500D, 0x20FC, 5, 0x500D, 0x2015, 5))

    def read(self, fn, address, quantity):
        return self.dev._dispatch(bytes([1, fn]) + words(address, quantity))

    def test_mapped_registers_and_bits_answer_the_variables_values(self):
        for depth in (4, 5):
            with self.subTest(depth=depth):
                self.setUp()
                self.download([(10001, 1, [0x5008, 0x8c02, 0x2529]), (40003, 2, [0x5006, 0x2001])], depth)
                self.assertEqual(self.read(3, 2, 2), bytes([1, 3, 4]) + words(0x0001, 0x86A0))
                self.assertEqual(self.read(3, 3, 1), bytes([1, 3, 2]) + words(0x86A0))
                self.assertEqual(self.read(2, 0, 1), bytes([1, 2, 1, 1]))

    def test_a_map_created_by_a_downloaded_system_program(self):
        table = words(40001, 2, 0x5006, 0x2001, 0, 0, 0)
        created = words(0x500D, 2, 4 + len(table), 1, len(table)) + table
        code = words(0x5001, 2, 2, 7) + created + words(0x5001, 0x38)  # another object before, the end after
        self.assertEqual(self.d.answer(words(0x5012, 0x840C, 2, len(code)) + code), words(0x5012, 0x840C, 2))
        self.assertEqual(self.read(3, 0, 2), bytes([1, 3, 4]) + words(0x0001, 0x86A0))
        self.assertEqual(self.read(3, 2, 1), bytes([1, 0x83, 2]), "40003 is not mapped")

    def test_unmapped_addresses_and_a_broken_table_answer_as_before(self):
        self.download([(40003, 2, [0x5006, 0x2001])])
        self.assertEqual(self.read(3, 1, 2), bytes([1, 0x83, 2]), "40002 is not mapped")
        self.assertEqual(self.read(4, 2, 2), bytes([1, 0x84, 2]), "30003 is another area")
        self.d.set_value([0x500D, 0x2015], words(3))  # a size the table does not divide into
        self.assertEqual(self.read(3, 2, 2), bytes([1, 0x83, 2]))
        self.d.set_value([0x500D, 0x2015], words(0))
        self.assertEqual(self.read(3, 2, 2), bytes([1, 0x83, 2]))


class PreConfigurationTest(unittest.TestCase):
    """The register-mapped drive's guard value, erase and save."""

    def setUp(self):
        self.m = RegisterMap()
        self.m.set_roles(key=10, erase=11, save=12, guarded=[20, 21], busy_reads=2)

    def write(self, addr, value):
        return self.m.dispatch(bytes([2, 6]) + addr.to_bytes(2, "big") + value.to_bytes(2, "big"))

    def read(self, addr):
        return int.from_bytes(self.m.dispatch(bytes([2, 3]) + addr.to_bytes(2, "big") + b"\x00\x01")[3:5], "big")

    def test_guarded_writes_need_the_key(self):
        self.assertEqual(self.write(20, 5), bytes([2, 0x86, 4]))
        self.write(10, KEY_VALUE)
        self.assertEqual(self.write(20, 5)[:2], bytes([2, 6]))
        self.write(10, 0)
        self.assertEqual(self.write(21, 5), bytes([2, 0x86, 4]))
        self.assertEqual(self.m.key_writes, [KEY_VALUE, 0])

    def test_erase_and_save_end_after_busy_reads(self):
        self.write(10, KEY_VALUE)
        self.write(20, 5)
        self.write(11, 1)
        self.assertEqual([self.read(11), self.read(11)], [1, 0])
        self.assertEqual(self.m.holding[20], 0x4000 + 20)
        self.write(12, 1)
        self.assertIsNone(self.m.saved)
        self.read(12)
        self.read(12)
        self.assertIsNotNone(self.m.saved)


class RegisterMappedAxisTest(unittest.TestCase):
    """The register-mapped drive's axis, moved by the control panel's
    commands as the Jog, Index and Home pages send them."""

    def setUp(self):
        from drivesim import regmap
        self.r = regmap
        self.now = [0.0]
        self.m = RegisterMap()
        self.m.as_kind("vyxi")
        self.m.axis.clock = lambda: self.now[0]
        self.m.axis.at = 0.0
        self.put(regmap.TIME_BASE, 1)  # velocities a second
        self.put(regmap.DIST_DECIMAL, 0)
        self.put(regmap.VEL_DECIMAL, 0)

    def addr(self, key, n=0):
        first, count, step, _ = self.m.layout[key]
        return first + n * step, count

    def put(self, key, value, n=0):
        a, count = self.addr(key, n)
        data = (value & ((1 << 16 * count) - 1)).to_bytes(2 * count, "big")
        reply = self.m.dispatch(bytes([1, 16]) + a.to_bytes(2, "big") + count.to_bytes(2, "big") +
                                bytes([2 * count]) + data)
        self.assertEqual(reply[1], 16, reply.hex())

    def get(self, key):
        a, count = self.addr(key)
        data = self.m.dispatch(bytes([1, 3]) + a.to_bytes(2, "big") + count.to_bytes(2, "big"))[3:]
        return int.from_bytes(data, "big", signed=True)

    def command(self, opcode, argument=0):
        self.put(self.r.ARGUMENT, argument)
        self.put(self.r.OPCODE, opcode)

    def after(self, seconds):
        self.now[0] += seconds
        return self.get(self.r.POSN_FEEDBACK)

    def test_motions(self):
        r = self.r
        self.m.set_enable_input(True)
        self.put(r.PRESET_VELOCITY, 50, 0)
        self.put(r.PRESET_VELOCITY, 200, 1)
        cases = [
            # (what, command, argument, seconds, position after, velocity while it runs)
            ("jog forward at the first preset", r.JOG_START, 0, 2, 100, 50),
            ("fast jog reverse at the second preset", r.JOG_START, 3, 1, -100, -200),
            ("a jog's stop", r.JOG_STOP, 0, 5, -100, 0),
            ("home back to 0 and ends", r.HOME, 0, 60, 0, 0),
            ("index 2 its distance and ends", r.START_INDEX, 2, 60, 300, 0),
        ]
        self.put(r.INDEX_DIST, 300, 2)
        self.put(r.INDEX_VEL, 30, 2)
        for what, opcode, argument, seconds, position, velocity in cases:
            with self.subTest(what):
                self.command(opcode, argument)
                self.assertEqual(self.after(seconds), position)
                self.assertEqual(self.get(r.VEL_FEEDBACK), velocity)

    def test_the_drive_holds_its_own_values_through_a_reset_to_its_defaults(self):
        # its address, and the shunt resistance a Vyx drive holds as it comes
        # (within the least resistance its drive type takes, never 0)
        r = self.r
        for parameter, own in ((r.MODBUS_ID_PARAMETER, 1), (r.SHUNT_PARAMETER, r.VYX_SHUNT_AS_IT_COMES)):
            with self.subTest(parameter=parameter):
                self.assertEqual(self.get(parameter), own)
                self.put(parameter, 0)
                self.put(r.ERASE_PARAMETER, 1)
                while self.get(r.ERASE_PARAMETER):
                    pass
                self.assertEqual(self.get(parameter), own)

    def test_a_disabled_or_faulted_drive_does_not_move(self):
        r = self.r
        self.command(r.JOG_START, 0)
        self.assertEqual(self.after(2), 0)
        self.m.set_enable_input(True)
        self.command(r.JOG_START, 0)
        self.assertEqual(self.after(1), r.DEFAULT_VEL)
        self.m.raise_fault(4)
        self.assertEqual(self.get(r.FAULTS), 4)
        self.assertEqual(self.after(1), r.DEFAULT_VEL)
        self.command(r.JOG_START, 0)
        self.assertEqual(self.after(1), r.DEFAULT_VEL)
        self.put(r.FAULT_RESET, 1)
        self.assertEqual(self.get(r.FAULTS), 0)
        self.command(r.JOG_START, 2)
        self.assertEqual(self.after(1), 0)
        self.assertEqual(self.get(r.INPUT_LINES) & 1, 1)
        self.m.set_enable_input(False)
        self.assertEqual(self.after(1), 0)
        self.assertEqual(self.get(r.INPUT_LINES) & 1, 0)

    def test_a_travel_limit_faults_the_drive_which_counts_and_logs_it_until_cleared(self):
        from drivesim import regfaults as f
        r = self.r
        self.m.set_enable_input(True)

        def count(number):
            return self.get_at(f.COUNTS, number)

        def logged():
            return [(self.get_at(f.LOG_TYPE, n), self.get_at(f.LOG_POWER_UPS, n)) for n in range(3)]

        self.assertEqual(self.get(f.LOG_SIZE), f.LOG_ENTRIES)
        self.assertEqual(logged(), [(0, 0)] * 3)
        # The plus limit switch is on: a reverse jog runs, a forward one
        # faults the drive at once (Travel Fault +, bit 17, fault 7).
        self.m.axis.set_travel_limit("plus", True)
        self.command(r.JOG_START, 2)
        self.assertEqual(self.after(1), -r.DEFAULT_VEL)
        self.assertEqual(self.get(r.FAULTS), 0)
        self.command(r.JOG_START, 0)
        self.assertEqual(self.get(r.FAULTS), f.TRAVEL_PLUS_BIT)
        self.assertEqual(self.after(1), -r.DEFAULT_VEL, "the fault ended the motion")
        self.assertEqual((count(7), logged()), (1, [(7, 1), (0, 0), (0, 0)]))
        # A fault still active is not taken again; once reset, the minus
        # limit reached in motion is the newest entry.
        self.command(r.JOG_START, 0)
        self.assertEqual(count(7), 1)
        self.put(r.FAULT_RESET, 1)
        self.m.axis.set_travel_limit("plus", False)
        self.command(r.JOG_START, 2)
        self.after(1)
        self.m.axis.set_travel_limit("minus", True)
        self.assertEqual(self.get(r.FAULTS), f.TRAVEL_MINUS_BIT)
        self.assertEqual((count(7), count(8), logged()), (1, 1, [(8, 1), (7, 1), (0, 0)]))
        # A reset of the settings to their defaults leaves the history.
        self.put(r.ERASE_PARAMETER, 1)
        while self.get(r.ERASE_PARAMETER):
            pass
        self.assertEqual((count(7), count(8), logged()[0], self.get(f.LOG_SIZE)), (1, 1, (8, 1), f.LOG_ENTRIES))
        # The clears, each a pulse after the key, as the Faults page sends them.
        self.put(f.CLEAR_COUNTS, 1)
        self.put(f.CLEAR_COUNTS, 0)
        self.assertEqual((count(7), count(8)), (0, 0))
        self.assertEqual(logged()[0], (8, 1), "the log stays")
        self.put(f.CLEAR_LOG, 1)
        self.assertEqual(logged(), [(0, 0)] * 3)

    def test_the_bus_voltage_is_live_about_its_level(self):
        from drivesim import regfaults as f
        seen = {self.get(f.BUS) for _ in range(8)}
        self.assertGreater(len(seen), 1)
        self.assertTrue(all(abs(v - f.BUS_VOLTAGE) <= 1 for v in seen), seen)

    def get_at(self, key, n):
        a, count = self.addr(key, n)
        data = self.m.dispatch(bytes([1, 3]) + a.to_bytes(2, "big") + count.to_bytes(2, "big"))[3:]
        return int.from_bytes(data, "big", signed=True)


class AfterWarmStartTest(unittest.TestCase):
    """A parameter the drive changes itself some time after a warm start."""

    def read_mode(self, d):
        # Holding register of drive parameter 11.31.
        reply = d.handle(bytes([1, 3]) + (11 * 100 + 31 - 1).to_bytes(2, "big") + b"\x00\x01")
        return int.from_bytes(reply.data[3:5], "big")

    def test_the_value_comes_only_after_the_next_warm_start_and_its_wait(self):
        for wait_ms, taken in ((0, True), (60000, False)):
            with self.subTest(wait_ms=wait_ms):
                d = Device()
                d.regdev.set_value([0x5012, 0x200B], words(0))
                d.holding[11 * 100 + 31 - 1] = 2
                d.set_after_warm_start(0, 11, 31, 3, wait_ms)
                self.assertEqual(self.read_mode(d), 2)
                d.regdev.answer(words(0x5012, 0x200B, 5, 1))
                self.assertEqual(self.read_mode(d), 3 if taken else 2)
                self.assertEqual(len(d.after_warm_start), 0 if taken else 1)


if __name__ == "__main__":
    unittest.main()


class DiagHistoryTest(unittest.TestCase):
    """The diagnostic history: logs and counts as the pages read them, and
    the device's answer to the reset and clear commands."""

    def setUp(self):
        self.d = RegistryDevice()
        self.d.fill_history(faults=[(3, 1, 17, 1230, 1), (5, 0, 16, 1100, 0)], counts={3: 2, 5: 1},
                            trips=[(3, 405)], errors=[7], error_counts={7: 4})

    def read(self, *path):
        return self.d.answer(words(*path, 4))

    def test_logs_and_counts(self):
        self.assertEqual(self.read(0x5014, 0x2015), words(0x5014, 0x2015, 4, 2))
        self.assertEqual(self.read(0x5014, 0xA400, 0x2090), words(0x5014, 0xA400, 0x2090, 4, 0, 3))
        self.assertEqual(self.read(0x5014, 0xA400, 0x2092), words(0x5014, 0xA400, 0x2092, 4, 17))
        self.assertEqual(self.read(0x5019, 0x9C03, 0x20A2), words(0x5019, 0x9C03, 0x20A2, 4, 0, 2))
        self.assertEqual(self.read(0x5067, 0x8A00, 0x2230), words(0x5067, 0x8A00, 0x2230, 4, 3))
        self.assertEqual(self.read(0x5068, 0x8B07, 0x20A2), words(0x5068, 0x8B07, 0x20A2, 4, 0, 4))

    def test_commands(self):
        self.d.answer(words(0x5019, 0x22F3, 5, 0, 1))
        self.assertEqual(self.read(0x5019, 0x9C03, 0x20A2), words(0x5019, 0x9C03, 0x20A2, 4, 0, 0))
        self.d.answer(words(0x5014, 0x22F2, 5, 0, 1))
        self.assertEqual(self.read(0x5014, 0xA400, 0x2090), words(0x5014, 0xA400, 0x2090, 0x3C, 0x7100))
        self.assertEqual(self.read(0x5014, 0x2015), words(0x5014, 0x2015, 4, 0))
        # A write of 0 (the end of a pulse) changes nothing more.
        self.d.answer(words(0x5014, 0x22F2, 5, 0, 0))
        self.assertEqual([w[1] for w in self.d.take_writes()], ["00000001", "00000001", "00000000"])

    def test_a_fault_taken_is_counted_by_each_of_its_bits(self):
        for kind, obj, first in (("kor", 0x5019, 0x9C00), ("option", 0x5068, 0x8B00)):
            with self.subTest(kind):
                self.setUp()
                self.d.raise_fault(0b10100, kind)
                for n, expected in ((2, 1), (4, 1)) + (((3, 2),) if kind == "kor" else ()):
                    self.assertEqual(self.read(obj, first + n, 0x20A2),
                                     words(obj, first + n, 0x20A2, 4) + expected.to_bytes(4, "big"), n)


class CaptureTest(unittest.TestCase):
    """The data capture of the Graph object, as a graph page drives it."""

    G = 0x508E

    def setUp(self):
        from drivesim import regdev
        self.r = regdev
        self.d = RegistryDevice()
        self.d.install_graph(fill_reads=2)

    def write(self, rid, *ws):
        self.assertEqual(self.d.answer(words(self.G, rid, 5, *ws)), words(self.G, rid, 5))

    def read(self, rid):
        return self.d.answer(words(self.G, rid, 4))[6:]

    def test_an_armed_capture_fills_triggers_and_uploads_the_recorded_waveform(self):
        self.write(0x22CD, 0, 3)  # Channel1 source 3
        self.write(0x22D0, 0, 7)  # Channel4 source 7
        self.write(0x22D2, 0, 796)  # trigger on channel 2, offset 100
        self.write(0x22D5, 0)  # arm
        states = [int.from_bytes(self.read(0x22D6), "big") for _ in range(4)]
        self.assertEqual(states, [0, 0, 3, 3])
        self.assertEqual(self.d.graph_state(), {"sources": [3, 0, 0, 7], "location": 796, "armed": 1})
        for page in (0, 63):
            self.write(0x22CC, 0, page)
            data = self.read(0x22CB)
            self.assertEqual(int.from_bytes(data[:2], "big"), 128)
            body = data[2:]
            for k in range(32):
                b = body[4 * k:4 * k + 4]
                word = (b[2] * 256 + b[3]) * 65536 + (b[0] * 256 + b[1])
                i = 32 * page + k
                self.assertEqual(word, self.r.capture_word([3, 0, 0, 7][i % 4], i % 4, i // 4))
        self.assertEqual(self.r.capture_word(3, 0, 511), (3 << 16) | 1511)

    def test_forced_trigger_and_a_trigger_that_never_comes(self):
        self.write(0x22D5, 0)
        self.write(0x22D5, 2)
        self.assertEqual(int.from_bytes(self.read(0x22D6), "big"), 2)
        self.d.install_graph(fill_reads=0, never_trigger=True)
        self.write(0x22D5, 0)
        self.assertEqual([int.from_bytes(self.read(0x22D6), "big") for _ in range(3)], [1, 1, 1])

    def test_a_short_page(self):
        self.d.install_graph(page_bytes=127)
        self.write(0x22CC, 0, 0)
        self.assertEqual(int.from_bytes(self.read(0x22CB)[:2], "big"), 127)
