#include "caldx/WindowPlacement.h"

namespace caldx {

CSize MinimumWindowSize(const CSize& screen, const CRect& workArea) {
    CSize least;
    least.cx = screen.cx > 800 ? 800 : workArea.Width();
    least.cy = screen.cy > 600 ? 600 : workArea.Height();
    return least;
}

CRect KeepOnScreen(const CRect& window, const CRect& work, const CSize& screen) {
    const CSize least = MinimumWindowSize(screen, work);
    CRect r = window;
    if (r.left < 0) {
        r.left = 0;
    } else if (r.left > work.right) {
        r.right = work.right;
        r.left = r.right - least.cx;
    }
    if (r.top < 0) {
        r.top = 0;
    } else if (r.top > work.bottom) {
        r.bottom = work.bottom;
        r.top = r.bottom - least.cy;
    }
    if (r.bottom > work.bottom) {
        r.bottom = work.bottom;
        r.top = r.bottom - least.cy;
    }
    if (r.right > work.right) {
        r.right = work.right;
        r.left = r.right - least.cx;
    }
    if (r.Width() < least.cx) {
        r.right = r.left + least.cx;
        if (r.right > work.right) {
            r.left -= r.right - work.right;
            r.right = work.right;
        }
    }
    if (r.Height() < least.cy) {
        r.bottom = r.top + least.cy;
        if (r.bottom > work.bottom) {
            r.top -= r.bottom - work.bottom;
            r.bottom = work.bottom;
        }
    }
    return r;
}

}  // namespace caldx
