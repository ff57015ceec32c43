#pragma once

#include "lattice.h"
#include "lattice_steps.h"
#include "tick_clock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

class CanvasView;

// Who steps the lattice, and when. On X11 the tick timer: every 10 ms a tick, drawn. On Wayland
// the compositor's frames take over from the timer once the first is taken: each takes the
// ticks the clock has brought since the last and draws only the last of them, and a frame that
// brings none waits for the next tick's time instead of asking for another. While nobody sees
// the window, nothing is drawn: once a second the lattice takes the ticks it owes. Seen again, it
// takes what it still owes, the last tick drawn, before the window paints, so the first picture
// is the one a window that had ticked all along shows at that tick. However they are taken, the
// ticks are the timer's one trajectory, bit for bit.
class PacedTicks : public QObject {
    Q_OBJECT

public:
    PacedTicks(QTimer* tickTimer, const JBNodeTable& nodes, CanvasView* view, QObject* parent);

public slots:
    void setSeen(bool seen);
    void takeFrame();

private:
    void take(std::int64_t ticks, bool drawLast);
    void askNextFrame();
    TickClock::Clock::duration sinceTimerTick() const;

    QTimer* tickTimer;
    QTimer wakeTimer;  // while resting
    QTimer nextTick;   // on frames, after a frame that drew nothing
    LatticeSteps steps;
    CanvasView* view;
    TickClock clock;
    bool onFrames = false;
    bool resting = false;
};
