/*
 * Keeps the stop state that a signal handler may touch. The first stop signal is only recorded in
 * caught, for the run to poll through stopSignal(); a second one kills the registered encoder,
 * unlinks the registered temporary files, writes a line to standard error and ends the program by
 * that signal. HeldStopSignals blocks the same set for a scope, and endNow() does the same cleanup
 * from ordinary code.
 */
#include "stop_signals.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : stops)
        sigaddset(&set, signal);
    return set;
}

volatile std::sig_atomic_t caught = 0;
volatile pid_t encoder = 0;
// Four slots; removeAtEnd records a path only in a free slot, so a fifth path is not recorded
// until one is forgotten.
const char* volatile temporaries[4] = {};

// Only what a signal handler may call.
void leaveNothing()
{
    if (encoder > 0)
        ::kill(encoder, SIGKILL);
    for (const char* path : temporaries)
        if (path != nullptr)
            ::unlink(path);
}

void say(const char* line)
{
    for (std::size_t left = std::strlen(line); left > 0;) {
        const ssize_t wrote = ::write(STDERR_FILENO, line, left);
        if (wrote <= 0)
            return;
        line += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

extern "C" void onStopSignal(int signal)
{
    if (caught == 0) {
        caught = signal;
        return;
    }
    if (signal == SIGPIPE)
        return;
    leaveNothing();
    say("jellybox-sim: stopped at once by a second signal; what was not yet whole is not written\n");
    std::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered once the handler returns: ends as the signal ends a program
}

}  // namespace

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    // All four signals are blocked while the handler runs, so the raise at its end is delivered
    // only after it returns.
    action.sa_mask = stopSet();
    for (int signal : stops)
        sigaction(signal, &action, nullptr);
}

int stopSignal()
{
    return caught;
}

void endAlongWith(pid_t child)
{
    encoder = child;
}

void removeAtEnd(const char* path)
{
    for (const char* volatile& slot : temporaries)
        if (slot == nullptr) {
            slot = path;
            return;
        }
}

void forgetAtEnd(const char* path)
{
    for (const char* volatile& slot : temporaries)
        if (slot == path)
            slot = nullptr;
}

HeldStopSignals::HeldStopSignals()
{
    const sigset_t set = stopSet();
    sigprocmask(SIG_BLOCK, &set, &before);
}

HeldStopSignals::~HeldStopSignals()
{
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void endNow(const char* message, int status)
{
    leaveNothing();
    say(message);
    ::_exit(status);
}
