#include "tick_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TickClock::Clock::time_point fakeNow;
TickClock::Clock::time_point readFake() { return fakeNow; }

// A rest's wakes come a little over a second apart, a compositor's frames every 16.7 ms: at
// every count a part of a tick is left over, and dropping it would lose up to a tick a count.
TEST(TickClock, CountsAddUpToTheTimeWhateverTheirRhythm)
{
    fakeNow = {};
    TickClock clock(10ms, &readFake);
    std::int64_t taken = 0;
    const auto start = fakeNow;
    for (int wake = 0; wake < 50; ++wake) {
        fakeNow += 1003700us;
        taken += clock.take();
    }
    for (int frame = 0; frame < 600; ++frame) {
        fakeNow += 16667us;
        taken += clock.take();
    }
    EXPECT_EQ(taken, (fakeNow - start) / 10ms);
    EXPECT_EQ(clock.untilNext(), 10ms - (fakeNow - start) % 10ms);
}

// The window draws a tick the moment it is shown again, owed or not: the clock keeps it from the
// next count instead of running a tick ahead for ever. A stall is taken a bounded number of ticks
// at a time, and what is left stays owed.
TEST(TickClock, EarlyTicksAreKeptFromTheNextAndLateOnesStayOwed)
{
    fakeNow = {};
    TickClock clock(10ms, &readFake);
    fakeNow += 4ms;
    EXPECT_EQ(clock.take(1), 1);
    EXPECT_TRUE(clock.ahead());
    EXPECT_EQ(clock.untilNext(), 16ms);
    fakeNow += 15ms;
    EXPECT_EQ(clock.take(), 0);
    fakeNow += 2ms;
    EXPECT_EQ(clock.take(), 1);
    EXPECT_FALSE(clock.ahead());
    fakeNow += 60s;  // stopped for a minute
    std::int64_t taken = 0;
    while (clock.untilNext() == 0ms)
        taken += clock.take(1, 1000);
    EXPECT_EQ(taken, 6000);
}

}  // namespace
