"""The drive's auto-tune (registry_mode "datagram").

A write of a tune mode (1 to 3) to a tune parameter (TUNES) arms a run; the
parameter then reads the mode until the run is over and reads 0 again. The
run starts once the drive is enabled (MotorAxis.DriveEnableStatus non-zero,
the drive enable input activated): a module-family drive starts as soon as
it is enabled, the option module's drive only when its enable comes on after
the command (one enabled already must be cycled off, then on).

A run goes through the steps of its mode, one every `step_s` seconds (mode
1: one step, mode 2: three, mode 3: five), and moves the motor while it runs
(the axis model, axis.py, runs at TUNE_VEL). Bit n of the status parameter
is set once step n is done. At its end the drive puts what it measured
(MEASURED, for the items the mode measures) into the motor data's
read-backs, stops the motor and the parameter reads 0.

A write of 0 aborts the run: the motor stops, nothing is measured. A drive
that is disabled while its run is armed or running (its enable input off, a
drive fault) ends the run the same way; a drive in fault takes no run (the
parameter goes back to 0 at once).
"""
import time

MOTOR_AXIS, ENABLE_STATUS = 0x5006, 0x20A8
KORDRIVE, MOTOR, RKDRIVE, USER_MOTOR = 0x5090, 0x507E, 0x5045, 0x5021
KOR_AUTOTUNE, KOR_AUTOTUNE_STATUS, RK_AUTOTUNE = 0x22F0, 0x2308, 0x22B9

# The read-backs of the motor data (UserDefinedMotorData and Motor alike).
PHASE_RESISTANCE, ROTOR_INERTIA, MOTOR_KE, PHASE_INDUCTANCE = 0x22DD, 0x22E6, 0x22EA, 0x22EB
MARKER_ANGLE, U_ANGLE, REFERENCE_MOTION = 0x22ED, 0x22EE, 0x22EF

# Each tune parameter: its status parameter (None: the drive reports no
# steps), the object whose read-backs take the results (None: the drive
# reports none there), and whether its enable must come on after the command.
TUNES = {
    (KORDRIVE, KOR_AUTOTUNE): ((KORDRIVE, KOR_AUTOTUNE_STATUS), USER_MOTOR, False),
    (MOTOR, KOR_AUTOTUNE): ((MOTOR, KOR_AUTOTUNE_STATUS), MOTOR, False),
    (RKDRIVE, RK_AUTOTUNE): (None, None, True),
}

# Steps of each mode, and what each mode measures.
STEPS = {1: 1, 2: 3, 3: 5}
MEASURES = {1: (MARKER_ANGLE, U_ANGLE, REFERENCE_MOTION)}
MEASURES[2] = MEASURES[1] + (PHASE_RESISTANCE, PHASE_INDUCTANCE)
MEASURES[3] = MEASURES[2] + (MOTOR_KE, ROTOR_INERTIA)

# What the drive measures of the motor on its bench, in the units of the
# motor data (resistance in hundredths of an ohm, inductance in tenths of a
# millihenry, Ke in tenths, inertia in 1e-5): derived, chosen here, as no
# motor's data are known to the simulated drive.
MEASURED = {MARKER_ANGLE: 212, U_ANGLE: 92, REFERENCE_MOTION: 1, PHASE_RESISTANCE: 365,
            PHASE_INDUCTANCE: 112, MOTOR_KE: 453, ROTOR_INERTIA: 1650}

STEP_S = 1.5  # a step's time, seconds
TUNE_VEL = 2000  # the motor's velocity while a run moves it, counts/s


def _value(store, path):
    held = store.get(path)
    return int.from_bytes(held[0], "big", signed=True) if held else 0


def _put(store, path, value, size=4):
    held = store.get(path)
    size = len(held[0]) if held else size
    store[path] = [(int(value) & ((1 << 8 * size) - 1)).to_bytes(size, "big"), False]


class AutoTune:
    """Every method runs under the store's lock."""

    def __init__(self, clock=time.monotonic):
        self.clock = clock
        self.step_s = STEP_S
        self.runs = {}  # tune path -> {"mode", "start" (None while armed), "seen_off"}

    def install(self, store, paths=None):
        """The drive's tune parameters (all of TUNES, or those of paths), at rest."""
        for tune in TUNES if paths is None else paths:
            status, results, _ = TUNES[tune]
            store.setdefault(tune, [bytes(4), False])
            if status:
                store.setdefault(status, [bytes(2), False])
            if results is not None:
                for rid in MEASURED:
                    store.setdefault((results, rid), [bytes(4), False])

    def running(self):
        return any(r["start"] is not None for r in self.runs.values())

    def on_write(self, store, path, value, faulted=False, axis=None):
        if path not in TUNES:
            return
        self.advance(store, axis)
        mode = int.from_bytes(value, "big", signed=True)
        if mode == 0 or faulted:
            self._end(store, path, axis, measured=False)
            return
        if mode not in STEPS:
            return  # not a mode: the drive does nothing with it
        self._end(store, path, axis, measured=False)
        _put(store, path, mode)
        status = TUNES[path][0]
        if status:
            _put(store, status, 0, 2)
        enabled = _value(store, (MOTOR_AXIS, ENABLE_STATUS)) != 0
        self.runs[path] = {"mode": mode, "start": None, "seen_off": not enabled}
        self.advance(store, axis)

    def advance(self, store, axis=None):
        now = self.clock()
        enabled = _value(store, (MOTOR_AXIS, ENABLE_STATUS)) != 0
        for path, run in list(self.runs.items()):
            if run["start"] is None:
                if not enabled:
                    run["seen_off"] = True
                elif run["seen_off"] or not TUNES[path][2]:
                    run["start"] = now
                    if axis:
                        axis.tune_motion(store, True)
                continue
            if not enabled:
                self._end(store, path, axis, measured=False)
                continue
            steps = STEPS[run["mode"]]
            done = min(steps, int((now - run["start"]) / self.step_s)) if self.step_s > 0 else steps
            status = TUNES[path][0]
            if status:
                _put(store, status, (1 << done) - 1, 2)
            if done >= steps:
                self._end(store, path, axis, measured=True)

    def _end(self, store, path, axis, measured):
        run = self.runs.pop(path, None)
        if store.get(path) is not None:
            _put(store, path, 0)
        if run is None:
            return
        results = TUNES[path][1]
        if measured and results is not None:
            for rid in MEASURES[run["mode"]]:
                _put(store, (results, rid), MEASURED[rid])
        if run["start"] is not None and axis and not self.running():
            axis.tune_motion(store, False)

    def stop_all(self, store, axis=None):
        """The drive stops every run (a fault, a stop of the axis): nothing measured."""
        for path in list(self.runs):
            self._end(store, path, axis, measured=False)
