"""The drive's diagnostic history in the registry datagram store.

`fill(store, faults, errors, trips, counts, status)` puts a module fault log
(FaultLog.FaultLogInstance#n: FaultType, SubFault, PowerUpCount, PowerUpTime,
ValidEntry), a drive fault log (DriveFaultLog.DriveFaultLogInstance#n), fault
counts (Fault.FaultInstance#c.Counts), the option module's error log and
error counts, the host drive's trip log, the power-up figures, the current
fault text and the identity items the status page reads; the command items
(Fault.Reset, Fault.ClearModuleCounts, Fault.ClearNonCriticalFaultCounts,
FaultLog.ClearLog, Error.Reset) are held at 0 so that writes are taken.

`on_write(store, path, value)` is the device's answer to those commands:
a reset clears the current fault and the active fault bitmaps, a
clear-counts sets every count to 0, a clear-log empties the module fault log.
"""


def w16(v):
    return (v & 0xFFFF).to_bytes(2, "big")


def w32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "big")


FAULT_LOG, FAULT_LOG_INST = 0x5014, 0xA400
DRIVE_LOG, DRIVE_LOG_INST = 0x5091, 0x9600
FAULT, FAULT_INST = 0x5019, 0x9C00
ERROR_LOG, ERROR_LOG_INST = 0x506A, 0x8D00
ERROR, ERROR_INST = 0x5068, 0x8B00
TRIP_LOG, TRIP_LOG_INST = 0x5067, 0x8A00
COUNTS = 0x20A2
SUB_ERROR_NUMBER = 0x2F17
# The option module's error 0 is its host drive's trip, whose trip code the
# drive keeps in that error's SubErrorNumber (0: no trip).
DRIVE_TRIP = ERROR_INST  # Xol4Error.ErrorInstance#0
TRIP_OVER_CURRENT = 3  # the host drive's trip code of an output over-current

RESET = (FAULT, 0x2078)
CLEAR_MODULE_COUNTS = (FAULT, 0x22F3)
CLEAR_NON_CRITICAL = (FAULT, 0x23CE)
CLEAR_LOG = (FAULT_LOG, 0x22F2)
ERROR_RESET = (ERROR, 0x2078)
CURRENT_FAULT = (FAULT, 0x209B)
# DriveFaultsBitmap, KorFaultsBitmap (Kor drives), FaultBitmap1 and 2 (Vyx-P)
FAULT_BITMAPS = ((FAULT, 0x2069), (FAULT, 0x2524), (FAULT, 0x2522), (FAULT, 0x2523))
ERROR_BITMAPS = ((ERROR, 0x254F), (ERROR, 0x2550))  # RkDriveErrorsBitmap, Xol4ErrorsBitmap
COMMANDS = (RESET, CLEAR_MODULE_COUNTS, CLEAR_NON_CRITICAL, CLEAR_LOG, ERROR_RESET)


def fill(store, faults=(), drive_faults=(), counts=None, errors=(), error_counts=None, trips=(), status=None):
    """faults: [(type, sub, powerup_count, powerup_time, valid)], newest first;
    drive_faults: [(type, powerup_count, powerup_time)]; counts and
    error_counts: {code: count}; errors: [type]; trips: [(code, hours_minutes)];
    status: {"path": [ids], "value": int, "bytes": 2 or 4}."""
    for i, (ftype, sub, count, time_, valid) in enumerate(faults):
        inst = FAULT_LOG_INST + i
        store[(FAULT_LOG, inst)] = [w16(0), False]
        store[(FAULT_LOG, inst, 0x2090)] = [w32(ftype), False]
        store[(FAULT_LOG, inst, 0x20C6)] = [w32(sub), False]
        store[(FAULT_LOG, inst, 0x2092)] = [w16(count), False]
        store[(FAULT_LOG, inst, 0x2093)] = [w32(time_), False]
        store[(FAULT_LOG, inst, 0x22F1)] = [w32(valid), False]
    for i, (ftype, count, time_) in enumerate(drive_faults):
        inst = DRIVE_LOG_INST + i
        store[(DRIVE_LOG, inst)] = [w16(0), False]
        store[(DRIVE_LOG, inst, 0x2090)] = [w32(ftype), False]
        store[(DRIVE_LOG, inst, 0x2092)] = [w16(count), False]
        store[(DRIVE_LOG, inst, 0x2093)] = [w32(time_), False]
    for code, count in (counts or {}).items():
        store[(FAULT, FAULT_INST + code)] = [w16(0), False]
        store[(FAULT, FAULT_INST + code, COUNTS)] = [w32(count), False]
    for i, etype in enumerate(errors):
        store[(ERROR_LOG, ERROR_LOG_INST + i)] = [w16(0), False]
        store[(ERROR_LOG, ERROR_LOG_INST + i, 0x223B)] = [w32(etype), False]
    for code, count in (error_counts or {}).items():
        store[(ERROR, ERROR_INST + code)] = [w16(0), False]
        store[(ERROR, ERROR_INST + code, COUNTS)] = [w32(count), False]
    for i, (code, hm) in enumerate(trips):
        store[(TRIP_LOG, TRIP_LOG_INST + i)] = [w16(0), False]
        store[(TRIP_LOG, TRIP_LOG_INST + i, 0x2230)] = [w16(code), False]
        store[(TRIP_LOG, TRIP_LOG_INST + i, 0x222F)] = [w32(hm), False]
    for item in status or []:
        size = item.get("bytes", 2)
        store[tuple(item["path"])] = [(item["value"] & ((1 << (8 * size)) - 1)).to_bytes(size, "big"), False]
    for path in COMMANDS:  # the resets are Booleans, the clears 32-bit
        store.setdefault(path, [w16(0) if path in (RESET, ERROR_RESET) else w32(0), False])
    store.setdefault(CURRENT_FAULT, [w16(0), False])


def hold_trip_code(store):
    """The option module's drive holds its trip code: no trip at rest."""
    store.setdefault((ERROR, DRIVE_TRIP, SUB_ERROR_NUMBER), [w32(0), False])


def trip(store, code):
    """The option module's host drive trips: its trip code is kept until a reset."""
    store[(ERROR, DRIVE_TRIP, SUB_ERROR_NUMBER)] = [w32(code), False]


def on_write(store, path, value):
    """The device's own work after a command write."""
    if int.from_bytes(value, "big") == 0:
        return
    if path in (RESET, ERROR_RESET):
        store[CURRENT_FAULT] = [w16(0), False]
        # The drive's active faults (the option module's errors) clear.
        for bitmap in FAULT_BITMAPS if path == RESET else ERROR_BITMAPS:
            if bitmap in store:
                store[bitmap] = [bytes(len(store[bitmap][0])), False]
        # The host drive's trip is reset with them.
        trip_code = (ERROR, DRIVE_TRIP, SUB_ERROR_NUMBER)
        if path == ERROR_RESET and trip_code in store:
            store[trip_code] = [w32(0), False]
    elif path in (CLEAR_MODULE_COUNTS, CLEAR_NON_CRITICAL):
        for p in list(store):
            if len(p) == 3 and p[0] == FAULT and p[2] == COUNTS:
                store[p] = [w32(0), False]
    elif path == CLEAR_LOG:
        for p in [p for p in store if p[0] == FAULT_LOG and len(p) >= 2 and p[1] >> 8 == FAULT_LOG_INST >> 8]:
            del store[p]


def log_fault(store, bits, kind, seconds):
    """A fault the drive takes goes first into its log, the older entries
    one place down: the module fault log (FaultLog) of a Kor or Vyx-P drive
    with its drive fault log (DriveFaultLog) of a Kor drive, or the option
    module's error log (ErrorLog). The entry's type is the lowest bit's number.
    The fault counts (the option module's error counts) count each bit's fault."""
    number = (bits & -bits).bit_length() - 1 if bits else 0
    if kind == "option":
        logs = ((ERROR_LOG, ERROR_LOG_INST, {0x223B: w32(number)}),)
    else:
        entry = {0x2090: w32(number), 0x20C6: w32(0), 0x2092: w16(1), 0x2093: w32(int(seconds)), 0x22F1: w32(1)}
        logs = ((FAULT_LOG, FAULT_LOG_INST, entry),)
        if kind == "kor":
            logs += ((DRIVE_LOG, DRIVE_LOG_INST, {0x2090: w32(number), 0x2092: w16(1), 0x2093: w32(int(seconds))}),)
    # Each fault taken counts: fault n (error n of the option module) is bit n.
    obj, first = (ERROR, ERROR_INST) if kind == "option" else (FAULT, FAULT_INST)
    for bit in range(32):
        if bits & (1 << bit):
            held = store.get((obj, first + bit, COUNTS))
            count = int.from_bytes(held[0], "big") if held else 0
            store.setdefault((obj, first + bit), [w16(0), False])
            store[(obj, first + bit, COUNTS)] = [w32(count + 1), False]
    for obj, first, entry in logs:
        held = sorted((p for p in store if len(p) >= 2 and p[0] == obj and p[1] >> 8 == first >> 8),
                      key=lambda p: (-p[1], len(p)))
        for p in held:  # one place down, the last first
            store[(obj, p[1] + 1) + p[2:]] = store.pop(p)
        store[(obj, first)] = [w16(0), False]
        for rid, value in entry.items():
            store[(obj, first, rid)] = [value, False]
