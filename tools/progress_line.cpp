#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstring>

namespace {

constexpr auto quietFor = std::chrono::seconds(1);
constexpr auto between = std::chrono::milliseconds(250);

// "1 h 02 min", "3 min 07 s", "12 s": as much as a glance needs.
void formatDuration(char* text, std::size_t size, double seconds)
{
    const auto s = static_cast<std::uint64_t>(seconds + 0.5);
    if (s >= 3600)
        std::snprintf(text, size, "%" PRIu64 " h %02" PRIu64 " min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, size, "%" PRIu64 " min %02" PRIu64 " s", s / 60, s % 60);
    else
        std::snprintf(text, size, "%" PRIu64 " s", s);
}

// A line that wraps cannot be rewritten in place: it is kept short of the last column, with room
// for the "^C" the terminal echoes after it.
std::size_t columnsFor(std::FILE* stream)
{
    struct winsize size = {};
    const std::size_t columns = ::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    return columns > 4 ? columns - 3 : 1;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, std::uint64_t total, bool enabled)
    : stream(stream), total(total), active(enabled && isatty(fileno(stream)) == 1)
{
}

void ProgressLine::look(std::uint64_t done)
{
    const Clock::time_point now = Clock::now();
    if (now - started < quietFor || now - lastShown < between)
        return;
    lastShown = now;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    const double rate = done / elapsed;
    const double percent = 100.0 * done / total;
    char left[32];
    formatDuration(left, sizeof left, (total - done) / rate);
    // The most that fits: all of it, or the share done and the time left, or the share alone.
    char line[3][160];
    std::snprintf(line[0], sizeof line[0], "tick %" PRIu64 " of %" PRIu64 " (%.0f%%), %.0f a second, %s left",
                  done, total, percent, rate, left);
    std::snprintf(line[1], sizeof line[1], "%.0f%%, %s left", percent, left);
    std::snprintf(line[2], sizeof line[2], "%.0f%%", percent);
    const std::size_t columns = columnsFor(stream);
    const char* shownLine = line[2];
    for (const char* candidate : {line[0], line[1]})
        if (std::strlen(candidate) <= columns) {
            shownLine = candidate;
            break;
        }
    std::fprintf(stream, "\r\033[K%.*s", static_cast<int>(columns), shownLine);
    std::fflush(stream);
    shown = true;
}

void ProgressLine::clear()
{
    if (!shown)
        return;
    std::fputs("\r\033[K", stream);
    std::fflush(stream);
    shown = false;
}

void ProgressLine::finish()
{
    clear();
    active = false;
}
