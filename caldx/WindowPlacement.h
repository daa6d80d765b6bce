// Keeps the main window on the screen at start-up: a window stored off the
// work area, or smaller than the least usable size, is moved and grown so
// that the whole of it can be reached. Signed pixel values throughout, since
// a window left on a second monitor has negative coordinates.
#pragma once
#include "platform/rect.h"

namespace caldx {

// The least width and height: 800 by 600 where the screen is larger than
// that, else the work area's own size.
CSize MinimumWindowSize(const CSize& screen, const CRect& workArea);

// Where a normal (neither minimised nor maximised) window goes. The
// rectangle's top-left corner is the window frame's (its title bar's).
CRect KeepOnScreen(const CRect& window, const CRect& workArea, const CSize& screen);

// Where the window comes up before the user has placed it: four fifths of
// the work area each way (at least the least size), in its middle.
CRect DefaultWindowPlace(const CRect& workArea, const CSize& screen);

}  // namespace caldx
