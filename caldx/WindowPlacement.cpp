/*
 * Computes window rectangles from the screen size and the work area, without touching a window.
 * Both placement functions take their lower size limit from MinimumWindowSize.
 */
#include "caldx/WindowPlacement.h"

#include <algorithm>

namespace caldx {

CSize MinimumWindowSize(const CSize& screen, const CRect& workArea) {
    CSize least;
    // Each axis is judged alone: a 1024 by 600 screen with a work area 560 high gives 800 by 560.
    least.cx = screen.cx > 800 ? 800 : workArea.Width();
    least.cy = screen.cy > 600 ? 600 : workArea.Height();
    return least;
}

CRect DefaultWindowPlace(const CRect& work, const CSize& screen) {
    const CSize least = MinimumWindowSize(screen, work);
    // The outer min wins over the least size, so the window never exceeds the work area. A work
    // area 700 high gives 560, raised to 600 on a screen higher than 600.
    const int cx = std::min(std::max(work.Width() * 4 / 5, least.cx), work.Width());
    const int cy = std::min(std::max(work.Height() * 4 / 5, least.cy), work.Height());
    const int left = work.left + (work.Width() - cx) / 2;
    const int top = work.top + (work.Height() - cy) / 2;
    return CRect(left, top, left + cx, top + cy);
}

CRect KeepOnScreen(const CRect& window, const CRect& work, const CSize& screen) {
    const CSize least = MinimumWindowSize(screen, work);
    CRect r = window;
    // The title bar stays inside the work area: the window can be moved.
    if (r.left < work.left) {
        r.left = work.left;
    } else if (r.left > work.right) {
        r.right = work.right;
        r.left = r.right - least.cx;
    }
    if (r.top < work.top) {
        r.top = work.top;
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
    // The steps above may move one edge only and leave the rectangle too narrow or even inverted,
    // so size is mended last. With a work area from 0 to 1000 and a least width of 800, a window
    // from -900 to -100 becomes 0 to -100, then 0 to 800.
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
