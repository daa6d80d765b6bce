"""What the register-mapped drive of a kind keeps of its faults, and the
readings of a drive switched on on a bench (regmap.Axis calls these).

- Fault counts: Fault.FaultInstance#n.Counts counts each time the drive took
  fault n (a bit of Fault.DriveFaultsBitmap is fault FAULT_NUMBERS[bit]).
- Fault log: FaultLog.FaultLogInstance#0 is the newest fault (FaultType, the
  drive's PowerUpCount then and PowerUpTime, minutes since its power-up),
  older ones one place further; the drive keeps LOG_ENTRIES of them
  (FaultLog.TableSize).
- A non-zero write of Fault.ClearModuleCounts sets every count to 0, one of
  FaultLog.ClearLog empties the log.
- The travel limit inputs (`travel_limit`, as a bench wires a limit switch):
  while the plus (minus) limit is on, a motion in the plus (minus) direction
  takes the drive into its travel fault (Travel Fault +, bit 17; Travel
  Fault -, bit 18), which ends the motion as every fault does.
- A reset of the drive's settings to their defaults (the erase) leaves the
  counts, the log and the power-up count as they are.
- The bus voltage (AxisStatus.BusVoltage) reads BUS_VOLTAGE volts, a volt
  up or down from one reading to the next as a live bus does;
  AxisStatus.ModulePowerUpCount reads 1 and PowerUpTime and TotalPowerUpTime
  the minutes since the drive was started.
"""

COUNTS = (0x9CFF, 0x20A2)  # Fault.FaultInstance.Counts
LOG_TYPE, LOG_POWER_UPS, LOG_TIME = (0xA4FF, 0x2090), (0xA4FF, 0x2092), (0xA4FF, 0x2093)
LOG_SIZE = (0x5014, 0x2015)  # FaultLog.TableSize
CLEAR_COUNTS, CLEAR_LOG = (0x5019, 0x22F3), (0x5014, 0x22F2)
BUS, POWER_UP_TIME, TOTAL_TIME, POWER_UPS = (0x509B, 0x21D2), (0x509B, 0x2093), (0x509B, 0x210C), (0x509B, 0x2300)
# The fault number of each bit of Fault.DriveFaultsBitmap, bit 0 first (0: no fault).
FAULT_NUMBERS = (1, 2, 24, 3, 4, 5, 0, 0, 17, 18, 19, 0, 0, 0, 0, 0,
                 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 0)
TRAVEL_PLUS_BIT, TRAVEL_MINUS_BIT = 1 << 17, 1 << 18
# Derived: the data tell no log length; the drive keeps as many entries as the
# faults page lists when the drive tells none.
LOG_ENTRIES = 10
# Derived: the DC bus of a drive on a 230 V supply.
BUS_VOLTAGE = 325


class History:
    def __init__(self, axis):
        self.axis = axis
        self.started = axis.clock()
        self.limits = {"plus": False, "minus": False}
        self.readings = 0
        axis.put(LOG_SIZE, LOG_ENTRIES)
        axis.put(POWER_UPS, 1)
        # What the drive keeps of its own: a reset of its settings to their
        # defaults leaves it.
        for key in (COUNTS, LOG_TYPE, LOG_POWER_UPS, LOG_TIME, LOG_SIZE, POWER_UPS):
            if key in axis.drive.layout:
                first, count, step, _type = axis.drive.layout[key]
                for n in range(axis.drive.instances if step else 1):
                    axis.drive.kept.update(range(first + n * step, first + n * step + count))

    def faulted(self, bits):
        """The drive took the faults of the bits (those not active before)."""
        a = self.axis
        minutes = int((a.clock() - self.started) // 60)
        for bit in range(32):
            number = FAULT_NUMBERS[bit]
            if not bits & (1 << bit) or not number:
                continue
            a.put(COUNTS, a.get(COUNTS, number) + 1, number)
            for n in range(LOG_ENTRIES - 1, 0, -1):  # one place down, the last first
                for key in (LOG_TYPE, LOG_POWER_UPS, LOG_TIME):
                    a.put(key, a.get(key, n - 1), n)
            a.put(LOG_TYPE, number, 0)
            a.put(LOG_POWER_UPS, a.get(POWER_UPS), 0)
            a.put(LOG_TIME, minutes, 0)

    def written(self, addrs):
        """The drive's answer to its clear commands."""
        a = self.axis
        if a.touches(CLEAR_COUNTS, addrs) and a.get(CLEAR_COUNTS):
            for n in range(a.drive.instances):
                a.put(COUNTS, 0, n)
        if a.touches(CLEAR_LOG, addrs) and a.get(CLEAR_LOG):
            for n in range(a.drive.instances):
                for key in (LOG_TYPE, LOG_POWER_UPS, LOG_TIME):
                    a.put(key, 0, n)

    def limit_reached(self):
        """The travel fault bits of a motion that runs into a limit that is on."""
        vel = self.axis.vel if self.axis.mode else 0
        if vel > 0 and self.limits["plus"]:
            return TRAVEL_PLUS_BIT
        if vel < 0 and self.limits["minus"]:
            return TRAVEL_MINUS_BIT
        return 0

    def publish(self):
        a = self.axis
        self.readings += 1
        a.put(BUS, BUS_VOLTAGE + (0, 1, 0, -1)[self.readings % 4])
        minutes = int((a.clock() - self.started) // 60)
        a.put(POWER_UP_TIME, minutes)
        a.put(TOTAL_TIME, minutes)
