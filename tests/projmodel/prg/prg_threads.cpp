// Two compiles on two threads: each has its own generator, node,
// dictionary and parse context, so neither sees the other's words.
#include <thread>

#include "../../registry/PrivateHome.h"
#include "PrgFixture.h"

namespace {
PrivateHome g_home("prg_threads_home");
}

TEST(PrgThreads, TwoCompilesOnTwoThreadsDoNotMeet) {
    const std::string a = "Index.2.Dist = 1 + 2\nIf Index.2.Dist < 5 Then\nStop\nEndIf\n";
    const std::string c = "Do While Index.2.Initiate\nIndex.2.Dist = 7\nLoop\n";
    ParseBench refA, refC;
    ASSERT_TRUE(refA.Compile(a));
    ASSERT_TRUE(refC.Compile(c));
    ParseBench one, two;
    bool sameA = true, sameC = true;
    std::thread t1([&] {
        for (int i = 0; i < 50; ++i) sameA = sameA && one.Compile(a) && one.code == refA.code;
    });
    std::thread t2([&] {
        for (int i = 0; i < 50; ++i) sameC = sameC && two.Compile(c) && two.code == refC.code;
    });
    t1.join();
    t2.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameC);
}
