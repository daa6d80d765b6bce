"""The Kor-3 drive's own items and its axis (registry_mode "datagram").

`install(store)` gives the registry store what a Kor-3 drive holds besides
what a download sends it: its serial numbers, its peak current, the
non-volatile table's size, its fixed set of jogs (JOGS instances), homes
(HOMES) and indexes (INDEXES), the virtual master, gearing and torque mode
with their command items, the motion status items and the drive's other
readings (READINGS: temperatures, power-up counts, the analog input, the
motion objects' state flags), with the values a drive at rest on a bench
gives (bus voltage, heat-sink temperature).

The axis moves by a simple model, advanced to the present at every request
that touches the store:

- motor velocity: a held jog (its SerialPlus or SerialMinus non-zero) runs at the jog's Vel (it
  reports itself in progress and at velocity, and its command complete once it stops); gearing
  (Gear.Initiate, Activate or SerialActivate) follows the master's velocity
  (in progress and at velocity while it is engaged);
  torque mode (TorqueMode.Activate or SerialActivate) runs at its
  VelocityLimit; a running auto-tune (autotune.py) runs at TUNE_VEL; an
  index (Initiate of an index instance) runs at its Vel for its Dist and ends; a home (Initiate of a home instance) runs at its Vel
  toward position 0 and ends there;
- an index's Dist is in the distance units the drive holds (DistUnits:
  Characteristic Distance, at its decimals, per Characteristic Length motor
  revolutions; a revolution is four counts a line of the motor's encoder:
  UserDefinedMotorData's EncoderLinesPerRev times 10 to its exponent for a
  custom motor, else 2048 lines), and in counts while the drive holds no such
  units or a 0; an index reports its state while it runs
  (CommandInProgress, AtVel) and once it has ended (CommandComplete, and the
  index object's AnyCommandComplete); a stop ends it uncompleted; the
  homes report the state of the home that runs in the same way, once for
  all homes (the Home object's items);
- master velocity: the virtual master's SerialPlus/SerialMinus run it at
  its Vel; its Initiate runs it its Dist at its Vel and ends (the Initiate
  back to 0, CommandComplete 1); SerialStop non-zero holds it still and its
  Stop ends a run;
- the motion profiler's state word (PROFILER, MOTION_STATE) tells what
  the motor does: homing, the index, jog or cam table that runs, gearing,
  torque mode, a program's dwell (the motor standing), or no motion
  (NO_MOTION: at rest, in position; derived, as is the auto-tune's run,
  which no profiler commands);
- a stop (MotorAxis.Stop, which also ends a running program; a jog's Stop, Gear.Stop, a write of 0 to the
  flag that runs it) ends the motion at once;
- a cam table's Initiate (the Cam object's instance) runs its points geared to
  the master (cam_points, follower_at: straight lines between the points)
  from where the master and motor are then, and ends at the table's end;
  Cam.Stop ends it, Cam.Suspend holds it until Cam.Resume;
- a disabled drive (MotorAxis.DriveEnableStatus 0) refuses the commands that
  start motion (`refusal`); disabling a drive ends its motion;
- a drive fault (`raise_fault`) ends every motion, clears the drive's
  enable status and sets the fault bit in the bitmap the drive's kind reports
  (FAULT_ITEMS) until its reset is written; the drive logs it.

Positions (PosnFeedback, PosnCommand) and the following error are told in
the motor's distance units the drive holds and velocities (VelFeedback,
VelCommand, and the Vel it runs a jog, an index or a home at) in its
velocity units (_counts_per_distance, _counts_per_velocity: counts and counts
a second while it holds none); PosnFeedbackInCounts and
MasterAxis.PosnFeedbackInCounts are counts; the master's position and
velocity (MasterAxis.PosnFeedback, VelFeedback) are in the master's distance
units once the drive holds them (MasterDistUnits: Characteristic Distance
per Counts, both non-zero), else
counts; CommandingMotion and AtVel follow the motion, the following
error lags by LAG_S of the velocity, the virtual master's PosnCommand and
the virtual master's and torque mode's CommandInProgress follow theirs. A value a test
sets on one of these items through the control port is taken as the axis'
new state. Programs: each user program instance a download creates gets
its run items (RunAnytimeEnable, Initiate) and its CurrentIP, the word
position in its code where the program stands (0, its first statement); a
non-zero Initiate runs the program (Program.AnyActive 1) from its first
statement: the drive's program processor (progrun.py, `runner`) runs its
code, and the axis' stop ends it where it stands.

The axis keeps the motor's motion of the last HISTORY_S seconds (each
change of its velocity, with the time and position), so that the data
capture (regdev.py) records what the motor did over the samples it takes:
velocity_at() and following_error_at() give the motion at a past moment.
"""
import time

from .autotune import TUNE_VEL

MOTOR, MASTER, FAULT, PRODUCT, KORDRIVE, SERIAL_EE = 0x5006, 0x501B, 0x5019, 0x5022, 0x5090, 0x502B
JOG, HOME, INDEX, GEAR, TORQUE, VIRTUAL_MASTER, PROGRAM = 0x501D, 0x5013, 0x5007, 0x5039, 0x518A, 0x50BD, 0x500A

# Parameter ids.
INITIATE, STOP, NAME, ACCEL, DECEL, VEL, DIST = 0x200A, 0x2044, 0x2001, 0x2003, 0x2004, 0x2005, 0x2006
SERIAL_PLUS, SERIAL_MINUS, SERIAL_STOP, SERIAL_ACTIVATE = 0x200D, 0x2016, 0x243A, 0x21CE
ACTIVATE, VELOCITY_LIMIT, VM_ENABLE = 0x205B, 0x23D3, 0x2417
POSN_FEEDBACK, VEL_FEEDBACK, POSN_COMMAND, POSN_COUNTS, VEL_COMMAND = 0x204E, 0x204F, 0x2103, 0x2104, 0x2105
COMMANDING_MOTION, AT_VEL, ENABLE_STATUS, FOLLOWING_ERROR = 0x206A, 0x2010, 0x20A8, 0x201E
BUS_VOLTAGE, HEAT_SINK = 0x21D2, 0x2533
DRIVE_FAULTS, FAULT_RESET = 0x2069, 0x2078
RUN_ANYTIME, ANY_ACTIVE, TABLE_SIZE = 0x2212, 0x206B, 0x2015
# A program instance's position in its code (32 bits, in 16-bit words from
# its first statement), its code and where the code starts behind its
# cabinet (in 16-bit words).
CURRENT_IP, CODE, IP_START_OFFSET = 0x2042, 0x20FD, 0x2030
DRIVE_SERIAL, MODULE_SERIAL, SEQUENCE_ID, PEAK_CURRENT = 0x2149, 0x214A, 0x22E2, 0x22FC
# The serial numbers the drive and its module carry (year, week, number).
DRIVE_SERIAL_NUMBER, MODULE_SERIAL_NUMBER = 1604220117, 1605110342

ANALOG_INPUT, ETHERNET_STATUS = 0x5035, 0x506F
COMMAND_COMPLETE, COMMAND_IN_PROGRESS, POSN_CMD_IN_COUNTS = 0x2556, 0x2557, 0x2410
ANY_COMMAND_COMPLETE = 0x2564
# The motion profilers (MotionProfiler, PROFILERS instances) and the state word each reports
# (item 8527): the kind of motion in bits 10 to 15, the number of the jog, index or cam that
# runs in bits 0 to 9. Profiler 0 runs the motor's motion; the others stay without motion.
PROFILER, MOTION_STATE, PROFILERS = 0x502C, 0x214F, 2
HOMING, INDEXING, JOGGING, NO_MOTION, DWELL, GEARING, CAMMING, TORQUE_MODE = 1, 2, 3, 4, 6, 7, 8, 9
# An index instance's state: Accelerating, AtVel, CommandComplete, CommandInProgress,
# Decelerating, LimitDistHit, PLSStatus; and the index object's AnyCommandComplete and
# ProfileLimited.
INDEX_STATE = (0x2555, AT_VEL, COMMAND_COMPLETE, COMMAND_IN_PROGRESS, 0x2558, 0x2566, 0x256F)
INDEX_OBJECT_STATE = (ANY_COMMAND_COMPLETE, 0x2571)

# What the drive reports besides its axis' motion, which no download
# writes: (path, size, value) with the values of a drive on a bench.
READINGS = (
    ((MOTOR, 0x2118), 4, 28),  # DriveAmbientTemp
    ((MOTOR, 0x20C8), 4, 0),  # DriveInputSignal
    ((MOTOR, 0x2092), 2, 17),  # PowerUpCount
    ((MOTOR, 0x2093), 4, 5400),  # PowerUpTime
    ((MOTOR, 0x210C), 4, 864000),  # TotalPowerUpTime
    ((MOTOR, 0x20F7), 4, 0),  # ShuntAveragePower
    ((ANALOG_INPUT, 0x21B5), 4, 0), ((ANALOG_INPUT, 0x21C4), 4, 0),  # RawValue, ValueIn
    ((PRODUCT, 0x242F), 4, 0x0103),  # FPGArevision
    ((GEAR, 0x2555), 4, 0), ((GEAR, AT_VEL), 4, 0), ((GEAR, COMMAND_COMPLETE), 4, 0),
    ((GEAR, COMMAND_IN_PROGRESS), 4, 0), ((GEAR, 0x2558), 4, 0), ((GEAR, 0x2559), 4, 0),
    ((VIRTUAL_MASTER, COMMAND_COMPLETE), 4, 0), ((VIRTUAL_MASTER, COMMAND_IN_PROGRESS), 4, 0),
    ((VIRTUAL_MASTER, 0x241B), 2, 0), ((VIRTUAL_MASTER, POSN_COMMAND), 4, 0),  # MarkerCount, PosnCommand
    ((VIRTUAL_MASTER, POSN_CMD_IN_COUNTS), 4, 0),
    ((TORQUE, COMMAND_COMPLETE), 4, 0), ((TORQUE, COMMAND_IN_PROGRESS), 4, 0),
    # The homes' state: AnyCommandComplete, Accelerating, AtVel, CommandComplete,
    # CommandInProgress, Decelerating, LimitDistHit, SensorTrigger.
    ((HOME, 0x2564), 4, 0), ((HOME, 0x2555), 4, 0), ((HOME, AT_VEL), 4, 0), ((HOME, COMMAND_COMPLETE), 4, 0),
    ((HOME, COMMAND_IN_PROGRESS), 4, 0), ((HOME, 0x2558), 4, 0), ((HOME, 0x2566), 4, 0), ((HOME, 0x2567), 4, 0),
    ((JOG, 0x2564), 4, 0),  # the jogs' AnyCommandComplete
    ((ETHERNET_STATUS, 0x5165, 0x251B), 2, 1), ((ETHERNET_STATUS, 0x5165, 0x251C), 2, 1),  # module, network
)

# The master's distance units a download sends: MasterDistUnits.CharacteristicDistance
# (at the units' decimals) per MasterDistUnits.Counts.
MASTER_DISTANCE, MASTER_COUNTS = (0x5026, 0x212F), (0x5026, 0x20A2)
# The motor's distance units: DistUnits.CharacteristicDistance (at the units' decimals) per
# DistUnits.CharacteristicLength revolutions; the motor's encoder: UserDefinedMotorData's
# CustomMotorFlag, EncoderLinesPerRev and EncoderLinesPerRevExponent.
MOTOR_DISTANCE, MOTOR_LENGTH = (0x5001, 0x212F), (0x5001, 0x2017)
MOTOR_DATA = 0x5021
CUSTOM_MOTOR, ENCODER_LINES, LINES_EXPONENT = (MOTOR_DATA, 0x2133), (MOTOR_DATA, 0x2134), (MOTOR_DATA, 0x2135)
STANDARD_LINES = 2048  # the encoder of a motor that is not a custom one

# The velocity units a download sends: VelocityUnits.Decimal, TimeScale (2 per second, 3 per
# minute), ScalingEnable and DistVelScale, over the distance units' decimals (DistUnits.Decimal).
VELOCITY_UNITS = 0x5002
VELOCITY_DECIMAL, VELOCITY_TIME_SCALE = (VELOCITY_UNITS, 0x2018), (VELOCITY_UNITS, 0x2019)
VELOCITY_SCALING, VELOCITY_SCALE = (VELOCITY_UNITS, 0x2064), (VELOCITY_UNITS, 0x2095)
MOTOR_DECIMAL = (0x5001, 0x2018)
PER_SECOND, PER_MINUTE = 2, 3

# The cam tables: the Cam object's commands and state (Stop, Suspend, Resume,
# ResumeAvailable) and each table's items (CamTableArray, TimeBase, Initiate).
CAM = 0x508F
CAM_TABLE_ARRAY, TIME_BASE = 0x22F4, 0x2014
SUSPEND, RESUME, RESUME_AVAILABLE = 0x2505, 0x2504, 0x211A
MASTER_BASED, TIME_BASED = 1, 2
TIME_DECIMALS = 6  # a time-based table's master: seconds at six decimals
# The commands that start motion, which a disabled drive refuses (a non-zero
# write answers the illegal-command error and is not taken): a jog's
# SerialPlus and SerialMinus, the Initiate of an index, a home and a cam
# table, gearing's and torque mode's activations; a program's Initiate unless
# the program may run any time (its RunAnytimeEnable).
ILLEGAL_COMMAND = 0x7101

MAPPING_TABLE = 0x20FC
JOGS, HOMES, INDEXES = 8, 8, 16
# A jog's state: Accelerating, AtVel, CommandComplete, CommandInProgress,
# Decelerating. The running jog is at its velocity and in progress; its
# command completes when it stops.
JOG_STATE = ((0x2555, 4, 0), (AT_VEL, 4, 0), (COMMAND_COMPLETE, 4, 0), (COMMAND_IN_PROGRESS, 4, 0), (0x2558, 4, 0))
# The values the drive keeps in non-volatile memory: jog 0's and home 0's
# speeds and the virtual master's.
NVM_TABLE = ((JOG, 0xAC00, 0x2005), (HOME, 0x8800, 0x2005), (0x50BD, 0x2005))
HISTORY_S = 600.0  # how far back the axis remembers its motion, seconds
LAG_S = 0.001  # the following error: the position lags the command by a millisecond of motion
FAULT_BIT = 0x1  # the drive fault a test raises (over current)
# Where each kind of drive reports its active faults, and the command that
# resets them: the Kor drives in Fault.DriveFaultsBitmap, the Vyx-P drive in
# Fault.FaultBitmap1, the option module in Xol4Error.RkDriveErrorsBitmap
# (the host drive's trip).
XOL4_ERROR = 0x5068
FAULT_ITEMS = {"kor": ((FAULT, DRIVE_FAULTS), (FAULT, FAULT_RESET)),
               "vyxp": ((FAULT, 0x2522), (FAULT, FAULT_RESET)),
               "option": ((XOL4_ERROR, 0x254F), (XOL4_ERROR, FAULT_RESET))}


def _jog(n):
    return 0xAC00 + n


def _home(n):
    return 0x8800 + n


def _index(n):
    return 0x8000 + n


def _cam(n):
    return 0x9500 + n


def _profiler(n):
    return 0xC800 + n


def cam_points(blob):
    """The points of a cam table's CamTableArray, [(master, follower)] as the
    stored integers, absolute from the table's start: the kind word, then a
    record a point (8 bytes for kind 0, 10 with the interpolation for kinds 1
    to 3); an incremental table's (kind 2) segments added up from (0, 0). A
    time-based index (kind 4) or a blob of any other kind holds none."""
    if len(blob) < 2:
        return []
    kind = int.from_bytes(blob[:2], "big")
    if kind > 3:
        return []
    size = 8 if kind == 0 else 10
    points = [(int.from_bytes(blob[at:at + 4], "big", signed=True), int.from_bytes(blob[at + 4:at + 8], "big", signed=True))
              for at in range(2, len(blob) - size + 1, size)]
    if kind == 2:
        master = follower = 0
        absolute = [(0, 0)]
        for m, f in points:
            master, follower = master + m, follower + f
            absolute.append((master, follower))
        points = absolute
    return points


def follower_at(points, master):
    """The follower position of a table at a master position (both as stored),
    the points joined by straight lines: held at the first point's before the
    table and at the last one's after it."""
    if not points:
        return 0
    if master <= points[0][0]:
        return points[0][1]
    for (m0, f0), (m1, f1) in zip(points, points[1:]):
        if master <= m1:
            return f0 if m1 == m0 else f0 + (f1 - f0) * (master - m0) / (m1 - m0)
    return points[-1][1]


def _signed(data):
    return int.from_bytes(data, "big", signed=True)


def _put(store, path, value, size=4):
    held = store.get(path)
    size = len(held[0]) if held else size
    value = int(value) & ((1 << (8 * size)) - 1)
    store[path] = [value.to_bytes(size, "big"), False]


def _text(store, path, text, length=16):
    store[path] = [text.encode("latin-1")[:length].ljust(length, b"\0"), False]


class Axis:
    """The axis model of the drive; every method runs under the store's lock."""

    def __init__(self, clock=time.monotonic):
        self.clock = clock  # seconds; tests give their own
        self.pos = 0.0  # motor position, counts
        self.vel = 0.0  # motor velocity, counts/s
        self.master_pos = 0.0
        self.master_vel = 0.0
        self.mode = None  # ("jog", n, sign) ("gear",) ("torque",) ("index", n, left) ("home", n)
        self.master_mode = 0  # -1, 0 or 1: the virtual master's direction
        self.master_left = None  # counts the initiated virtual master has still to go, or None
        self.runner = None  # the drive's program processor (progrun.Runner), once it has one
        self.at = self.clock()
        self.written = {}  # path -> the bytes the model last put there
        # The motor's motion: (time, position, velocity) at each change of velocity, oldest first.
        self.history = [(self.at, 0.0, 0.0)]

    # ----- the drive's items ---------------------------------------------

    def install(self, store):
        for path, size, value in (
                ((PRODUCT, SEQUENCE_ID), 4, 0),
                ((PRODUCT, DRIVE_SERIAL), 4, DRIVE_SERIAL_NUMBER), ((PRODUCT, MODULE_SERIAL), 4, MODULE_SERIAL_NUMBER),
                ((KORDRIVE, PEAK_CURRENT), 4, 9),
                ((SERIAL_EE, TABLE_SIZE), 2, len(NVM_TABLE)),
                ((MOTOR, BUS_VOLTAGE), 4, 325), ((MOTOR, HEAT_SINK), 4, 31),
                ((MOTOR, ENABLE_STATUS), 2, 0), ((MOTOR, STOP), 2, 0),
                ((FAULT, DRIVE_FAULTS), 4, 0), ((FAULT, FAULT_RESET), 2, 0),
                ((GEAR, INITIATE), 4, 0), ((GEAR, ACTIVATE), 4, 0), ((GEAR, SERIAL_ACTIVATE), 2, 0),
                ((GEAR, STOP), 4, 0),
                ((TORQUE, ACTIVATE), 2, 0), ((TORQUE, SERIAL_ACTIVATE), 2, 0),
                ((TORQUE, VELOCITY_LIMIT), 4, 20000),
                ((VIRTUAL_MASTER, SERIAL_PLUS), 4, 0), ((VIRTUAL_MASTER, SERIAL_MINUS), 4, 0),
                ((VIRTUAL_MASTER, SERIAL_STOP), 2, 0), ((VIRTUAL_MASTER, VEL), 4, 4000),
                ((VIRTUAL_MASTER, ACCEL), 4, 100000), ((VIRTUAL_MASTER, DECEL), 4, 100000),
                ((VIRTUAL_MASTER, VM_ENABLE), 2, 1),
                ((VIRTUAL_MASTER, INITIATE), 2, 0), ((VIRTUAL_MASTER, STOP), 4, 0),
                ((VIRTUAL_MASTER, DIST), 4, 10000),
                ((MASTER, VEL_FEEDBACK), 4, 0), ((MASTER, POSN_COUNTS), 4, 0),
                ((PROGRAM, ANY_ACTIVE), 2, 0),
                ((CAM, STOP), 2, 0), ((CAM, SUSPEND), 2, 0), ((CAM, RESUME), 2, 0), ((CAM, RESUME_AVAILABLE), 4, 0)):
            store[path] = [(value & ((1 << 8 * size) - 1)).to_bytes(size, "big"), False]
        self._install_readings(store)
        # The non-volatile table: the registry address of each value it keeps, five ids each.
        store[(SERIAL_EE, MAPPING_TABLE)] = [b"".join(
            b"".join(i.to_bytes(2, "big") for i in path + (0,) * (5 - len(path))) for path in NVM_TABLE), False]
        for n in range(JOGS):
            _text(store, (JOG, _jog(n), NAME), "Jog %d" % n)
            for rid, size, value in ((SERIAL_PLUS, 4, 0), (SERIAL_MINUS, 4, 0), (STOP, 4, 0), (VEL, 4, 10000),
                                     (ACCEL, 4, 100000), (DECEL, 4, 100000)) + JOG_STATE:
                _put(store, (JOG, _jog(n), rid), value, size)
        for n in range(HOMES):
            _text(store, (HOME, _home(n), NAME), "Home %d" % n)
            # CalculatedOffset: the distance the home's last stop took past its reference.
            for rid, size, value in ((INITIATE, 2, 0), (VEL, 4, 5000), (DECEL, 4, 100000), (0x2565, 4, 0)):
                _put(store, (HOME, _home(n), rid), value, size)
        for n in range(INDEXES):
            for rid, size, value in ((INITIATE, 2, 0), (VEL, 4, 10000), (DIST, 4, 1000),
                                     (ACCEL, 4, 100000), (DECEL, 4, 100000)):
                _put(store, (INDEX, _index(n), rid), value, size)
            for rid in INDEX_STATE:
                _put(store, (INDEX, _index(n), rid), 0)
        for rid in INDEX_OBJECT_STATE:
            _put(store, (INDEX, rid), 0)
        for n in range(PROFILERS):
            _put(store, (PROFILER, _profiler(n), MOTION_STATE), NO_MOTION << 10)
        self.at = self.clock()
        self._publish(store)

    @staticmethod
    def _install_readings(store):
        for path, size, value in READINGS:
            _put(store, path, value, size)

    def on_create(self, store, path):
        """A user program instance the download created gets its run items, a
        cam table its Initiate."""
        if len(path) == 2 and path[0] == PROGRAM and path[1] >> 8 == 0x84:
            _put(store, path + (RUN_ANYTIME,), 0, 2)
            _put(store, path + (INITIATE,), 0, 4)
            _put(store, path + (CURRENT_IP,), 0, 4)
        elif len(path) == 2 and path[0] == CAM and path[1] >> 8 == 0x95 and path + (INITIATE,) not in store:
            _put(store, path + (INITIATE,), 0, 2)

    # ----- the model -----------------------------------------------------

    def _value(self, store, path, default=0):
        held = store.get(path)
        return _signed(held[0]) if held else default

    def _adopt(self, store):
        """Items a test set through the control port become the axis' state."""
        for path, attr, scale in (((MOTOR, POSN_FEEDBACK), "pos", 1.0 / self._counts_per_distance(store)),
                                  ((MASTER, POSN_FEEDBACK), "master_pos", self._master_scale(store))):
            held = store.get(path)
            if held and self.written.get(path) is not None and held[0] != self.written[path]:
                setattr(self, attr, float(_signed(held[0])) / scale)

    def advance(self, store, now=None):
        now = self.clock() if now is None else now
        self._adopt(store)
        dt = max(0.0, now - self.at)
        start = self.at
        self.at = now
        # The virtual master.
        if self._value(store, (VIRTUAL_MASTER, SERIAL_STOP)):
            self._end_master(store)
        self.master_vel = self.master_mode * abs(self._value(store, (VIRTUAL_MASTER, VEL), 4000))
        master_step = self.master_vel * dt
        if self.master_left is not None and abs(master_step) >= self.master_left:
            # The initiated run ends within this step, at its distance.
            master_step = self.master_mode * self.master_left
            self._end_master(store, completed=True)
            self.master_vel = 0.0
        elif self.master_left is not None:
            self.master_left -= abs(master_step)
        self.master_pos += master_step
        # The motor.
        m = self.mode
        if m is None:
            self.vel = 0.0
        elif m[0] == "jog":
            self.vel = m[2] * abs(self._value(store, (JOG, _jog(m[1]), VEL), 10000)) * self._counts_per_velocity(store)
        elif m[0] == "gear":
            # The motor goes as far as the master went (a run that ended
            # within the step went only part of it).
            self.vel = master_step / dt if dt else self.master_vel
        elif m[0] == "torque":
            self.vel = abs(self._value(store, (TORQUE, VELOCITY_LIMIT), 20000)) * self._counts_per_velocity(store)
        elif m[0] == "tune":
            self.vel = TUNE_VEL
        elif m[0] in ("index", "home"):
            self.vel = m[2] * abs(self._value(store, (INDEX if m[0] == "index" else HOME,
                                                      (_index if m[0] == "index" else _home)(m[1]), VEL), 10000)) \
                * self._counts_per_velocity(store)
            step = abs(self.vel) * dt
            if step >= m[3]:
                # The move ends within this step, at its distance.
                self._remember(start)
                if self.vel:
                    start += m[3] / abs(self.vel)
                self.pos += m[2] * m[3]
                self._end(store, completed=True)
                self.vel = 0.0
                step = 0.0
                dt = 0.0
            else:
                self.mode = (m[0], m[1], m[2], m[3] - step)
        elif m[0] == "cam":
            self._cam_step(store, start, now)
            dt = 0.0  # the cam placed the motor itself
        elif m[0] == "cam suspended":
            self.vel = 0.0
        # The velocity found now has run since the last step.
        self._remember(start)
        self.pos += self.vel * dt
        self._publish(store)

    def queue_busy(self):
        """Whether the motor runs a motion a program's next index, home or cam
        table waits for: an index, a home or a cam table."""
        return bool(self.mode) and self.mode[0] in ("index", "home", "cam", "cam suspended")

    def running_jog(self):
        """The number of the jog the motor runs, or None."""
        return self.mode[1] if self.mode and self.mode[0] == "jog" else None

    def define_home(self, store, master=False):
        """Where the motor (or the master) stands becomes its position 0."""
        if master:
            self.master_pos = 0.0
        else:
            self._remember(self.clock())
            self.pos = 0.0
            self.history.append((self.clock(), 0.0, self.vel))
        self._publish(store)

    def programs_running(self):
        return bool(self.runner and self.runner.active())

    def _cam_master(self, store, cam, now):
        """A running cam's master position since its start, in the table's
        stored units: the master's distance units (at their decimals) for a
        master-based table, the seconds run (at six decimals) for a
        time-based one."""
        if cam["time_based"]:
            return (now - cam["since"]) * 10 ** TIME_DECIMALS
        return (self.master_pos - cam["master0"]) * self._master_scale(store)

    def _cam_step(self, store, start, now):
        """The motor follows the running cam's table to where its master is
        now; at the table's end the cam is complete."""
        cam = self.mode[2]
        master = self._cam_master(store, cam, now)
        points = cam["points"]
        target = cam["pos0"] + (follower_at(points, master + points[0][0]) - points[0][1]) \
            * self._counts_per_distance(store)
        if now > start:
            self.vel = (target - self.pos) / (now - start)
        self._remember(start)
        self.pos = target
        if master >= points[-1][0] - points[0][0]:
            self._end(store, completed=True)
            self.vel = 0.0
            self._remember(now)

    def _remember(self, since):
        """Keeps a change of the motor's velocity in the history: the
        velocity now held, run since that moment from the present position."""
        if self.history[-1][2] != self.vel:
            self.history.append((max(since, self.history[-1][0]), self.pos, self.vel))
        while len(self.history) > 1 and self.history[1][0] < since - HISTORY_S:
            self.history.pop(0)

    def _motion_at(self, t):
        """The motor's (position, velocity) at the moment t (seconds of the clock)."""
        at, pos, vel = self.history[0]
        for entry in self.history:
            if entry[0] > t:
                break
            at, pos, vel = entry
        return pos + vel * max(0.0, t - at), vel

    def velocity_at(self, t):
        """The motor's velocity (counts/s) at the moment t."""
        return self._motion_at(t)[1]

    def following_error_at(self, t):
        """The following error (counts) at the moment t."""
        return self.velocity_at(t) * LAG_S

    def _end_master(self, store, completed=False):
        """The virtual master stops: an initiated run that went its distance
        is complete; its Initiate goes back to 0 either way."""
        if self.master_left is not None:
            _put(store, (VIRTUAL_MASTER, INITIATE), 0, 2)
            _put(store, (VIRTUAL_MASTER, COMMAND_COMPLETE), 1 if completed else 0)
        self.master_left = None
        self.master_mode = 0

    def _motion_state(self):
        """The state word of the profiler that runs the motor."""
        m = self.mode
        kind, n = NO_MOTION, 0
        if m and m[0] in ("jog", "index", "cam", "cam suspended"):
            kind = {"jog": JOGGING, "index": INDEXING}.get(m[0], CAMMING)
            n = m[1] & 0x3FF
        elif m and m[0] in ("home", "gear", "torque"):
            kind = {"home": HOMING, "gear": GEARING, "torque": TORQUE_MODE}[m[0]]
        elif self.runner and self.runner.dwelling():
            kind = DWELL  # the motor stands while a program dwells
        return kind << 10 | n

    def _end(self, store, completed=False):
        """The motion ends: the command flags of a finished or stopped index
        or home go back to 0; an index that went its distance is complete."""
        m = self.mode
        if m and m[0] == "index":
            _put(store, (INDEX, _index(m[1]), INITIATE), 0, 2)
            self._index_state(store, m[1], running=False, completed=completed)
        elif m and m[0] == "home":
            _put(store, (HOME, _home(m[1]), INITIATE), 0, 2)
            self._home_state(store, running=False, completed=completed)
        elif m and m[0] == "jog":
            self._jog_state(store, m[1], False)
        elif m and m[0] == "gear":
            self._gear_state(store, False)
        elif m and m[0] in ("cam", "cam suspended"):
            _put(store, (CAM, _cam(m[1]), INITIATE), 0, 2)
            _put(store, (CAM, RESUME_AVAILABLE), 0)
        self.mode = None

    @staticmethod
    def _jog_state(store, n, running):
        """A jog's state as it starts (in progress, at its velocity) or
        stops (its command complete). Set when it changes only, so that a
        value a test sets stands until the jog next starts or stops."""
        for path, value in (((JOG, _jog(n), AT_VEL), running), ((JOG, _jog(n), COMMAND_IN_PROGRESS), running),
                            ((JOG, _jog(n), COMMAND_COMPLETE), not running), ((JOG, 0x2564), not running)):
            if path in store:
                _put(store, path, int(value))

    @staticmethod
    def _gear_state(store, running):
        """Gearing's state as it engages (in progress, and at its velocity:
        the motor follows the master at once) or lets go (neither)."""
        for rid in (COMMAND_IN_PROGRESS, AT_VEL):
            _put(store, (GEAR, rid), 1 if running else 0)

    def _begin(self, store, mode):
        """A motion starts; a jog, gearing or cam it takes over from stops."""
        m = self.mode
        if m and m[0] == "gear" and mode[0] != "gear":
            self._gear_state(store, False)
        if m and m[0] == "jog" and tuple(mode[:2]) != m[:2]:
            self._jog_state(store, m[1], False)
        elif m and m[0] in ("cam", "cam suspended"):
            self._end(store)
        elif m and m[0] == "home":
            self._home_state(store, running=False, completed=False)
        self.mode = mode

    def stop(self, store):
        self._end(store)
        self.vel = 0.0
        self._remember(self.clock())
        self._publish(store)

    @staticmethod
    def _index_state(store, n, running, completed):
        """An index's state flags, as the drive reports them."""
        for rid, value in ((COMMAND_IN_PROGRESS, running), (AT_VEL, running), (COMMAND_COMPLETE, completed)):
            _put(store, (INDEX, _index(n), rid), 1 if value else 0)
        if completed:
            _put(store, (INDEX, ANY_COMMAND_COMPLETE), 1)

    @staticmethod
    def _home_state(store, running, completed):
        """The homes' state flags, which the drive keeps once for the home it
        runs: in progress and at its velocity while it runs, its command
        complete once it reached its reference, neither after a stop."""
        for rid, value in ((COMMAND_IN_PROGRESS, running), (AT_VEL, running), (COMMAND_COMPLETE, completed)):
            _put(store, (HOME, rid), 1 if value else 0)
        if completed:
            _put(store, (HOME, ANY_COMMAND_COMPLETE), 1)

    def _counts_per_distance(self, store):
        """Motor counts per unit of an index's Dist: the drive's distance units
        (Characteristic Distance, at its decimals, per Characteristic Length
        revolutions) over the counts of a revolution of its motor; 1 (the
        counts as they are) while the drive holds no such units or a 0."""
        distance = self._value(store, MOTOR_DISTANCE)
        length = self._value(store, MOTOR_LENGTH)
        if not distance or not length:
            return 1.0
        return self.counts_per_rev(store) * length / distance

    def counts_per_rev(self, store):
        """The counts of a revolution of the drive's motor: four a line of its
        encoder (UserDefinedMotorData's lines times 10 to its exponent for a
        custom motor, else STANDARD_LINES)."""
        lines = STANDARD_LINES
        if self._value(store, CUSTOM_MOTOR):
            lines = self._value(store, ENCODER_LINES) * 10 ** max(0, self._value(store, LINES_EXPONENT)) or lines
        return 4.0 * lines

    def _counts_per_velocity(self, store):
        """Motor counts a second per unit of a velocity the drive holds (a jog's,
        an index's or a home's Vel, torque mode's VelocityLimit) and reports
        (VelFeedback, VelCommand): the drive's velocity units, its distance
        units (Characteristic Distance at the distance decimals per
        Characteristic Length revolutions) over a second (TimeScale 2) or a
        minute (3), divided by DistVelScale while ScalingEnable is on, at the
        velocity decimals. 1 (counts a second) while the drive holds no such
        units or a 0, as for distances."""
        distance = self._value(store, MOTOR_DISTANCE)
        length = self._value(store, MOTOR_LENGTH)
        per = self._value(store, VELOCITY_TIME_SCALE)
        if not distance or not length or per not in (PER_SECOND, PER_MINUTE):
            return 1.0
        scale = (self._value(store, VELOCITY_SCALE) if self._value(store, VELOCITY_SCALING) else 0) or 1
        revs = scale * length * 10.0 ** self._value(store, MOTOR_DECIMAL) / distance \
            / 10.0 ** self._value(store, VELOCITY_DECIMAL)
        seconds = 1.0 if per == PER_SECOND else 60.0
        return revs * self.counts_per_rev(store) / seconds

    def _master_scale(self, store):
        """Master counts to the master's distance units: the project's
        Characteristic Distance (at its decimals) per that many Counts; 1 (the
        counts as they are) while the drive holds no such units or a 0."""
        distance = self._value(store, MASTER_DISTANCE)
        counts = self._value(store, MASTER_COUNTS)
        return distance / counts if distance and counts else 1.0

    def _publish(self, store):
        """The axis' state in the drive's items: positions and the following
        error in the distance units the drive holds, velocities in its
        velocity units, the counts in counts."""
        moving = self.mode is not None
        scale = self._master_scale(store)
        distance = self._counts_per_distance(store)
        velocity = self._counts_per_velocity(store)
        for path, value in (((MOTOR, POSN_FEEDBACK), round(self.pos / distance)),
                            ((MOTOR, POSN_COMMAND), round(self.pos / distance)),
                            ((MOTOR, POSN_COUNTS), round(self.pos)), ((MOTOR, VEL_FEEDBACK), round(self.vel / velocity)),
                            ((MOTOR, VEL_COMMAND), round(self.vel / velocity)),
                            ((MOTOR, FOLLOWING_ERROR), round(self.vel * LAG_S / distance)),
                            ((MOTOR, COMMANDING_MOTION), 1 if moving else 0),
                            ((MOTOR, AT_VEL), 1 if moving and self.vel != 0 else 0),
                            ((MASTER, POSN_FEEDBACK), round(self.master_pos * scale)),
                            ((MASTER, POSN_COUNTS), round(self.master_pos)),
                            ((MASTER, VEL_FEEDBACK), round(self.master_vel * scale)),
                            ((PROGRAM, ANY_ACTIVE), 1 if self.programs_running() else 0),
                            ((VIRTUAL_MASTER, POSN_COMMAND), round(self.master_pos)),
                            ((VIRTUAL_MASTER, POSN_CMD_IN_COUNTS), round(self.master_pos)),
                            ((VIRTUAL_MASTER, COMMAND_IN_PROGRESS), 1 if self.master_mode else 0),
                            ((TORQUE, COMMAND_IN_PROGRESS), 1 if self.mode == ("torque",) else 0),
                            ((PROFILER, _profiler(0), MOTION_STATE), self._motion_state())):
            if path in store or path[1] in (POSN_FEEDBACK, VEL_FEEDBACK):
                _put(store, path, value)
                self.written[path] = store[path][0]

    def enabled(self, store):
        """Whether the drive is enabled (MotorAxis.DriveEnableStatus)."""
        return bool(self._value(store, (MOTOR, ENABLE_STATUS)))

    def refusal(self, store, path, value):
        """The error a disabled drive answers to a command that would start
        motion (see ILLEGAL_COMMAND), or None when the write is taken."""
        if len(path) < 2 or not int.from_bytes(value or b"", "big") or self.enabled(store):
            return None
        obj, rid = path[0], path[-1]
        starts = ((obj == JOG and len(path) == 3 and rid in (SERIAL_PLUS, SERIAL_MINUS))
                  or (obj in (INDEX, HOME, CAM) and len(path) == 3 and rid == INITIATE)
                  or (obj == GEAR and len(path) == 2 and rid in (INITIATE, ACTIVATE, SERIAL_ACTIVATE))
                  or (obj == TORQUE and len(path) == 2 and rid in (ACTIVATE, SERIAL_ACTIVATE))
                  or (obj == CAM and len(path) == 2 and rid == RESUME)
                  or (obj == PROGRAM and len(path) == 3 and rid == INITIATE
                      and not self._value(store, path[:2] + (RUN_ANYTIME,))))
        return ILLEGAL_COMMAND if starts else None

    def _start_cam(self, store, instance):
        """A cam table initiated: the motor follows its table from where it
        and the master are now; a table without points moves nothing."""
        points = cam_points(store.get((CAM, instance, CAM_TABLE_ARRAY), [b""])[0])
        if not points:
            _put(store, (CAM, instance, INITIATE), 0, 2)
            return
        self._begin(store, ("cam", instance & 0xFF, {
            "points": points, "master0": self.master_pos, "pos0": self.pos, "since": self.clock(),
            "time_based": self._value(store, (CAM, instance, TIME_BASE)) == TIME_BASED}))

    def on_write(self, store, path, value):
        """A command written to the drive (the store already holds it)."""
        self.advance(store)
        v = int.from_bytes(value, "big", signed=True) if value else 0
        obj, rid = path[0], path[-1]
        if len(path) == 2 and obj in (FAULT, XOL4_ERROR) and rid == FAULT_RESET and v:
            for bitmap, reset in FAULT_ITEMS.values():
                if reset == path and bitmap in store:
                    _put(store, bitmap, 0)
            _put(store, path, 0)
            return
        if v and any(self._value(store, bitmap) for bitmap, _ in FAULT_ITEMS.values()):
            return  # a drive in fault runs nothing
        if obj == MOTOR and rid == STOP and v:
            # The axis' stop ends its motion and the programs that command it.
            self.stop(store)
            if self.runner:
                self.runner.stop_all()
            _put(store, path, 0)
        elif obj == VIRTUAL_MASTER and len(path) == 2 and rid in (SERIAL_PLUS, SERIAL_MINUS):
            sign = 1 if rid == SERIAL_PLUS else -1
            if v and not self._value(store, (VIRTUAL_MASTER, SERIAL_STOP)):
                self._end_master(store)  # a jog takes over from an initiated run
                self.master_mode = sign
            elif not v and self.master_mode == sign and self.master_left is None:
                self.master_mode = 0
        elif obj == VIRTUAL_MASTER and len(path) == 2 and rid == SERIAL_STOP and v:
            self._end_master(store)
        elif obj == VIRTUAL_MASTER and len(path) == 2 and rid == STOP and v:
            self._end_master(store)
            _put(store, path, 0)
        elif obj == VIRTUAL_MASTER and len(path) == 2 and rid == INITIATE and v:
            if self._value(store, (VIRTUAL_MASTER, SERIAL_STOP)):
                _put(store, path, 0, 2)  # held still: nothing runs
            else:
                dist = self._value(store, (VIRTUAL_MASTER, DIST), 10000)
                self.master_mode = 1 if dist >= 0 else -1
                self.master_left = float(abs(dist))
                _put(store, (VIRTUAL_MASTER, COMMAND_COMPLETE), 0)
        elif obj == JOG and len(path) == 3:
            n = path[1] & 0xFF
            if rid in (SERIAL_PLUS, SERIAL_MINUS):
                sign = 1 if rid == SERIAL_PLUS else -1
                if v:
                    self._begin(store, ("jog", n, sign))
                    self._jog_state(store, n, True)
                elif self.mode and self.mode[:3] == ("jog", n, sign):
                    self.stop(store)
            elif rid == STOP and v and self.mode and self.mode[0] == "jog":
                self.stop(store)
        elif obj == GEAR and len(path) == 2:
            if rid in (INITIATE, ACTIVATE, SERIAL_ACTIVATE):
                if v:
                    self._begin(store, ("gear",))
                    self._gear_state(store, True)
                elif self.mode == ("gear",):
                    self.stop(store)
            elif rid == STOP and v and self.mode == ("gear",):
                self.stop(store)
        elif obj == TORQUE and len(path) == 2 and rid in (ACTIVATE, SERIAL_ACTIVATE):
            if v:
                self._begin(store, ("torque",))
            elif self.mode == ("torque",):
                self.stop(store)
        elif obj == INDEX and len(path) == 3 and rid == INITIATE and v:
            if self.mode and self.mode[0] == "index":
                self._end(store)  # the index under way gives way to the new one
                _put(store, path, v, 2)
            dist = self._value(store, (INDEX, path[1], DIST), 1000) * self._counts_per_distance(store)
            self._begin(store, ("index", path[1] & 0xFF, 1 if dist >= 0 else -1, float(abs(dist))))
            self._index_state(store, path[1] & 0xFF, running=True, completed=False)
        elif obj == HOME and len(path) == 3 and rid == INITIATE and v:
            self._begin(store, ("home", path[1] & 0xFF, -1 if self.pos > 0 else 1, abs(self.pos)))
            self._home_state(store, running=True, completed=False)
        elif obj == PROGRAM and len(path) == 3 and rid == INITIATE and v and self.runner:
            self.runner.start(path[:2], self.clock())
        elif obj == CAM and len(path) == 3 and rid == INITIATE and v:
            self._start_cam(store, path[1])
        elif obj == CAM and len(path) == 2 and rid == STOP and v:
            if self.mode and self.mode[0] in ("cam", "cam suspended"):
                self.stop(store)
            _put(store, path, 0, 2)
        elif obj == CAM and len(path) == 2 and rid == SUSPEND and v:
            # The cam holds the motor where it is until it is resumed.
            if self.mode and self.mode[0] == "cam":
                cam = dict(self.mode[2])
                cam["done"] = self._cam_master(store, cam, self.clock())
                self.mode = ("cam suspended", self.mode[1], cam)
                self.vel = 0.0
                self._remember(self.clock())
                _put(store, (CAM, RESUME_AVAILABLE), 1)
            _put(store, path, 0, 2)
        elif obj == CAM and len(path) == 2 and rid == RESUME and v:
            # It goes on along its table from where the motor and master are now.
            m = self.mode
            if m and m[0] == "cam suspended":
                cam = dict(m[2])
                done = cam.pop("done")
                cam["master0"] = self.master_pos - done / self._master_scale(store)
                cam["since"] = self.clock() - done / 10 ** TIME_DECIMALS
                self.mode = ("cam", m[1], cam)
                _put(store, (CAM, RESUME_AVAILABLE), 0)
            _put(store, path, 0, 2)
        self._publish(store)

    def tune_motion(self, store, on):
        """The drive's auto-tune (autotune.py) moves the motor while it runs."""
        self.advance(store)
        if on:
            self._begin(store, ("tune",))
        elif self.mode == ("tune",):
            self.stop(store)
        self._publish(store)

    def follow_enable_input(self, store, on):
        """The drive's enable input: the drive is enabled while the input is
        on and no fault is active (a fault disables it; once reset, the
        drive enables again if the input is still on). A drive disabled
        ends the motion of its motor. Returns the state."""
        enabled = bool(on) and not any(self._value(store, bitmap) for bitmap, _ in FAULT_ITEMS.values())
        if self._value(store, (MOTOR, ENABLE_STATUS)) != int(enabled):
            if not enabled and self.mode is not None and self.mode != ("tune",):
                self.advance(store)
                self.stop(store)
            _put(store, (MOTOR, ENABLE_STATUS), int(enabled), 2)
        return enabled

    def raise_fault(self, store, bits=FAULT_BIT, kind="kor"):
        """A drive fault: the motion ends and the drive is disabled."""
        self.advance(store)
        self.stop(store)
        self._end_master(store)
        if self.runner:
            self.runner.stop_all()  # a drive in fault runs no program
        bitmap, reset = FAULT_ITEMS[kind]
        _put(store, bitmap, self._value(store, bitmap) | bits)
        if reset not in store:
            _put(store, reset, 0, 2)
        _put(store, (MOTOR, ENABLE_STATUS), 0, 2)
        self._publish(store)
