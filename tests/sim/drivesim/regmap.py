"""A register-mapped drive on the same line as the drive of device.py.

It answers its own unit id (2 unless set otherwise) and offers its
parameters only as Modbus data: coils (functions 1, 5), discrete inputs (2),
input registers (4) and holding registers (3, 6, 16). The map holds only the
addresses listed below; any request that touches another address gets
exception 2, a quantity outside the protocol's limits or a coil value other
than 0xFF00/0x0000 exception 3, any other function exception 1.

Addresses are the protocol's (0-based): coil 0 is the first coil.

Pre-configuration (set with roles()): holding registers given as
"guarded" take writes only while the "key" register holds KEY_VALUE
(otherwise exception 4); writing a non-zero value to the "erase" or "save"
register starts a job that ends after `busy_reads` reads of it, which then
read 0: erase puts every guarded register back to its default, save keeps a
copy of the holding registers in `saved`. Every value written to the key
register is kept in `key_writes`.
"""

import time

from . import regfaults

# The guard value shared with the host.
KEY_VALUE = 0x5A3C

TABLES = ("coils", "inputs", "input_registers", "holding")

# Beside the registers above, the drive holds its parameters where the
# register map of its description data (regdesc.Database.registers) puts
# them, each at its default: a value over its registers big-endian, an
# instance kind's parameters for each of its instances. An erase puts them
# back to their defaults. Those maps start at register 1000, clear of the
# registers above.

# The drives of the register-mapped families a new project of each is made
# for (as_kind): the identity block's product sub-group, product id and
# option ids, and the Quadrel interface revision, base and module. The Kor-2
# module sits on an Ovd drive (sub-group 3), the drive the device scanner
# lists for a Kor-2 project.
KINDS = {
    "vyxb": (5, 1, 1, 0, 0, 34, 34),
    "vyxi": (5, 1, 4, 0, 0, 34, 34),
    "vyxidn": (5, 1, 4, 2, 1, 34, 34),
    "wyb": (2, 1, 1, 0, 0, 34, 34),
    "wyi": (2, 1, 4, 0, 0, 34, 34),
    "wyidn": (2, 1, 8, 2, 1, 34, 34),
    "kor2": (3, 11, 4, 0, 0, 30, 34),
    "ovm": (3, 11, 1, 0, 0, 34, 34),
}
# The parameters that play a role in a pre-configuration, by (object id,
# parameter id): the key (Setup.ModulePrivilegedKey), the erase to the
# defaults (NVM.UpdatePredefinedSetup) and the save (NVM.WriteRAMtoNVM).
KEY_PARAMETER = (0x50A9, 0x2383)
ERASE_PARAMETER = (0x50A2, 0x23B2)
SAVE_PARAMETER = (0x50A2, 0x23B5)
# The drive's own Modbus address (Setup.ModbusId): the unit it answers at,
# which a reset to the defaults keeps.
MODBUS_ID_PARAMETER = (0x50A9, 0x20DF)
# The drive's firmware revision (ProductRevInfo.DriveFirmwareRevision): the
# revision's two characters, as the identity block's high word gives them.
FIRMWARE_REVISION_PARAMETER = (0x5022, 0x210A)
# The Vyx drives' shunt resistance (Setup.ShuntResistance, ohm) and what a
# Vyx drive holds there as it comes. Derived here: no data give a drive's
# own value, and the least resistance a Vyx drive takes is 20 to 33 ohm by
# its drive type, so the drive holds 33, which every Vyx drive type takes.
SHUNT_PARAMETER = (0x50A9, 0x20F8)
VYX_SHUNT_AS_IT_COMES = 33


def _described():
    """The described registers: {register: default word}, and the register
    of each (object id, parameter id) of no instance kind, its registers and
    its instances' increment."""
    from . import regdesc
    db = regdesc.database()
    words, first = {}, {}
    for key, (start, count, step, _type, default) in db.registers.items():
        value = (int(default) & ((1 << (16 * count)) - 1)) if count <= 2 else 0
        data = value.to_bytes(2 * count, "big")
        for n in range(db.register_instances if step else 1):
            base = start - 40001 + n * step
            for i in range(count):
                words[base + i] = int.from_bytes(data[2 * i:2 * i + 2], "big")
        first[key] = start - 40001
    return words, first, {k: (v[0] - 40001, v[1], v[2], v[3]) for k, v in db.registers.items()}


class RegisterMap:
    def __init__(self, unit=2):
        self.unit = unit
        # Coils 0-31 and discrete inputs 0-31; input registers 0-63 and
        # holding registers 0-199 with a recognisable pattern.
        self.coils = {a: 0 for a in range(32)}
        self.inputs = {a: a % 2 for a in range(32)}
        self.input_registers = {a: 0x3000 + a for a in range(64)}
        self.holding = {a: 0x4000 + a for a in range(200)}
        self.roles = {}
        self.guarded = set()
        self.busy_reads = 1
        self.jobs = {}
        self.saved = None
        self.key_writes = []
        self.defaults, self.described, self.layout = _described()
        from . import regdesc
        self.instances = regdesc.database().register_instances
        self.axis = None  # the moving axis of a drive of a kind (as_kind)
        self.faults = 0
        self.kept = set()  # registers of the drive's own that the erase leaves as they are
        for a, v in self.defaults.items():
            self.holding.setdefault(a, v)

    def as_kind(self, kind):
        """The drive a new project of the kind is made for, at unit 1: its
        identity block (input registers 9980 to 9994) and serial numbers,
        its enable input off, and the key, erase and save of its own map
        (each a 32-bit parameter: the low word carries the value)."""
        sub, product, opt1, opt2, opt3, base, module = KINDS[kind]
        self.unit = 1
        ident = [0x0B15, 1, sub, product, opt1, opt2, opt3, 0x4131, 0x2020, 0x4232, 0x2020, base, module, 0, 0]
        for i, v in enumerate(ident):
            self.input_registers[9980 + i] = v
        self._hold_own(FIRMWARE_REVISION_PARAMETER, ident[7])
        for first, text in ((9956, b"RM0000000001"), (9902, b"RD00000001\0\0\0\0\0\0")):
            for i in range(len(text) // 2):
                self.holding[first + i] = int.from_bytes(text[2 * i:2 * i + 2], "big")
        self.inputs[0] = 0
        self._hold_address()
        if sub == 5:
            self._hold_own(SHUNT_PARAMETER, VYX_SHUNT_AS_IT_COMES)
        self.set_roles(key=self.described[KEY_PARAMETER] + 1, erase=self.described[ERASE_PARAMETER] + 1,
                       save=self.described[SAVE_PARAMETER] + 1, busy_reads=2)
        self.axis = Axis(self)

    def _hold_address(self):
        """Setup.ModbusId holds the unit the drive answers at, also as its default."""
        self._hold_own(MODBUS_ID_PARAMETER, self.unit)

    def _hold_own(self, parameter, value):
        """The parameter holds the drive's own value, also as its default."""
        if parameter not in self.layout:
            return
        first, count, _step, _type = self.layout[parameter]
        data = (value & ((1 << 16 * count) - 1)).to_bytes(2 * count, "big")
        for i in range(count):
            word = int.from_bytes(data[2 * i:2 * i + 2], "big")
            self.holding[first + i] = word
            self.defaults[first + i] = word

    def set_roles(self, key=None, erase=None, save=None, guarded=(), busy_reads=1):
        self.roles = {k: v for k, v in (("key", key), ("erase", erase), ("save", save)) if v is not None}
        self.guarded = set(guarded)
        self.busy_reads = busy_reads

    def _write_allowed(self, addrs):
        key = self.roles.get("key")
        if key is None or not self.guarded.intersection(addrs):
            return True
        return self.holding.get(key) == KEY_VALUE

    def _written(self, addr, val):
        if addr == self.roles.get("key"):
            self.key_writes.append(val)
        if val and addr in (self.roles.get("erase"), self.roles.get("save")):
            self.jobs[addr] = self.busy_reads

    def _read(self, addr):
        if addr in self.jobs:
            self.jobs[addr] -= 1
            if self.jobs[addr] <= 0:
                del self.jobs[addr]
                self.holding[addr] = 0
                if addr == self.roles.get("erase"):
                    for a in self.guarded:
                        self.holding[a] = 0x4000 + a
                    # The described parameters go back to their defaults,
                    # but the roles' own registers keep their handshake and
                    # the drive keeps its own history and readings.
                    roles = set(self.roles.values())
                    for a, v in self.defaults.items():
                        if a not in roles and a + 1 not in roles and a not in self.kept:
                            self.holding[a] = v
                else:
                    self.saved = dict(self.holding)

    def table(self, name):
        if name not in TABLES:
            raise ValueError("unknown table " + str(name))
        return getattr(self, name)

    @staticmethod
    def _exc(adu, code):
        return bytes([adu[0], adu[1] | 0x80, code])

    def dispatch(self, adu):
        if self.axis:
            self.axis.settle()
            self.axis.capture.advance()
        answer = self._dispatch(adu)
        if self.axis and adu[1] in (6, 16) and not answer[1] & 0x80:
            first = int.from_bytes(adu[2:4], "big")
            count = 1 if adu[1] == 6 else int.from_bytes(adu[4:6], "big")
            self.axis.written(range(first, first + count))
        return answer

    def set_enable_input(self, on):
        """The drive's enable input (discrete input 0), as it is wired on a bench."""
        self.inputs[0] = 1 if on else 0
        if self.axis:
            self.axis.settle()

    def raise_fault(self, bits):
        if self.axis:
            self.axis.fault(bits)

    def _dispatch(self, adu):
        fn = adu[1]
        if fn in (1, 2, 3, 4, 5, 6):
            if len(adu) != 6:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            val = int.from_bytes(adu[4:6], "big")
        if fn in (1, 2):
            if not 1 <= val <= 2000:
                return self._exc(adu, 3)
            t = self.coils if fn == 1 else self.inputs
            if any(a not in t for a in range(addr, addr + val)):
                return self._exc(adu, 2)
            body = bytearray((val + 7) // 8)
            for i in range(val):
                if t[addr + i]:
                    body[i // 8] |= 1 << (i % 8)
            return bytes([adu[0], fn, len(body)]) + bytes(body)
        if fn in (3, 4):
            if not 1 <= val <= 125:
                return self._exc(adu, 3)
            t = self.holding if fn == 3 else self.input_registers
            if any(a not in t for a in range(addr, addr + val)):
                return self._exc(adu, 2)
            if fn == 3:
                for a in range(addr, addr + val):
                    self._read(a)
            body = b"".join((t[a] & 0xFFFF).to_bytes(2, "big") for a in range(addr, addr + val))
            return bytes([adu[0], fn, len(body)]) + body
        if fn == 5:
            if val not in (0xFF00, 0x0000):
                return self._exc(adu, 3)
            if addr not in self.coils:
                return self._exc(adu, 2)
            self.coils[addr] = 1 if val else 0
            return bytes(adu)
        if fn == 6:
            if addr not in self.holding:
                return self._exc(adu, 2)
            if not self._write_allowed([addr]):
                return self._exc(adu, 4)
            self.holding[addr] = val
            self._written(addr, val)
            return bytes(adu)
        if fn == 16:
            if len(adu) < 7:
                return self._exc(adu, 3)
            addr = int.from_bytes(adu[2:4], "big")
            qty = int.from_bytes(adu[4:6], "big")
            if not 1 <= qty <= 123 or adu[6] != 2 * qty or len(adu) != 7 + 2 * qty:
                return self._exc(adu, 3)
            if any(a not in self.holding for a in range(addr, addr + qty)):
                return self._exc(adu, 2)
            if not self._write_allowed(range(addr, addr + qty)):
                return self._exc(adu, 4)
            for i in range(qty):
                self.holding[addr + i] = int.from_bytes(adu[7 + 2 * i: 9 + 2 * i], "big")
                self._written(addr + i, self.holding[addr + i])
            return bytes(adu[:6])
        return self._exc(adu, 1)


# The items of the axis, by (object id, parameter id).
OPCODE, ARGUMENT = (0x509C, 0x2385), (0x509C, 0x2386)  # ControlPanel
POSN_FEEDBACK, POSN_COMMAND = (0x50A5, 0x204E), (0x50A5, 0x2103)  # PositionGroup
VEL_FEEDBACK, VEL_COMMAND = (0x50AE, 0x204F), (0x50AE, 0x2105)  # VelocityGroup
DIST_DECIMAL, VEL_DECIMAL, TIME_BASE = (0x50AD, 0x2355), (0x50AD, 0x206E), (0x50AD, 0x2014)  # UserUnit
PRESET_VELOCITY = (0x9EFF, 0x253D)  # PresetInstance.PresetVelocity
INDEX_VEL, INDEX_DIST = (0x80FF, 0x2005), (0x80FF, 0x2006)  # IndexInstance
HOME_VEL = (0x5013, 0x2005)
FAULTS, FAULT_RESET = (0x5019, 0x2069), (0x5019, 0x2078)  # Fault.DriveFaultsBitmap, Reset
INPUT_LINES = (0x509F, 0x23AB)  # InputLine.StatusBitmap: bit 0 the drive-enable input
# The control panel's commands, as the Jog, Index and Home pages send them: the opcode
# written after its argument (a jog's 0 forward, 1 forward fast, 2 reverse, 3 reverse fast; an
# index's number).
HOME, START_INDEX, JOG_START, JOG_STOP = 0x8001, 0x8002, 0x8004, 0x8005
# Derived: the description data give the register-mapped drives no jog velocity: the drive
# jogs at its first velocity preset (a fast jog at its second), and at DEFAULT_VEL while that
# preset is 0; a home or an index with no velocity runs at DEFAULT_VEL too.
DEFAULT_VEL = 1000


class Axis:
    """The axis of the register-mapped drive, brought up to the present at
    every request: a jog runs until its stop, an index runs its Dist at its
    Vel and ends, a home runs back to position 0 and ends. Positions are
    held as the drive reports them, in the user distance units at their
    decimals (UserUnit.DistDecimal); velocities in the user velocity units
    at theirs (UserUnit.VelDecimal), a second (UserUnit.TimeBase 1) or a
    minute (any other time base). The axis moves only while the drive is
    enabled (its enable input, discrete input 0, on, which bit 0 of
    InputLine.StatusBitmap reports too) and holds no fault; a fault or the
    input switched off ends the motion."""

    def __init__(self, drive, clock=time.monotonic):
        self.drive = drive
        self.clock = clock
        self.at = clock()
        self.pos = 0.0
        self.vel = 0.0  # velocity units
        self.mode = None  # ("jog",), ("index", distance left), ("home",)
        self.track = [(self.at, 0.0, 0.0)]
        self.capture = Capture(self)
        self.history = regfaults.History(self)

    def _address(self, key, n=0):
        first, count, step, _type = self.drive.layout[key]
        return first + n * step, count

    def get(self, key, n=0):
        if key not in self.drive.layout:
            return 0
        a, count = self._address(key, n)
        value = 0
        for i in range(count):
            value = value << 16 | (self.drive.holding.get(a + i, 0) & 0xFFFF)
        signed = self.drive.layout[key][3] in (1, 2)
        if signed and value >= 1 << (16 * count - 1):
            value -= 1 << (16 * count)
        return value

    def put(self, key, value, n=0):
        if key not in self.drive.layout:
            return
        a, count = self._address(key, n)
        value = int(value) & ((1 << (16 * count)) - 1)
        for i in range(count):
            self.drive.holding[a + i] = (value >> (16 * (count - 1 - i))) & 0xFFFF

    def touches(self, key, addrs, n=0):
        if key not in self.drive.layout:
            return False
        a, count = self._address(key, n)
        return any(a <= x < a + count for x in addrs)

    def enabled(self):
        return bool(self.drive.inputs.get(0)) and self.drive.faults == 0

    def _per_second(self, velocity):
        """A velocity in position units a second."""
        dist = 10 ** self.get(DIST_DECIMAL)
        vel = 10 ** self.get(VEL_DECIMAL)
        per = 1 if self.get(TIME_BASE) == 1 else 60
        return velocity * dist / vel / per

    def settle(self):
        now = self.clock()
        dt, self.at = now - self.at, now
        if self.mode and not self.enabled():
            self.stop()
        elif self.mode:
            step = self._per_second(self.vel) * dt
            if self.mode[0] == "index":
                left = self.mode[1]
                if abs(step) >= abs(left):
                    self.pos += left
                    self.stop()
                else:
                    self.pos += step
                    self.mode = ("index", left - step)
            elif self.mode[0] == "home":
                if abs(step) >= abs(self.pos):
                    self.pos = 0.0
                    self.stop()
                else:
                    self.pos += step
            else:
                self.pos += step
        self._limits()
        self.publish()

    def _limits(self):
        """A motion that runs into a travel limit that is on faults the drive."""
        bits = self.history.limit_reached()
        if bits:
            self._take_fault(bits)

    def set_travel_limit(self, side, on):
        """A travel limit input (plus or minus) switched, as a limit switch on a bench."""
        self.settle()
        self.history.limits[side] = bool(on)
        self._limits()
        self.publish()

    def publish(self):
        now = self.clock()
        # The motion as it went: from each moment on, the position and the
        # velocity (position units a second) until the next.
        self.track.append((now, self.pos, self._per_second(self.vel) if self.mode else 0.0))
        while len(self.track) > 2 and self.track[1][0] < now - TRACK_S:
            self.track.pop(0)
        lines = self.get(INPUT_LINES) & ~1
        self.put(INPUT_LINES, lines | (1 if self.drive.inputs.get(0) else 0))
        for key in (POSN_FEEDBACK, POSN_COMMAND):
            self.put(key, round(self.pos))
        for key in (VEL_FEEDBACK, VEL_COMMAND):
            self.put(key, round(self.vel))
        self.history.publish()

    def stop(self):
        self.mode = None
        self.vel = 0.0

    def _run(self, velocity, sign=1):
        return (abs(velocity) or DEFAULT_VEL) * sign

    def motion_at(self, t):
        """The position (position units) and the velocity (position units a
        second) at the moment t of the motion kept."""
        at, pos, vel = self.track[0]
        for entry in self.track:
            if entry[0] > t:
                break
            at, pos, vel = entry
        return pos + vel * (t - at), vel

    def written(self, addrs):
        """A write of the addresses was taken; the model answers the commands among them."""
        self.settle()
        self.capture.written(addrs)
        self.history.written(addrs)
        if self.touches(FAULT_RESET, addrs) and self.get(FAULT_RESET):
            self.drive.faults = 0
            self.put(FAULTS, 0)
            self.put(FAULT_RESET, 0)
        if not self.touches(OPCODE, addrs):
            return
        opcode, argument = self.get(OPCODE) & 0xFFFF, self.get(ARGUMENT)
        if opcode == JOG_STOP:
            self.stop()
        elif not self.enabled():
            pass  # a disabled drive takes no motion
        elif opcode == JOG_START and 0 <= argument <= 3:
            preset = self.get(PRESET_VELOCITY, 1 if argument in (1, 3) else 0)
            self.vel = self._run(preset, -1 if argument >= 2 else 1)
            self.mode = ("jog",)
        elif opcode == START_INDEX and 0 <= argument < self.drive.instances:
            dist = self.get(INDEX_DIST, argument)
            self.vel = self._run(self.get(INDEX_VEL, argument), -1 if dist < 0 else 1)
            self.mode = ("index", float(dist)) if dist else None
            if not dist:
                self.vel = 0.0
        elif opcode == HOME and self.pos:
            self.vel = self._run(self.get(HOME_VEL), -1 if self.pos > 0 else 1)
            self.mode = ("home",)
        self._limits()
        self.publish()

    def fault(self, bits):
        """A drive fault: the motion ends and the fault bitmap holds the bits until Fault.Reset;
        the drive counts and logs each fault it was not in already."""
        self.settle()
        self._take_fault(bits)
        self.publish()

    def _take_fault(self, bits):
        self.history.faulted(bits & ~self.drive.faults)
        self.drive.faults |= bits
        self.put(FAULTS, self.drive.faults)
        self.stop()


# The data capture's items (Graph object), by (object id, parameter id).
GRAPH = 0x508E
CAPTURE_DATA, CAPTURE_PAGE = (GRAPH, 0x22CB), (GRAPH, 0x22CC)
CHANNELS = tuple((GRAPH, rid) for rid in (0x22CD, 0x22CE, 0x22CF, 0x22D0))
SAMPLE_PERIOD, TRIGGER_LOCATION, TRIGGER_POLARITY = (GRAPH, 0x22D1), (GRAPH, 0x22D2), (GRAPH, 0x22D4)
TRIGGER_STATE, TRIGGER_STATE2, TRIGGER_THRESHOLD = (GRAPH, 0x22D5), (GRAPH, 0x22D6), (GRAPH, 0x22D7)
SWITCHING_FREQUENCY = (0x50A9, 0x21D1)  # Setup.SwitchingFrequency: 4 doubles the servo period
SAMPLES, PAGE_WORDS, SERVO_S = 512, 32, 0.0001
# How long the axis keeps its motion: more than a capture at a slow sample period takes.
TRACK_S = 60.0
# The channel kinds the drive samples from its motion: the command and
# feedback velocity, the following error and the position feedback.
KIND_VELOCITY, KIND_FOLLOWING_ERROR, KIND_POSITION = (0, 1), 4, 19


class Capture:
    """The drive's data capture. Writing 0 to Graph.TriggerState arms it
    with the channel kinds, sample period (SamplePeriod servo updates of
    SERVO_S, twice that when Setup.SwitchingFrequency is 4) and trigger
    location held then; TriggerState2 reads 0 while the samples before the
    trigger are taken, 1 while the drive waits for the trigger and takes the
    samples after it, 3 once all 512 are in; writing 2 triggers at once (2).
    The trigger fires at the first sample, after those before it, whose word
    on the trigger channel is at or above TriggerThreshold (polarity 0) or at
    or below it (any other polarity); a channel that samples no motion
    triggers at that first sample. Writing CapturePage n puts page n of the
    buffer (word 4 x sample + channel, 32 words) into CaptureData's
    registers, each word as two 16-bit halves, the low half first. The
    samples are the axis's motion: derived, the motor turns one revolution a
    user distance unit (at its decimals); velocities are recorded as
    rpm x 2^31 / 13107.2, positions as revolutions x 750000, and the
    following error is 0, as the model follows its command exactly; every
    other kind records 0."""

    def __init__(self, axis):
        self.axis = axis
        self.armed = 0
        self.kinds = [8, 8, 8, 8]
        self.words = None  # the samples once the capture has ended
        self.state = None

    def _period(self):
        servo = 2 * SERVO_S if self.axis.get(SWITCHING_FREQUENCY) == 4 else SERVO_S
        return max(1, self.axis.get(SAMPLE_PERIOD)) * servo

    def _word(self, kind, t):
        pos, vel = self.axis.motion_at(t)
        rev = 10 ** self.axis.get(DIST_DECIMAL)
        if kind in KIND_VELOCITY:
            value = vel / rev * 60.0 * 2147483648.0 / 13107.2
        elif kind == KIND_POSITION:
            value = pos / rev * 750000.0
        else:
            value = 0
        return int(round(value)) & 0xFFFFFFFF

    def written(self, addrs):
        if self.axis.touches(TRIGGER_STATE, addrs):
            command = self.axis.get(TRIGGER_STATE)
            if command == 0:
                self._arm()
            elif command == 2 and self.state in (0, 1):
                self._end(self.axis.clock(), 2)
        if self.axis.touches(CAPTURE_PAGE, addrs):
            self._page(self.axis.get(CAPTURE_PAGE))

    def _arm(self):
        self.armed += 1
        self.kinds = [self.axis.get(c) & 0xFFFF for c in CHANNELS]
        v = self.axis.get(TRIGGER_LOCATION) & 0xFFFF
        v = v - 0x10000 if v & 0x8000 else v
        channel = (0, 3, 2, 1)[(v >> 1) & 3]
        offset = max(1, min(SAMPLES - 1, (v >> 3) + (1 if channel else 0)))
        self.trigger = {"kind": self.kinds[channel], "offset": offset, "at": None, "from": None,
                        "threshold": self.axis.get(TRIGGER_THRESHOLD), "polarity": self.axis.get(TRIGGER_POLARITY)}
        self.period = self._period()
        self.armed_at = self.axis.clock()
        self.words = None
        self._state(0)

    def _state(self, state):
        self.state = state
        self.axis.put(TRIGGER_STATE2, state)

    def advance(self):
        """The capture brought up to the present."""
        if self.state not in (0, 1):
            return
        now, trigger, period = self.axis.clock(), self.trigger, self.period
        if trigger["at"] is None:
            first = self.armed_at + (SAMPLES - trigger["offset"]) * period
            if now < first:
                return  # the samples before the trigger are still being taken
            if trigger["kind"] not in KIND_VELOCITY + (KIND_FOLLOWING_ERROR, KIND_POSITION):
                trigger["at"] = first
            t = first if trigger["from"] is None else trigger["from"]
            while trigger["at"] is None and t <= now:
                word = self._word(trigger["kind"], t)
                word = word - (1 << 32) if word & 0x80000000 else word
                rising = trigger["polarity"] == 0
                if (word >= trigger["threshold"]) if rising else (word <= trigger["threshold"]):
                    trigger["at"] = t
                t += period
            trigger["from"] = t
            if trigger["at"] is None:
                self._state(1)
                return
        end = trigger["at"] + (trigger["offset"] - 1) * period
        if now < end:
            self._state(1)
            return  # the samples after the trigger are still being taken
        self._end(end, 3)

    def _end(self, end, state):
        times = [end - (SAMPLES - 1 - k) * self.period for k in range(SAMPLES)]
        self.words = [[self._word(kind, t) for t in times] for kind in self.kinds]
        self._state(state)

    def _page(self, page):
        if CAPTURE_DATA not in self.axis.drive.layout:
            return
        first = self.axis.drive.layout[CAPTURE_DATA][0]
        for k in range(PAGE_WORDS):
            word = PAGE_WORDS * page + k
            sample, channel = word // 4, word % 4
            w = self.words[channel][sample] if self.words and 0 <= sample < SAMPLES else 0
            self.axis.drive.holding[first + 2 * k] = w & 0xFFFF
            self.axis.drive.holding[first + 2 * k + 1] = (w >> 16) & 0xFFFF
