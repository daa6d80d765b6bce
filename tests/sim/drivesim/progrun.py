"""The drive's user programs: the compiled code of a program instance run
statement by statement, as the drive's program processor runs it.

The code is the instance's Code behind its cabinet (IPStartOffset words): a
stream of big-endian 16-bit words, an instruction an opcode and its
operands, ending with TERM. The processor is a stack machine:

- PUSHI pushes a number (a 32-bit mantissa, high word first, and a signed
  decimal count: mantissa / 10^count); PUSHR pushes a drive variable's value
  and POPR (ADDPOPR, SUBPOPR, MULPOPR, DIVPOPR) pops a value into one. A
  variable is named by its registry path (words while their top nibble is
  not 0, the item's id, top nibble 2, last). A variable's stored integer is
  its value at the variable's decimals (`decimals_of`).
- ADD, SUB, MUL, DIV, MODULUS, POW, NEG, ABS, BITAND, BITOR, the
  comparisons (1 true, 0 false), NOT, PUSHDUP, DEC and POP work on the
  stack; AND and OR short-circuit (a false left side of an AND, a true one
  of an OR, stays the result and skips the right side's code).
- GOTO, GOTOIFTRUE, GOTOIFFALSE (popping the condition) and GOTOLABEL jump
  by their offset (counted from the word after the three-word jump);
  Label: and NoOp do nothing; WAITFOR pops its condition and, while it is
  false, goes back to the condition's code and waits for the drive's next
  tick; WAITFORTIME and DWELLFORTIME pop seconds and wait that long (a
  dwell first waits for the index or home under way to end);
  DWELLFORMASTERDIST pops a distance in the master's units and, once the
  motion under way has ended, waits while the master goes that far (either
  way) from where it stood then. While a dwell counts (its motion before
  it ended) the motion profiler reports a dwell (`dwelling`).
- The motion commands pop the instance they act on: INITIATEINDEX,
  INITIATEHOME, CAMTABLEINITIATE start what a host starts by writing the
  instance's Initiate, each once the index, home or cam table under way
  has ended (the drive's motion queue holds one motion; derived: the queue's
  depth is not told); JOGPLUS and JOGMINUS start the jog at once (its
  SerialPlus or SerialMinus), JOGSTOP stops the jog that runs, GEARINITIATE
  and STOPGEAR engage and release gearing, STOPCAM stops the cam;
  DEFINEHOMENOW and DEFINEMASTERHOMENOW make where the motor or the
  master stands their position 0.
- CALL runs the program whose number it pops as a subroutine (its END or
  TERM returns to the statement after the call), INITIATEPROGRAM starts it
  beside the caller (as a host's write of its Initiate does).
- END and TERM end the run; Print is passed over.
- REGWRITE, after the address of a text variable, writes its twelve
  characters (cut or padded with zeros to the variable's size); after the
  address of a variable that holds an address ("@="), the encoded address
  its data carry (a counted byte array: the ids, high byte first).
- CAMWRITETABLE pops a value, a field (0 master, 1 follower, 2
  interpolation), a point and a cam table's number and sets that field of
  the point in the table's CamTableArray (the blob of the cam tables: its
  kind word, then a record a point); CAMREADTABLE pops the field, point and
  table and pushes the field's value. A master is held at the master's
  distance decimals (six for a table on time, its TimeBase 2), a follower
  at the distance decimals, by the blob's fixed-point rule (0.2 added away
  from zero, then cut); an interpolation is one the table's kind takes (a
  master-follower table's, always 0, has no field of its own). Points count
  from 0, the first record.
- WRITERkMENU pops the number of a drive menu parameter, as it was written
  (menu.parameter: its mantissa cut by its decimal count gives the menu,
  the rest the parameter), and the value, and writes the value to the drive's
  menu parameter through the module's RkMenu items as a host does (MenuID,
  ParamID, then Value); READRkMENU pops the number and pushes the
  parameter's value. A parameter the drive has not (RkMenu.ErrorStatus not
  0) ends the run.

The processor runs RATE instructions a second of the drive's clock (at
most MAX_STEPS at a time, so that a program that never waits does not hold
the drive), and each program's CurrentIP tells the word of the instruction
it stands at: while it waits, the waiting instruction; after its run, the
END or TERM it ended at.

An instruction it cannot run (one not named above, a variable the drive
does not hold, a command the drive refuses, a division by zero, a stack
that runs empty, a cam point or menu parameter the drive has not) ends the
run where it stands: CurrentIP shows the
instruction, Program.AnyActive goes to 0 and `faults` keeps what happened
(the control command `regdev_programs` tells it).
"""
from fractions import Fraction

# Opcodes.
NULL, REGCREATE, REGDELETE, REGWRITE = 0, 2, 3, 5
PUSHI, PUSHR, POPR = 10, 11, 12
ADD, SUB, MUL, DIV, PUSHDUP, DEC = 13, 14, 15, 16, 18, 19
AND, OR, GT, GE, LT, LE, EQ, NOT = 21, 22, 23, 24, 25, 26, 27, 28
GOTOIFTRUE, GOTOIFFALSE, GOTO = 30, 31, 34
DWELLFORTIME, INITIATEHOME, INITIATEINDEX, DWELLFORMASTERDIST = 35, 36, 38, 57
END, CALL, POP, NE, ADDPOPR, NEG, MULPOPR, DIVPOPR = 43, 44, 46, 47, 48, 49, 50, 51
JOGPLUS, JOGMINUS, JOGSTOP, WAITFOR, TERM, SUBPOPR, WAITFORTIME = 52, 53, 54, 55, 56, 59, 61
INITIATEPROGRAM, LABEL, GOTOLABEL, GEARINITIATE, STOPGEAR = 92, 93, 94, 95, 96
PRINT, WRITEMENU, READMENU, POW, BITOR, BITAND, NOOP = 103, 106, 107, 109, 114, 115, 116
STOPCAM, MODULUS, CAMTABLEINITIATE, CAMWRITETABLE, CAMREADTABLE, ABS = 128, 129, 130, 135, 140, 151
DEFINEHOMENOW, DEFINEMASTERHOMENOW = 148, 149

RATE = 10000.0  # instructions a second
MAX_STEPS = 2000  # instructions at most in one go
MAX_CALLS = 16  # calls within calls at most (derived: the drive's depth is not told)

# The items a program's commands reach: objects, instance bases and items.
INDEX, HOME, JOG, GEAR, CAM, PROGRAM = 0x5007, 0x5013, 0x501D, 0x5039, 0x508F, 0x500A
INITIATE, STOP, SERIAL_PLUS, SERIAL_MINUS = 0x200A, 0x2044, 0x200D, 0x2016
INSTANCE_BASE = {INDEX: 0x8000, HOME: 0x8800, JOG: 0xAC00, CAM: 0x9500, PROGRAM: 0x8400}

# A program instance's items: its code, where the code starts behind the
# cabinet (words), and where the program stands (words from that start).
CODE, IP_START_OFFSET, CURRENT_IP = 0x20FD, 0x2030, 0x2042

# The units a variable's decimals follow (derived, see decimals_of): the
# units objects of distance, velocity and acceleration, whose Decimal item
# holds the decimals, by the units selection of the variable's description
# (UDistance, UVelocity, UAccel) or its support class (velocity 18,
# acceleration 17); a user variable's value follows its instance's Decimal.
DECIMAL = 0x2018
UNITS_SELECTION, SUPPORT_CLASS, LSB_DIGITS, ATOMIC_TYPE = 0x3001, 0x3026, 0x3015, 0x3000
UNITS_DECIMALS = {0x5101: (0x5001, DECIMAL), 0x5102: (0x5002, DECIMAL), 0x5103: (0x5003, DECIMAL)}
SUPPORT_DECIMALS = {18: (0x5002, DECIMAL), 17: (0x5003, DECIMAL)}
USER_VARIABLES, USER_VALUE = 0x5032, 0x219B
UNSIGNED_TYPES = (3, 4, 17)
TEXT_TYPES, ADDRESS_TYPE = (8, 18), 20

# The cam tables' items: the blob, the table's time base (2: on time), and
# the decimals of its master (the master's distance units) and follower
# (the distance units).
CAM_TABLE_ARRAY, TIME_BASE, ON_TIME, TIME_DECIMALS = 0x22F4, 0x2014, 2, 6
MASTER_DECIMAL, DISTANCE_DECIMAL = (0x5026, DECIMAL), (0x5001, DECIMAL)
MASTER, FOLLOWER, INTERPOLATION = 0, 1, 2
# The interpolations each kind of table takes (kind 0 has none of its own).
INTERPOLATIONS = {0: (0,), 1: (0, 1, 2, 3, 4), 2: (0, 1, 2, 3, 4), 3: (0, 5)}

# The module's window on its host drive's menu parameters.
RK_MENU = 0x5062
MENU_ID, PARAM_ID, MENU_VALUE, MENU_ERROR = (RK_MENU, 0x2224), (RK_MENU, 0x2225), (RK_MENU, 0x219B), (RK_MENU, 0x223A)
TYPE_SIZES = {1: 2, 2: 4, 3: 2, 4: 4, 5: 2, 6: 2, 7: 2, 10: 2, 16: 1, 17: 1}


def description(view, path):
    """The attributes the drive's description gives the item at path, or {}."""
    if view is None or len(path) < 2:
        return {}
    parent = path[-2]
    parent = parent | 0xFF if parent & 0x8000 and parent != 0xFFFF else parent
    for rid, attrs in view.children(parent):
        if rid == path[-1]:
            return attrs
    return {}


def decimals_of(view, store, path):
    """The decimals at which the drive holds a variable's value (derived:
    the drive's own rule is not told; this is the one place the simulated
    drive decides it): the Decimal of the units its description names (the
    distance, velocity or acceleration units, by its units selection or
    support class), a user variable's instance's Decimal, else the digits
    its description gives, else 0."""
    attrs = description(view, path)
    units = UNITS_DECIMALS.get(attrs.get(UNITS_SELECTION)) or SUPPORT_DECIMALS.get(attrs.get(SUPPORT_CLASS))
    if path[0] == USER_VARIABLES and len(path) == 3 and path[-1] == USER_VALUE:
        units = path[:2] + (DECIMAL,)
    if units:
        held = store.get(units)
        return int.from_bytes(held[0], "big", signed=True) if held else 0
    digits = attrs.get(LSB_DIGITS)
    return digits if isinstance(digits, int) else 0


class Fault(Exception):
    """An instruction the drive cannot run."""


class Written(Fraction):
    """A number as a PUSHI gave it: its value, and its mantissa and decimal
    count as written (a menu parameter's number is told by them)."""

    def __new__(cls, mantissa, count):
        value = Fraction(mantissa, 10 ** count) if count >= 0 else Fraction(mantissa * 10 ** -count)
        self = super().__new__(cls, value)
        self.written = (mantissa, count)
        return self


def fixed_point(value, decimals):
    """A cam table's stored integer of a value at its decimals: 0.2 added
    away from zero, then cut toward zero."""
    x = value * Fraction(10) ** decimals
    x = x + Fraction(1, 5) if x > 0 else x - Fraction(1, 5)
    return int(x)  # int() cuts toward zero


def menu_parameter(number):
    """(menu, parameter) of a drive menu parameter's number as written."""
    mantissa, count = getattr(number, "written", None) or (int(number), 0)
    if count <= 0:
        return int(number), 0  # a whole number: the menu alone
    menu = abs(mantissa) // 10 ** count  # cut toward zero
    menu = menu if mantissa >= 0 else -menu
    return menu, mantissa - menu * 10 ** count


class Run:
    """One program instance's run: where it stands, its stack and what it waits for."""

    def __init__(self, path, words, now):
        self.path = path  # the program initiated
        self.code_path = path  # the program whose code runs now (a called one's)
        self.calls = []  # the callers': (code path, words, where to go on, the call's word)
        self.words = words
        self.ip = 0  # the next instruction
        self.at = 0  # the instruction it stands at (its CurrentIP)
        self.stack = []
        self.until = None  # the clock time a wait ends
        self.after_motion = False  # a dwell waits for the motion under way first
        self.dwell = None  # the seconds of that dwell
        self.master_dwell = None  # a master-distance dwell: [distance, the master's start or None]
        self.dwelling = False  # a dwell (on time or master distance) counts, the motion before it ended
        self.t = now  # the program's own time: when its next instruction runs


class Runner:
    """The drive's program processor. `drive` gives it the drive: read(path)
    -> stored integer or None, write(path, integer) -> None or what refused
    it, decimals(path), motion_busy() (an index, home or cam table runs),
    running_jog() (the number of the jog that runs, or None), and store."""

    def __init__(self, drive):
        self.drive = drive
        self.runs = {}  # program instance path -> Run
        self.faults = []  # {"program", "ip", "opcode", "reason"} of the runs the drive ended

    # ----- starting and stopping -------------------------------------------

    def start(self, path, now):
        """A program instance's Initiate: it runs from its first statement."""
        run = Run(path, self._code(path) or [], now)
        self.runs[path] = run
        self._publish(run)

    def _code(self, path):
        """The words of a program instance's code (behind its cabinet), or None."""
        store = self.drive.store
        code = store.get(path + (CODE,))
        if code is None:
            return None
        start = store.get(path + (IP_START_OFFSET,))
        skip = int.from_bytes(start[0], "big") if start else 0
        data = code[0][2 * skip:]
        return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data) - 1, 2)]

    def stop_all(self):
        """The axis' stop ends every run where it stands."""
        self.runs.clear()

    def active(self):
        return bool(self.runs)

    def dwelling(self):
        """Whether a program dwells (the motion profiler reports a dwell)."""
        return any(run.dwelling for run in self.runs.values())

    def state(self):
        return {"running": ["%04x.%04x" % p for p in self.runs],
                "faults": list(self.faults)}

    # ----- running ----------------------------------------------------------

    def step(self, now):
        """Runs each program as far as the time since its last step allows."""
        for path in list(self.runs):
            run = self.runs.get(path)
            if run is None:
                continue
            if path + (CODE,) not in self.drive.store:
                self.runs.pop(path, None)  # the program is gone from the drive
                continue
            self._go(run, now)
            self._publish(run)

    def _go(self, run, now):
        """Runs instructions, one each 1/RATE seconds of the program's time,
        up to now; a wait holds the program's time until it ends."""
        steps = 0
        while self.runs.get(run.path) is run:
            if run.master_dwell is not None:
                if not self._master_dwell_over(run, now):
                    run.t = max(run.t, now)
                    return
                run.master_dwell = None
                run.dwelling = False
                run.t = max(run.t, now)
                run.ip = self._after(run)
            if run.after_motion:
                if self.drive.motion_busy():
                    run.t = max(run.t, now + 1.0 / RATE)
                    return
                run.after_motion = False
                run.dwelling = True
                run.until = max(run.t, now) + run.dwell
            if run.until is not None:
                if now < run.until:
                    run.t = max(run.t, now)
                    return
                run.t = max(run.t, run.until)
                run.until = None
                run.dwelling = False
                run.ip = self._after(run)
            if run.t > now:
                return
            if steps >= MAX_STEPS:
                run.t = now  # a program that never waits runs on at the next request
                return
            steps += 1
            at = run.t
            self.drive.at(at)
            run.t += 1.0 / RATE
            try:
                if not self._one(run, at):
                    run.t = max(run.t, now + 1.0 / RATE)  # it waits for the drive's next tick
                    return
            except (Fault, IndexError) as e:
                reason = str(e) if isinstance(e, Fault) else "the code ends inside an instruction"
                self._fault(run, reason)
                return

    def _master_dwell_over(self, run, now):
        """Whether a master-distance dwell has ended: the motion under way
        ended, and the master has gone the distance since (either way)."""
        distance, start = run.master_dwell
        if start is None:
            if self.drive.motion_busy():
                return False
            self.drive.at(now)
            run.master_dwell[1] = start = self.drive.master_position()
            run.dwelling = True
            return distance <= 0
        self.drive.at(now)
        return abs(self.drive.master_position() - start) >= distance

    def _after(self, run):
        """The instruction after the one the run stands at (a one-word wait)."""
        return run.at + 1

    def _fault(self, run, reason):
        opcode = None
        at = run.at
        while at < len(run.words) and run.words[at] >> 12 and at - run.at < 5:
            at += 1  # a variable's address before its instruction
            if run.words[at - 1] >> 12 == 2:
                break
        if at < len(run.words):
            opcode = run.words[at]
        self.faults.append({"program": "%04x.%04x" % run.code_path, "ip": run.at, "opcode": opcode, "reason": reason})
        self.runs.pop(run.path, None)
        self._publish(run)

    def _end(self, run):
        self._publish(run)
        if run.calls:
            # A called program's end: its caller goes on after the call.
            run.code_path, run.words, run.ip, run.at = run.calls.pop()
            return
        self.runs.pop(run.path, None)

    def _publish(self, run):
        store = self.drive.store
        path = run.code_path + (CURRENT_IP,)
        held = store.get(path)
        size = len(held[0]) if held else 4
        store[path] = [(run.at & ((1 << 8 * size) - 1)).to_bytes(size, "big"), False]

    # ----- the instructions ------------------------------------------------

    def _word(self, run):
        w = run.words[run.ip]
        run.ip += 1
        return w

    def _long(self, run):
        value = self._word(run) << 16 | self._word(run)
        return value - (1 << 32) if value & 0x80000000 else value

    def _address(self, run):
        ids = []
        while run.ip < len(run.words) and run.words[run.ip] >> 12 and len(ids) < 5:
            ids.append(self._word(run))
            if ids[-1] >> 12 == 2:
                break
        if not ids or ids[-1] >> 12 != 2:
            raise Fault("no variable's address")
        return tuple(ids)

    def _pop(self, run):
        if not run.stack:
            raise Fault("the stack is empty")
        return run.stack.pop()

    def _read(self, path):
        raw = self.drive.read(path)
        if raw is None:
            raise Fault("the drive holds no %s" % ".".join("%04x" % i for i in path))
        return Fraction(raw) / Fraction(10) ** self.drive.decimals(path)

    def _write(self, path, value):
        raw = round(value * Fraction(10) ** self.drive.decimals(path))
        refused = self.drive.write(path, raw)
        if refused:
            raise Fault("the drive refused %s: %s" % (".".join("%04x" % i for i in path), refused))

    def _command(self, path, value=1):
        refused = self.drive.write(path, value)
        if refused:
            raise Fault("the drive refused %s: %s" % (".".join("%04x" % i for i in path), refused))

    def _jump(self, run, offset):
        run.ip += offset  # counted from the word after the jump

    def _one(self, run, now):
        """Runs the instruction at ip; False when the run waits for the drive's
        next tick (a run that ended has left `runs`)."""
        if run.ip >= len(run.words):
            run.at = max(0, len(run.words) - 1)
            self._end(run)
            return True
        run.at = start = run.ip
        prefix = self._address(run) if run.words[run.ip] >> 12 else None
        op = self._word(run)
        if prefix is not None:
            if op != REGWRITE:
                raise Fault("the instruction %d on a variable's address is not run by this drive" % op)
            self._regwrite(run, prefix)
            return True
        s = run.stack
        if op in (NULL, NOOP):
            pass
        elif op == PUSHI:
            mantissa = self._long(run)
            count = self._word(run)
            count = count - 0x10000 if count & 0x8000 else count
            s.append(Written(mantissa, count))
        elif op == PUSHR:
            s.append(self._read(self._address(run)))
        elif op in (POPR, ADDPOPR, SUBPOPR, MULPOPR, DIVPOPR):
            path = self._address(run)
            v = self._pop(run)
            if op != POPR:
                old = self._read(path)
                if op == DIVPOPR and v == 0:
                    raise Fault("a division by zero")
                v = {ADDPOPR: old + v, SUBPOPR: old - v, MULPOPR: old * v}.get(op, old / v if v else old)
            self._write(path, v)
        elif op in (ADD, SUB, MUL, DIV, MODULUS, POW, BITAND, BITOR, GT, GE, LT, LE, EQ, NE):
            b, a = self._pop(run), self._pop(run)
            s.append(self._binary(op, a, b))
        elif op == NEG:
            s.append(-self._pop(run))
        elif op == ABS:
            s.append(abs(self._pop(run)))
        elif op == NOT:
            s.append(Fraction(0 if self._pop(run) else 1))
        elif op == PUSHDUP:
            v = self._pop(run)
            s += [v, v]
        elif op == DEC:
            s.append(self._pop(run) - 1)
        elif op == POP:
            self._pop(run)
        elif op in (AND, OR):
            offset = self._long(run)
            left = self._pop(run)
            if (op == AND and not left) or (op == OR and left):
                s.append(Fraction(1 if left else 0))
                self._jump(run, offset)
        elif op in (GOTO, GOTOLABEL):
            self._jump(run, self._long(run))
        elif op in (GOTOIFTRUE, GOTOIFFALSE):
            offset = self._long(run)
            if bool(self._pop(run)) == (op == GOTOIFTRUE):
                self._jump(run, offset)
        elif op == LABEL:
            self._word(run)
        elif op == WAITFOR:
            offset = self._long(run)
            if not self._pop(run):
                self._jump(run, offset)
                return False
        elif op in (WAITFORTIME, DWELLFORTIME):
            seconds = float(self._pop(run))
            run.ip = start  # it stands here until the wait ends
            if op == DWELLFORTIME:
                run.after_motion, run.dwell = True, max(0.0, seconds)
            else:
                run.until = now + max(0.0, seconds)
        elif op == DWELLFORMASTERDIST:
            # The distance in the master's units, held as the master's position is.
            distance = abs(self._pop(run)) * Fraction(10) ** self._master_decimals()
            run.ip = start  # it stands here until the dwell ends
            run.master_dwell = [distance, None]
        elif op in (INITIATEINDEX, INITIATEHOME, CAMTABLEINITIATE):
            if self.drive.motion_busy():
                run.ip = start  # the motion under way ends first
                return False
            obj = {INITIATEINDEX: INDEX, INITIATEHOME: HOME, CAMTABLEINITIATE: CAM}[op]
            n = int(self._pop(run)) & 0xFF
            self._command((obj, INSTANCE_BASE[obj] | n, INITIATE))
        elif op in (JOGPLUS, JOGMINUS):
            n = int(self._pop(run)) & 0xFF
            self._command((JOG, INSTANCE_BASE[JOG] | n, SERIAL_PLUS if op == JOGPLUS else SERIAL_MINUS))
        elif op == JOGSTOP:
            n = self.drive.running_jog()
            if n is not None:
                self._command((JOG, INSTANCE_BASE[JOG] | n, STOP))
        elif op == GEARINITIATE:
            self._pop(run)
            self._command((GEAR, INITIATE))
        elif op == STOPGEAR:
            self._pop(run)
            self._command((GEAR, STOP))
        elif op == STOPCAM:
            self._command((CAM, STOP))
        elif op in (DEFINEHOMENOW, DEFINEMASTERHOMENOW):
            self.drive.define_home(master=op == DEFINEMASTERHOMENOW)
        elif op == PRINT:
            count = self._word(run)
            run.ip += (count + 1) // 2
        elif op in (END, TERM):
            self._end(run)  # a called program's: its caller goes on
            return True
        elif op == CALL:
            callee = (PROGRAM, INSTANCE_BASE[PROGRAM] | int(self._pop(run)) & 0xFF)
            words = self._code(callee)
            if words is None:
                raise Fault("the drive holds no program %04x.%04x" % callee)
            if len(run.calls) >= MAX_CALLS:
                raise Fault("calls nested deeper than %d" % MAX_CALLS)
            run.calls.append((run.code_path, run.words, run.ip, run.at))
            self._publish(run)
            run.code_path, run.words, run.ip, run.at = callee, words, 0, 0
            self._publish(run)
        elif op == INITIATEPROGRAM:
            self._command((PROGRAM, INSTANCE_BASE[PROGRAM] | int(self._pop(run)) & 0xFF, INITIATE))
        elif op == CAMWRITETABLE:
            value, field = self._pop(run), int(self._pop(run))
            point, table = int(self._pop(run)), int(self._pop(run))
            self._cam_write(table, point, field, value)
        elif op == CAMREADTABLE:
            field, point, table = int(self._pop(run)), int(self._pop(run)), int(self._pop(run))
            s.append(self._cam_read(table, point, field))
        elif op == WRITEMENU:
            menu, param = menu_parameter(self._pop(run))
            self._menu(menu, param, round(self._pop(run)))
        elif op == READMENU:
            menu, param = menu_parameter(self._pop(run))
            s.append(Fraction(self._menu(menu, param)))
        else:
            raise Fault("the instruction %d is not run by this drive" % op)
        return True

    # ----- a variable's text or address, the cam tables, the drive's menus ----

    def _regwrite(self, run, path):
        """REGWRITE on the variable at path: its text or the address it holds."""
        kind = self.drive.atomic_type(path)
        if kind in TEXT_TYPES:
            data = b"".join(self._word(run).to_bytes(2, "big") for _ in range(6))
            refused = self.drive.write_bytes(path, data, counted=False, fit=True)
        elif kind == ADDRESS_TYPE:
            size = self._word(run)
            data = b"".join(self._word(run).to_bytes(2, "big") for _ in range((size + 1) // 2))[:size]
            refused = self.drive.write_bytes(path, data, counted=True)
        else:
            raise Fault("the drive holds no text or address at %s" % ".".join("%04x" % i for i in path))
        if refused:
            raise Fault("the drive refused %s: %s" % (".".join("%04x" % i for i in path), refused))

    def _cam_table(self, table):
        """(path of the table's blob, kind, record size, its point records)."""
        path = (CAM, INSTANCE_BASE[CAM] | table & 0xFF, CAM_TABLE_ARRAY)
        blob = self.drive.blob(path) if 0 <= table <= 0xFF else None
        if blob is None or len(blob) < 2:
            raise Fault("the drive holds no cam table %d" % table)
        kind = int.from_bytes(blob[:2], "big")
        if kind not in INTERPOLATIONS:
            raise Fault("cam table %d holds no points (its kind is %d)" % (table, kind))
        size = 8 if kind == 0 else 10
        records = [bytearray(blob[at:at + size]) for at in range(2, len(blob) - size + 1, size)]
        return path, kind, size, records

    def _master_decimals(self):
        return self.drive.read(MASTER_DECIMAL) or 0

    def _cam_decimals(self, table, field):
        if field == MASTER:
            base = self.drive.read((CAM, INSTANCE_BASE[CAM] | table & 0xFF, TIME_BASE))
            if base == ON_TIME:
                return TIME_DECIMALS
            return self._master_decimals()
        return self.drive.read(DISTANCE_DECIMAL) or 0

    def _cam_point(self, table, point, field):
        path, kind, size, records = self._cam_table(table)
        if not 0 <= point < len(records):
            raise Fault("cam table %d has no point %d" % (table, point))
        if field not in (MASTER, FOLLOWER, INTERPOLATION):
            raise Fault("a cam point has no field %d" % field)
        return path, kind, records

    def _cam_read(self, table, point, field):
        path, kind, records = self._cam_point(table, point, field)
        record = records[point]
        if field == INTERPOLATION:
            return Fraction(int.from_bytes(record[8:10], "big") if kind else 0)
        stored = int.from_bytes(record[4 * field:4 * field + 4], "big", signed=True)
        return Fraction(stored) / Fraction(10) ** self._cam_decimals(table, field)

    def _cam_write(self, table, point, field, value):
        path, kind, records = self._cam_point(table, point, field)
        record = records[point]
        if field == INTERPOLATION:
            if value != int(value) or int(value) not in INTERPOLATIONS[kind]:
                raise Fault("cam table %d takes no interpolation %s" % (table, value))
            if kind:
                record[8:10] = int(value).to_bytes(2, "big")
        else:
            stored = fixed_point(value, self._cam_decimals(table, field))
            if not -(1 << 31) <= stored < (1 << 31):
                raise Fault("a cam value out of its range")
            record[4 * field:4 * field + 4] = stored.to_bytes(4, "big", signed=True)
        blob = kind.to_bytes(2, "big") + b"".join(bytes(r) for r in records)
        refused = self.drive.write_bytes(path, blob, counted=self.drive.is_counted(path))
        if refused:
            raise Fault("the drive refused cam table %d: %s" % (table, refused))

    def _menu(self, menu, param, value=None):
        """A drive menu parameter written (value) or read (None): its value."""
        self._command(MENU_ID, menu)
        self._command(PARAM_ID, param)
        if value is not None:
            self._command(MENU_VALUE, value)
        else:
            value = self.drive.read(MENU_VALUE)
        if self.drive.read(MENU_ERROR) or value is None:
            raise Fault("the drive has no menu parameter %d.%d" % (menu, param))
        return value

    @staticmethod
    def _binary(op, a, b):
        if op in (DIV, MODULUS) and b == 0:
            raise Fault("a division by zero")
        if op == ADD:
            return a + b
        if op == SUB:
            return a - b
        if op == MUL:
            return a * b
        if op == DIV:
            return a / b
        if op == MODULUS:
            q = a / b
            return a - b * (q.numerator // q.denominator if q >= 0 else -((-q.numerator) // q.denominator))
        if op == POW:
            try:
                return Fraction(float(a) ** float(b))
            except (OverflowError, ZeroDivisionError, TypeError, ValueError):
                raise Fault("a power out of range")
        if op == BITAND:
            return Fraction(int(a) & int(b))
        if op == BITOR:
            return Fraction(int(a) | int(b))
        truth = {GT: a > b, GE: a >= b, LT: a < b, LE: a <= b, EQ: a == b, NE: a != b}[op]
        return Fraction(1 if truth else 0)


class DriveLink:
    """The drive as its program processor reaches it (regdev.RegistryDevice
    and its axis)."""

    def __init__(self, device):
        self.device = device

    @property
    def store(self):
        return self.device.store

    def read(self, path):
        return self.device.program_read(path)

    def write(self, path, raw):
        return self.device.program_write(path, raw)

    def decimals(self, path):
        return self.device.program_decimals(path)

    def atomic_type(self, path):
        return description(self.device.view, path).get(ATOMIC_TYPE)

    def blob(self, path):
        """The bytes the drive holds at path (an array's), or None."""
        held = self.device.store.get(path)
        return bytes(held[0]) if held else None

    def is_counted(self, path):
        held = self.device.store.get(path)
        return bool(held and held[1])

    def write_bytes(self, path, data, counted, fit=False):
        return self.device.program_write_bytes(path, data, counted, fit)

    def at(self, t):
        """The drive brought to the moment a program's instruction runs."""
        self.device.program_moment(t)

    def motion_busy(self):
        return self.device.axis.queue_busy()

    def running_jog(self):
        return self.device.axis.running_jog()

    def master_position(self):
        """Where the master stands, in its distance units' stored integers
        (its counts while the drive holds no such units)."""
        axis = self.device.axis
        return Fraction(axis.master_pos) * Fraction(axis._master_scale(self.device.store))

    def define_home(self, master):
        self.device.axis.define_home(self.device.store, master)
