# Writes data/ostrel.xml, the drive-model file: python3 gen_ostrel.py.
# Rows: the Pellor B and VRZ models (PIDs 1-18), the two Pellor option-module
# entries (19, 20), the Rk models of the frame rule (PID = 10*k + r), the
# frame-0 Rk models (190-194, 200-204) and the custom drive (255). Currents
# come from the drive-current table of the motor units; 0 where it has none.
import os
from decimal import Decimal

HERE = os.path.dirname(os.path.abspath(__file__))

# PID continuous/peak current in amperes.
CURRENTS = ("21 4.3/7.5; 22 5.8/10.2; 23 7.5/13.1; 24 10.6/18.6; 31 2.1/3.7; 32 3.0/5.3; 33 4.2/7.4; "
            "34 5.8/10.2; 35 7.6/13.3; 36 9.5/16.6; 41 12.6/22.1; 42 17.0/29.8; 43 25.0/43.8; 51 13.0/22.8; "
            "52 16.5/28.9; 53 23.0/40.25; 61 31.0/54.3; 62 42.0/73.5; 71 32.0/56.0; 72 40.0/70.0; "
            "73 46.0/80.5; 81 4.1/7.2; 82 5.4/9.5; 83 6.1/10.7; 84 9.5/16.6; 85 12.0/21.0; 86 18.0/31.5; "
            "87 22.0/38.5; 54 26.0/45.5; 101 56.0/98.0; 102 68.0/119.0; 103 80.0/140.0; 111 60.0/105.0; "
            "112 74.0/129.5; 113 96.0/168.0; 121 18.0/31.5; 122 22.0/38.5; 123 27.0/47.25; 124 36.0/63.0; "
            "125 43.0/75.25; 126 52.0/91.0; 131 124.0/217.0; 132 156.0/273.0; 141 62.0/108.5; "
            "142 84.0/147.0; 151 154.2/269.85; 152 180.0/315.0; 161 85.7/149.975; 162 107.1/187.425; "
            "171 154.2/269.85; 172 180.0/315.0; 173 205.7/359.975; 174 248.5/434.875; 181 85.7/149.975; "
            "182 107.1/187.425; 183 164.5/287.875; 184 188.5/329.875")
# Frame rule: k -> (frame code, highest r).
FRAMES = {2: (12, 4), 3: (14, 6), 4: (22, 3), 5: (24, 4), 6: (32, 2), 7: (34, 3), 8: (35, 7), 10: (42, 3),
          11: (44, 3), 12: (46, 6), 13: (54, 2), 14: (56, 2), 15: (64, 2), 16: (66, 2), 17: (74, 4), 18: (76, 4)}
# Rated voltage by voltage-class digit.
VOLTS = {'2': 200, '4': 400, '5': 575, '6': 690}
PELLOR = ["1201", "1202", "1203", "1204", "1401", "1402", "1403", "1404", "1405"]


def rows():
    currents = {}
    for item in CURRENTS.split(";"):
        pid, v = item.split()
        c, p = v.split("/")
        # 0.01 A, fraction cut off.
        currents[int(pid)] = (int(Decimal(c) * 100), int(Decimal(p) * 100))
    out = []
    for i, m in enumerate(PELLOR):
        out.append((1 + i, f"Plr {m}-B", VOLTS[m[1]], 0, 0))
    for i, m in enumerate(PELLOR):
        out.append((10 + i, f"Plr {m}-Z", VOLTS[m[1]], 0, 0))
    out.append((19, "Pellor XZ", 0, 0, 0))
    out.append((20, "Pellor XB", 0, 0, 0))
    rk = []
    for k, (code, rmax) in FRAMES.items():
        for r in range(1, rmax + 1):
            rk.append((10 * k + r, f"{code}0{r}"))
    rk += [(pid, f"020{pid - 189}") for pid in range(190, 195)]
    rk += [(pid, f"040{pid - 199}") for pid in range(200, 205)]
    for pid, m in sorted(rk):
        a, p = currents.get(pid, (0, 0))
        out.append((pid, m, VOLTS[m[1]], a, p))
    out.append((255, "Custom Rk", 0, 0, 0))
    assert len({r[0] for r in out}) == len(out)
    return out


def main():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Drive models of the Pellor and Rk ranges.',
             '     PID: product id (1-9 Pellor B, 10-18 Pellor VRZ, others Rk range; 255 the custom drive).',
             '     model: Rk models are the four-digit model number (frame size, voltage class, 0, rating);',
             '            Pellor models are "Plr", a blank and the model number.',
             '     volts: rated voltage of the model\'s voltage class (2: 200, 4: 400, 5: 575, 6: 690).',
             '     amps, peakamps: continuous and peak current in 0.01 A; 0 where the rating is not known. -->',
             '<drive_list>']
    for pid, m, v, a, p in rows():
        lines.append(f'  <drive PID="{pid}" model="{m}" volts="{v}" amps="{a}" peakamps="{p}"/>')
    lines.append('</drive_list>')
    with open(os.path.join(HERE, "..", "data", "ostrel.xml"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
