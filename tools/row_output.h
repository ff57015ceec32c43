#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <string>

// The CSV on standard output, streamed: a row goes out within a tenth of a second of being made,
// and only whole rows are written, so that a reader down a pipe sees them as the run goes and a
// kill cuts none. A write that fails is known at once, and nothing more is written; a reader
// gone is known within a tenth of a second, rows or none.
class RowOutput {
public:
    explicit RowOutput(int fd);
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // Called before each write, to take a progress line off the same terminal.
    void beforeWriting(std::function<void()> clear) { clearTerminal = std::move(clear); }

    void row(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Nothing is written from here on: standard output carries something else.
    void leaveOut()
    {
        fd = -1;
        pipe = false;
    }
    // Cheap enough for every tick: sends what has waited for long enough, and looks whether a
    // pipe's reader is still there.
    void poll()
    {
        if ((pending.empty() && !pipe) || failed())
            return;
        const Clock::time_point now = Clock::now();
        if (now - lastWrite >= patience)
            pending.empty() ? lookForTheReader(now) : void(flush());
    }
    bool flush();

    bool failed() const { return errorNumber != 0; }
    // The reader went away (EPIPE): the run stops quietly, as a tool in a pipe does.
    bool readerGone() const;
    QString error() const;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto patience = std::chrono::milliseconds(100);
    static constexpr std::size_t bufferSize = 64 * 1024;

    void lookForTheReader(Clock::time_point now);

    int fd;
    bool pipe = false;  // or a socket: a reader that may go away
    std::string pending;
    Clock::time_point lastWrite{};
    int errorNumber = 0;
    std::function<void()> clearTerminal;
};
