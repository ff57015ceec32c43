#pragma once

#include <QtGlobal>

// Where the programs work around Qt's own faults: each with the versions that have it and the
// symptom, gated by those versions where a later Qt mends it, so that an upgrade is checked
// against them all in one place.

// After any fatal message Qt ends the process with abort(): a core file where they are on, and a
// crash report on desktops that collect them, for what is a user's mistake (no display to start
// on) or a limit (memory, open files). Qt 6.4 and 6.8 alike. From here on a fatal message calls
// end with Qt's words instead; end does not return, and if it did, the program would exit with 1.
void endOnFatalInsteadOfAborting(void (*end)(const char* qtMessage));

// Qt 6.4's Wayland windows lose an update request: a frame callback that comes while Qt counts
// the window unexposed (its frames 100 ms late) exposes it without delivering the request it
// owed, and while one is owed, asking again does nothing: a window that waits for it stays still
// for good. A commit brings the next frame callback, and with it the request. Not seen on 6.8.
constexpr bool qtLosesTheFrameAtExposure = QT_VERSION < QT_VERSION_CHECK(6, 8, 0);
