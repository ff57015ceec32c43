#pragma once

#include <signal.h>
#include <sys/types.h>

// SIGINT, SIGTERM and SIGHUP ask a run to stop after the tick under way, so that its rows and
// files are written whole; so does SIGPIPE, a reader gone, quietly. A second one ends the program
// at once, as endNow() does (SIGPIPE aside, which the program's own writes may bring again).
// Caught without SA_RESTART, so that a wait for a reader or for the encoder hears of the first.
void catchStopSignals();

// The signal that asked to stop, or 0.
int stopSignal();

// What an end at once must not leave behind: the program writing the video, killed with this
// one, and files under a temporary name, removed. A path must stay valid until forgotten.
void endAlongWith(pid_t child);  // 0: none
void removeAtEnd(const char* path);
void forgetAtEnd(const char* path);

// The stop signals held, from here to the end of the scope.
class HeldStopSignals {
public:
    HeldStopSignals();
    ~HeldStopSignals();
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

private:
    sigset_t before;
};

// Ends the program at once, leaving nothing behind: message, a whole line, on standard error.
[[noreturn]] void endNow(const char* message, int status);
