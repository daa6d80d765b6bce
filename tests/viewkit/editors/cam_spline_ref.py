# Reference values of spline cam tables from SciPy: each run of cubic
# segments is a clamped CubicSpline (a single segment a CubicHermiteSpline)
# between the slopes of its neighbours, the table's initial and final
# velocity at its ends; other segments are straight.
# Reads the cases as JSON on stdin, writes the samples as JSON on stdout.
import json
import sys

import numpy as np
from scipy.interpolate import CubicHermiteSpline, CubicSpline


def pieces(points, v0, v1):
    masters = [p[0] for p in points]
    followers = [p[1] for p in points]
    n = len(points)
    piece = [None] * n

    def slope(i):
        return (followers[i] - followers[i - 1]) / (masters[i] - masters[i - 1])

    def solve(first, last, a, b):
        x = masters[first - 1:last + 1]
        y = followers[first - 1:last + 1]
        if first == last:
            f = CubicHermiteSpline(x, y, [a, b])
        else:
            f = CubicSpline(x, y, bc_type=((1, a), (1, b)))
        for i in range(first, last + 1):
            piece[i] = (f, i - first)

    run, a = 1, v0
    for i in range(1, n):
        if points[i][2] == 5:
            continue
        s = slope(i)
        piece[i] = (CubicHermiteSpline(masters[i - 1:i + 1], followers[i - 1:i + 1], [s, s]), 0)
        if run < i:
            solve(run, i - 1, a, s)
        run, a = i + 1, s
    if run <= n - 1:
        solve(run, n - 1, a, v1)
    return piece


def main():
    out = []
    for case in json.load(sys.stdin)["cases"]:
        piece = pieces(case["points"], case["v0"], case["v1"])
        result = {"pos": [], "vel": [], "acc": [], "jerk": []}
        for x, seg in zip(case["x"], case["segment"]):
            # The polynomial of the segment itself: at a knot, SciPy's own
            # evaluation takes the next interval (the jerk steps there).
            f, k = piece[seg]
            poly = np.poly1d(f.c[:, k])
            for key, nu in (("pos", 0), ("vel", 1), ("acc", 2), ("jerk", 3)):
                result[key].append(float(np.polyder(poly, nu)(x - f.x[k])))
        out.append(result)
    json.dump({"cases": out}, sys.stdout)


main()
