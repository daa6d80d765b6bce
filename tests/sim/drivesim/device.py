"""The simulated device: what it answers to each request.

A request is the application data unit without checksum or TCP header:
unit, function code, data. Device.handle() returns a Reply: bytes to send
(unit first), nothing (no answer), or a dropped connection.

Registers: drive parameter menu.parameter is holding register
menu * 100 + parameter - 1. The identification block is 15 input registers
from 9980. Option slots 1 to 3 carry their own parameter tables, reached
through the CMP channel (function 0x40).

Registry stream (function 0x5A, or CMP command 0x50): the device keeps, for
each port a host reaches it on (the serial line, its Ethernet port), the id of
the last block it accepted, the message it is receiving and the answer it is
sending, so that hosts online at once over both never mix their messages. A block is accepted when its Id2 (the
previous id) equals that id; its Id1 becomes the new one. Size 0 with Id1 1
and Id2 0 resets the sequence (and drops a half-received message). A block
shorter than the block size (240 plain, 80 inside CMP) ends the request
message, and so does a full block that ends a registry datagram (registry
mode "datagram"); other full blocks are acknowledged with an empty last block. The answer
to a message is sent in blocks; while more follow, status bit 0 is clear and
the host fetches the next block with a header-only packet.
"""
import threading
import time

from . import axis as axis_model
from . import bootloader, bus, flashloader, optmodule, options, regdesc, regdev, regflash, regmap

BLOCK_PLAIN = 240
BLOCK_CMP = 80

WARM_START = bytes([0x50, 0x12, 0x20, 0x0B, 0x00, 0x05, 0x00, 0x01])
STATUS_POLL = bytes([0x50, 0x06, 0x21, 0xB3, 0x00, 0x04])


def reg(menu, param):
    return menu * 100 + param - 1


class Reply:
    def __init__(self, data=None, drop=False, delay_ms=0, corrupt_crc=False):
        self.data = data
        self.drop = drop
        self.delay_ms = delay_ms
        self.corrupt_crc = corrupt_crc
        self.held = False  # sent only when the test releases it (fault "hold")
        self.generation = 0  # the device's fault generation when it was made


class Link:
    """What the drive keeps of one port's registry stream: the id of the last
    block it took, the message coming in, the answer going out, the last
    block with its answer (sent again if the block comes again) and the
    unfinished datagram a message ended with."""

    def __init__(self, last_id=0):
        self.last_id = last_id
        self.rx_message = bytearray()
        self.tx_pending = b""
        self.last_block = None
        self.last_answer = None
        self.partial = b""


class Device:
    def __init__(self, unit=1):
        self.lock = threading.RLock()
        # A register-mapped drive on the same line, at its own unit id.
        self.regmap = regmap.RegisterMap()
        # The registry datagrams' parameter store (registry_mode "datagram").
        self.regdev = regdev.RegistryDevice()
        self.unit = unit
        # The rate the drive speaks on the serial line once one was written
        # to it (bits per second); None: it answers at the rate it is spoken to.
        self.baud = None
        # Devices a test puts on the line, each at its own unit (bus.py).
        self.bus = bus.Bus()
        # Boot loaders at units of their own, and the broadcasts to them.
        self.boot = bootloader.BootLoaders()
        # The flash registers the drive itself answers for a firmware
        # upgrade over Modbus (flashloader.py; the Kor drives: drive_flash).
        self.drive_flash = None
        # The flash side of registry mode "flash" (regflash.py).
        self.regflash = regflash.RegistryFlash()
        self.holding = {}
        self.read_only = set()
        self.data_types = {}  # register -> CMP data type byte
        self.identity = [0x0B15, 1, 4, 21, 9, 0, 0x10, 0x4131, 0x2020, 0x4232, 0x2020, 7, 6, 0, 0]
        self.slots = {1: {}, 2: {}, 3: {}}  # slot -> {(menu, param): value}
        # Parameters the drive changes itself some time after its next warm
        # start (an operating mode it takes on restarting).
        self.after_warm_start = []  # [armed at, slot, menu, param, value, ms]
        self.faults = []
        # Counts the resets of the faults: a reply delayed before a reset is
        # never sent after it, so that a test's next case never reads it.
        self.generation = 0
        # Senders of the answers a "hold" fault keeps back until `release`.
        self.held = []
        self.log = []
        self.messages = []  # complete registry request messages (hex)
        self.replies = {}  # registry request prefix (bytes) -> answer (bytes)
        self.registry_mode = "echo"  # answer to unknown messages: "echo", "empty" or "datagram"
        self.warm_start_polls = 1
        self._polls = 0
        # The registry stream's state of each port (Link), by the key its
        # transport gives (None: requests handed in directly), and the id a
        # port's sequence starts at. The Ethernet port's state outlives a
        # connection: a host that connects again goes on where it stood.
        self.links = {}
        self._first_id = 0
        # The drive's enable input, as wired on a bench: None until a test
        # or a person switches it (control command `enable_input`); the
        # drive's enable status then follows it (follow_enable_input).
        self.enable_input = None
        self._defaults()

    @property
    def last_id(self):
        return self._first_id

    @last_id.setter
    def last_id(self, value):
        """The id of the last block taken, on every port (a test puts the
        sequence out of step)."""
        with self.lock:
            self._first_id = value
            for link in self.links.values():
                link.last_id = value

    @property
    def unit(self):
        return self._unit

    @unit.setter
    def unit(self, value):
        """The drive's address, which it also reports as Modbus.ModbusId."""
        self._unit = value
        self.regdev.set_value(regdev.MODBUS_ID, (value & 0xFFFF).to_bytes(2, "big"))

    # The values a Kor-3 drive reports while online (its status: motor and
    # master axis, faults, identity, graph trigger), with their sizes.
    KOR3_STATUS = (
        ((0x5006, 0x201E), 4), ((0x5006, 0x204E), 4), ((0x5006, 0x204F), 4), ((0x5006, 0x20A8), 2),
        ((0x5006, 0x2103), 4), ((0x5006, 0x2104), 4), ((0x5006, 0x2105), 4), ((0x5006, 0x2106), 4),
        ((0x5006, 0x2108), 4), ((0x5006, 0x2116), 4), ((0x5006, 0x21D2), 4), ((0x5006, 0x2532), 4),
        ((0x5006, 0x2533), 4), ((0x5006, 0x2534), 2),
        ((0x5019, 0x2069), 4), ((0x5019, 0x2078), 2), ((0x5019, 0x2524), 4),
        ((0x501B, 0x204E), 4), ((0x501B, 0x204F), 4), ((0x501B, 0x2104), 4), ((0x501B, 0x252A), 2),
        ((0x501B, 0x252B), 4),
        ((0x5022, 0x210A), 2), ((0x5022, 0x2149), 4), ((0x5022, 0x253E), 32),
        ((0x508E, 0x22D6), 4),
    )

    # The state of each of the drive's digital output lines (BitOut of
    # instance n of DriveOutput or ModuleOutput), off: the lamps of the
    # outputs page read them. A Kor-3 drive has three lines of its own and
    # its module four; a Vyx-P drive eight of its own.
    @staticmethod
    def output_lines(obj, count):
        return tuple(((obj, 0x9000 + n, 0x25E0), 2) for n in range(1, count + 1))

    # The state of each of its digital input lines (DebouncedBitIn of
    # instance n of DriveInput or ModuleInput), off: nothing is wired to them
    # on a bench. The wiring's lamps and the programs read them ("If
    # DriveInput.1 = On Then"). A Kor-3 drive has four lines of its own and
    # its module eight; a Vyx-P drive fifteen of its own.
    @staticmethod
    def input_lines(obj, count):
        return tuple(((obj, 0x8C00 + n, 0x2529), 2) for n in range(1, count + 1))

    def as_new_kor3(self):
        """The drive a new Kor-3 project is made for: a Kor-3 module (code 5)
        in drive type 1 of subgroup 1, base interface revision 34, revision
        36; at rest (axis and program states, warm-start command and the
        motion state word all 0), with its own items, its axis model
        (axis.py): it moves when commanded, and its data capture (the Graph
        object, regdev.py)."""
        self.identity = [0x0B15, 1, 1, 1, 5, 0, 0, 0x4131, 0x2020, 0x4232, 0x2020, 34, 36, 0, 0]
        for path, size in (((0x5006, 0x206A), 4), ((0x500A, 0x206B), 2), ((0x5012, 0x2025), 4),
                           ((0x5012, 0x200B), 4), ((0x5006, 0x2010), 4), ((0x5022, 0x2192), 4)) + self.KOR3_STATUS + \
                self.output_lines(0x5105, 3) + self.output_lines(0x5009, 4) + \
                self.input_lines(0x5020, 4) + self.input_lines(0x5008, 8):
            self.regdev.set_value(path, bytes(size))
        self.regdev.install_axis()
        self.regdev.install_graph()
        self.publish_identity()
        self.drive_flash_on()

    # The flash registers of a Kor drive's own firmware upgrade: the module's
    # boot loader, programming revision 3, base 9700, format 3 in sectors of
    # 64 words (tests/fixtures/fwimage holds an image it takes).
    FLASH_FORMAT, FLASH_SECTOR_WORDS = 3, 64

    def drive_flash_on(self):
        self.drive_flash = flashloader.FlashLoader(self.unit, revision=3, subgroup=self.identity[2],
                                                   option1=self.identity[4], base=9700,
                                                   sector_words=self.FLASH_SECTOR_WORDS, fmt=self.FLASH_FORMAT)
        self.drive_flash.on_end = self._flashed

    def _flash_claims(self, adu):
        """Whether a request to the drive reaches its flash registers: the
        enable word (input register 9994 alone), the block from 9700 and the
        protocol revisions at 9996 to 9999 (holding registers)."""
        if self.drive_flash is None or len(adu) < 6:
            return False
        fn, first = adu[1], int.from_bytes(adu[2:4], "big")
        count = 1 if fn == 6 else int.from_bytes(adu[4:6], "big")
        if fn == 4:
            return first == 9993 and count == 1
        if fn not in (3, 6, 16):
            return False
        last = first + max(count, 1) - 1
        return 9699 <= first and last < 9800 or 9995 <= first and last < 9999

    def _flashed(self, image):
        """The end of an update (command 4): the drive restarts with the
        firmware it was sent. An image that names this drive (product subgroup
        and option 1 id at bytes 10 and 11, as a module image does) gives the
        module its revision from bytes 20 to 23."""
        with self.lock:
            if len(image) < 24 or list(image[10:12]) != [self.identity[2], self.identity[4]]:
                return
            rev = image[20:24]
            self.identity[9] = rev[0] << 8 | rev[1]
            self.identity[10] = rev[2] << 8 | rev[3]
        self.publish_identity()

    # Where the drive reports its identity in its registry (ProductRevInfo):
    # the firmware part numbers (texts of 32 characters) and revisions.
    DRIVE_FW_PART, DRIVE_FW_REV = (0x5022, 0x253E), (0x5022, 0x210A)
    MODULE_FW_PART, MODULE_FW_REV = (0x5022, 0x2143), (0x5022, 0x2141)
    RK_SOFTWARE_VERSION, RK_SOFTWARE_SUBVERSION = (0x5045, 0x223F), (0x5045, 0x2240)

    def publish_identity(self):
        """The registry items that tell the drive's identity agree with what
        the drive gives elsewhere, derived here alone: with an identification
        block, each firmware revision item holds the revision's two
        characters (the block's high word, "A1" of "A1  "), and each part
        number names the product and that revision; the option module's drive,
        which has no block, reports its firmware word (11.29, 106 = 1.06) as
        version and sub-version and as the drive's revision, and its module's
        firmware word (17.2) as the module's revision, each part number
        naming the word's hundreds and the rest."""
        r = self.regdev

        def text(path, value):
            r.set_value(list(path), value.encode("ascii")[:32].ljust(32, b"\0"))

        def word(path, value):  # at the size the drive holds the item
            held = r.get_value(list(path))
            r.set_value(list(path), (value & 0xFFFF).to_bytes(len(held) if held else 2, "big"))

        with self.lock:
            if self.identity:
                group, subgroup, product, option1 = self.identity[1:5]
                for part, rev, high, name in ((self.DRIVE_FW_PART, self.DRIVE_FW_REV, self.identity[7], "%d%d%02d" % (
                        group, subgroup, product)), (self.MODULE_FW_PART, self.MODULE_FW_REV, self.identity[9],
                                                     "M%02d" % option1)):
                    word(rev, high)
                    chars = bytes([high >> 8, high & 0xFF]).decode("latin-1").strip()
                    text(part, "FW%s-%s" % (name, chars))
            else:
                version, sub = divmod(self.holding.get(reg(11, 29), 0), 100)
                word(self.RK_SOFTWARE_VERSION, version)
                word(self.RK_SOFTWARE_SUBVERSION, sub)
                module = self.holding.get(reg(17, 2), 0)
                word(self.MODULE_FW_REV, module)
                text(self.MODULE_FW_PART, "FWM%02d-%d" % (module // 100, module % 100))
                drive = self.holding.get(reg(11, 29), 0)
                word(self.DRIVE_FW_REV, drive)
                text(self.DRIVE_FW_PART, "FW%02d-%d" % (drive // 100, drive % 100))

    def as_new_kor4(self):
        """The drive a new Kor-4 project is made for: the Kor-3 drive of
        `as_new_kor3` carrying the Kor-4 module (code 6) instead, with the
        same revisions, items and axis."""
        self.as_new_kor3()
        self.identity[4] = 6
        self.publish_identity()

    def as_register_mapped(self, kind):
        """The register-mapped drive of the kind at unit 1 (regmap.as_kind);
        this drive steps aside to the last address, out of a scanner's
        usual range."""
        self.unit = 247
        self.regmap.as_kind(kind)

    def as_new_vyxp(self):
        """The drive a new Vyx-P project is made for: a Vyx-P drive, drive
        type 1 (Vyx202) of subgroup 5 with option 1 id 6, at the Kor-3 drive's
        revisions, at rest, with the same items, axis and data capture, and
        its own fault bitmaps (Fault.FaultBitmap1 and 2) and the sub-faults its
        fault report reads clear. It holds no application yet: the interface
        revision of its application (ProductRevInfo.RegistryRevision, which an
        upload reads first) is 0 until a download sends one."""
        self.as_new_kor3()
        self.identity[2:5] = [5, 1, 6]
        self.publish_identity()
        self.regdev.set_value((0x5022, 0x21C3), bytes(2))
        self.regdev.set_value(axis_model.FAULT_ITEMS["vyxp"][0], bytes(4))
        # The rest of what its fault report reads, clear: Fault.FaultBitmap2
        # and the sub-fault of faults 39, 30, 9 and 50
        # (Fault.FaultInstance#n.SubFault).
        self.regdev.set_value((axis_model.FAULT, 0x2523), bytes(4))
        for n in (39, 30, 9, 50):
            self.regdev.set_value((axis_model.FAULT, 0x9C00 + n), bytes(2))
            self.regdev.set_value((axis_model.FAULT, 0x9C00 + n, 0x20C6), bytes(4))
        # Its eight output lines, and its torque limit off
        # (MotorAxis.TorqueLimitEnable), which the torque page's lamp reads.
        for path, size in self.output_lines(0x5105, 8) + self.input_lines(0x5020, 15) + (((0x5006, 0x2035), 2),):
            self.regdev.set_value(path, bytes(size))

    def registry_view(self):
        """The drive's description of its registry (regdesc): by the family and
        interface revision its identity names; the option module's drive, which
        has no identity block, by the module's."""
        with self.lock:
            if getattr(self, "option_module", None) is not None:
                mask, revision = 0x4, optmodule.INTERFACE_REV
            elif len(self.identity) > 12:
                mask, revision = regdesc.family_of(self.identity), self.identity[12]
            else:
                return None
            return regdesc.database().view(mask, revision) if mask else None

    def fault_kind(self):
        """Where the drive reports its faults, by what it says it is: the
        option module's drive has no identity block, the Vyx-P drive is of
        subgroup 5 with option 1 id 6 (a Kor-4 module, of subgroup 1, has
        that id too), every other drive reports as the Kor drives do."""
        with self.lock:
            if not self.identity:
                return "option"
            vyx = len(self.identity) > 4 and self.identity[2] == 5 and self.identity[4] == 6
            return "vyxp" if vyx else "kor"

    def _defaults(self):
        for (m, p), v in {
            (11, 16): 0, (11, 23): 1, (11, 29): 106, (6, 50): 0, (15, 1): 0, (16, 1): 410,
            (17, 1): 303, (99, 15): 0, (11, 32): 80, (11, 33): 400, (1, 1): 1500, (6, 1): 42,
            # The Ethernet module of slot 2: firmware 1.10, address 127.0.0.1,
            # priority switch off.
            (16, 2): 110, (16, 10): 127, (16, 11): 0, (16, 12): 0, (16, 13): 1, (16, 37): 0,
        }.items():
            self.holding[reg(m, p)] = v
        self.slots[3].update({(15, 1): 303, (15, 51): 2, (1, 1): 7})
        # The serial numbers as the device scanner reads them: texts in
        # holding registers, two characters a register, the first in the
        # high byte, padded with blanks (the drive's 16 characters from
        # 99.03, its module's 12 from 99.57).
        for menu_param, number, size in (((99, 3), axis_model.DRIVE_SERIAL_NUMBER, 16),
                                         ((99, 57), axis_model.MODULE_SERIAL_NUMBER, 12)):
            text = str(number).ljust(size).encode("ascii")
            for i in range(0, size, 2):
                self.holding[reg(*menu_param) + i // 2] = text[i] << 8 | text[i + 1]
            self.read_only.update(range(reg(*menu_param), reg(*menu_param) + size // 2))

    # ----- faults -------------------------------------------------------

    def clear_faults(self):
        with self.lock:
            self.faults.clear()
            self.generation += 1
        self.release()  # the answers held are dropped: no longer due

    def hold(self, send):
        """Keeps an answer back: send() sends it (if still due) on release."""
        with self.lock:
            self.held.append(send)

    def release(self):
        """Sends the answers held, in the order they were taken; their count."""
        with self.lock:
            sends, self.held = self.held, []
        for send in sends:
            send()
        return len(sends)

    def still_due(self, reply):
        """A delayed reply is sent only when no reset came in between."""
        with self.lock:
            return reply.generation == self.generation

    def add_fault(self, spec):
        """spec: kind (timeout, drop, exception, delay, hold, crc, short, long,
        wrong_unit, wrong_function, cmp_status, bad_block_id, bad_size,
        mismatched_ids, more_forever),
        optional fn (function code), cls (CMP class), contains (hex: bytes
        the request holds, such as a registry path), skip (matching requests
        to let through first), count (how many to hit; -1 = forever), and the
        kind's value: code, ms, length, status, unit, function."""
        f = dict(spec)
        f.setdefault("count", 1)
        f.setdefault("skip", 0)
        with self.lock:
            self.faults.append(f)

    def _take_fault(self, adu, kinds):
        fn = adu[1] if len(adu) > 1 else None
        cls = adu[4] if fn == 0x40 and len(adu) > 4 else None
        for f in self.faults:
            if f["kind"] not in kinds or f["count"] == 0:
                continue
            if "fn" in f and f["fn"] != fn:
                continue
            if "cls" in f and f["cls"] != cls:
                continue
            if "contains" in f and bytes.fromhex(f["contains"]) not in adu:
                continue
            if f["skip"] > 0:
                f["skip"] -= 1
                continue
            if f["count"] > 0:
                f["count"] -= 1
            return f
        return None

    # ----- requests -----------------------------------------------------

    def set_after_warm_start(self, slot, menu, param, value, ms):
        with self.lock:
            self.after_warm_start.append([time.monotonic(), slot, menu, param, value, ms])

    def settle(self):
        """Takes the parameters whose time after a warm start has come."""
        with self.lock:
            optmodule.settle(self)
            self.follow_enable_input()
            t = self.regdev.last_warm_start
            if t is None or not self.after_warm_start:
                return
            now = time.monotonic()
            waiting = []
            for armed, slot, menu, param, value, ms in self.after_warm_start:
                if t > armed and now >= t + ms / 1000.0:
                    if slot == 0:
                        self.holding[reg(menu, param)] = value & 0xFFFF
                    else:
                        self.slots.setdefault(slot, {})[(menu, param)] = value
                else:
                    waiting.append([armed, slot, menu, param, value, ms])
            self.after_warm_start = waiting

    def set_enable_input(self, on):
        with self.lock:
            self.enable_input = bool(on)
            self.follow_enable_input()

    def follow_enable_input(self):
        """The drive's enable status follows its enable input, once that was
        switched: enabled while the input is on and no fault is active. The
        drive with the option module reports it as its parameter 8.09 too."""
        if self.enable_input is None:
            return
        r = self.regdev
        with r.lock:
            if r.axis:
                enabled = r.axis.follow_enable_input(r.store, self.enable_input)
            else:
                enabled = self.enable_input
                r.set_value(list(regdev.DRIVE_ENABLE_STATUS), int(enabled).to_bytes(2, "big"))
        if getattr(self, "option_module", None):
            self.holding[reg(8, 9)] = int(enabled)

    def handle(self, adu: bytes, ahead=False, link=None) -> Reply:
        """ahead: the request came before the answer to the one before it
        went out (the client did not wait for that answer). link: the port
        the request came in on ("rtu", "tcp"; None: handed in directly)."""
        with self.lock:
            self.settle()
            self.log.append({"frame": adu.hex(), "ahead": True} if ahead else {"frame": adu.hex()})
            if len(adu) < 2:
                return Reply()
            if self.bus.owns(adu[0]):
                data, spoil = self.bus.answer(adu)
                return Reply(data, corrupt_crc=spoil)
            drive = not self.bus.alone and adu[0] in (self.unit, self.regmap.unit)
            if not drive and not self.boot.serves(adu[0]):
                return Reply()
            if drive and self.regdev.is_rebooting():
                # Restarting after a warm start: the line goes, nothing answers.
                return Reply(drop=True)
            f = self._take_fault(adu, {"timeout", "drop", "exception", "delay", "hold", "crc"})
            if f:
                kind = f["kind"]
                if kind == "timeout":
                    return Reply()
                if kind == "drop":
                    return Reply(drop=True)
                if kind == "exception":
                    return Reply(bytes([adu[0], adu[1] | 0x80, f.get("code", 4)]))
            reply = self._dispatch(adu, link)
            self.follow_enable_input()  # a fault raised or reset by this request
            if self.regdev.new_unit is not None:
                # The drive answers this request, then only at its new address.
                self.unit = self.regdev.new_unit
                self.regdev.new_unit = None
            if self.regdev.new_baud is not None:
                # Likewise it then speaks only at its new rate.
                self.baud = self.regdev.new_baud
                self.regdev.new_baud = None
            if reply is not None:
                g = self._take_fault(adu, {"short", "long", "wrong_unit", "wrong_function"})
                if g and g["kind"] == "short":
                    reply = reply[: g.get("length", len(reply) - 1)]
                elif g and g["kind"] == "long":
                    reply = reply + b"\x00"
                elif g and g["kind"] == "wrong_unit" and reply:
                    # Another unit's answer (the unit given, else the next).
                    reply = bytes([g.get("unit", (reply[0] + 1) & 0xFF)]) + reply[1:]
                elif g and g["kind"] == "wrong_function" and len(reply) > 1:
                    # The answer of another function (given, else the request's + 1).
                    reply = reply[:1] + bytes([g.get("function", (reply[1] + 1) & 0x7F)]) + reply[2:]
            r = Reply(reply)
            r.generation = self.generation
            if f and f["kind"] == "delay":
                r.delay_ms = f.get("ms", 100)
            r.held = bool(f and f["kind"] == "hold")
            if f and f["kind"] == "crc":
                r.corrupt_crc = True
            return r

    def _exc(self, adu, code):
        return bytes([adu[0], adu[1] | 0x80, code])

    def _dispatch(self, adu, link=None):
        if self.boot.serves(adu[0]):
            return self.boot.take(adu)
        if adu[0] == self.unit and self._flash_claims(adu):
            self.drive_flash.enable = 1 if self.enable_input else 0
            return self.drive_flash.take(adu)
        if adu[0] == self.regmap.unit:
            return self.regmap.dispatch(adu)
        fn = adu[1]
        mapped = self._mapped(adu)
        if mapped is not None:
            return mapped
        if fn in (3, 4):
            if len(adu) != 6:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if qty < 1 or qty > 125:
                return self._exc(adu, 3)
            values = []
            for a in range(addr, addr + qty):
                if fn == 4:
                    if not 9980 <= a < 9980 + len(self.identity):
                        return self._exc(adu, 2)
                    values.append(self.identity[a - 9980])
                else:
                    if a not in self.holding:
                        return self._exc(adu, 2)
                    values.append(self.holding[a])
            body = b"".join((v & 0xFFFF).to_bytes(2, "big") for v in values)
            return bytes([adu[0], fn, len(body)]) + body
        if fn == 6:
            if len(adu) != 6:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            if addr in self.read_only:
                return self._exc(adu, 2)
            self.holding[addr] = int.from_bytes(adu[4:6], "big")
            options.after_write(self, addr, self.holding[addr])
            return bytes(adu)
        if fn == 16:
            addr = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if len(adu) != 7 + 2 * qty or adu[6] != 2 * qty:
                return self._exc(adu, 3)
            for i in range(qty):
                self.holding[addr + i] = int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big")
            return bytes(adu[:6])
        if fn == 0x5A:
            return self._stream(adu, False, link)
        if fn == 0x40:
            return self._cmp(adu, link)
        return self._exc(adu, 1)

    def _mapped(self, adu):
        """A read of the addresses the downloaded Modbus map gives variables
        (coils, discrete inputs, input and holding registers: functions 1, 2,
        4 and 3 at Modbus addresses 1, 10001, 30001 and 40001 on), answered
        with the variables' values; None for any other request."""
        areas = {1: 1, 2: 10001, 4: 30001, 3: 40001}
        fn = adu[1]
        if fn not in areas or len(adu) != 6:
            return None
        addr = int.from_bytes(adu[2:4], "big")
        qty = int.from_bytes(adu[4:6], "big")
        if qty < 1 or qty > (2000 if fn in (1, 2) else 125):
            return None
        values = self.regdev.mapped(areas[fn] + addr, qty, bits=fn in (1, 2))
        if values is None:
            return None
        if fn in (1, 2):
            body = bytearray((qty + 7) // 8)
            for i, v in enumerate(values):
                body[i // 8] |= v << (i % 8)
            body = bytes(body)
        else:
            body = b"".join((v & 0xFFFF).to_bytes(2, "big") for v in values)
        return bytes([adu[0], fn, len(body)]) + body

    # ----- CMP channel --------------------------------------------------

    def _param(self, slot, menu, param):
        if slot == 0:
            return self.holding.get(reg(menu, param))
        return self.slots.get(slot, {}).get((menu, param))

    def _cmp(self, adu, link=None):
        if len(adu) < 8:
            return self._exc(adu, 3)
        slot, cls, cmd = adu[2], adu[4], adu[7]
        if cls == 0x01 and cmd == 0x50:
            return self._stream(adu, True, link)
        if cls == 0x01 and cmd in options.FILE_COMMANDS:
            return options.class1(self, adu)
        if cmd != 0x01 or cls not in (0x10, 0x11):
            return self._exc(adu, 1)
        status = 1
        param, menu = adu[8], adu[9]
        value, dtype = 0, 0
        if cls == 0x10:
            if len(adu) != 11:
                return self._exc(adu, 3)
            v = self._param(slot, menu, param)
            if v is None:
                status = 2
            else:
                value = v
                dtype = self.data_types.get((slot, menu, param), 4)
        else:
            if len(adu) != 16:
                return self._exc(adu, 3)
            value = int.from_bytes(adu[12:16], "little")
            if self._param(slot, menu, param) is None or (slot == 0 and reg(menu, param) in self.read_only):
                status = 2
            elif slot == 0:
                self.holding[reg(menu, param)] = value & 0xFFFF
            else:
                self.slots[slot][(menu, param)] = value
            dtype = adu[11]
        f = self._take_fault(adu, {"cmp_status"})
        if f:
            status = f.get("status", 2)
        return bytes([adu[0], 0x40, slot, 0, cls, status, 0, cmd, param, menu, 0, dtype]) + (
            value & 0xFFFFFFFF).to_bytes(4, "little")

    # ----- registry stream ----------------------------------------------

    def _stream(self, adu, cmp, key):
        link = self.links.get(key)
        if link is None:
            link = self.links[key] = Link(self._first_id)
        hdr = 12 if cmp else 6
        if len(adu) < hdr:
            return self._exc(adu, 3)
        status, id1, id2, size = adu[hdr - 4], adu[hdr - 3], adu[hdr - 2], adu[hdr - 1]
        payload = bytes(adu[hdr:])
        block = BLOCK_CMP if cmp else BLOCK_PLAIN
        self.log[-1].update({"block": [id1, id2, size], "payload": payload.hex(), "cmp": cmp})
        if size != len(payload):
            return self._exc(adu, 3)

        def answer(st, rid1, rid2, data=b""):
            link.last_answer = (st, rid1, rid2, data)
            f = self._take_fault(adu, {"bad_block_id", "bad_size", "mismatched_ids", "more_forever", "echo_previous"})
            size_byte = len(data)
            if f:
                if f["kind"] == "bad_block_id":
                    rid1 = rid2 = (rid1 - 1) & 0xFF
                elif f["kind"] == "bad_size":
                    size_byte = (size_byte + 1) & 0xFF
                elif f["kind"] == "mismatched_ids":
                    rid2 = (rid2 + 1) & 0xFF
                elif f["kind"] == "more_forever":
                    st = 0
                elif f["kind"] == "echo_previous":
                    rid2 = (rid2 - 1) & 0xFF
            head = bytes(adu[:8]) if cmp else bytes(adu[:2])
            self.log[-1]["answer"] = len(data)
            return head + bytes([st, rid1, rid2, size_byte]) + data

        if size == 0 and id1 == 1 and id2 == 0:
            link.last_id = 1
            link.rx_message.clear()
            link.tx_pending = b""
            link.last_block = None
            self.regdev.reset_stream(link)
            self.log[-1]["reset"] = True
            return answer(1, 1, 1)
        block_key = (cmp, id1, id2, payload)
        if link.last_block and link.last_block[0] == block_key:
            # The block just taken, sent again (its answer was lost): the
            # same answer again.
            return answer(*link.last_block[1])
        taken = id2 == link.last_id and id1 != 0
        reply = self._stream_block(link, answer, id1, id2, size, payload, block)
        link.last_block = (block_key, link.last_answer) if taken else None
        return reply

    def _stream_block(self, link, answer, id1, id2, size, payload, block):
        if id2 != link.last_id or id1 == 0:
            # Out of step: the device names the last block it took.
            return answer(1, link.last_id, link.last_id)
        link.last_id = id1
        if size == 0 and link.tx_pending:
            return self._next_chunk(link, answer, id1, block)
        link.rx_message += payload
        if size == block and not (self.registry_mode == "datagram" and self.regdev.ends_whole(link.rx_message, link)):
            return answer(1, id1, id1)
        message = bytes(link.rx_message)
        link.rx_message.clear()
        self.messages.append(message.hex())
        link.tx_pending = self._answer_message(message, link)
        return self._next_chunk(link, answer, id1, block)

    def _next_chunk(self, link, answer, rid, block):
        if self.regdev.answer_chunk > 0:
            block = min(block, self.regdev.answer_chunk)
        chunk, link.tx_pending = link.tx_pending[:block], link.tx_pending[block:]
        return answer(0 if link.tx_pending else 1, rid, rid, chunk)

    def _answer_message(self, message, link=None):
        if self.registry_mode == "flash":
            answer = self.regflash.answer(message)
            if answer is not None:
                return answer
        if message == WARM_START:
            self._polls = 0
            return message[:2]
        if message == STATUS_POLL:
            self._polls += 1
            started = 1 if self._polls >= self.warm_start_polls else 0
            return STATUS_POLL + bytes([0, started])
        best = None
        for prefix, answer in self.replies.items():
            if message.startswith(prefix) and (best is None or len(prefix) > len(best)):
                best = prefix
        if best is not None:
            return self.replies[best]
        if self.registry_mode == "datagram":
            self.regdev.view = self.registry_view()
            return self.regdev.answer(message, link)
        return message if self.registry_mode == "echo" else b""
