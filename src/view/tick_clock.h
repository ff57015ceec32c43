#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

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

    // The ticks owed since the last count, at least `least` and at most `most`: a tick taken
    // before its time is kept from the next count, one not taken yet is left for it.
    std::int64_t take(std::int64_t least = 0, std::int64_t most = std::numeric_limits<std::int64_t>::max())
    {
        const std::int64_t owed = std::clamp<std::int64_t>((now() - last) / interval, least, most);
        last += owed * interval;
        return owed;
    }

    // A tick has been taken before its time.
    bool ahead() const { return last > now(); }

    // Until the next tick is owed; none if it is already.
    Clock::duration untilNext() const { return std::max(last + interval - now(), Clock::duration::zero()); }

private:
    Clock::duration interval;
    Reading now;
    Clock::time_point last;  // when the last tick counted was owed
};
