#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

// The ticks the monotonic clock has brought, one every interval, counted out in instalments:
// what is left of a tick at one count is carried into the next, so that the counts taken at
// any moments add up to the time since the start, whatever their rhythm.
class TickClock {
public:
    using Clock = std::chrono::steady_clock;  // stands still while the machine sleeps
    using Reading = Clock::time_point (*)();

    explicit TickClock(std::chrono::milliseconds interval, Reading now = &Clock::now)
        : interval(interval), now(now), last(now())
    {
    }

    // Counts from the tick taken this long ago, the last one owed.
    void restart(Clock::duration sinceLastTick = {}) { last = now() - sinceLastTick; }

    // The ticks owed since the last count, at least `least`: a tick taken before its time is
    // kept from the next count.
    std::int64_t take(std::int64_t least = 0)
    {
        const std::int64_t owed = std::max<std::int64_t>((now() - last) / interval, least);
        last += owed * interval;
        return owed;
    }

    // Until the next tick is owed; none if it is already.
    Clock::duration untilNext() const { return std::max(last + interval - now(), Clock::duration::zero()); }

private:
    Clock::duration interval;
    Reading now;
    Clock::time_point last;  // when the last tick counted was owed
};
