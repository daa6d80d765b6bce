// Rectangles and sizes in the platform's terms (left/top/right/bottom, cx/cy).
#pragma once
#include "platform/wintypes.h"

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct CRect : RECT {
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    // Right and bottom are exclusive edges, so left 10 and right 30 give a width of 20. Nothing
    // puts the edges in order: swapped ones give a negative result.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct CSize {
    int cx = 0;
    int cy = 0;
};
