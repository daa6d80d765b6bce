// A benchmark's smoke run: with CALDX_BENCH_SMOKE set (the test build runs
// every benchmark so), a benchmark does one short round on its smallest
// input, prints its figures and sets no time goal, so that a benchmark that
// no longer builds or runs is noticed. Wrong results still fail.
#pragma once
#include <cstdlib>

namespace bench {

inline bool Smoke() {
    const char* v = std::getenv("CALDX_BENCH_SMOKE");
    return v && *v && *v != '0';
}
// The rounds to run: normal, or one in a smoke run.
inline int Rounds(int normal) { return Smoke() ? 1 : normal; }
// The exit status of a missed time goal: 2, or 0 in a smoke run.
inline int GoalMissed() { return Smoke() ? 0 : 2; }

}  // namespace bench
