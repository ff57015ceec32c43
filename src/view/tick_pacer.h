#pragma once

#include "lattice.h"
#include "lattice_steps.h"
#include "tick_clock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>

class CanvasView;

// The one place that decides when the lattice steps and when it is drawn, so that the cube keeps
// 100 ticks a second of the monotonic clock however the ticks are taken, all on one trajectory:
// - by the tick timer (X11): every timeout draws a tick; one that comes late first steps, undrawn,
//   the ticks the clock owes before it;
// - at the compositor's frames (Wayland): each frame steps the ticks owed since the last and
//   draws only the last, so that every picture drawn is one a frame takes;
// - resting, while nobody sees the window: once a second, the ticks owed, undrawn; seen again,
//   the tick of now is drawn before the window paints.
// A stall (the process stopped, a debugger) is caught up a bounded number of ticks at a time, so
// that the window answers its input all along.
class TickPacer : public QObject {
    Q_OBJECT

public:
    // Connects itself to the timer's timeout first, before the nodes' animate(); the nodes need
    // not exist yet.
    TickPacer(QTimer* tickTimer, const JBNodeTable& nodes, CanvasView* view);

    bool isResting() const { return pace == Pace::Resting; }

    // 10 s of motion, stepped undrawn in about 2 ms.
    static constexpr std::int64_t catchUpLimit = 1000;

private:
    enum class Pace { Timer, Frames, Resting };

    void timerTick();
    void frameTaken();
    void setShown(bool shown);
    void rest();
    void resume();
    void askFrame();
    std::int64_t take(std::int64_t least, bool drawLast);
    LatticeSteps& steps();

    QTimer* tickTimer;
    const JBNodeTable& nodes;
    CanvasView* view;
    std::optional<LatticeSteps> passes;
    TickClock clock;
    const bool framesSetThePace;  // Wayland
    Pace pace = Pace::Timer;
    QTimer wake;          // while resting
    QTimer waitForTick;   // on frames, after one that came before a tick was owed
    QTimer framesLate;    // on frames, while one is asked for
};
