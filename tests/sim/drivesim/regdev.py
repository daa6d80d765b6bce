"""The device side of registry datagrams (registry_mode "datagram").

A request message is a run of datagrams. Each is a path of 16-bit
big-endian registry ids (top nibble not 0: 0x2 atomic parameter, 0x5
object, 0x8-0xE instance), a command word (top nibble 0) and, for Write (5)
and Create (2), data: for an object or instance a 16-bit length and that
many bytes; for an atomic parameter exactly the bytes of its value, whose
size the device knows from the value it holds (a "counted" value carries a
16-bit byte count in front, as byte arrays do).

The device keeps a store: path (tuple of ids) -> [value bytes, counted].
Answers, one datagram per request datagram, in order:
  Read   -> path, Read, then for an atomic parameter its bytes, for any
            other node a 16-bit length and its bytes (what was last written
            or created there)
  Write  -> path, Write        Create -> path, Create
  error  -> path, Error (0x3C), 16-bit code: 0x7100 for a path the device
            lacks (a read, or a write of an atomic parameter it does not
            hold, whose size it cannot know; the rest of that message is
            then dropped), or a code set with set_error.
Create makes the path; Write of an object or instance the device lacks
creates it as well (a device keeps what it is given).

Objects and instances are kept as their items where the drive's
description (regdesc, `view`) lays their data out: the data of a Create or
Write are cut into the items the command selects and each is kept at its
own path, and a read of the whole joins the items again in that layout.
Data that do not fit the layout exactly are kept whole. A system program's
code is a run of stored datagrams (path, command, 16-bit length, data,
ended by Term) behind its cabinet: the drive takes what they create, and a
read of the program gives them back with the values held then.

A read of TableSize (0x2015) that the device holds no value for answers
the number of instances held under that object, as a 16-bit value.

Handshake parameters: writing a non-zero value to one of HANDSHAKES starts
a job that the device finishes after `busy_reads` reads of the parameter,
which then reads 0. The program-flash erase also forgets every program
object's data and instances, except values set with keep (items the
firmware keeps for a program, such as its start command).

The messages form one stream of datagrams: the host's stream sends a long
datagram in pieces, so a datagram that a message leaves unfinished is
finished by the next message (a reset of the stream sequence drops it).

Scripted values: set_script(trigger, target, values, advance) models a
program the device runs: a non-zero write to trigger puts values[0] into
target (a signed number at the size the device holds there); every write
that takes advance from non-zero to 0 moves target to the next value. The
atomic writes the device took are kept in order, with the time they came
(`writes`), so that a test can see a pulse and its timing.

Data capture: install_graph() gives the device the items of the Graph
object. Writing 0 to TriggerState arms a capture of the channel sources
and trigger location held then; TriggerState2 reads 0 (filling) for
`fill_reads` reads, then 3 (filled and triggered), or stays 1 (waiting
for a trigger that never comes) when `never_trigger` is set; writing 2
forces the trigger (TriggerState2 2). Each write of CapturePage n puts
page n of the recorded buffer into CaptureData (a counted value of 128
bytes, or `page_bytes`): word 4 x sample + channel is capture_word(),
sent as two big-endian 16-bit halves, the low half first. A drive with
its axis (axis.py) records the motor's motion on the channels that sample
it (SOURCE_VELOCITY: the command and feedback velocity; SOURCE_FOLLOWING_ERROR):
the buffer fills for its 512 samples at the sample period (SamplePeriod
servo updates of SERVO_S, or of 2 x SERVO_S when the drive's
MotorAxis.SwitchingFrequency is 4) before the capture counts as triggered,
and its samples are the motion over that time, in the units the drive
records them in (velocity_word() of revolutions a minute,
following_error_word() of revolutions of the motor). When the trigger
channel samples the motion, the capture waits for the trigger instead
(_graph_wait_for_trigger): the samples before it, then the first sample
at or beyond TriggerThreshold, then the samples from it on.

The Modbus map: the table of the map object (entries of equal length, each
a 16-bit Modbus address, the count of addresses it occupies and the registry
path of a variable, one id per word, 0 after the path's end; as many entries
as the map's TableSize says), written to the object's items or created by
the object's datagram in a downloaded system program, makes the device
answer a Modbus master at those addresses with the variable's value held
in the store (`mapped`): registers carry the value's bytes big-endian,
padded to whole registers; bits are on when the value is not 0.

Faults: set_error(path, code, count) answers the next count requests for
the path with that code; `answer_chunk` (bytes, 0 = the block size) cuts
answers into smaller stream blocks so that datagrams arrive split.
"""
import threading
import time

from . import autotune as autotune_model
from . import axis as axis_model
from . import diaghist
from . import progrun
from . import regdesc

READ, WRITE, CREATE, DELETE, ERROR, TERM = 4, 5, 2, 3, 0x3C, 0x38
TABLE_SIZE = 0x2015

ERASE = (0x5012, 0x2025)
UPDATE_PREDEFINED = (0x50A2, 0x23B2)
RAM_TO_NVM = (0x50A2, 0x23B5)
HANDSHAKES = (ERASE, UPDATE_PREDEFINED, RAM_TO_NVM)
WARM_STARTS = ((0x5012, 0x200B), (0x50A2, 0x200B))
MODBUS_ID = (0x500D, 0x20DF)
# The rate the drive speaks on its serial line, as a selection (6: 9600,
# 7: 19200), four bytes.
BAUD_RATE = (0x500D, 0x202C)
BAUD_OF_SELECTION = {6: 9600, 7: 19200}
# The axis's feedhold, a Boolean (two bytes) the drive holds from its start:
# a Feedhold command sets it, the drive's own inputs can change it.
FEEDHOLD = (0x5006, 0x2022)
# The axis's enable status, which a drive answers from its start (0: disabled).
DRIVE_ENABLE_STATUS = (0x5006, 0x20A8)
PROGRAM_OBJECTS = (0x5012, 0x500A, 0x5063, 0x50B8, 0x50BA)
SYS_PROGRAM = 0x5012
MODBUS_MAP = (0x500D, 0x20FC)
SEQUENCE_ID = (0x5022, 0x22E2)
MODBUS_MAP_SIZE = (0x500D, TABLE_SIZE)
# A program instance's code and where the code starts behind its cabinet
# (in 16-bit words).
CODE, IP_START_OFFSET = 0x20FD, 0x2030


def words(*ws):
    return b"".join((w & 0xFFFF).to_bytes(2, "big") for w in ws)


GRAPH = 0x508E
CAPTURE_DATA, CAPTURE_PAGE = 0x22CB, 0x22CC
CHANNELS = (0x22CD, 0x22CE, 0x22CF, 0x22D0)
SAMPLE_PERIOD, TRIGGER_LOCATION, TRIGGER_MASK, TRIGGER_POLARITY = 0x22D1, 0x22D2, 0x22D3, 0x22D4
TRIGGER_STATE, TRIGGER_STATE2, TRIGGER_THRESHOLD, TRIGGER_THRESHOLD_USER = 0x22D5, 0x22D6, 0x22D7, 0x22D8
CHANNEL_ADDRESSES = (0x22D9, 0x22DA, 0x22DB, 0x22DC)
CAPTURE_SAMPLES = 512


# The channel sources whose words a drive with its axis records from the
# motor's motion, and the time of one servo update.
SOURCE_VELOCITY = (0, 1)
SOURCE_FOLLOWING_ERROR = 4
SOURCE_MOTION = SOURCE_VELOCITY + (SOURCE_FOLLOWING_ERROR,)
SERVO_S = 0.0001
SWITCHING_FREQUENCY = (0x5006, 0x21D1)


def velocity_word(rpm):
    """The word a drive records for a velocity in revolutions a minute: rpm x 2^31 / 13107.2."""
    return int(round(rpm * 2147483648.0 / 13107.2)) & 0xFFFFFFFF


def following_error_word(revs):
    """The word a drive records for a following error in revolutions: revolutions x 750000."""
    return int(round(revs * 750000.0)) & 0xFFFFFFFF


def capture_word(source, channel, sample):
    """The 32-bit word the device records for a channel at a sample: the
    channel's source in the high half, (channel + 1) x 1000 + sample below."""
    return ((source & 0x7FFF) << 16) | ((channel + 1) * 1000 + sample)


def is_atomic(rid):
    return rid >> 12 == 0x2


class RegistryDevice:
    def __init__(self):
        self.lock = threading.RLock()
        self.store = {}  # path -> [bytes, counted]
        # Items another part of the drive answers: path -> callable(store,
        # path, written bytes or None for a read), run under the lock before
        # a read is answered and after a write is kept.
        self.item_hooks = {}
        self.errors = {}  # path -> [code, count]
        self.busy_reads = 1
        self.answer_chunk = 0
        self.jobs = {}  # handshake path -> reads left
        self.handshakes_done = []  # names of the jobs finished, in order
        self.partial = b""  # the unfinished datagram a message ended with
        self.reboot_ms = 0  # a warm start takes the drive off the line this long
        self.rebooting_until = 0.0
        self.warm_starts = 0
        self.last_warm_start = None  # monotonic time of the last warm start
        self.new_unit = None  # a written Modbus id, taken after the answer
        self.new_baud = None  # a written baud rate (bits per second), taken after the answer
        self.scripts = []  # dicts: trigger, target, values, advance, at
        self.kept = set()  # paths the program-flash erase leaves (the firmware's own items)
        self.writes = []  # [path text, value hex, ms since the store began]
        self.reads = {}  # path -> reads answered with a value
        self.started = time.monotonic()
        self.autotune = autotune_model.AutoTune()  # the drive's auto-tune (autotune.py)
        for path in HANDSHAKES:
            self.store[path] = [words(0), False]
        self.store[FEEDHOLD] = [words(0), False]
        self.store[DRIVE_ENABLE_STATUS] = [words(0), False]
        # A drive has an address and a serial rate from the start: the
        # address is the unit it answers (the Device keeps it so), the rate
        # 19200, the rate a serial line is opened at when no other is set
        # (derived: a drive's own default rate is not known here).
        self.store[MODBUS_ID] = [words(1), False]
        self.store[BAUD_RATE] = [(7).to_bytes(4, "big"), False]
        # A drive holds the sequence stamp of the project it took (0: none yet).
        self.store[SEQUENCE_ID] = [bytes(4), False]
        self.axis = None  # the Kor-3 drive's items and axis (axis.py), once installed
        self.runner = None  # its user programs' processor (progrun.py), with the axis
        self._stepping = False  # the programs run now (their writes do not run them again)
        self._moment = 0.0  # the moment of the drive's clock the programs stand at while they run
        # The drive's description of its registry (regdesc.View), by which it
        # takes an object's or instance's data apart into its items; None: it
        # keeps such data whole.
        self.view = None
        self.parts = {}  # object or instance path -> the Leafs of its data, kept as items
        self.programs = {}  # system program instance path -> (cabinet, [(path, command)], tail)
        self.graph = None  # the capture: sources, trigger location, state, reads left, armed count

    def install_axis(self, clock=None, tune=(autotune_model.KORDRIVE, autotune_model.KOR_AUTOTUNE)):
        """Gives the device a Kor-3 drive's own items and its moving axis,
        and its auto-tune at the tune parameter `tune` (clock: the axis' and
        the tune's time in seconds, for tests)."""
        with self.lock:
            self.axis = axis_model.Axis(clock) if clock else axis_model.Axis()
            self.axis.install(self.store)
            self.runner = progrun.Runner(progrun.DriveLink(self))
            self.axis.runner = self.runner
            self.install_autotune(clock, [tuple(tune)])

    def install_autotune(self, clock=None, paths=None, step_ms=None):
        """Gives the device its auto-tune: the tune parameters (all kinds, or
        those of paths) and their read-backs; step_ms: a step's time."""
        with self.lock:
            if clock:
                self.autotune.clock = clock
            if step_ms is not None:
                self.autotune.step_s = float(step_ms) / 1000.0
            self.autotune.install(self.store, paths)

    def hold_trip_code(self):
        """The option module's drive's trip code, no trip at rest."""
        with self.lock:
            diaghist.hold_trip_code(self.store)

    def raise_fault(self, bits=axis_model.FAULT_BIT, kind="kor", trip=diaghist.TRIP_OVER_CURRENT):
        """A drive fault: the bits in the fault bitmap of the drive's kind
        (axis.FAULT_ITEMS), the motion ended, and an entry in the drive's log;
        the option module's error 0 (bit 0) is its host drive's trip, whose
        code (trip) the drive keeps."""
        with self.lock:
            if kind == "option" and bits & 1:
                diaghist.trip(self.store, trip)
            if self.axis:
                self.axis.raise_fault(self.store, bits, kind)
            else:
                bitmap, reset = axis_model.FAULT_ITEMS[kind]
                held = self.store.get(bitmap)
                old = int.from_bytes(held[0], "big") if held else 0
                self.store[bitmap] = [(old | bits).to_bytes(4, "big"), False]
                self.store.setdefault(reset, [words(0), False])
            self.autotune.stop_all(self.store, self.axis)
            diaghist.log_fault(self.store, bits, kind, time.monotonic() - self.started)

    def install_graph(self, fill_reads=2, never_trigger=False, page_bytes=128):
        """Gives the device the Graph object's items and its data capture."""
        with self.lock:
            # The items are 32-bit values, but for TriggerState (16 bits).
            self.store[(GRAPH, TRIGGER_STATE)] = [words(0), False]
            for rid in (CAPTURE_PAGE, SAMPLE_PERIOD, TRIGGER_LOCATION, TRIGGER_POLARITY, TRIGGER_STATE2, TRIGGER_MASK,
                        TRIGGER_THRESHOLD, TRIGGER_THRESHOLD_USER) + CHANNELS:
                self.store[(GRAPH, rid)] = [bytes(4), False]
            # A drive samples once every servo update until told otherwise.
            self.store[(GRAPH, SAMPLE_PERIOD)] = [words(0, 1), False]
            # The address of the variable a custom channel samples: a counted list of ids.
            for rid in CHANNEL_ADDRESSES:
                self.store[(GRAPH, rid)] = [bytes(0), True]
            self.store[(GRAPH, CAPTURE_DATA)] = [bytes(128), True]
            self.graph = {"fill_reads": fill_reads, "never_trigger": never_trigger, "page_bytes": page_bytes,
                          "sources": [0, 0, 0, 0], "location": 0, "reads_left": 0, "armed": 0,
                          "armed_at": 0.0, "period_s": SERVO_S, "motion": None, "trigger": None}

    def graph_state(self):
        with self.lock:
            g = self.graph
            return None if g is None else {k: g[k] for k in ("sources", "location", "armed")}

    def _graph_value(self, rid):
        return int.from_bytes(self.store[(GRAPH, rid)][0], "big", signed=True)

    def _graph_write(self, path, value):
        g = self.graph
        if g is None or len(path) != 2 or path[0] != GRAPH:
            return
        number = int.from_bytes(value, "big")
        if path[1] == TRIGGER_STATE and number == 0:
            g["sources"] = [self._graph_value(c) & 0xFFFF for c in CHANNELS]
            g["location"] = self._graph_value(TRIGGER_LOCATION)
            g["reads_left"] = g["fill_reads"]
            g["armed"] += 1
            g["armed_at"] = self._graph_clock()
            period = max(1, self._graph_value(SAMPLE_PERIOD))
            servo = 2 * SERVO_S if self._held_number(SWITCHING_FREQUENCY) == 4 else SERVO_S
            g["period_s"] = period * servo
            g["motion"] = None
            g["trigger"] = self._graph_trigger(g["location"])
            self.store[(GRAPH, TRIGGER_STATE2)][0] = (0).to_bytes(4, "big")
        elif path[1] == TRIGGER_STATE and number == 2:
            self.store[(GRAPH, TRIGGER_STATE2)][0] = (2).to_bytes(4, "big")
            self._graph_record()
        elif path[1] == CAPTURE_PAGE:
            page = number & 0xFFFFFFFF
            data = bytearray()
            for k in range(32):
                word = 32 * page + k
                w = self._graph_word(word) if word < 4 * CAPTURE_SAMPLES else 0
                data += (w & 0xFFFF).to_bytes(2, "big") + ((w >> 16) & 0xFFFF).to_bytes(2, "big")
            size = g["page_bytes"]
            self.store[(GRAPH, CAPTURE_DATA)] = [bytes(data[:size]) + bytes(max(0, size - len(data))), True]

    def _graph_read(self, path):
        g = self.graph
        if g is None or path != (GRAPH, TRIGGER_STATE2) or g["armed"] == 0:
            return
        state = int.from_bytes(self.store[path][0], "big")
        if state in (2, 3):
            return
        if g["reads_left"] > 0:
            g["reads_left"] -= 1
            return
        trigger = g["trigger"]
        if self.axis and not g["never_trigger"] and trigger["source"] in SOURCE_MOTION:
            self._graph_wait_for_trigger(path)
            return
        if self.axis and self._graph_clock() < g["armed_at"] + CAPTURE_SAMPLES * g["period_s"]:
            return  # the buffer is still filling
        self.store[path][0] = (1 if g["never_trigger"] else 3).to_bytes(4, "big")
        if not g["never_trigger"]:
            self._graph_record()

    def _graph_trigger(self, location):
        """What the armed capture triggers on: the channel and the samples
        kept from the trigger on (as TriggerLocation packs them), that
        channel's source, the threshold and the polarity."""
        g = self.graph
        v = location & 0xFFFF
        v = v - 0x10000 if v & 0x8000 else v
        channel = (0, 3, 2, 1)[(v >> 1) & 3]
        offset = (v >> 3) + (1 if channel else 0)
        offset = max(1, min(CAPTURE_SAMPLES - 1, offset))
        return {"channel": channel, "offset": offset, "source": g["sources"][channel],
                "threshold": self._graph_value(TRIGGER_THRESHOLD), "polarity": self._graph_value(TRIGGER_POLARITY),
                "at": None, "from": None}

    def _graph_motion_word(self, source, t, rev):
        """The word a channel on a motion source records at the moment t."""
        if source == SOURCE_FOLLOWING_ERROR:
            return following_error_word(self.axis.following_error_at(t) / rev)
        return velocity_word(self.axis.velocity_at(t) * 60.0 / rev)

    def _graph_wait_for_trigger(self, path):
        """A capture triggered on the motor's motion: the samples before the
        trigger are taken first (filling), then the drive waits for the
        trigger channel to reach the threshold (filled, waiting), takes the
        samples from the trigger on, and counts as triggered once they are
        in. The trigger fires at the first sample, after those before it,
        whose word is at or above the threshold (polarity 0) or at or below it
        (any other polarity); derived: a drive's trigger edge is not told."""
        g = self.graph
        trigger = g["trigger"]
        self.axis.advance(self.store)
        now = self._graph_clock()
        period = g["period_s"]
        before = CAPTURE_SAMPLES - trigger["offset"]
        if trigger["at"] is None:
            first = g["armed_at"] + before * period
            if now < first:
                return  # the samples before the trigger are still being taken
            rev = self.axis.counts_per_rev(self.store)
            t = first if trigger["from"] is None else trigger["from"]
            while t <= now:
                word = self._graph_motion_word(trigger["source"], t, rev)
                word = word - (1 << 32) if word & 0x80000000 else word
                if (word >= trigger["threshold"]) if trigger["polarity"] == 0 else (word <= trigger["threshold"]):
                    trigger["at"] = t
                    break
                t += period
            if trigger["at"] is None:
                trigger["from"] = t
                self.store[path][0] = (1).to_bytes(4, "big")
                return
        end = trigger["at"] + (trigger["offset"] - 1) * period
        if now < end:
            self.store[path][0] = (1).to_bytes(4, "big")
            return  # the samples after the trigger are still being taken
        self.store[path][0] = (3).to_bytes(4, "big")
        self._graph_record(end)

    def _graph_clock(self):
        return self.axis.clock() if self.axis else time.monotonic()

    def _held_number(self, path):
        held = self.store.get(path)
        return int.from_bytes(held[0], "big", signed=True) if held and held[0] else 0

    def _graph_record(self, end=None):
        """The capture ends at `end` (now when not given): the motion of the
        motor over its samples, the last sample taken then, for the channels
        that sample it."""
        g = self.graph
        if not self.axis:
            return
        self.axis.advance(self.store)
        end = self._graph_clock() if end is None else end
        times = [end - (CAPTURE_SAMPLES - 1 - k) * g["period_s"] for k in range(CAPTURE_SAMPLES)]
        # The motor's counts a revolution (axis.py): velocities recorded in rpm, positions in revolutions.
        rev = self.axis.counts_per_rev(self.store)
        g["motion"] = {"velocity": [velocity_word(self.axis.velocity_at(t) * 60.0 / rev) for t in times],
                       "following_error": [following_error_word(self.axis.following_error_at(t) / rev)
                                           for t in times]}

    def _graph_word(self, word):
        """The recorded word at that place of the buffer (4 x sample + channel)."""
        g = self.graph
        channel, sample = word % 4, word // 4
        source = g["sources"][channel]
        motion = g["motion"]
        if motion is not None and source in SOURCE_VELOCITY:
            return motion["velocity"][sample]
        if motion is not None and source == SOURCE_FOLLOWING_ERROR:
            return motion["following_error"][sample]
        return capture_word(source, channel, sample)

    # ----- control ---------------------------------------------------------

    def set_value(self, path, data, counted=False, keep=False):
        with self.lock:
            self.store[tuple(path)] = [bytes(data), bool(counted)]
            # A whole object or instance set so is held as it was given.
            self.parts.pop(tuple(path), None)
            self.programs.pop(tuple(path), None)
            if keep:
                self.kept.add(tuple(path))

    def get_value(self, path):
        with self.lock:
            path = tuple(path)
            self._refresh(path)
            v = self.store.get(path)
            if v is None:
                return None
            return v[0] if is_atomic(path[-1]) else self._whole(path)

    def remove(self, path):
        with self.lock:
            self.store.pop(tuple(path), None)

    def set_error(self, path, code, count=1):
        with self.lock:
            self.errors[tuple(path)] = [code, count]

    def set_script(self, trigger, target, values, advance=None):
        with self.lock:
            # One program per target: a new one replaces the last.
            self.scripts = [s for s in self.scripts if s["target"] != tuple(target)]
            self.scripts.append({"trigger": tuple(trigger), "target": tuple(target), "values": list(values),
                                 "advance": tuple(advance) if advance else None, "at": -1})

    def fill_history(self, **history):
        with self.lock:
            diaghist.fill(self.store, **history)

    def take_writes(self):
        with self.lock:
            out, self.writes = self.writes, []
            return out

    def _script_write(self, path, old, new):
        for s in self.scripts:
            step = None
            if path == s["trigger"] and int.from_bytes(new, "big") != 0:
                step = 0
            elif path == s["advance"] and s["at"] >= 0 and int.from_bytes(old, "big") != 0 \
                    and int.from_bytes(new, "big") == 0:
                step = min(s["at"] + 1, len(s["values"]) - 1)
            if step is None or not s["values"]:
                continue
            s["at"] = step
            held = self.store.get(s["target"])
            size = len(held[0]) if held else 4
            value = s["values"][step] & ((1 << (8 * size)) - 1)
            self.store[s["target"]] = [value.to_bytes(size, "big"), held[1] if held else False]

    def modbus_map(self):
        """The Modbus map the device holds: {Modbus address: (path, count)},
        from the map object's table and size when they were written, else
        from the system program of a download that creates the map object;
        empty when there is none or its table does not divide into entries."""
        with self.lock:
            table = self.store.get(MODBUS_MAP)
            size = self.store.get(MODBUS_MAP_SIZE)
            if table and size:
                return self._decode_map(table[0], int.from_bytes(size[0], "big"))
            for path, (data, _) in self.store.items():
                if len(path) == 2 and path[0] == SYS_PROGRAM:
                    found = self._map_in_program(data)
                    if found:
                        return found
            return {}

    def _map_in_program(self, code):
        """The map a downloaded system program creates: the map object's
        create datagram (its path, command 2, the data's length), whose data
        are the entry count (16 bits) and the counted table, followed by the
        map's other parameters (its word order)."""
        head = words(MODBUS_MAP[0], CREATE)
        at = code.find(head)
        while at >= 0:
            data = code[at + 6:at + 6 + int.from_bytes(code[at + 4:at + 6], "big")]
            if len(data) >= 4 and int.from_bytes(code[at + 4:at + 6], "big") == len(data):
                length = int.from_bytes(data[2:4], "big")
                if len(data) >= 4 + length:
                    found = self._decode_map(data[4:], int.from_bytes(data[:2], "big"))
                    if found:
                        return found
            at = code.find(head, at + 1)
        return {}

    @staticmethod
    def _decode_map(data, count):
        """{Modbus address: (path, count)} of a table of count equal entries."""
        if count <= 0 or len(data) % count or len(data) // count < 6:
            return {}
        length = len(data) // count
        out = {}
        for at in range(0, count * length, length):
            ids = [int.from_bytes(data[i:i + 2], "big") for i in range(at, at + length, 2)]
            path = []
            for rid in ids[2:]:
                if rid == 0:
                    break
                path.append(rid)
            out[ids[0]] = (tuple(path), ids[1])
        return out

    def mapped(self, address, quantity, bits):
        """The values a Modbus master reads from quantity addresses at the
        Modbus address (1-based, as the map names them: 40001 is holding
        register 0): 16-bit words, or 0/1 for bits; None when one of the
        addresses is not mapped or its variable is not held."""
        with self.lock:
            where = {}
            for first, (path, count) in self.modbus_map().items():
                for k in range(count):
                    where[first + k] = (path, k)
            out = []
            for a in range(address, address + quantity):
                if a not in where or where[a][0] not in self.store:
                    return None
                path, k = where[a]
                value = self.store[path][0]
                if bits:
                    out.append(1 if any(value) else 0)
                    continue
                padded = value + bytes(-len(value) % 2)
                out.append(int.from_bytes(padded[2 * k:2 * k + 2], "big") if 2 * k < len(padded) else 0)
            return out

    def dump(self):
        with self.lock:
            for p in list(self.programs):
                self._refresh(p)
            return {".".join("%04x" % i for i in p): (v[0] if is_atomic(p[-1]) else self._whole(p)).hex()
                    for p, v in self.store.items()}

    # ----- answering -------------------------------------------------------

    # Each link a host talks over (the serial line, a TCP connection) keeps
    # the unfinished datagram its last message ended with in a state object
    # of its own (an attribute `partial`); without one, the store's own.

    def reset_stream(self, link=None):
        """The host restarted the block sequence: an unfinished datagram is dropped."""
        with self.lock:
            (link or self).partial = b""

    def answer(self, message, link=None):
        """The answer bytes to one request message."""
        link = link or self
        with self.lock:
            message = link.partial + bytes(message)
            link.partial = b""
            out = bytearray()
            for kind, path, cmd, data in self._datagrams(message):
                if kind == "unknown size":
                    out += words(*path, ERROR, 0x7100)
                elif kind == "unfinished":
                    link.partial = data
                else:
                    out += self._one(path, cmd, data)
            return bytes(out)

    def ends_whole(self, message, link=None):
        """Whether the message, behind what an earlier one left unfinished,
        ends where a datagram ends: the host sent all of a request."""
        link = link or self
        with self.lock:
            return all(kind != "unfinished" for kind, _, _, _ in self._datagrams(link.partial + bytes(message)))

    def _datagrams(self, message):
        """The message cut into (kind, path, command, data): kind "whole" for
        each datagram, then possibly "unfinished" with the bytes left (data),
        or "unknown size" for a write of a value the device does not hold,
        behind which nothing can be framed."""
        pos = 0
        n = len(message)
        while pos < n:
            start = pos
            path = []
            while pos + 2 <= n and message[pos] >> 4 != 0:
                path.append(int.from_bytes(message[pos:pos + 2], "big"))
                pos += 2
            if pos + 2 > n:
                yield "unfinished", (), 0, bytes(message[start:])
                return
            if not path:
                return  # no address: nothing sensible to answer
            cmd = int.from_bytes(message[pos:pos + 2], "big")
            pos += 2
            path = tuple(path)
            data = b""
            if cmd in (WRITE, CREATE):
                size = None
                if is_atomic(path[-1]):
                    held = self.store.get(path)
                    if held is None:
                        yield "unknown size", path, cmd, b""
                        return  # the value's size is unknown: the rest cannot be framed
                    size = len(held[0])
                    if held[1]:
                        size = None if pos + 2 > n else 2 + int.from_bytes(message[pos:pos + 2], "big")
                elif pos + 2 <= n:
                    size = 2 + int.from_bytes(message[pos:pos + 2], "big")
                if size is None or pos + size > n:
                    yield "unfinished", (), 0, bytes(message[start:])
                    return
                data = bytes(message[pos:pos + size])
                pos += size
            yield "whole", path, cmd, data

    def _one(self, path, cmd, data):
        err = self.errors.get(path)
        if err and err[1] != 0:
            if err[1] > 0:
                err[1] -= 1
            return words(*path, ERROR, err[0])
        if cmd == READ:
            self._tick()
            self.autotune.advance(self.store, self.axis)
            if path in self.item_hooks:
                self.item_hooks[path](self.store, path, None)
            held = self.store.get(path)
            if held is None and path[-1] == TABLE_SIZE:
                base = path[:-1]
                count = len({p[len(base)] for p in self.store
                             if len(p) > len(base) and p[:len(base)] == base and p[len(base)] >> 12 >= 0x8})
                return words(*path, READ, count)
            if held is None:
                return words(*path, ERROR, 0x7100)
            self._step_job(path)
            self.reads[path] = self.reads.get(path, 0) + 1
            self._graph_read(path)
            self._refresh(path)
            held = self.store[path]
            if is_atomic(path[-1]):
                count = words(len(held[0])) if held[1] else b""
                return words(*path, READ) + count + held[0]
            whole = self._whole(path)
            return words(*path, READ, len(whole)) + whole
        if cmd in (WRITE, CREATE):
            if is_atomic(path[-1]):
                self._tick()
                held = self.store[path]
                refused = self._take(path, data[2:] if held[1] else data, logged=True)
                if refused:
                    return words(*path, ERROR, refused)
                if path in HANDSHAKES and int.from_bytes(data, "big") != 0:
                    self.jobs[path] = self.busy_reads
                if path == MODBUS_ID and int.from_bytes(held[0], "big") != 0:
                    self.new_unit = int.from_bytes(held[0], "big")
                if path == BAUD_RATE:
                    selection = int.from_bytes(held[0], "big")
                    self.new_baud = BAUD_OF_SELECTION.get(selection, selection)
                if path in WARM_STARTS and int.from_bytes(data, "big") != 0:
                    self.warm_starts += 1
                    self.last_warm_start = time.monotonic()
                    self.rebooting_until = time.monotonic() + self.reboot_ms / 1000.0
            else:
                self._keep_node(path, cmd, data[2:])
                if self.axis:
                    self.axis.on_create(self.store, path)
            return words(*path, cmd)
        if cmd == DELETE:
            self._forget([p for p in self.store if p[:len(path)] == path])
            return words(*path, DELETE)
        return words(*path, ERROR, 0x7101)

    def _take(self, path, value, logged=False):
        """A value written to an item (by a host, logged, or by the drive's own
        program): the drive keeps it and acts on it. Returns the error code
        of a refused write (nothing is kept then), else None."""
        held = self.store[path]
        refused = self.axis.refusal(self.store, path, value) if self.axis else None
        if refused:
            return refused
        old = held[0]
        held[0] = value
        if path[-1] in (CODE, IP_START_OFFSET):
            self.programs.pop(path[:-1], None)  # the program's code is now what was written
        if logged:
            self.writes.append([".".join("%04x" % i for i in path), held[0].hex(),
                                int((time.monotonic() - self.started) * 1000)])
        self._script_write(path, old, held[0])
        diaghist.on_write(self.store, path, held[0])
        self.autotune.on_write(self.store, path, held[0], self._faulted(), self.axis)
        self._graph_write(path, held[0])
        if self.axis:
            self.axis.on_write(self.store, path, held[0])
        if path in self.item_hooks:
            self.item_hooks[path](self.store, path, held[0])
        return None

    def _tick(self):
        """The drive brought up to the present: its axis moves and its user
        programs run (progrun.py) as far as the time since the last request
        allows."""
        if not self.axis:
            return
        if self.runner and self.runner.active() and not self._stepping:
            # The programs' instructions run at their own moments: the axis
            # is brought to each (its clock tells that moment meanwhile), so
            # that what they start moves from then on.
            clock = self.axis.clock
            now = clock()
            self._moment = self.axis.at
            self._stepping = True
            self.axis.clock = lambda: self._moment
            try:
                self.runner.step(now)
            finally:
                self.axis.clock = clock
                self._stepping = False
        self.axis.advance(self.store)

    def program_moment(self, t):
        """The axis brought to the moment t of a program's run (at least a
        millisecond on, for speed; never back)."""
        if t >= self._moment + 0.001:
            self._moment = t
            self.axis.advance(self.store, t)

    def program_read(self, path):
        """A variable's stored integer as a user program reads it, or None."""
        if path in self.item_hooks:
            self.item_hooks[path](self.store, path, None)
        held = self.store.get(path)
        if held is None or held[1] or not is_atomic(path[-1]):
            return None
        signed = progrun.description(self.view, path).get(progrun.ATOMIC_TYPE) not in progrun.UNSIGNED_TYPES
        return int.from_bytes(held[0], "big", signed=signed)

    def program_write(self, path, raw):
        """A user program's write of a variable's stored integer: None when
        the drive took it, else why not."""
        held = self.store.get(path)
        if held is None or held[1] or not is_atomic(path[-1]):
            return "no such variable"
        size = len(held[0])
        if not -(1 << (8 * size - 1)) <= raw < (1 << 8 * size):
            return "a value out of its range"
        refused = self._take(path, (raw & ((1 << 8 * size) - 1)).to_bytes(size, "big"))
        return "error 0x%04x" % refused if refused else None

    def program_write_bytes(self, path, data, counted, fit=False):
        """A user program's write of the bytes of a text (fit: cut or padded
        with zeros to the size the drive holds), an address or an array
        (counted: a byte array whose size goes with it): None when the drive
        took it, else why not."""
        held = self.store.get(path)
        if held is None or bool(held[1]) != bool(counted) or not is_atomic(path[-1]):
            return "no such variable"
        if fit:
            data = (bytes(data) + bytes(len(held[0])))[:len(held[0])]
        refused = self._take(path, bytes(data))
        return "error 0x%04x" % refused if refused else None

    def program_decimals(self, path):
        return progrun.decimals_of(self.view, self.store, path)

    def is_rebooting(self):
        with self.lock:
            return time.monotonic() < self.rebooting_until

    def _faulted(self):
        """Whether a drive fault is active (the fault bitmap of any kind set)."""
        return any(self.store.get(bitmap) and int.from_bytes(self.store[bitmap][0], "big")
                   for bitmap, _ in axis_model.FAULT_ITEMS.values())

    def _step_job(self, path):
        if path not in self.jobs:
            return
        self.jobs[path] -= 1
        if self.jobs[path] > 0:
            return
        del self.jobs[path]
        self.store[path][0] = bytes(len(self.store[path][0]))
        self.handshakes_done.append("%04x.%04x" % path)
        if path == ERASE:
            if self.runner:
                self.runner.stop_all()  # the programs' code goes: none runs on
            gone = [p for p in self.store if p[0] in PROGRAM_OBJECTS and p not in HANDSHAKES
                    and p not in self.kept and (len(p) == 1 or p[1] >> 12 >= 0x8)]
            # The program objects' own items go with the objects that held them.
            for p in gone:
                gone += [p + rel for rel in self.parts.get(p, ()) if p + rel not in self.kept]
            self._forget(gone)

    def _forget(self, paths):
        for p in paths:
            self.store.pop(p, None)
            self.parts.pop(p, None)
            self.programs.pop(p, None)

    # ----- objects and instances, kept as their items ---------------------

    def _keep_node(self, path, cmd, data):
        """An object or instance created or written with data: the drive
        keeps the items the data carry where its description tells them
        (regdesc), else the data whole. A system program's code is run: the
        drive takes what its datagrams create."""
        self.store[path] = [bytes(data), False]
        self.parts.pop(path, None)
        self.programs.pop(path, None)
        layout = self.view.layout(path[-1], cmd) if self.view else None
        values = regdesc.split(layout, data) if layout else None
        if values is None:
            return
        for rel, value, counted in values:
            self.store[path + rel] = [value, counted]
        self.parts[path] = [rel for rel, _, _ in values]
        if len(path) == 2 and path[0] == SYS_PROGRAM and path[1] >> 8 == 0x84:
            self._run_program(path)

    def _whole(self, path):
        """The data of an object or instance as the drive holds it now: its
        items in the layout they came in (a later write of an item shows),
        or the data it was given whole."""
        parts = self.parts.get(path)
        if parts is not None:
            held = [self.store.get(path + rel) for rel in parts]
            if all(h is not None for h in held):
                return regdesc.join((h[0], h[1]) for h in held)
            del self.parts[path]  # an item was removed: what was given stands
        return self.store[path][0]

    def _run_program(self, path):
        """The datagrams of a system program's code (behind its cabinet: the
        stored form, each with its data length, ended by Term) create what
        they name; a code that is no run of such datagrams runs nothing."""
        code, start = self.store.get(path + (CODE,)), self.store.get(path + (IP_START_OFFSET,))
        if code is None or start is None:
            return
        code = code[0]
        pos = skip = 2 * int.from_bytes(start[0], "big")
        grams = []
        while pos + 2 <= len(code):
            ids = []
            while pos + 2 <= len(code) and code[pos] >> 4 != 0:
                ids.append(int.from_bytes(code[pos:pos + 2], "big"))
                pos += 2
            if pos + 4 > len(code) or not ids:
                break  # Term, or no datagram here
            cmd, size = int.from_bytes(code[pos:pos + 2], "big"), int.from_bytes(code[pos + 2:pos + 4], "big")
            if cmd not in (CREATE, WRITE) or pos + 4 + size > len(code):
                return
            grams.append((tuple(ids), cmd, bytes(code[pos + 4:pos + 4 + size])))
            pos += 4 + size
        if not grams or code[pos:pos + 2] != words(TERM):
            return
        for p, cmd, data in grams:
            if is_atomic(p[-1]):
                held = self.store.get(p)
                counted = bool(held and held[1])
                self.store[p] = [data[2:] if counted else data, counted]
            else:
                self._keep_node(p, cmd, data)
                if self.axis:
                    self.axis.on_create(self.store, p)
        self.programs[path] = (code[:skip], grams, code[pos:])

    def _refresh(self, path):
        """A system program's code (the instance or its Code read) carries
        what its datagrams name as the drive holds it now."""
        if path not in self.programs:
            if len(path) < 2 or path[-1] != CODE or path[:-1] not in self.programs:
                return
            path = path[:-1]
        held = self.store.get(path + (CODE,))
        if held is None:
            return
        cabinet, grams, tail = self.programs[path]
        out = bytearray(cabinet)
        for p, cmd, data in grams:
            if p in self.store:
                held_p = self.store[p]
                if is_atomic(p[-1]):
                    data = (words(len(held_p[0])) if held_p[1] else b"") + held_p[0]
                else:
                    data = self._whole(p)
            out += words(*p, cmd, len(data)) + data
        held[0] = bytes(out + tail)
