"""The Kor-3 drive's own items and its axis, through the registry datagrams
a host sends: commands move the axis over time and stops stop it."""
import time
import unittest

from drivesim import autotune as at
from drivesim import axis as ax
from drivesim import optmodule
from drivesim import regdev
from drivesim.control import ControlServer
from drivesim.device import Device
from drivesim.regdev import words


class Clock:
    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


def value(answer, size=4):
    return int.from_bytes(answer[-size:], "big", signed=True)


class KorDriveCase(unittest.TestCase):
    """A Kor-3 drive on its own clock, reached by registry datagrams; its
    enable input is wired on (`enabled`), as on a bench where it moves."""

    enabled = True

    def setUp(self):
        self.clock = Clock()
        self.device = Device()
        self.device.registry_mode = "datagram"
        self.device.as_new_kor3()
        self.r = self.device.regdev
        self.r.install_axis(self.clock)
        if self.enabled:
            self.device.set_enable_input(True)

    def answer(self, request):
        # The drive settles as before any request on its line (its enable follows its input).
        self.device.settle()
        return self.r.answer(request)

    def write(self, path, v, size=4):
        reply = self.answer(words(*path, 5) + (v & ((1 << 8 * size) - 1)).to_bytes(size, "big"))
        self.assertEqual(reply, words(*path, 5), "the drive takes %s" % (path,))

    def refused(self, path, v, size=4):
        """A write the drive answers with the illegal-command error, not taking it."""
        before = self.r.get_value(list(path))
        reply = self.answer(words(*path, 5) + (v & ((1 << 8 * size) - 1)).to_bytes(size, "big"))
        self.assertEqual(reply, words(*path, regdev.ERROR, ax.ILLEGAL_COMMAND), "the drive refuses %s" % (path,))
        self.assertEqual(self.r.get_value(list(path)), before, "a refused command is not kept")

    def create_cam(self, cam, kind, points, time_base=ax.MASTER_BASED):
        """A cam table created as a download creates it: its items in the drive's layout."""
        size = 8 if kind == 0 else 10
        blob = kind.to_bytes(2, "big") + b"".join(
            m.to_bytes(4, "big", signed=True) + f.to_bytes(4, "big", signed=True) + bytes(size - 8) for m, f in points)
        values = {ax.CAM_TABLE_ARRAY: len(blob).to_bytes(2, "big") + blob, ax.TIME_BASE: time_base.to_bytes(4, "big")}
        data = b"".join(values.get(leaf.path[-1], bytes(leaf.size)) for leaf in self.r.view.layout(cam[-1], 2))
        self.assertEqual(self.answer(words(*cam, 2, len(data)) + data), words(*cam, 2))

    def read(self, path, size=4):
        reply = self.answer(words(*path, 4))
        self.assertEqual(reply[:2 * len(path) + 2], words(*path, 4), "the drive holds %s" % (path,))
        return value(reply, size)

    def later(self, seconds):
        self.clock.now += seconds

    def position(self):
        return self.read((ax.MOTOR, ax.POSN_FEEDBACK))


class AxisTest(KorDriveCase):
    def test_the_drive_holds_what_a_kor3_drive_reports(self):
        for name, path, size, expected in [
            ("drive serial number", (ax.PRODUCT, ax.DRIVE_SERIAL), 4, 1604220117),
            ("module serial number", (ax.PRODUCT, ax.MODULE_SERIAL), 4, 1605110342),
            ("peak current, amps", (ax.KORDRIVE, ax.PEAK_CURRENT), 4, 9),
            ("NVM table size", (ax.SERIAL_EE, ax.TABLE_SIZE), 2, 3),
            ("bus voltage", (ax.MOTOR, ax.BUS_VOLTAGE), 4, 325),
            ("sequence stamp before any download", (ax.PRODUCT, ax.SEQUENCE_ID), 4, 0),
            ("jog 7's speed", (ax.JOG, 0xAC07, ax.VEL), 4, 10000),
            ("home 7's command", (ax.HOME, 0x8807, ax.INITIATE), 2, 0),
        ]:
            with self.subTest(name):
                self.assertEqual(self.read(path, size), expected)

    def test_each_drive_names_its_module_and_holds_its_peak_current_and_capture(self):
        # kind, how the device becomes it, the subgroup, drive type and module
        # code its identity names, where it reports its faults
        for kind, become, identity, faults in [("Kor-3", Device.as_new_kor3, [1, 1, 5], "kor"),
                                               ("Kor-4", Device.as_new_kor4, [1, 1, 6], "kor"),
                                               ("Vyx-P", Device.as_new_vyxp, [5, 1, 6], "vyxp")]:
            with self.subTest(kind):
                self.setUp()
                become(self.device)
                self.assertEqual(self.device.identity[2:5], identity)
                self.assertEqual(self.device.fault_kind(), faults)
                if kind == "Vyx-P":  # no application yet: the revision an upload checks first
                    self.assertEqual(self.read((0x5022, 0x21C3), 2), 0)
                self.assertEqual(self.read((ax.KORDRIVE, ax.PEAK_CURRENT)), 9)
                # Run: the capture's settings are taken, the trigger armed,
                # and the buffer fills (its 512 samples take their time).
                self.write((regdev.GRAPH, regdev.CHANNELS[0]), 3)
                self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 0, 2)
                self.assertEqual(self.device.regdev.graph_state()["armed"], 1)
                self.assertEqual(self.device.regdev.graph_state()["sources"][0], 3)
                states = [self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)) for _ in range(3)]
                deadline = time.monotonic() + 30
                while states[-1] != 3 and time.monotonic() < deadline:
                    states.append(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)))
                self.assertEqual(states[:2], [0, 0], "filling: %s" % states)
                self.assertEqual(states[-1], 3, "filled and triggered: %s" % states)

    def captured(self, page_count=64):
        """The capture's words as a graph page uploads them, page by page."""
        words_ = []
        for page in range(page_count):
            self.write((regdev.GRAPH, regdev.CAPTURE_PAGE), page)
            body = self.r.answer(words(regdev.GRAPH, regdev.CAPTURE_DATA, 4))[8:]
            for k in range(32):
                b = body[4 * k:4 * k + 4]
                words_.append((b[2] * 256 + b[3]) * 65536 + (b[0] * 256 + b[1]))
        return words_

    def test_a_capture_records_the_motion_of_the_motor_over_its_samples(self):
        captured = self.captured
        jog = (ax.JOG, 0xAC00)
        self.write(jog + (ax.VEL,), 8000)
        # Channels: feedback velocity, following error, command velocity and
        # a source the axis does not give (the drive's recording of it).
        for channel, source in enumerate((1, 4, 0, 3)):
            self.write((regdev.GRAPH, regdev.CHANNELS[channel]), source)
        self.write((regdev.GRAPH, regdev.SAMPLE_PERIOD), 10)  # 1 ms a sample, 0.512 s in all
        self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 0, 2)
        # The jog starts just before the 200th sample is taken after the
        # capture was armed (a sample every 1 ms from then on); the buffer
        # counts as filled only once its 512 samples have been taken.
        self.later(0.1995)
        self.write(jog + (ax.SERIAL_PLUS,), 1)
        for _ in range(3):
            self.assertEqual(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)), 0, "still filling")
        self.later(0.3125)
        self.assertEqual(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)), 3)
        recorded = captured()
        # 8000 counts a second of the 8192 a revolution (no units held: counts).
        rpm = 8000 * 60 / 8192
        moving, resting = regdev.velocity_word(rpm), 0
        self.assertEqual(moving, round(rpm * 2 ** 31 / 13107.2))
        for sample, expected in ((0, resting), (198, resting), (200, moving), (511, moving)):
            with self.subTest(sample=sample):
                self.assertEqual(recorded[4 * sample], expected)
                self.assertEqual(recorded[4 * sample + 2], expected)
                self.assertEqual(recorded[4 * sample + 1],
                                 regdev.following_error_word(8000 * ax.LAG_S / 8192) if expected else 0)
                self.assertEqual(recorded[4 * sample + 3], regdev.capture_word(3, 3, sample))
        # A jog stopped and a capture forced: the rest the motor came to is recorded.
        self.write(jog + (ax.SERIAL_PLUS,), 0)
        self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 0, 2)
        self.later(0.6)
        self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 2, 2)
        self.assertEqual(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)), 2)
        self.assertEqual(captured(1)[0::4], [0] * 8)

    def test_a_capture_triggered_on_the_motion_keeps_its_trigger_sample_where_the_threshold_was_reached(self):
        # Feedback velocity on channel 1, which triggers at half the jog's
        # velocity with 256 samples before the trigger; 1 ms a sample. The
        # drive tells its capture state from the first read on.
        self.r.install_graph(fill_reads=0)
        jog = (ax.JOG, 0xAC00)
        self.write(jog + (ax.VEL,), 8000)
        moving = regdev.velocity_word(8000 * 60 / 8192)
        for channel, source in enumerate((1, 8, 8, 8)):
            self.write((regdev.GRAPH, regdev.CHANNELS[channel]), source)
        self.write((regdev.GRAPH, regdev.SAMPLE_PERIOD), 10)
        self.write((regdev.GRAPH, regdev.TRIGGER_LOCATION), 2 * (4 * 256 - 0))
        self.write((regdev.GRAPH, regdev.TRIGGER_THRESHOLD), moving // 2)
        # Polarity 0 fires when the jog starts, any other when it ends.
        for polarity, starts in ((0, True), (1, False)):
            with self.subTest(polarity=polarity):
                self.write(jog + (ax.SERIAL_PLUS,), 0 if starts else 1)
                self.write((regdev.GRAPH, regdev.TRIGGER_POLARITY), polarity)
                self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 0, 2)
                state = lambda: self.read((regdev.GRAPH, regdev.TRIGGER_STATE2))
                self.later(0.2)
                self.assertEqual(state(), 0, "the samples before the trigger are being taken")
                self.later(0.2)
                self.assertEqual(state(), 1, "filled, waiting for the trigger")
                self.write(jog + (ax.SERIAL_PLUS,), 1 if starts else 0)
                self.later(0.2)
                self.assertEqual(state(), 1, "the samples after the trigger are being taken")
                self.later(0.1)
                self.assertEqual(state(), 3)
                recorded = self.captured()[0::4]
                before, after = (0, moving) if starts else (moving, 0)
                self.assertEqual(recorded[:256], [before] * 256)
                self.assertEqual(recorded[256:], [after] * 256)
        # The trigger is not reached: the drive waits, until Stop forces it.
        self.write((regdev.GRAPH, regdev.TRIGGER_POLARITY), 0)
        self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 0, 2)
        self.later(1.0)
        self.assertEqual(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)), 1)
        self.write((regdev.GRAPH, regdev.TRIGGER_STATE), 2, 2)
        self.assertEqual(self.read((regdev.GRAPH, regdev.TRIGGER_STATE2)), 2)
        self.assertEqual(self.captured(1)[0::4], [0] * 8)

    def test_each_drive_holds_the_switches_its_lamps_read_and_no_line_it_lacks(self):
        # the control command that makes the drive, the items it holds (off),
        # a line it has not
        drive_output = lambda n: (0x5105, 0x9000 + n, 0x25E0)
        module_output = lambda n: (0x5009, 0x9000 + n, 0x25E0)
        drive_input = lambda n: (0x5020, 0x8C00 + n, 0x2529)
        module_input = lambda n: (0x5008, 0x8C00 + n, 0x2529)
        for kind, held, lacked in [
            ("kor3", [(drive_output(1), 2), (drive_output(3), 2), (module_output(1), 2), (module_output(4), 2),
                      (drive_input(1), 2), (drive_input(4), 2), (module_input(1), 2), (module_input(8), 2)],
             drive_output(4)),
            ("kor3", [], drive_input(5)),
            ("kor3", [], module_input(9)),
            ("kor4", [(drive_output(3), 2), (module_output(4), 2)], module_output(5)),
            # and the Vyx-P drive what its fault report reads: FaultBitmap2 and
            # the sub-faults of faults 39, 30, 9 and 50
            ("vyxp", [(drive_output(8), 2), (drive_input(15), 2), ((ax.MOTOR, 0x2035), 2), ((ax.FAULT, 0x2523), 4)]
             + [((ax.FAULT, 0x9C00 + n, 0x20C6), 4) for n in (39, 30, 9, 50)], drive_output(9)),
            ("option_module", [((0x50BF, 0x244D), 2), ((0x50BF, 0x2457), 2), ((0x50BF, 0x245C), 4)], None),
        ]:
            with self.subTest(kind):
                self.device = Device()
                self.r = self.device.regdev
                control = ControlServer(self.device, None, None)
                self.assertEqual(control.command({"cmd": kind}), {"ok": True})
                for path, size in held:
                    self.assertEqual(self.read(path, size), 0)
                if lacked:
                    self.assertEqual(self.r.answer(words(*lacked, 4)), words(*lacked, regdev.ERROR, 0x7100))

    def test_the_drive_reports_its_other_readings_and_the_motions_it_runs(self):
        for path, size, expected in ax.READINGS:
            with self.subTest(path=path):
                self.assertEqual(self.read(path, size), expected)
        # The virtual master's command and the torque mode's are under way
        # while they run, and the position lags while the axis moves.
        self.write((ax.VIRTUAL_MASTER, ax.SERIAL_PLUS), 1)
        self.write((ax.TORQUE, ax.ACTIVATE), 1, 2)
        self.later(0.5)
        self.assertEqual(self.read((ax.VIRTUAL_MASTER, ax.COMMAND_IN_PROGRESS)), 1)
        self.assertEqual(self.read((ax.TORQUE, ax.COMMAND_IN_PROGRESS)), 1)
        self.assertEqual(self.read((ax.VIRTUAL_MASTER, ax.POSN_COMMAND)), 2000)
        self.assertEqual(self.read((ax.MOTOR, ax.FOLLOWING_ERROR)), 20)
        self.write((ax.VIRTUAL_MASTER, ax.SERIAL_STOP), 1, 2)
        self.write((ax.MOTOR, ax.STOP), 1, 2)
        self.assertEqual(self.read((ax.VIRTUAL_MASTER, ax.COMMAND_IN_PROGRESS)), 0)
        self.assertEqual(self.read((ax.TORQUE, ax.COMMAND_IN_PROGRESS)), 0)
        self.assertEqual(self.read((ax.MOTOR, ax.FOLLOWING_ERROR)), 0)

    def test_a_held_jog_reports_itself_under_way_and_its_command_complete_once_it_stops(self):
        def state(n):
            jog = (ax.JOG, 0xAC00 + n)
            return (self.read(jog + (ax.COMMAND_IN_PROGRESS,)), self.read(jog + (ax.AT_VEL,)),
                    self.read(jog + (ax.COMMAND_COMPLETE,)), self.read((ax.JOG, 0x2564)))

        # name, jog pressed, how it ends, (in progress, at velocity, complete, any complete) of
        # jog 2 while held and after the end, and of jog 5 meanwhile
        cases = [
            ("plus, let go", ax.SERIAL_PLUS, (ax.SERIAL_PLUS, 0)),
            ("minus, let go", ax.SERIAL_MINUS, (ax.SERIAL_MINUS, 0)),
            ("plus, its Stop", ax.SERIAL_PLUS, (ax.STOP, 1)),
        ]
        for name, press, end in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(state(2), (0, 0, 0, 0))
                self.write((ax.JOG, 0xAC02, press), 1)
                self.later(0.2)
                self.assertEqual(state(2), (1, 1, 0, 0))
                self.assertEqual(state(5)[:3], (0, 0, 0), "another jog")
                self.write((ax.JOG, 0xAC02, end[0]), end[1])
                self.later(0.2)
                self.assertEqual(state(2), (0, 0, 1, 1))
                # The next jog started takes the completion back; another
                # motion taking over from it stops it.
                self.write((ax.JOG, 0xAC05, ax.SERIAL_PLUS), 1)
                self.assertEqual(state(5), (1, 1, 0, 0))
                self.write((ax.TORQUE, ax.ACTIVATE), 1, 2)
                self.assertEqual(state(5), (0, 0, 1, 1))

    def test_the_nvm_table_names_values_the_drive_holds(self):
        reply = self.r.answer(words(ax.SERIAL_EE, ax.MAPPING_TABLE, 4))
        table = reply[6:]
        self.assertEqual(len(table), 3 * 5 * 2)
        for k in range(3):
            ids = [int.from_bytes(table[10 * k + 2 * i:10 * k + 2 * i + 2], "big") for i in range(5)]
            path = tuple(i for i in ids if i)
            with self.subTest(path=path):
                self.assertNotEqual(self.read(path), 0)

    def test_commands_move_the_axis_over_time_and_a_stop_stops_it(self):
        # name, commands written, (motor position, motor velocity, commanding motion) after 0.5 s
        # and after 0.5 s more once the stop is written (None: no stop written)
        jog = (ax.JOG, 0xAC01)
        cases = [
            ("jog plus, let go", [(jog + (ax.SERIAL_PLUS,), 1)], (5000, 10000, 1), [(jog + (ax.SERIAL_PLUS,), 0)]),
            ("jog minus, its Stop", [(jog + (ax.SERIAL_MINUS,), 1)], (-5000, -10000, 1), [(jog + (ax.STOP,), 1)]),
            ("jog plus, the axis' Stop", [(jog + (ax.SERIAL_PLUS,), 1)], (5000, 10000, 1), [((ax.MOTOR, ax.STOP), 1)]),
            ("torque mode", [((ax.TORQUE, ax.ACTIVATE), 1)], (10000, 20000, 1), [((ax.TORQUE, ax.ACTIVATE), 0)]),
            ("gearing to the virtual master", [((ax.VIRTUAL_MASTER, ax.SERIAL_PLUS), 1), ((ax.GEAR, ax.INITIATE), 1)],
             (2000, 4000, 1), [((ax.GEAR, ax.STOP), 1)]),
            ("index of 1000 ends by itself", [((ax.INDEX, 0x8003, ax.INITIATE), 1)], (1000, 0, 0), None),
        ]
        for name, start, moved, stop in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(self.position(), 0)
                for path, v in start:
                    self.write(path, v, 2 if path[-1] in (ax.ACTIVATE, ax.INITIATE) and path[0] != ax.GEAR else 4)
                self.later(0.5)
                self.assertEqual((self.position(), self.read((ax.MOTOR, ax.VEL_FEEDBACK)),
                                  self.read((ax.MOTOR, ax.COMMANDING_MOTION))), moved)
                for path, v in stop or []:
                    self.write(path, v, 2 if path[-1] in (ax.ACTIVATE, ax.STOP) and path[0] in (ax.TORQUE, ax.MOTOR) else 4)
                self.later(0.5)
                self.assertEqual((self.position(), self.read((ax.MOTOR, ax.VEL_FEEDBACK)),
                                  self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (moved[0], 0, 0), "stopped")

    def test_a_downloaded_jog_and_index_move_by_their_downloaded_settings(self):
        # The drive of a new Kor-3 project, taking a download's objects apart.
        self.r.view = self.device.registry_view()
        cases = [
            # name, instance created, its values, the command, position after 1 s and 5 s
            ("a held jog runs at its Vel", (ax.JOG, 0xAC01), {ax.VEL: 500}, ax.SERIAL_PLUS, 500, 2500),
            ("an index goes its Dist at its Vel", (ax.INDEX, 0x8003), {ax.VEL: 2000, ax.DIST: -3000}, ax.INITIATE,
             -2000, -3000),
        ]
        for name, instance, values, command, after1, after5 in cases:
            with self.subTest(name):
                self.setUp()
                self.r.view = self.device.registry_view()
                layout = self.r.view.layout(instance[-1], 2)
                data = b"".join(values[leaf.path[-1]].to_bytes(4, "big", signed=True) if leaf.path[-1] in values
                                else bytes(leaf.size) for leaf in layout)
                self.assertEqual(self.r.answer(words(*instance, 2, len(data)) + data), words(*instance, 2))
                self.write(instance + (command,), 1, 2 if command == ax.INITIATE else 4)
                self.later(1)
                self.assertEqual(self.position(), after1)
                self.later(4)
                self.assertEqual(self.position(), after5)

    def test_an_index_is_under_way_until_it_has_gone_its_distance(self):
        index = (ax.INDEX, 0x8002)
        self.write(index + (ax.DIST,), -3000)
        self.write(index + (ax.INITIATE,), 1, 2)
        self.later(0.1)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (-1000, 1))
        self.assertEqual(self.read(index + (ax.INITIATE,), 2), 1)
        self.later(1)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (-3000, 0))
        self.assertEqual(self.read(index + (ax.INITIATE,), 2), 0, "the drive clears the command it finished")

    def test_an_index_goes_its_distance_in_the_motor_units_the_drive_was_sent(self):
        index = (ax.INDEX, 0x8004)
        # distance units (distance at its decimals, per revolutions), the motor's encoder
        # (custom flag, lines, exponent) as a download leaves them, the Dist -> counts moved
        for units, motor, dist, moved in [
            (None, None, -3000, -3000),  # no units held: counts
            ((10000, 1), None, 5000, 4096),  # 0.5000 revs of a 2048-line encoder
            ((30000, 2), None, -15000, -8192),  # 1.5 units a revolution: -1.5 units is -1 rev
            ((10000, 1), (1, 1000, 0), 2500, 1000),  # a custom motor's 1000 lines: a quarter rev
            ((10000, 1), (1, 5, 2), 10000, 2000),  # 5 x 10^2 lines
            ((10000, 1), (0, 1000, 0), 10000, 8192),  # not a custom motor: 2048 lines
            ((0, 1), None, 700, 700),  # a zero: the drive cannot scale, counts
            ((10000, 0), None, 700, 700),
        ]:
            with self.subTest(units=units, motor=motor, dist=dist):
                self.setUp()
                if units is not None:
                    self.r.set_value(ax.MOTOR_DISTANCE, units[0].to_bytes(4, "big"))
                    self.r.set_value(ax.MOTOR_LENGTH, units[1].to_bytes(4, "big"))
                if motor is not None:
                    for path, v in zip((ax.CUSTOM_MOTOR, ax.ENCODER_LINES, ax.LINES_EXPONENT), motor):
                        self.r.set_value(path, v.to_bytes(2, "big"))
                self.write(index + (ax.DIST,), dist)
                self.write(index + (ax.INITIATE,), 1, 2)
                self.later(10)
                self.assertEqual(self.read((ax.MOTOR, ax.POSN_COUNTS)), moved, "counts")
                self.assertEqual(self.position(), dist, "the position is told in the units the index was")

    def test_an_index_reports_its_state_while_it_runs_and_once_it_has_ended(self):
        index = (ax.INDEX, 0x8002)
        other = (ax.INDEX, 0x8003)

        def state(of=index):
            return (self.read(of + (ax.INITIATE,), 2), self.read(of + (ax.COMMAND_IN_PROGRESS,)),
                    self.read(of + (ax.AT_VEL,)), self.read(of + (ax.COMMAND_COMPLETE,)),
                    self.read((ax.INDEX, ax.ANY_COMMAND_COMPLETE)))

        self.assertEqual(state(), (0, 0, 0, 0, 0), "at rest")
        self.write(index + (ax.DIST,), 3000)
        self.write(index + (ax.INITIATE,), 1, 2)
        self.later(0.1)
        self.assertEqual(state(), (1, 1, 1, 0, 0), "running")
        self.later(1)
        self.assertEqual(state(), (0, 0, 0, 1, 1), "done")
        # Initiated again, then stopped on the way: not complete.
        self.write(index + (ax.INITIATE,), 1, 2)
        self.later(0.1)
        self.assertEqual(state()[:4], (1, 1, 1, 0), "running again")
        self.write((ax.MOTOR, ax.STOP), 1, 2)
        self.assertEqual(state()[:4], (0, 0, 0, 0), "stopped")
        # Another index started while one runs takes over: the first is not complete.
        self.write(index + (ax.INITIATE,), 1, 2)
        self.write(other + (ax.INITIATE,), 1, 2)
        self.assertEqual(state()[:4], (0, 0, 0, 0), "given way")
        self.assertEqual(state(other)[:4], (1, 1, 1, 0), "the other runs")
        self.later(1)
        self.assertEqual(state(other)[:4], (0, 0, 0, 1), "the other is done")

    def test_a_home_runs_back_to_zero(self):
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.3)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 0)
        self.assertEqual(self.position(), 3000)
        self.write((ax.HOME, 0x8801, ax.INITIATE), 1, 2)
        self.later(0.2)
        self.assertEqual(self.position(), 2000)
        self.later(1)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (0, 0))

    def test_the_homes_report_the_home_that_runs(self):
        def state():
            return tuple(self.read((ax.HOME, rid)) for rid in
                         (ax.COMMAND_IN_PROGRESS, ax.AT_VEL, ax.COMMAND_COMPLETE, ax.ANY_COMMAND_COMPLETE))
        self.assertEqual(state(), (0, 0, 0, 0), "at rest")
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.3)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 0)
        self.write((ax.HOME, 0x8801, ax.INITIATE), 1, 2)
        self.later(0.1)
        self.assertEqual(state(), (1, 1, 0, 0), "running")
        self.later(1)
        self.assertEqual(state(), (0, 0, 1, 1), "at its reference")
        # Sent off again, then stopped on the way: not complete.
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.3)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 0)
        self.write((ax.HOME, 0x8801, ax.INITIATE), 1, 2)
        self.later(0.1)
        self.assertEqual(state()[:3], (1, 1, 0), "running again")
        self.write((ax.MOTOR, ax.STOP), 1, 2)
        self.assertEqual(state()[:3], (0, 0, 0), "stopped")
        self.assertEqual(self.read((ax.HOME, 0x8801, ax.INITIATE), 2), 0)

    def test_the_virtual_master_runs_while_its_flag_is_held_and_its_stop_holds_it(self):
        vm = ax.VIRTUAL_MASTER
        self.write((vm, ax.SERIAL_MINUS), 1)
        self.later(0.25)
        self.assertEqual(self.read((ax.MASTER, ax.POSN_FEEDBACK)), -1000)
        self.write((vm, ax.SERIAL_STOP), 1, 2)
        self.later(0.25)
        self.assertEqual(self.read((ax.MASTER, ax.POSN_FEEDBACK)), -1000, "the stop takes it")
        self.assertEqual(self.read((vm, ax.SERIAL_STOP), 2), 1)
        self.write((vm, ax.SERIAL_PLUS), 1)
        self.later(0.25)
        self.assertEqual(self.read((ax.MASTER, ax.POSN_FEEDBACK)), -1000, "held still while the stop is set")
        self.write((vm, ax.SERIAL_STOP), 0, 2)
        self.write((vm, ax.SERIAL_PLUS), 1)
        self.later(0.5)
        self.assertEqual(self.read((ax.MASTER, ax.POSN_FEEDBACK)), 1000)
        self.assertEqual(self.read((ax.MASTER, ax.POSN_COUNTS)), 1000, "the count follows the master")
        self.assertEqual(self.read((ax.MASTER, ax.VEL_FEEDBACK)), 4000)

    def test_an_initiated_virtual_master_runs_its_distance_and_ends(self):
        vm = ax.VIRTUAL_MASTER
        # name, distance, what is written 0.25 s after the initiate (None: nothing), and the
        # master's position and the initiate, in progress and complete flags 1 s after it
        cases = [
            ("runs its distance and ends", 2500, None, (2500, 0, 0, 1)),
            ("backwards for a negative distance", -1500, None, (-1500, 0, 0, 1)),
            ("its Stop ends it uncompleted", 2500, ((vm, ax.STOP), 1, 4), (1000, 0, 0, 0)),
            ("SerialStop ends it uncompleted", 2500, ((vm, ax.SERIAL_STOP), 1, 2), (1000, 0, 0, 0)),
            ("a jog takes over", 2500, ((vm, ax.SERIAL_MINUS), 1, 4), (1000 - 3000, 0, 1, 0)),
            ("a release of a jog flag not held leaves it", 2500, ((vm, ax.SERIAL_PLUS), 0, 4), (2500, 0, 0, 1)),
        ]
        for name, dist, then, after in cases:
            with self.subTest(name):
                self.setUp()
                self.write((vm, ax.DIST), dist)
                self.write((vm, ax.INITIATE), 1, 2)
                self.later(0.25)
                self.assertEqual((self.read((vm, ax.COMMAND_IN_PROGRESS)), self.read((vm, ax.COMMAND_COMPLETE))), (1, 0))
                if then:
                    self.write(*then)
                self.later(0.75)
                self.assertEqual((self.read((ax.MASTER, ax.POSN_FEEDBACK)), self.read((vm, ax.INITIATE), 2),
                                  self.read((vm, ax.COMMAND_IN_PROGRESS)), self.read((vm, ax.COMMAND_COMPLETE))), after)

    def test_gearing_follows_an_initiated_master_as_far_as_it_goes(self):
        self.write((ax.VIRTUAL_MASTER, ax.DIST), 1000)
        self.write((ax.GEAR, ax.INITIATE), 1)
        self.write((ax.VIRTUAL_MASTER, ax.INITIATE), 1, 2)
        self.later(0.1)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.VEL_FEEDBACK))), (400, 4000))
        self.later(1.0)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.VEL_FEEDBACK))), (1000, 0),
                         "the motor stops where the master's run ended")
        self.assertEqual(self.read((ax.PROFILER, 0xC800, ax.MOTION_STATE)), ax.GEARING << 10, "still geared")

    def test_gearing_reports_itself_in_progress_and_at_velocity_while_engaged(self):
        def flags():
            return (self.read((ax.GEAR, ax.COMMAND_IN_PROGRESS)), self.read((ax.GEAR, ax.AT_VEL)))
        jog = (ax.JOG, 0xAC01)
        # name, what engages it (path, value, size), what lets it go
        cases = [
            ("Activate, then 0", ((ax.GEAR, ax.ACTIVATE), 1, 4), ((ax.GEAR, ax.ACTIVATE), 0, 4)),
            ("SerialActivate, then Gear.Stop", ((ax.GEAR, ax.SERIAL_ACTIVATE), 1, 2), ((ax.GEAR, ax.STOP), 1, 4)),
            ("Initiate, then the axis' Stop", ((ax.GEAR, ax.INITIATE), 1, 4), ((ax.MOTOR, ax.STOP), 1, 2)),
            ("Initiate, then a jog takes over", ((ax.GEAR, ax.INITIATE), 1, 4), (jog + (ax.SERIAL_PLUS,), 1, 4)),
        ]
        for name, engage, release in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(flags(), (0, 0), "at rest")
                self.write((ax.VIRTUAL_MASTER, ax.SERIAL_PLUS), 1)
                self.write(*engage)
                self.later(0.2)
                self.assertEqual(flags(), (1, 1), "engaged")
                self.write(*release)
                self.later(0.2)
                self.assertEqual(flags(), (0, 0), "let go")
        with self.subTest("a drive fault ends it"):
            self.setUp()
            self.write((ax.GEAR, ax.INITIATE), 1)
            self.assertEqual(flags(), (1, 1))
            self.r.axis.raise_fault(self.r.store)
            self.assertEqual(flags(), (0, 0))

    def test_the_profilers_state_word_tells_what_the_motor_does(self):
        state = (ax.PROFILER, 0xC800, ax.MOTION_STATE)
        idle = ax.NO_MOTION << 10
        self.assertEqual(self.read(state), idle)
        self.assertEqual(self.read((ax.PROFILER, 0xC801, ax.MOTION_STATE)), idle)
        self.assertEqual(self.read((ax.PROFILER, ax.TABLE_SIZE), 2), ax.PROFILERS, "the drive counts its profilers")
        # name, command written (path, value, size), the state word while it runs, and the stop
        jog = (ax.JOG, 0xAC02)
        cases = [
            ("jog 2", (jog + (ax.SERIAL_PLUS,), 1, 4), ax.JOGGING << 10 | 2, (jog + (ax.SERIAL_PLUS,), 0, 4)),
            ("index 5", ((ax.INDEX, 0x8005, ax.INITIATE), 1, 2), ax.INDEXING << 10 | 5, ((ax.MOTOR, ax.STOP), 1, 2)),
            ("home", ((ax.HOME, 0x8801, ax.INITIATE), 1, 2), ax.HOMING << 10, ((ax.MOTOR, ax.STOP), 1, 2)),
            ("gearing", ((ax.GEAR, ax.SERIAL_ACTIVATE), 1, 2), ax.GEARING << 10, ((ax.GEAR, ax.SERIAL_ACTIVATE), 0, 2)),
            ("torque mode", ((ax.TORQUE, ax.SERIAL_ACTIVATE), 1, 2), ax.TORQUE_MODE << 10,
             ((ax.TORQUE, ax.SERIAL_ACTIVATE), 0, 2)),
        ]
        for name, start, running, stop in cases:
            with self.subTest(name):
                self.setUp()
                if start[0][0] == ax.HOME:
                    self.r.set_value([ax.MOTOR, ax.POSN_FEEDBACK], (5000).to_bytes(4, "big"))
                self.write(*start)
                self.later(0.1)
                self.assertEqual(self.read(state), running)
                self.write(*stop)
                self.assertEqual(self.read(state), idle, "at rest once stopped")
        with self.subTest("an index that ends by itself"):
            self.setUp()
            self.write((ax.INDEX, 0x8000, ax.INITIATE), 1, 2)
            self.later(5)
            self.assertEqual(self.read(state), idle)
        with self.subTest("a cam table"):
            self.setUp()
            self.r.view = self.device.registry_view()
            cam = (ax.CAM, 0x9503)
            self.create_cam(cam, 0, [(0, 0), (100000, 10000)])
            self.write(cam + (ax.INITIATE,), 1, 2)
            self.assertEqual(self.read(state), ax.CAMMING << 10 | 3)
            self.write((ax.CAM, ax.SUSPEND), 1, 2)
            self.assertEqual(self.read(state), ax.CAMMING << 10 | 3, "suspended, the table is still the profile")
            self.write((ax.CAM, ax.STOP), 1, 2)
            self.assertEqual(self.read(state), idle)

    def test_the_master_position_is_in_the_master_units_the_drive_was_sent(self):
        vm = ax.VIRTUAL_MASTER
        # distance (at its decimals) per counts as a download writes them -> position, speed after 0.5 s at 4000 counts/s
        for distance, counts, position, speed in [
            (None, None, 2000, 4000),  # no units held: counts
            (10000, 8192, 2441, 4883),  # 1.0000 revs per 8192 counts
            (0, 8192, 2000, 4000),  # a zero: the drive cannot scale, counts
            (10000, 0, 2000, 4000),
        ]:
            with self.subTest(distance=distance, counts=counts):
                self.setUp()
                if distance is not None:  # what a download leaves there
                    self.r.set_value(ax.MASTER_DISTANCE, distance.to_bytes(4, "big"))
                    self.r.set_value(ax.MASTER_COUNTS, counts.to_bytes(4, "big"))
                self.write((vm, ax.SERIAL_PLUS), 1)
                self.later(0.5)
                self.assertEqual(self.read((ax.MASTER, ax.POSN_FEEDBACK)), position)
                self.assertEqual(self.read((ax.MASTER, ax.VEL_FEEDBACK)), speed)
                self.assertEqual(self.read((ax.MASTER, ax.POSN_COUNTS)), 2000, "the count stays counts")

    def test_a_position_set_by_a_test_is_where_the_axis_goes_on_from(self):
        self.r.set_value((ax.MOTOR, ax.POSN_FEEDBACK), (4660).to_bytes(4, "big"))
        self.assertEqual(self.position(), 4660)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.1)
        self.assertEqual(self.position(), 5660)

    def test_a_drive_fault_ends_the_motion_and_refuses_commands_until_reset(self):
        control = ControlServer(self.device, None, None)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.1)
        self.assertEqual(control.command({"cmd": "drive_fault", "bits": 4}), {"ok": True})
        self.assertEqual(self.read((ax.FAULT, ax.DRIVE_FAULTS)), 4)
        self.later(0.1)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (1000, 0))
        self.refused((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.1)
        self.assertEqual(self.position(), 1000, "a drive in fault runs nothing")
        self.write((ax.FAULT, ax.FAULT_RESET), 1, 2)
        self.assertEqual(self.read((ax.FAULT, ax.DRIVE_FAULTS)), 0)
        self.write((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
        self.later(0.1)
        self.assertEqual(self.position(), 2000)

    def test_each_kind_reports_a_fault_in_its_own_bitmap_and_logs_it(self):
        # kind, how the device becomes it, the bitmap, its reset, the log entry's type item
        for kind, become, bitmap, reset, logged in [
            ("Kor", lambda d: None, (ax.FAULT, ax.DRIVE_FAULTS), (ax.FAULT, ax.FAULT_RESET),
             [(0x5014, 0xA400, 0x2090), (0x5091, 0x9600, 0x2090)]),
            ("Kor-4", lambda d: d.as_new_kor4(), (ax.FAULT, ax.DRIVE_FAULTS), (ax.FAULT, ax.FAULT_RESET),
             [(0x5014, 0xA400, 0x2090), (0x5091, 0x9600, 0x2090)]),
            ("Vyx-P", Device.as_new_vyxp, (ax.FAULT, 0x2522), (ax.FAULT, ax.FAULT_RESET), [(0x5014, 0xA400, 0x2090)]),
            ("option module", optmodule.as_option_module, (0x5068, 0x254F), (0x5068, ax.FAULT_RESET),
             [(0x506A, 0x8D00, 0x223B)]),
        ]:
            with self.subTest(kind):
                self.setUp()
                become(self.device)
                control = ControlServer(self.device, None, None)
                for bits in (4, 2):  # two faults: the newer is logged first
                    self.assertEqual(control.command({"cmd": "drive_fault", "bits": bits}), {"ok": True})
                self.assertEqual(self.read(bitmap), 6)
                for path in logged:
                    self.assertEqual(self.read(path), 1, "the newest entry")
                    self.assertEqual(self.read((path[0], path[1] + 1, path[2])), 2, "the older one place down")
                self.refused((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 1)
                self.later(0.1)
                self.assertEqual(self.position(), 0, "a drive in fault runs nothing")
                self.write(reset, 1, 2)
                self.assertEqual(self.read(bitmap), 0)
                self.assertEqual(self.read(logged[0]), 1, "a reset keeps the log")

    def test_the_registry_tells_the_identity_the_drive_gives_the_scanner(self):
        def text(path):
            return self.r.get_value(list(path)).rstrip(b"\0").decode()

        # kind, how the device becomes it, the items: (path, size, value or text)
        for kind, become, items in [
            ("Kor-3", lambda d: None, [((0x5022, 0x210A), 2, 0x4131), ((0x5022, 0x2141), 2, 0x4232),
                                       ((0x5022, 0x253E), None, "FW1101-A1"), ((0x5022, 0x2143), None, "FWM05-B2")]),
            ("Kor-4", Device.as_new_kor4, [((0x5022, 0x210A), 2, 0x4131), ((0x5022, 0x2143), None, "FWM06-B2")]),
            ("Vyx-P", Device.as_new_vyxp, [((0x5022, 0x210A), 2, 0x4131), ((0x5022, 0x253E), None, "FW1501-A1")]),
            # The option module's drive: firmware word 106 (1.06), its module's 103.
            ("option module", optmodule.as_option_module,
             [((0x5045, 0x223F), 4, 1), ((0x5045, 0x2240), 4, 6), ((0x5022, 0x2141), 2, 103),
              ((0x5022, 0x2143), None, "FWM01-3")]),
        ]:
            with self.subTest(kind):
                self.setUp()
                become(self.device)
                for path, size, expected in items:
                    got = text(path) if size is None else self.read(path, size)
                    self.assertEqual(got, expected, "%s at %s" % (kind, path))
        # An identity set later is told there too.
        self.setUp()
        identity = list(self.device.identity)
        identity[7] = 0x4335  # "C5"
        ControlServer(self.device, None, None).command({"cmd": "set_identity", "registers": identity})
        self.assertEqual(self.read((0x5022, 0x210A), 2), 0x4335)
        self.assertEqual(text((0x5022, 0x253E)), "FW1101-C5")

    def test_the_enable_input_enables_the_drive_while_no_fault_is_active(self):
        self.enabled = False
        enable_status = (ax.MOTOR, ax.ENABLE_STATUS)
        for kind, become, reset, has_8_09 in [
            ("Kor-3", lambda d: None, (ax.FAULT, ax.FAULT_RESET), False),
            ("Vyx-P", Device.as_new_vyxp, (ax.FAULT, ax.FAULT_RESET), False),
            ("option module", optmodule.as_option_module, (0x5068, ax.FAULT_RESET), True),
        ]:
            with self.subTest(kind):
                self.setUp()
                become(self.device)
                control = ControlServer(self.device, None, None)

                def enabled():
                    # A request on the line, as the host's polls are, then the state the drive reports.
                    self.device.handle(bytes([1, 3, 0x04, 0x5B, 0, 1]))
                    state = self.read(enable_status, 2)
                    if has_8_09:
                        self.assertEqual(control.command({"cmd": "get_param", "menu": 8, "param": 9})["value"], state)
                    return state

                self.assertEqual(enabled(), 0, "the drive starts disabled")
                self.assertEqual(control.command({"cmd": "enable_input", "on": True}), {"ok": True})
                self.assertEqual(enabled(), 1)
                control.command({"cmd": "drive_fault", "bits": 4})
                self.assertEqual(enabled(), 0, "a fault disables the drive though its input is on")
                self.write(reset, 1, 2)
                self.assertEqual(enabled(), 1, "reset, the drive enables again: its input is still on")
                self.assertEqual(control.command({"cmd": "enable_input", "on": False}), {"ok": True})
                self.assertEqual(enabled(), 0)
                control.command({"cmd": "drive_fault", "bits": 4})
                self.write(reset, 1, 2)
                self.assertEqual(enabled(), 0, "a reset does not enable a drive whose input is off")

    def test_the_option_modules_drive_keeps_its_trip_code_until_the_errors_are_reset(self):
        trip = (0x5068, 0x8B00, 0x2F17)  # Xol4Error.ErrorInstance#0.SubErrorNumber
        optmodule.as_option_module(self.device)
        self.assertEqual(self.read(trip), 0, "no trip at rest")
        control = ControlServer(self.device, None, None)
        # The host drive trips: error 0 with the trip code (an over-current
        # unless told), kept until the errors' reset; another error (bit 1)
        # leaves the trip code as it is.
        for command, code in [({"cmd": "drive_fault", "bits": 2}, 0), ({"cmd": "drive_fault", "bits": 1}, 3),
                              ({"cmd": "drive_fault", "bits": 1, "trip": 230}, 230)]:
            with self.subTest(command):
                self.assertEqual(control.command(command), {"ok": True})
                self.assertEqual(self.read(trip), code)
                self.write((0x5068, ax.FAULT_RESET), 1, 2)
                self.assertEqual(self.read(trip), 0)
                self.assertEqual(self.read((0x5068, 0x254F)), 0)

    def load_program(self, program, *code):
        """A program instance created as a download creates it, with code (the
        words behind a cabinet of two words)."""
        self.assertEqual(self.r.answer(words(*program, 2, 4, 0x1234, 0x0038)), words(*program, 2))
        self.r.store[program + (ax.CODE,)] = [words(0x7171, 0x7272, *code), False]
        self.r.store[program + (ax.IP_START_OFFSET,)] = [(2).to_bytes(4, "big"), False]

    def test_a_downloaded_program_can_be_run_and_the_stamp_written_is_kept(self):
        program = (ax.PROGRAM, 0x8403)
        # Wait For Time 1, End.
        self.load_program(program, 0x000A, 0, 1, 0, 0x003D, 0x002B, 0x0038)
        self.assertEqual(self.read(program + (ax.RUN_ANYTIME,), 2), 0)
        self.write(program + (ax.RUN_ANYTIME,), 1, 2)
        self.write(program + (ax.INITIATE,), 1)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 1)
        self.later(0.5)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 1)
        self.later(0.6)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 0)
        self.write((ax.PRODUCT, ax.SEQUENCE_ID), 1765871234)
        self.assertEqual(self.read((ax.PRODUCT, ax.SEQUENCE_ID)), 1765871234)

    def test_a_program_stands_at_its_first_statement_until_a_run_ends_at_its_end(self):
        program = (ax.PROGRAM, 0x8402)
        # Wait For Time 1, then the End the compiler closes the code with.
        self.load_program(program, 0x000A, 0, 1, 0, 0x003D, 0x0038)
        self.assertEqual(self.read(program + (ax.CURRENT_IP,)), 0)
        self.write(program + (ax.INITIATE,), 1)
        self.assertEqual(self.read(program + (ax.CURRENT_IP,)), 0, "a run starts at the first statement")
        self.later(0.5)
        self.assertEqual(self.read(program + (ax.CURRENT_IP,)), 4, "it waits at its wait")
        self.later(1)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 0)
        self.assertEqual(self.read(program + (ax.CURRENT_IP,)), 5, "the ended run stands at the End")
        # Run again and stopped on the way: it stays where it stood.
        self.write(program + (ax.INITIATE,), 1)
        self.later(0.5)
        self.write((ax.MOTOR, ax.STOP), 1, 2)
        self.later(1)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 0)
        self.assertEqual(self.read(program + (ax.CURRENT_IP,)), 4)


class DisabledDriveTest(KorDriveCase):
    """A drive whose enable input is off refuses what would move its motor."""

    enabled = False

    def test_a_disabled_drive_refuses_the_commands_that_start_motion_and_takes_the_rest(self):
        program = (ax.PROGRAM, 0x8401)
        self.assertEqual(self.answer(words(*program, 2, 4, 0x1234, 0x0038)), words(*program, 2))
        self.r.view = self.device.registry_view()
        cam = (ax.CAM, 0x9500)
        self.create_cam(cam, 0, [(0, 0), (200000, 10000)])
        # command, its size
        for path, size in [((ax.JOG, 0xAC00, ax.SERIAL_PLUS), 4), ((ax.JOG, 0xAC03, ax.SERIAL_MINUS), 4),
                           ((ax.INDEX, 0x8002, ax.INITIATE), 2), ((ax.HOME, 0x8800, ax.INITIATE), 2),
                           ((ax.GEAR, ax.INITIATE), 4), ((ax.GEAR, ax.ACTIVATE), 4), ((ax.GEAR, ax.SERIAL_ACTIVATE), 2),
                           ((ax.TORQUE, ax.ACTIVATE), 2), ((ax.TORQUE, ax.SERIAL_ACTIVATE), 2),
                           (cam + (ax.INITIATE,), 2), ((ax.CAM, ax.RESUME), 2), (program + (ax.INITIATE,), 4)]:
            with self.subTest(path=path):
                self.refused(path, 1, size)
                self.later(1)
                self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (0, 0))
                self.write(path, 0, size)  # a 0 stops: always taken
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 0)
        # What starts no motion is taken: a setting, a stop, the virtual master.
        for path, v, size in [((ax.JOG, 0xAC00, ax.VEL), 300, 4), ((ax.MOTOR, ax.STOP), 1, 2),
                              ((ax.CAM, ax.STOP), 1, 2), ((ax.VIRTUAL_MASTER, ax.SERIAL_PLUS), 1, 4)]:
            with self.subTest(path=path):
                self.write(path, v, size)
        # A program that may run any time runs on a disabled drive (its code:
        # Wait For Time 1).
        self.r.store[program + (ax.CODE,)] = [words(0x000A, 0, 1, 0, 0x003D, 0x0038), False]
        self.r.store[program + (ax.IP_START_OFFSET,)] = [(0).to_bytes(4, "big"), False]
        self.write(program + (ax.RUN_ANYTIME,), 1, 2)
        self.write(program + (ax.INITIATE,), 1)
        self.assertEqual(self.read((ax.PROGRAM, ax.ANY_ACTIVE), 2), 1)

    def test_a_drive_disabled_while_it_moves_stops_and_moves_again_once_enabled(self):
        jog = (ax.JOG, 0xAC00)
        self.device.set_enable_input(True)
        self.write(jog + (ax.SERIAL_PLUS,), 1)
        self.later(0.5)
        self.assertEqual(self.position(), 5000)
        self.device.set_enable_input(False)
        self.later(0.5)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (5000, 0))
        self.assertEqual(self.read(jog + (ax.COMMAND_COMPLETE,)), 1, "the jog ended")
        self.refused(jog + (ax.SERIAL_PLUS,), 1)
        self.device.set_enable_input(True)
        self.write(jog + (ax.SERIAL_PLUS,), 1)
        self.later(0.5)
        self.assertEqual(self.position(), 10000)

class CamTest(KorDriveCase):
    """A cam table the drive was sent runs its motor geared to the master."""

    enabled = True

    def setUp(self):
        super().setUp()
        self.r.view = self.device.registry_view()
        # Master units: 1.00000 a count (five decimals); the motor's: revolutions at four decimals.
        self.r.set_value(ax.MASTER_DISTANCE, (100000).to_bytes(4, "big"))
        self.r.set_value(ax.MASTER_COUNTS, (1).to_bytes(4, "big"))
        self.r.set_value(ax.MOTOR_DISTANCE, (10000).to_bytes(4, "big"))
        self.r.set_value(ax.MOTOR_LENGTH, (1).to_bytes(4, "big"))

    def master_at(self, position):
        self.r.set_value((ax.MASTER, ax.POSN_FEEDBACK), int(position * 100000).to_bytes(4, "big", signed=True))
        self.read((ax.MOTOR, ax.POSN_FEEDBACK))

    def test_an_initiated_table_moves_the_motor_along_its_points_as_the_master_goes(self):
        # kind, points (master at five decimals, follower at four); the follower at master
        # positions after the start, and where the table ends, in revolutions
        for kind, points, followed, end in [
            (0, [(0, 0), (200000, 10000), (400000, 20000), (600000, 20000)],
             [(1, 0.5), (3, 1.5), (5, 2.0)], 2.0),
            (1, [(100000, 5000), (300000, 25000)], [(0.5, 0.5), (1.5, 1.5)], 2.0),  # starts at its first point
            (2, [(100000, 10000), (100000, -5000)], [(1, 1.0), (1.5, 0.75)], 0.5),  # incremental
        ]:
            with self.subTest(kind=kind):
                self.setUp()
                cam = (ax.CAM, 0x9502)
                self.create_cam(cam, kind, points)
                self.master_at(10)
                self.write(cam + (ax.INITIATE,), 1, 2)
                for master, revs in followed:
                    self.later(0.1)
                    self.master_at(10 + master)
                    self.assertEqual(self.position(), round(revs * 10000), "master +%s" % master)
                    self.assertEqual(self.read((ax.MOTOR, ax.COMMANDING_MOTION)), 1)
                # Past the table's end the cam is complete; the motor stays at its end.
                self.later(0.1)
                self.master_at(100)
                self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))),
                                 (round(end * 10000), 0))
                self.assertEqual(self.read(cam + (ax.INITIATE,), 2), 0, "the drive clears the command it finished")

    def test_stop_ends_a_cam_and_suspend_holds_it_until_resume(self):
        cam = (ax.CAM, 0x9500)
        self.create_cam(cam, 0, [(0, 0), (1000000, 100000)])  # a revolution a master unit
        self.write(cam + (ax.INITIATE,), 1, 2)
        self.master_at(1)
        self.assertEqual(self.position(), 10000)
        self.write((ax.CAM, ax.SUSPEND), 1, 2)
        self.assertEqual(self.read((ax.CAM, ax.RESUME_AVAILABLE)), 1)
        self.master_at(3)
        self.assertEqual(self.position(), 10000, "suspended: the motor waits")
        self.write((ax.CAM, ax.RESUME), 1, 2)
        self.assertEqual(self.read((ax.CAM, ax.RESUME_AVAILABLE)), 0)
        self.master_at(4)
        self.assertEqual(self.position(), 20000, "resumed where it was suspended")
        self.write((ax.CAM, ax.STOP), 1, 2)
        self.master_at(6)
        self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (20000, 0))
        self.assertEqual(self.read(cam + (ax.INITIATE,), 2), 0)

    def test_a_time_based_table_runs_on_the_clock_and_a_table_without_points_moves_nothing(self):
        cam = (ax.CAM, 0x9501)
        # Seconds at six decimals: two revolutions in two seconds.
        self.create_cam(cam, 1, [(0, 0), (2000000, 20000)], time_base=ax.TIME_BASED)
        self.write(cam + (ax.INITIATE,), 1, 2)
        self.later(0.5)
        self.assertEqual(self.position(), 5000)
        self.assertEqual(self.read((ax.MOTOR, ax.VEL_FEEDBACK)), 8192, "a revolution a second, in counts")
        self.later(2)
        self.assertEqual((self.position(), self.read(cam + (ax.INITIATE,), 2)), (20000, 0))
        empty = (ax.CAM, 0x9503)
        self.create_cam(empty, 4, [])
        self.write(empty + (ax.INITIATE,), 1, 2)
        self.later(1)
        self.assertEqual((self.position(), self.read(empty + (ax.INITIATE,), 2)), (20000, 0))


class VelocityUnitsTest(KorDriveCase):
    def test_a_velocity_is_held_and_reported_in_the_drives_velocity_units(self):
        jog = (ax.JOG, 0xAC00)
        # distance units (distance at its decimals, revolutions, decimals); velocity units
        # (decimals, per second or minute, scaling on, scale); the jog's Vel; counts a second
        for units, velocity, vel, counts in [
            (None, None, 3000, 3000),  # none held: counts a second
            ((10000, 1, 4), (2, ax.PER_MINUTE, 0, 0), 6000, 8192),  # 60.00 revs a minute
            ((10000, 1, 4), (1, ax.PER_SECOND, 0, 0), 5, 4096),  # 0.5 revs a second
            ((3600, 1, 1), (0, ax.PER_SECOND, 0, 0), 720, 16384),  # degrees: 720 a second is 2 revs
            ((10000, 1, 4), (0, ax.PER_MINUTE, 1, 2), 30, 8192),  # scaled by 2: 30 is 60 revs a minute
        ]:
            with self.subTest(units=units, velocity=velocity):
                self.setUp()
                if units:
                    for path, v in zip((ax.MOTOR_DISTANCE, ax.MOTOR_LENGTH, ax.MOTOR_DECIMAL), units):
                        self.r.set_value(path, v.to_bytes(4, "big"))
                if velocity:
                    for path, v in zip((ax.VELOCITY_DECIMAL, ax.VELOCITY_TIME_SCALE, ax.VELOCITY_SCALING,
                                        ax.VELOCITY_SCALE), velocity):
                        self.r.set_value(path, v.to_bytes(4, "big"))
                self.write(jog + (ax.VEL,), vel)
                self.write(jog + (ax.SERIAL_PLUS,), 1)
                self.later(1)
                self.assertEqual(self.read((ax.MOTOR, ax.POSN_COUNTS)), counts)
                self.assertEqual(self.read((ax.MOTOR, ax.VEL_FEEDBACK)), vel, "told in the units it was sent in")
                self.assertEqual(self.read((ax.MOTOR, ax.VEL_COMMAND)), vel)


class AutoTuneTest(KorDriveCase):
    """The drive's auto-tune, as the auto-tune dialog drives it: the mode
    written, the drive enable activated, the tune parameter polled."""

    enabled = False
    TUNE, STATUS = (at.KORDRIVE, at.KOR_AUTOTUNE), (at.KORDRIVE, at.KOR_AUTOTUNE_STATUS)
    READ_BACKS = [(at.USER_MOTOR, rid) for rid in sorted(at.MEASURED)]

    def enable(self, on):
        self.device.set_enable_input(on)

    def measured(self):
        return {path[1] for path in self.READ_BACKS if self.read(path) == at.MEASURED[path[1]]}

    def test_a_run_waits_for_the_enable_then_steps_through_its_mode_and_gives_what_it_measured(self):
        # mode, status bits after each step, what it measures
        for mode, steps, measures in [(1, [1], {at.MARKER_ANGLE, at.U_ANGLE, at.REFERENCE_MOTION}),
                                      (2, [1, 3, 7], {at.MARKER_ANGLE, at.U_ANGLE, at.REFERENCE_MOTION,
                                                      at.PHASE_RESISTANCE, at.PHASE_INDUCTANCE}),
                                      (3, [1, 3, 7, 15, 31], set(at.MEASURED))]:
            with self.subTest(mode=mode):
                self.setUp()
                self.assertEqual((self.read(self.TUNE), self.read(self.STATUS, 2)), (0, 0), "at rest")
                self.assertEqual([self.read(p) for p in self.READ_BACKS], [0] * len(self.READ_BACKS))
                self.write(self.TUNE, mode)
                self.later(60)
                self.assertEqual((self.read(self.TUNE), self.read(self.STATUS, 2), self.position()), (mode, 0, 0),
                                 "armed, the run waits for the drive enable")
                self.enable(True)
                self.read(self.TUNE)
                for done, bits in enumerate(steps, 1):
                    self.later(at.STEP_S / 2)
                    self.assertEqual(self.read(self.TUNE), mode, "under way")
                    self.assertEqual(self.read((ax.MOTOR, ax.COMMANDING_MOTION)), 1, "the run moves the motor")
                    self.assertEqual(self.measured(), set(), "nothing measured before the end")
                    self.later(at.STEP_S / 2)
                    self.assertEqual(self.read(self.STATUS, 2), bits, "step %d done" % done)
                self.assertEqual(self.read(self.TUNE), 0, "the run is over")
                self.assertEqual(self.measured(), measures)
                moved = self.position()
                self.assertGreater(moved, 0)
                self.later(1)
                self.assertEqual((self.position(), self.read((ax.MOTOR, ax.COMMANDING_MOTION))), (moved, 0),
                                 "the motor stopped")

    def test_an_abort_a_disable_or_a_fault_ends_the_run_with_nothing_measured(self):
        control = ControlServer(self.device, None, None)
        for name, end in [("abort", lambda: self.write(self.TUNE, 0)),
                          ("enable input off", lambda: self.enable(False)),
                          ("drive fault", lambda: control.command({"cmd": "drive_fault", "bits": 4}))]:
            with self.subTest(name):
                self.setUp()
                control = ControlServer(self.device, None, None)
                self.enable(True)
                self.write(self.TUNE, 3)
                self.later(at.STEP_S * 2.5)
                self.assertEqual((self.read(self.TUNE), self.read(self.STATUS, 2)), (3, 3))
                end()
                self.assertEqual(self.read(self.TUNE), 0)
                stopped = self.position()
                self.later(at.STEP_S * 10)
                self.assertEqual(self.position(), stopped, "the motor stopped")
                self.assertEqual(self.read(self.STATUS, 2), 3, "the steps done stay reported")
                self.assertEqual(self.measured(), set())

    def test_a_drive_in_fault_takes_no_run_and_other_values_start_none(self):
        control = ControlServer(self.device, None, None)
        self.enable(True)
        control.command({"cmd": "drive_fault", "bits": 4})
        self.write(self.TUNE, 2)
        self.assertEqual(self.read(self.TUNE), 0)
        self.write((ax.FAULT, ax.FAULT_RESET), 1, 2)
        self.write(self.TUNE, 7)
        self.later(at.STEP_S * 10)
        self.assertEqual((self.read(self.STATUS, 2), self.position()), (0, 0))

    def test_each_drive_holds_its_tune_parameter_and_the_option_modules_wants_its_enable_cycled(self):
        # kind, how the device becomes it, its tune parameter, its status, the enable cycled first
        for kind, become, tune, status, cycled in [
            ("Kor-4", Device.as_new_kor4, self.TUNE, self.STATUS, False),
            ("Vyx-P", Device.as_new_vyxp, self.TUNE, self.STATUS, False),
            ("option module", optmodule.as_option_module, (at.RKDRIVE, at.RK_AUTOTUNE), None, True),
        ]:
            with self.subTest(kind):
                self.setUp()
                become(self.device)
                self.r.install_axis(self.clock, tune)
                self.enable(True)
                self.write(tune, 2)
                self.later(at.STEP_S * 10)
                if cycled:
                    self.assertEqual(self.read(tune), 2, "an enable already on starts nothing")
                    self.enable(False)
                    self.read(tune)
                    self.enable(True)
                    self.read(tune)
                    self.later(at.STEP_S * 10)
                self.assertEqual(self.read(tune), 0, "the run is over")
                if status:
                    self.assertEqual(self.read(status, 2), 7)


if __name__ == "__main__":
    unittest.main()
