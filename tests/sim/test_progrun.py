"""The Kor-3 drive runs a downloaded user program's code: its statements
set the drive's variables, branch, loop, wait and move the axis, and
CurrentIP follows the statement it stands at."""
import unittest

from drivesim import axis as ax
from drivesim import optmodule
from drivesim import progrun as pr
from drivesim.device import Device
from drivesim.regdev import words
from test_axis import Clock, KorDriveCase

PROGRAM = (ax.PROGRAM, 0x8400)
DIST_DECIMALS = 3  # the project's distance units at three decimals
INDEX_DIST = (ax.INDEX, 0x8003, ax.DIST)  # a distance: at the distance decimals
VAR = (0x5032, 0xD001, 0x219B)  # a user variable's value, at its instance's decimals
VAR_DECIMAL = (0x5032, 0xD001, 0x2018)


# The words of instructions, as the compiler writes them.
def pushi(mantissa, decimals=0):
    m = mantissa & 0xFFFFFFFF
    return [pr.PUSHI, m >> 16, m & 0xFFFF, decimals & 0xFFFF]


def jump(op, offset):
    o = offset & 0xFFFFFFFF
    return [op, o >> 16, o & 0xFFFF]


def var(op, path):
    return [op] + list(path)


def op(*ops):
    return list(ops)


def text12(text):
    data = text.encode("latin-1")[:12].ljust(12, b"\0")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, 12, 2)]


def cam_read(table, point, field):
    return pushi(table) + pushi(point) + pushi(field) + op(pr.CAMREADTABLE)


def cam_write(table, point, field, value):
    return pushi(table) + pushi(point) + pushi(field) + value + op(pr.CAMWRITETABLE)


class ProgramCase(KorDriveCase):
    """A Kor-3 drive that takes programs as a download leaves them."""

    def setUp(self):
        super().setUp()
        self.r.view = self.device.registry_view()
        self.r.store[ax.MOTOR_DECIMAL] = [DIST_DECIMALS.to_bytes(2, "big"), False]
        self.r.store[VAR] = [bytes(4), False]
        self.r.store[VAR_DECIMAL] = [(2).to_bytes(2, "big"), False]

    def load(self, *parts):
        """The program as a download leaves it, its code the parts given and TERM."""
        code = [w for part in parts for w in part] + [pr.TERM]
        self.assertEqual(self.r.answer(words(*PROGRAM, 2, 4, 0x1234, 0x0038)), words(*PROGRAM, 2))
        self.r.store[PROGRAM + (ax.CODE,)] = [words(0x7171, *code), False]
        self.r.store[PROGRAM + (ax.IP_START_OFFSET,)] = [(1).to_bytes(4, "big"), False]
        return code

    def run_program(self, *parts, seconds=1.0):
        code = self.load(*parts)
        self.write(PROGRAM + (ax.INITIATE,), 1)
        self.later(seconds)
        return code

    def active(self):
        return self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2)

    def ip(self):
        return self.read(PROGRAM + (ax.CURRENT_IP,))


class ProgramRunTest(ProgramCase):

    def test_expressions_reach_the_variables_at_their_decimals(self):
        # (what the program computes, the variable, its stored integer)
        cases = [
            ("5 + 2.5", pushi(5) + pushi(25, 1) + op(pr.ADD), INDEX_DIST, 7500),
            ("1.5 - 4", pushi(15, 1) + pushi(4) + op(pr.SUB), INDEX_DIST, -2500),
            ("1.25 * 4", pushi(125, 2) + pushi(4) + op(pr.MUL), VAR, 500),
            ("10 / 4", pushi(10) + pushi(4) + op(pr.DIV), VAR, 250),
            ("-(3)", pushi(3) + op(pr.NEG), VAR, -300),
            ("Abs(-3)", pushi(-3) + op(pr.ABS), VAR, 300),
            ("Modulus(7, 3)", pushi(7) + pushi(3) + op(pr.MODULUS), VAR, 100),
            ("Modulus(-7, 3)", pushi(-7) + pushi(3) + op(pr.MODULUS), VAR, -100),
            ("2 ** 3", pushi(2) + pushi(3) + op(pr.POW), VAR, 800),
            ("6 BitAND 3", pushi(6) + pushi(3) + op(pr.BITAND), VAR, 200),
            ("6 BitOR 3", pushi(6) + pushi(3) + op(pr.BITOR), VAR, 700),
            ("2 < 3", pushi(2) + pushi(3) + op(pr.LT), VAR, 100),
            ("2 >= 3", pushi(2) + pushi(3) + op(pr.GE), VAR, 0),
            ("2 == 2.0", pushi(2) + pushi(20, 1) + op(pr.EQ), VAR, 100),
            ("NOT 0", pushi(0) + op(pr.NOT), VAR, 100),
            ("0 AND (1/0)", pushi(0) + jump(pr.AND, 9) + pushi(1) + pushi(0) + op(pr.DIV), VAR, 0),
            ("1 OR (1/0)", pushi(1) + jump(pr.OR, 9) + pushi(1) + pushi(0) + op(pr.DIV), VAR, 100),
            ("1 AND 0", pushi(1) + jump(pr.AND, 4) + pushi(0), VAR, 0),
            ("a count of 1e2 (decimals -2)", pushi(3, -2), VAR, 30000),
            ("the variable read back, + 1", var(pr.PUSHR, INDEX_DIST) + pushi(1) + op(pr.ADD), INDEX_DIST, 2000),
        ]
        for text, expr, path, stored in cases:
            with self.subTest(text):
                self.r.runner.faults.clear()
                self.r.store[INDEX_DIST] = [(1000).to_bytes(4, "big"), False]
                self.run_program(expr, var(pr.POPR, path))
                self.assertEqual(self.r.runner.state()["faults"], [])
                self.assertEqual(self.active(), 0)
                self.assertEqual(self.read(path), stored)

    def test_the_drives_lines_are_read_and_set_as_the_bench_wires_them(self):
        # If DriveInput.1 = On Then Var = 1 Else Var = 2; ModuleOutput.3 = On
        drive_input, module_input = (0x5020, 0x8C01, 0x2529), (0x5008, 0x8C08, 0x2529)
        module_output = (0x5009, 0x9003, 0x25E0)
        for line, on, stored in [(drive_input, 0, 200), (drive_input, 1, 100), (module_input, 1, 100)]:
            with self.subTest(line=line, on=on):
                self.r.runner.faults.clear()
                # the drive holds its lines; the bench switches the input
                self.assertIn(line, self.r.store)
                self.assertIn(module_output, self.r.store)
                self.r.store[line][0] = on.to_bytes(2, "big")
                self.r.store[module_output][0] = bytes(2)
                self.run_program(var(pr.PUSHR, line) + pushi(1) + op(pr.EQ) + jump(pr.GOTOIFFALSE, 11)
                                 + pushi(1) + var(pr.POPR, VAR) + jump(pr.GOTO, 8) + pushi(2) + var(pr.POPR, VAR),
                                 pushi(1) + var(pr.POPR, module_output))
                self.assertEqual(self.r.runner.state()["faults"], [])
                self.assertEqual((self.read(VAR), self.read(module_output, 2)), (stored, 1))

    def test_compound_assignments_change_the_variable_they_name(self):
        for text, code, stored in [("+= 1.5", pushi(15, 1) + var(pr.ADDPOPR, VAR), 350),
                                   ("-= 1.5", pushi(15, 1) + var(pr.SUBPOPR, VAR), 50),
                                   ("*= 3", pushi(3) + var(pr.MULPOPR, VAR), 600),
                                   ("/= 4", pushi(4) + var(pr.DIVPOPR, VAR), 50)]:
            with self.subTest(text):
                self.r.store[VAR] = [(200).to_bytes(4, "big"), False]
                self.run_program(code)
                self.assertEqual(self.read(VAR), stored)

    def test_loops_and_branches_run_as_often_as_they_say(self):
        # For Count = 1 To 5: Var += 1; Next (as the compiler lays it out).
        count = pushi(5) + op(pr.PUSHDUP) + jump(pr.GOTOIFFALSE, 12) + pushi(1) + var(pr.ADDPOPR, VAR) \
            + op(pr.DEC) + jump(pr.GOTO, -16) + op(pr.POP)
        self.run_program(count)
        self.assertEqual(self.read(VAR), 500)
        # Do While Var < 12: Var += 2: Loop.
        self.r.store[VAR] = [bytes(4), False]
        loop = var(pr.PUSHR, VAR) + pushi(12) + op(pr.LT) + jump(pr.GOTOIFFALSE, 11) + pushi(2) \
            + var(pr.ADDPOPR, VAR) + jump(pr.GOTO, -23)
        self.run_program(loop)
        self.assertEqual(self.read(VAR), 1200)
        # If Var == 12 Then Var = 1 Else Var = 2 EndIf.
        branch = var(pr.PUSHR, VAR) + pushi(12) + op(pr.EQ) + jump(pr.GOTOIFFALSE, 11) + pushi(1) \
            + var(pr.POPR, VAR) + jump(pr.GOTO, 8) + pushi(2) + var(pr.POPR, VAR)
        self.run_program(branch)
        self.assertEqual(self.read(VAR), 100)
        self.run_program(branch)
        self.assertEqual(self.read(VAR), 200)

    def test_waits_hold_the_program_where_it_stands(self):
        # Wait For Time 0.5; Var = 1; Wait For Var == 2; Var = 3.
        wait_time = pushi(5, 1) + op(pr.WAITFORTIME)
        set_one = pushi(1) + var(pr.POPR, VAR)
        condition = var(pr.PUSHR, VAR) + pushi(2) + op(pr.EQ)
        wait_for = condition + jump(pr.WAITFOR, -(len(condition) + 3))
        code = self.run_program(wait_time, set_one, wait_for, pushi(3) + var(pr.POPR, VAR), seconds=0.25)
        self.assertEqual((self.active(), self.ip(), self.read(VAR)), (1, 4, 0), "waiting its time")
        self.assertEqual(self.read((ax.PROFILER, 0xC800, ax.MOTION_STATE)) >> 10, ax.NO_MOTION, "a wait is no dwell")
        self.later(0.5)
        at_condition = len(wait_time) + len(set_one)
        self.assertEqual((self.active(), self.ip(), self.read(VAR)), (1, at_condition + len(condition), 100))
        self.later(5)
        self.assertEqual(self.ip(), at_condition + len(condition), "it waits on for its condition")
        self.write(VAR, 200)
        self.later(0.01)
        self.assertEqual((self.active(), self.read(VAR), self.ip()), (0, 300, len(code) - 1), "ended at its TERM")

    def test_an_index_moves_the_axis_and_the_next_waits_for_it(self):
        index0, index1 = (ax.INDEX, 0x8000), (ax.INDEX, 0x8001)
        for index, dist in ((index0, 2000), (index1, 3000)):
            self.write(index + (ax.DIST,), dist)  # 2 and 3 units at three decimals
            self.write(index + (ax.VEL,), 1000000)
        # Index.0.Initiate; Index.1.Initiate; Wait For Index.1.CommandComplete; Var = 1.
        complete = var(pr.PUSHR, index1 + (ax.COMMAND_COMPLETE,))
        self.run_program(pushi(0) + op(pr.INITIATEINDEX), pushi(1) + op(pr.INITIATEINDEX),
                         complete + jump(pr.WAITFOR, -(len(complete) + 3)), pushi(1) + var(pr.POPR, VAR),
                         seconds=0.001)
        self.assertEqual(self.active(), 1)
        self.assertEqual(self.read(index0 + (ax.COMMAND_IN_PROGRESS,)), 1)
        for _ in range(100):
            if not self.active():
                break
            self.later(0.05)
        self.assertEqual(self.active(), 0)
        self.assertEqual(self.read(index0 + (ax.COMMAND_COMPLETE,)), 1)
        self.assertEqual(self.read(index1 + (ax.COMMAND_COMPLETE,)), 1)
        self.assertEqual(self.position(), 5000, "both indexes ran, one after the other")
        self.assertEqual(self.read(VAR), 100)

    def test_a_jog_runs_until_the_program_stops_it(self):
        jog = (ax.JOG, 0xAC02)
        self.write(jog + (ax.VEL,), 100)
        # Jog.2.InitiateJogPlus; Wait For Time 2; Jog.2.Stop.
        self.run_program(pushi(2) + op(pr.JOGPLUS), pushi(2) + op(pr.WAITFORTIME), op(pr.JOGSTOP), seconds=1)
        self.assertEqual(self.read((ax.MOTOR, ax.COMMANDING_MOTION)), 1)
        moved = self.position()
        self.assertGreater(moved, 0)
        self.later(2)
        self.assertEqual((self.active(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (0, 0))
        stopped = self.position()
        self.assertGreater(stopped, moved)
        self.later(1)
        self.assertEqual(self.position(), stopped, "the jog stopped")

    def test_define_home_now_makes_where_the_axis_stands_its_position_0(self):
        jog = (ax.JOG, 0xAC00)
        self.write(jog + (ax.VEL,), 100)
        # Jog.0.InitiateJogPlus; Wait For Time 1; Jog.0.Stop; MotorAxis.DefineHomeNow.
        self.run_program(pushi(0) + op(pr.JOGPLUS), pushi(1) + op(pr.WAITFORTIME), op(pr.JOGSTOP), seconds=0.5)
        self.assertGreater(self.position(), 0)
        self.load(op(pr.DEFINEHOMENOW))
        self.later(1)
        self.write(PROGRAM + (ax.INITIATE,), 1)
        self.later(0.1)
        self.assertEqual((self.active(), self.position(), self.read((ax.MOTOR, ax.POSN_COUNTS))), (0, 0, 0))
        self.later(1)
        self.assertEqual(self.position(), 0, "it stands there")

    def test_a_called_program_runs_and_returns_and_an_initiated_one_runs_beside(self):
        other = (ax.PROGRAM, 0x8402)
        self.assertEqual(self.r.answer(words(*other, 2, 4, 0x1234, 0x0038)), words(*other, 2))
        # Program 2: Var += 1; Wait For Time 1.
        other_code = pushi(1) + var(pr.ADDPOPR, VAR) + pushi(1) + op(pr.WAITFORTIME, pr.TERM)
        self.r.store[other + (ax.CODE,)] = [words(*other_code), False]
        self.r.store[other + (ax.IP_START_OFFSET,)] = [bytes(4), False]
        # Call Program.2; Var += 10; Call Program.2.
        call = pushi(2) + op(pr.CALL)
        self.run_program(call, pushi(10) + var(pr.ADDPOPR, VAR), call, seconds=0.5)
        self.assertEqual((self.active(), self.read(VAR), self.read(other + (ax.CURRENT_IP,))), (1, 100, 12),
                         "the called program waits at its wait")
        self.assertEqual(self.ip(), 4, "the caller stands at its call")
        self.later(1)
        self.assertEqual((self.read(VAR), self.ip()), (1200, 17), "at its second call")
        self.later(1)
        self.assertEqual((self.active(), self.read(VAR), self.ip()), (0, 1200, 18))
        self.assertEqual(self.read(other + (ax.CURRENT_IP,)), 13, "the called program ended at its TERM")
        # Program.2.Initiate from the program: it runs on after its initiator ended.
        self.r.store[VAR] = [bytes(4), False]
        self.run_program(pushi(2) + op(pr.INITIATEPROGRAM), seconds=0.5)
        self.assertEqual((self.active(), self.read(VAR), self.ip()), (1, 100, 5))
        self.later(1)
        self.assertEqual(self.active(), 0)
        self.assertEqual(self.r.runner.state()["faults"], [])
        # A call of a program the drive does not hold ends the run there.
        self.run_program(pushi(7) + op(pr.CALL))
        self.assertEqual((self.active(), self.ip()), (0, 4))
        self.assertEqual(self.r.runner.state()["faults"][-1]["opcode"], pr.CALL)

    def test_the_axis_stop_ends_the_run_where_it_stands(self):
        self.run_program(pushi(0) + op(pr.JOGPLUS), pushi(10) + op(pr.WAITFORTIME))
        self.assertEqual(self.active(), 1)
        self.write((ax.MOTOR, ax.STOP), 1, 2)
        self.later(20)
        self.assertEqual((self.active(), self.ip(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (0, 9, 0))

    def test_a_program_that_never_waits_runs_on_without_holding_the_drive(self):
        # Label: 1; Var += 1; GoTo 1.
        self.run_program(op(pr.LABEL, 1), pushi(1) + var(pr.ADDPOPR, VAR), jump(pr.GOTOLABEL, -13), seconds=10)
        first = self.read(VAR)
        self.assertGreater(first, 0)
        self.later(10)
        self.assertGreater(self.read(VAR), first)
        self.assertEqual(self.active(), 1)

    def test_what_the_drive_cannot_run_ends_the_run_at_that_statement(self):
        missing = (ax.INDEX, 0x8003, 0x2FFF)
        cases = [("an instruction it does not run", pushi(1) + op(pr.WAITFORTIME) + op(117), 5, 117),
                 ("a variable it does not hold", pushi(1) + op(pr.WAITFORTIME) + var(pr.PUSHR, missing), 5, pr.PUSHR),
                 ("a division by zero", pushi(1) + pushi(0) + op(pr.DIV) + var(pr.POPR, VAR), 8, pr.DIV),
                 ("an empty stack", op(pr.POP), 0, pr.POP)]
        for text, code, at, opcode in cases:
            with self.subTest(text):
                self.r.runner.faults.clear()
                self.run_program(code, seconds=2)
                self.assertEqual((self.active(), self.ip()), (0, at))
                faults = self.r.runner.state()["faults"]
                self.assertEqual([(f["ip"], f["opcode"]) for f in faults], [(at, opcode)], faults)

    def test_a_disabled_drive_refuses_the_programs_motion_and_the_run_ends(self):
        self.device.set_enable_input(False)
        self.load(pushi(0) + op(pr.INITIATEINDEX))
        self.write(PROGRAM + (ax.RUN_ANYTIME,), 1, 2)
        self.write(PROGRAM + (ax.INITIATE,), 1)
        self.later(1)
        self.assertEqual((self.active(), self.position()), (0, 0))
        self.assertIn("refused", self.r.runner.state()["faults"][0]["reason"])


class CamTableStatementsTest(ProgramCase):
    """Cam[table, point].Master, .Follower and .Interpolation read and written
    by a program, in the table the drive holds."""

    CAM0, CAM1 = (ax.CAM, 0x9500), (ax.CAM, 0x9501)
    MASTER_DECIMALS = 2

    def setUp(self):
        super().setUp()
        self.r.store[pr.MASTER_DECIMAL] = [self.MASTER_DECIMALS.to_bytes(2, "big"), False]
        # Table 0 of the master-follower-interpolation kind: master at two
        # decimals, follower at three; table 1 of the master-follower kind.
        self.create_cam(self.CAM0, 1, [(0, 0), (200, 1000), (400, 3000)])
        self.create_cam(self.CAM1, 0, [(0, 0), (100, 500)])

    def points(self, cam):
        blob = self.r.store[cam + (ax.CAM_TABLE_ARRAY,)][0]
        kind = int.from_bytes(blob[:2], "big")
        size = 8 if kind == 0 else 10
        return kind, [(int.from_bytes(blob[a:a + 4], "big", signed=True), int.from_bytes(blob[a + 4:a + 8], "big", signed=True),
                       int.from_bytes(blob[a + 8:a + 10], "big") if size == 10 else None)
                      for a in range(2, len(blob), size)]

    def test_a_point_read_reaches_a_variable_at_its_decimals(self):
        cases = [("Cam[0, 1].Master", cam_read(0, 1, pr.MASTER), 200),
                 ("Cam[0, 2].Follower", cam_read(0, 2, pr.FOLLOWER), 300),
                 ("Cam[0, 0].Interpolation", cam_read(0, 0, pr.INTERPOLATION), 0),
                 ("Cam[1, 1].Follower", cam_read(1, 1, pr.FOLLOWER), 50),
                 ("Cam[1, 1].Interpolation, a table of none", cam_read(1, 1, pr.INTERPOLATION), 0)]
        for text, code, stored in cases:
            with self.subTest(text):
                self.r.runner.faults.clear()
                self.run_program(code + var(pr.POPR, VAR))
                self.assertEqual(self.r.runner.state()["faults"], [])
                self.assertEqual(self.read(VAR), stored)

    def test_a_point_written_changes_only_that_field_of_the_table(self):
        # (the statement, the table, its points after it)
        cases = [("Cam[0, 1].Master = 2.5", cam_write(0, 1, pr.MASTER, pushi(25, 1)), self.CAM0,
                  [(0, 0, 0), (250, 1000, 0), (400, 3000, 0)]),
                 ("Cam[0, 2].Follower = -1.2345 (0.5 of a stored unit cut)", cam_write(0, 2, pr.FOLLOWER, pushi(-12345, 4)),
                  self.CAM0, [(0, 0, 0), (200, 1000, 0), (400, -1234, 0)]),
                 ("Cam[0, 2].Follower = 0.9999 (0.9 of a unit rounds away)", cam_write(0, 2, pr.FOLLOWER, pushi(9999, 4)),
                  self.CAM0, [(0, 0, 0), (200, 1000, 0), (400, 1000, 0)]),
                 ("Cam[0, 1].Interpolation = 4", cam_write(0, 1, pr.INTERPOLATION, pushi(4)), self.CAM0,
                  [(0, 0, 0), (200, 1000, 4), (400, 3000, 0)]),
                 ("Cam[1, 1].Master = 3", cam_write(1, 1, pr.MASTER, pushi(3)), self.CAM1,
                  [(0, 0, None), (300, 500, None)])]
        for text, code, cam, points in cases:
            with self.subTest(text):
                self.setUp()
                self.run_program(code)
                self.assertEqual(self.active(), 0)
                self.assertEqual(self.r.runner.state()["faults"], [])
                self.assertEqual(self.points(cam), (0 if cam == self.CAM1 else 1, points))

    def test_a_written_point_is_read_back_and_a_time_based_master_is_in_seconds(self):
        # Cam[0, 1].Follower = Cam[0, 1].Follower + 0.5; Var = Cam[0, 1].Follower.
        self.run_program(cam_write(0, 1, pr.FOLLOWER, cam_read(0, 1, pr.FOLLOWER) + pushi(5, 1) + op(pr.ADD)),
                         cam_read(0, 1, pr.FOLLOWER) + var(pr.POPR, VAR))
        self.assertEqual(self.read(VAR), 150)
        self.create_cam((ax.CAM, 0x9502), 1, [(0, 0), (1500000, 1000)], time_base=ax.TIME_BASED)
        self.run_program(cam_read(2, 1, pr.MASTER) + var(pr.POPR, VAR))
        self.assertEqual(self.read(VAR), 150, "1.5 seconds at six decimals")

    def test_a_point_the_drive_has_not_ends_the_run_there(self):
        before = self.points(self.CAM0)
        cases = [("a point past the table's end", cam_write(0, 3, pr.MASTER, pushi(1))),
                 ("a negative point", cam_read(0, -1, pr.MASTER)),
                 ("a table the drive has not", cam_read(7, 0, pr.MASTER)),
                 ("an interpolation its kind does not take", cam_write(0, 1, pr.INTERPOLATION, pushi(5))),
                 ("an interpolation in a table of none", cam_write(1, 1, pr.INTERPOLATION, pushi(1))),
                 ("a field a point has not", cam_read(0, 1, 3))]
        for text, code in cases:
            with self.subTest(text):
                self.r.runner.faults.clear()
                self.run_program(code)
                self.assertEqual(self.active(), 0)
                faults = self.r.runner.state()["faults"]
                self.assertEqual([f["opcode"] for f in faults], [code[-1]], faults)
                self.assertEqual(self.points(self.CAM0), before)


class MasterDistanceDwellTest(ProgramCase):
    """Dwell For MasterDist: the program waits while the master goes the
    distance, in the master's units."""

    def setUp(self):
        super().setUp()
        # Master units: 1.00 a count (two decimals).
        self.r.set_value(ax.MASTER_DISTANCE, (100).to_bytes(4, "big"))
        self.r.set_value(ax.MASTER_COUNTS, (1).to_bytes(4, "big"))
        self.r.store[pr.MASTER_DECIMAL] = [(2).to_bytes(2, "big"), False]

    def master_at(self, position):
        """The master stands there (an encoder's input), and the drive runs on a while."""
        self.r.set_value((ax.MASTER, ax.POSN_FEEDBACK), int(position * 100).to_bytes(4, "big", signed=True))
        self.later(0.01)
        self.read((ax.MASTER, ax.POSN_FEEDBACK))
        self.later(0.01)

    def profiler_kind(self):
        return self.read((ax.PROFILER, 0xC800, ax.MOTION_STATE)) >> 10

    def test_the_program_goes_on_once_the_master_has_gone_the_distance_either_way(self):
        # Dwell For MasterDist 2.5; Var = 1.
        dwell = pushi(25, 1) + op(pr.DWELLFORMASTERDIST)
        for text, start, moves in [("forward", 10, [(11, True), (12.49, True), (12.5, False)]),
                                   ("back", 10, [(9, True), (7.5, False)]),
                                   ("forward and back past its start", 0, [(2, True), (-2, True), (-2.5, False)])]:
            with self.subTest(text):
                self.master_at(start)
                self.r.store[VAR] = [bytes(4), False]
                self.run_program(dwell, pushi(1) + var(pr.POPR, VAR), seconds=5)
                self.assertEqual((self.active(), self.ip(), self.read(VAR)), (1, 4, 0), "it stands at its dwell")
                self.assertEqual(self.profiler_kind(), ax.DWELL)
                for position, dwelling in moves:
                    self.master_at(position)
                    self.assertEqual(self.active(), int(dwelling), position)
                    self.assertEqual(self.profiler_kind(), ax.DWELL if dwelling else ax.NO_MOTION, position)
                self.assertEqual(self.read(VAR), 100)
                self.assertEqual(self.r.runner.state()["faults"], [])

    def test_a_timed_dwell_is_told_by_the_profiler_while_it_counts(self):
        # Dwell For Time 1; Var = 1.
        self.run_program(pushi(1) + op(pr.DWELLFORTIME), pushi(1) + var(pr.POPR, VAR), seconds=0.5)
        self.assertEqual((self.active(), self.profiler_kind(), self.read(VAR)), (1, ax.DWELL, 0))
        self.later(1.1)
        self.assertEqual((self.active(), self.profiler_kind(), self.read(VAR)), (0, ax.NO_MOTION, 100))

    def test_the_dwell_waits_for_the_index_under_way_first(self):
        index = (ax.INDEX, 0x8000)
        self.write(index + (ax.DIST,), 2000)
        self.write(index + (ax.VEL,), 100)  # slow: two units at 0.1 a second
        self.master_at(0)
        self.run_program(pushi(0) + op(pr.INITIATEINDEX), pushi(1) + op(pr.DWELLFORMASTERDIST),
                         pushi(1) + var(pr.POPR, VAR), seconds=1)
        self.master_at(5)  # the master goes on while the index runs: it does not count
        self.assertEqual((self.active(), self.read(index + (ax.COMMAND_IN_PROGRESS,))), (1, 1))
        self.assertEqual(self.profiler_kind(), ax.INDEXING, "the index runs; the dwell waits")
        for _ in range(100):
            if not self.read(index + (ax.COMMAND_IN_PROGRESS,)):
                break
            self.later(1)
        self.assertEqual(self.read(index + (ax.COMMAND_IN_PROGRESS,)), 0)
        self.later(1)
        self.assertEqual((self.active(), self.read(VAR)), (1, 0), "the master has not moved since the index ended")
        self.assertEqual(self.profiler_kind(), ax.DWELL)
        self.master_at(6)
        self.assertEqual((self.active(), self.read(VAR)), (0, 100))


class TextAndAddressStatementsTest(ProgramCase):
    """A text typed into a text variable, and a variable's address into one
    that holds addresses ("@=")."""

    NAME = (ax.INDEX, 0x8000, 0x2001)
    CHANNEL = (0x508E, 0x22D9)

    def setUp(self):
        super().setUp()
        self.r.install_graph()
        self.r.store[self.NAME] = [b"Index 0".ljust(32, b"\0"), False]  # an index's name, as a download leaves it

    def test_a_text_fills_the_variable_and_an_address_is_kept_whole(self):
        self.run_program(op(pr.NOOP) + list(self.NAME) + [pr.REGWRITE] + text12("Fast"))
        self.assertEqual(self.active(), 0)
        self.assertEqual(self.r.runner.state()["faults"], [])
        self.assertEqual(self.r.store[self.NAME][0], b"Fast" + bytes(28))
        # Twelve characters are all a text of the program holds.
        self.run_program(op(pr.NOOP) + list(self.NAME) + [pr.REGWRITE] + text12("Twelve chars"))
        self.assertEqual(self.active(), 0)
        self.assertEqual(self.r.store[self.NAME][0], b"Twelve chars" + bytes(20))
        # Graph.Channel1Address @= MotorAxis.PosnFeedback.
        source = (ax.MOTOR, ax.POSN_FEEDBACK)
        self.run_program(op(pr.NOOP) + list(self.CHANNEL) + [pr.REGWRITE, 4] + list(source))
        self.assertEqual(self.active(), 0)
        self.assertEqual(self.r.runner.state()["faults"], [])
        self.assertEqual(self.r.store[self.CHANNEL], [words(*source), True])

    def test_a_variable_of_neither_kind_ends_the_run(self):
        self.run_program(op(pr.NOOP) + list(VAR) + [pr.REGWRITE] + text12("x"))
        self.assertEqual((self.active(), self.ip()), (0, 1))
        self.assertEqual([f["opcode"] for f in self.r.runner.state()["faults"]], [pr.REGWRITE])


class MenuStatementsTest(unittest.TestCase):
    """Menu.m.p read and written by a program on the motion option module:
    the host drive's menu parameters."""

    VAR = (0x5032, 0xD001, 0x219B)

    def setUp(self):
        self.clock = Clock()
        self.device = Device()
        optmodule.as_option_module(self.device)
        self.r = self.device.regdev
        self.r.axis.clock = self.clock
        self.r.store[self.VAR] = [bytes(4), False]
        self.r.store[self.VAR[:2] + (0x2018,)] = [bytes(2), False]

    def run_program(self, *parts):
        path = (ax.PROGRAM, 0x8400)
        self.r.store[path + (ax.CODE,)] = [words(*[w for p in parts for w in p], pr.TERM), False]
        self.r.store[path + (ax.IP_START_OFFSET,)] = [bytes(4), False]
        self.r.runner.start(path, self.clock())
        self.clock.now += 1
        self.r.runner.step(self.clock())

    def param(self, menu, param):
        return self.device.holding[optmodule.reg(menu, param)]

    def test_a_menu_parameter_is_told_by_its_number_as_written(self):
        # (the statement, the parameter it reaches)
        # (the statement, the parameter it reaches, the value it holds then)
        cases = [("Menu.11.26 = 77", pushi(77) + pushi(1126, 2), (11, 26), 77),
                 ("Menu.1.2 = 5", pushi(5) + pushi(12, 1), (1, 2), 5),
                 ("Menu.1.20 = 6", pushi(6) + pushi(120, 2), (1, 20), 6),
                 ("Menu.1.21 = 2.6 (whole numbers)", pushi(26, 1) + pushi(121, 2), (1, 21), 3),
                 ("Menu.1.22 = -1", pushi(-1) + pushi(122, 2), (1, 22), 0xFFFF)]
        for text, code, (menu, param), held in cases:
            with self.subTest(text):
                self.device.holding[optmodule.reg(menu, param)] = 0
                self.run_program(code + op(pr.WRITEMENU))
                self.assertEqual(self.r.runner.state()["faults"], [])
                self.assertEqual(self.param(menu, param), held)
        self.assertEqual(self.param(1, 2), 5, "1.20 is not 1.2")

    def test_a_menu_parameter_read_reaches_a_variable(self):
        # Var.1.Value = Menu.11.29 + 1 (the drive's firmware, 106).
        self.run_program(pushi(1129, 2) + op(pr.READMENU) + pushi(1) + op(pr.ADD) + var(pr.POPR, self.VAR))
        self.assertEqual(self.r.runner.state()["faults"], [])
        self.assertEqual(int.from_bytes(self.r.store[self.VAR][0], "big"), 107)

    def test_a_parameter_the_drive_has_not_ends_the_run(self):
        for text, number in [("Menu.42.99", pushi(4299, 2)), ("Menu.11, a menu alone", pushi(11)),
                             ("Menu.1.100", pushi(1100, 3))]:
            with self.subTest(text):
                self.r.runner.faults.clear()
                self.run_program(number + op(pr.READMENU) + var(pr.POPR, self.VAR))
                self.assertEqual([f["opcode"] for f in self.r.runner.state()["faults"]], [pr.READMENU])
                self.assertEqual(int.from_bytes(self.r.store[self.VAR][0], "big"), 0)


class DecimalsTest(unittest.TestCase):
    """The decimals the drive holds a variable at (the derived rule)."""

    def test_units_decide_and_the_description_else(self):
        class View:
            def children(self, parent):
                return {0x80FF: [(0x2006, {pr.UNITS_SELECTION: 0x5101}), (0x2005, {pr.SUPPORT_CLASS: 18}),
                                 (0x2003, {pr.SUPPORT_CLASS: 17}), (0x2010, {pr.LSB_DIGITS: 4}), (0x2011, {})]
                        }.get(parent, [])
        store = {(0x5001, 0x2018): [words(3), False], (0x5002, 0x2018): [words(1), False],
                 (0x5003, 0x2018): [words(2), False], (0x5032, 0xD004, 0x2018): [words(5), False]}
        for path, decimals in [((0x5007, 0x8002, 0x2006), 3), ((0x5007, 0x8002, 0x2005), 1),
                               ((0x5007, 0x8002, 0x2003), 2), ((0x5007, 0x8002, 0x2010), 4),
                               ((0x5007, 0x8002, 0x2011), 0), ((0x5032, 0xD004, 0x219B), 5),
                               ((0x5007, 0x8002, 0x2006), 3)]:
            with self.subTest(path=path):
                self.assertEqual(pr.decimals_of(View(), store, path), decimals)


if __name__ == "__main__":
    unittest.main()
