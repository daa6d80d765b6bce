"""The drive of the register-mapped range carrying the motion option module.

`as_option_module(device)` (sim.py --option-module, control command
`option_module`) makes the device such a drive, as a new option-module
project expects it:

- the drive answers no identity block (input register 9980 gives
  exception 2): a scanner knows it by its drive parameters, holding
  register menu x 100 + parameter - 1: its ratings 11.32 = 210 (2.10 A) and
  11.33 = 400 V (the drive-model table's model 1401), its drive type 99.15
  (0x98: a drive of the range that Ethernet may use), its firmware 11.29,
  its address 11.23 and the codes of the modules in its slots, 15.1 to
  17.1 (slot 1 empty, the Ethernet module in slot 2, the motion module in
  slot 3, whose firmware is 17.2 and application interface revision
  17.51);
- the drive is disabled (8.09 = 0), its enable input is off (10.02 = 0)
  and it runs in servo mode (11.31 = 3); 11.26, which a file transfer to the
  module writes first, reads 0;
- the motion module's registry messages travel as CMP class-1 command
  0x50 to slot 3 and are answered in registry mode "datagram": the store
  holds the module's revisions (ProductRevInfo.FWMaxRegRev and
  UserAppRegRev, both the interface revision), its upload guard (0), the
  warm-start command, the program-flash erase, the motion and program
  states and AbsolutePosnValid, which the host reads to see that the module
  is back after a restart, and, as the Kor-3 drive does (axis.py), its
  serial numbers, faults, jogs, homes, indexes and moving axis, and the
  trip code of the drive's last trip (Xol4Error.ErrorInstance#0.SubErrorNumber,
  0 at rest), which a drive fault sets and the errors' reset clears;
- the module's RkMenu items reach the host drive's menu parameters: a
  read of RkMenu.Value gives, and a write sets, the parameter that
  RkMenu.MenuID and ParamID name, and RkMenu.ErrorStatus tells 0 when the
  drive has it, 41 when it has not;
- after a warm start the drive takes the operating mode the module holds
  in RkDrive.DriveMode (closed loop 2 or servo 3), MODE_CHANGE_S seconds
  later, as the drive changes its mode while it restarts.
"""
import time

INTERFACE_REV = 36  # the interface revision of the module's application
MOTION_MODULE, ETHERNET_MODULE = 303, 410
MODE_CHANGE_S = 1.0

PRODUCT = 0x5022
FW_MAX_REG_REV, USER_APP_REG_REV, PREVENT_UPLOAD = 0x253F, 0x2274, 0x2192
DRIVE_MODE = (0x5045, 0x22A3)


def reg(menu, param):
    return menu * 100 + param - 1


# What the host drive reports of itself through the module (RkDrive), and the
# master axis' absolute position state: the readings the module's pages show.
RK_DRIVE = 0x5045
RK_READINGS = (
    ((RK_DRIVE, 0x21D2), 565),   # BusVoltage
    ((RK_DRIVE, 0x221A), 51),    # EncoderSupplyVoltage
    ((RK_DRIVE, 0x2543), 0),     # CurrentDemand
    ((RK_DRIVE, 0x2544), 0),     # OverloadAcumulator
    ((RK_DRIVE, 0x2541), 0),     # BrakeOverloadAccumulator
    ((RK_DRIVE, 0x2542), 0),     # BrakeResistorAlarm
    ((RK_DRIVE, 0x223F), 1),     # SoftwareVersion
    ((RK_DRIVE, 0x2240), 7),     # SoftwareSubVersion
    ((RK_DRIVE, 0x2241), 102),   # RkPowerUpTimeYearsDays
    ((RK_DRIVE, 0x2242), 1230),  # RkPowerUpTimeHoursMinutes
    ((RK_DRIVE, 0x2243), 845),   # RkRunTimeHoursMinutes
    ((RK_DRIVE, 0x2244), 45),    # RkRunTimeYearsDays
    ((0x501B, 0x2060), 0),       # MasterAxis.AbsolutePosnValid
    # The drive's and the module's errors, none: a drive always holds its
    # error bitmaps.
    ((0x5068, 0x254F), 0),       # Xol4Error.RkDriveErrorsBitmap
    ((0x5068, 0x2550), 0),       # Xol4Error.Xol4ErrorsBitmap
)


XOL4_RESET = (0x5068, 0x2078)


# The module's PID loop, off (PID.PIDEnable, HoldIntegratorEnable and
# OptionalEnableFeedB, with their sizes): the lamps of its PID page read them.
PID_SWITCHES = (((0x50BF, 0x244D), 2), ((0x50BF, 0x2457), 2), ((0x50BF, 0x245C), 4))


# The module's window on the host drive's menus (RkMenu): the host writes a
# menu and parameter number, then reads or writes the value; the drive
# answers with the parameter it holds (holding register menu x 100 +
# parameter - 1) and tells in ErrorStatus whether it has that parameter
# (0 it has, 41 it has not; derived: its menu parameters are whole numbers,
# so its decimal places read 0).
RK_MENU = 0x5062
MENU_ID, PARAM_ID, MENU_VALUE, MENU_DECIMAL, DRIVE_DECIMAL, MENU_ERROR = (
    (RK_MENU, 0x2224), (RK_MENU, 0x2225), (RK_MENU, 0x219B), (RK_MENU, 0x2018), (RK_MENU, 0x2226),
    (RK_MENU, 0x223A))
NO_SUCH_PARAMETER = 41  # the drive's code for a parameter it does not have


def _menu_access(device):
    def number(store, path):
        held = store.get(path)
        return int.from_bytes(held[0], "big") if held else 0

    def put(store, path, value):
        held = store.get(path)
        size = len(held[0]) if held else 2
        store[path] = [(value & ((1 << 8 * size) - 1)).to_bytes(size, "big"), False]

    def access(store, path, written):
        menu, param = number(store, MENU_ID), number(store, PARAM_ID)
        at = reg(menu, param)
        has = menu <= 99 and 1 <= param <= 99 and at in device.holding
        if path == MENU_VALUE:
            if has and written is not None:
                device.holding[at] = int.from_bytes(written, "big", signed=True) & 0xFFFF
            elif has:
                value = device.holding[at]
                put(store, MENU_VALUE, value - 0x10000 if value & 0x8000 else value)
            put(store, MENU_ERROR, 0 if has else NO_SUCH_PARAMETER)
        elif path == DRIVE_DECIMAL:
            put(store, DRIVE_DECIMAL, 0)
    return access


def as_option_module(device):
    with device.lock:
        device.registry_mode = "datagram"
        device.identity = []  # no identity block: exception 2 at 9980
        for (menu, param), value in {
            (11, 32): 210, (11, 33): 400, (99, 15): 0x98, (11, 29): 106, (11, 23): device.unit,
            (11, 31): 3, (8, 9): 0,
            (10, 2): 0,  # the enable input is off: the drive is at rest
            (11, 26): 0,  # the parameter a file transfer to the module writes first
            (15, 1): 0, (16, 1): ETHERNET_MODULE, (17, 1): MOTION_MODULE,
            (17, 2): 103, (17, 51): INTERFACE_REV,
        }.items():
            device.holding[reg(menu, param)] = value
        r = device.regdev
        for path, size, value in (
                ((PRODUCT, FW_MAX_REG_REV), 2, INTERFACE_REV), ((PRODUCT, USER_APP_REG_REV), 2, INTERFACE_REV),
                ((PRODUCT, PREVENT_UPLOAD), 4, 0),
                ((0x5012, 0x200B), 4, 0), ((0x5012, 0x2025), 4, 0),  # warm start, program-flash erase
                ((0x5006, 0x206A), 4, 0), ((0x500A, 0x206B), 2, 0),  # motion and program states
                ((0x5006, 0x2060), 2, 0),  # AbsolutePosnValid: no absolute position yet
                (DRIVE_MODE, 4, 3)):
            r.set_value(path, value.to_bytes(size, "big"))
        for path, value in RK_READINGS:
            if r.get_value(path) is None:
                r.set_value(path, value.to_bytes(4, "big"))
        # The command that resets the drive's and the module's errors
        # (Xol4Error.Reset), at rest: a drive holds it from its start.
        if r.get_value(XOL4_RESET) is None:
            r.set_value(XOL4_RESET, bytes(2))
        for path, size in device.KOR3_STATUS + PID_SWITCHES:
            if r.get_value(path) is None:
                r.set_value(path, bytes(size))
        for path, size in ((MENU_ID, 2), (PARAM_ID, 2), (MENU_VALUE, 4), (MENU_DECIMAL, 2), (DRIVE_DECIMAL, 2),
                           (MENU_ERROR, 2)):
            if r.get_value(path) is None:
                r.set_value(path, bytes(size))
        access = _menu_access(device)
        for path in (MENU_VALUE, DRIVE_DECIMAL):
            r.item_hooks[path] = access
        r.install_axis(tune=(0x5045, 0x22B9))  # RkDrive.RkAutoTune
        r.install_graph()
        r.hold_trip_code()
        device.publish_identity()
        device.option_module = {"warm_start": r.last_warm_start}


def settle(device):
    """The drive takes the module's operating mode some time after a warm start."""
    state = getattr(device, "option_module", None)
    if not state:
        return
    started = device.regdev.last_warm_start
    if started is None or started == state["warm_start"] or time.monotonic() < started + MODE_CHANGE_S:
        return
    state["warm_start"] = started
    held = device.regdev.get_value(list(DRIVE_MODE))
    mode = int.from_bytes(held, "big") if held else 0
    if mode in (2, 3):
        device.holding[reg(11, 31)] = mode


