// Keeping the main window on the screen: a table of stored windows against
// work areas, each with where the window must come up.
#include "caldx/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* what;
    CRect window, work;
    CSize screen;
    CRect expected;
};

TEST(WindowPlacement, StoredWindowsComeUpReachableAndLargeEnough) {
    const CRect work1024(0, 0, 1024, 768);
    const CSize screen1024{1024, 768};
    const PlacementCase cases[] = {
        {"inside and large enough: unchanged", CRect(10, 20, 910, 720), work1024, screen1024, CRect(10, 20, 910, 720)},
        {"2000 px right of the work area: right edge on the work area's, 800 wide",
         CRect(3024, 100, 3824, 700), work1024, screen1024, CRect(224, 100, 1024, 700)},
        {"300 by 200 grows to 800 by 600", CRect(50, 40, 350, 240), work1024, screen1024, CRect(50, 40, 850, 640)},
        {"negative left edge becomes 0, then the width grows back", CRect(-100, 10, 700, 610), work1024, screen1024,
         CRect(0, 10, 800, 610)},
        {"below the work area: bottom on the work area's, 600 high", CRect(10, 2000, 810, 2600), work1024, screen1024,
         CRect(10, 168, 810, 768)},
        {"bottom edge out: cut to the bottom, minimum height", CRect(10, 500, 810, 1000), work1024, screen1024,
         CRect(10, 168, 810, 768)},
        {"growing pushes the right edge out: moved left", CRect(900, 10, 1000, 700), work1024, screen1024,
         CRect(224, 10, 1024, 700)},
        {"screen of exactly 800 by 600: the work area is the minimum", CRect(0, 0, 300, 200), CRect(0, 0, 800, 570),
         CSize{800, 600}, CRect(0, 0, 800, 570)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caldx::KeepOnScreen(c.window, c.work, c.screen), c.expected)
            << caldx::KeepOnScreen(c.window, c.work, c.screen).left << ","
            << caldx::KeepOnScreen(c.window, c.work, c.screen).top << ","
            << caldx::KeepOnScreen(c.window, c.work, c.screen).right << ","
            << caldx::KeepOnScreen(c.window, c.work, c.screen).bottom;
    }
}

// Before the user places it: four fifths of the work area in its middle,
// never below the least size nor beyond the work area; a work area below a
// top panel keeps the title bar under the panel.
TEST(WindowPlacement, TheFirstPlaceSuitsTheScreen) {
    const PlacementCase cases[] = {
        {"1280 by 800", {}, CRect(0, 0, 1280, 800), CSize{1280, 800}, CRect(128, 80, 1152, 720)},
        {"a panel on top", {}, CRect(0, 30, 1920, 1080), CSize{1920, 1080}, CRect(192, 135, 1728, 975)},
        {"1024 by 700 takes at least 600 high", {}, CRect(0, 0, 1024, 700), CSize{1024, 700}, CRect(102, 50, 921, 650)},
        {"800 by 600 takes the work area", {}, CRect(0, 0, 800, 570), CSize{800, 600}, CRect(0, 0, 800, 570)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect r = caldx::DefaultWindowPlace(c.work, c.screen);
        EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // A stored window above the work area comes down into it, title bar and all.
    EXPECT_EQ(caldx::KeepOnScreen(CRect(100, 0, 1000, 700), CRect(0, 30, 1920, 1080), CSize{1920, 1080}),
              CRect(100, 30, 1000, 700));
}

TEST(WindowPlacement, MinimumSizeFollowsTheScreen) {
    EXPECT_EQ(caldx::MinimumWindowSize(CSize{801, 601}, CRect(0, 0, 801, 571)).cx, 800);
    EXPECT_EQ(caldx::MinimumWindowSize(CSize{801, 601}, CRect(0, 0, 801, 571)).cy, 600);
    EXPECT_EQ(caldx::MinimumWindowSize(CSize{800, 600}, CRect(0, 0, 800, 570)).cx, 800);
    EXPECT_EQ(caldx::MinimumWindowSize(CSize{800, 600}, CRect(0, 0, 800, 570)).cy, 570);
}

}  // namespace
