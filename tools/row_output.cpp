/*
 * Gathers formatted rows in pending and writes them out with writeAll: row() flushes once 64 KiB
 * have gathered or 100 ms have passed since the last write, and flush() first runs the callback
 * that clears a terminal line. A failed write's error number sticks, and after it row(), poll()
 * and flush() write nothing more.
 */
#include "row_output.h"

#include "whole_file.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

RowOutput::RowOutput(int fd) : fd(fd)
{
    struct stat out;
    pipe = ::fstat(fd, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
}

void RowOutput::lookForTheReader(Clock::time_point now)
{
    lastWrite = now;  // looked at as often as rows are sent
    struct pollfd out = {fd, 0, 0};
    // A zero timeout makes this a check, not a wait; POLLERR or POLLHUP with nothing to send marks
    // the reader gone as EPIPE.
    if (::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0)
        errorNumber = EPIPE;
}

void RowOutput::row(const char* format, ...)
{
    if (failed() || fd < 0)
        return;
    char line[512];
    va_list values;
    va_start(values, format);
    const int length = std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    pending.append(line, static_cast<std::size_t>(length));
    if (pending.size() >= bufferSize || Clock::now() - lastWrite >= patience)
        flush();
}

bool RowOutput::flush()
{
    if (failed())
        return false;
    if (fd < 0)
        return true;
    if (!pending.empty() && clearTerminal)
        clearTerminal();
    errorNumber = writeAll(fd, pending.data(), pending.size());
    if (failed())
        return false;
    pending.clear();
    lastWrite = Clock::now();
    return true;
}

bool RowOutput::readerGone() const
{
    return errorNumber == EPIPE;
}

QString RowOutput::error() const
{
    return systemError(errorNumber);
}
