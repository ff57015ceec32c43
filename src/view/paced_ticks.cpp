#include "paced_ticks.h"

#include "canvas.h"
#include "canvas_view.h"

#include <algorithm>

PacedTicks::PacedTicks(QTimer* tickTimer, const JBNodeTable& nodes, CanvasView* view, QObject* parent)
    : QObject(parent), tickTimer(tickTimer), steps(nodes), view(view),
      clock(std::chrono::milliseconds(tickTimer->interval()))
{
    // Whole seconds at most: the system may run it with other wake-ups of its own.
    wakeTimer.setTimerType(Qt::VeryCoarseTimer);
    wakeTimer.setInterval(1000);
    connect(&wakeTimer, &QTimer::timeout, this, [this] { take(clock.take(), false); });
    nextTick.setSingleShot(true);
    nextTick.setTimerType(Qt::PreciseTimer);
    connect(&nextTick, &QTimer::timeout, this, &PacedTicks::takeFrame);
}

void PacedTicks::setSeen(bool seen)
{
    if (!seen && !resting) {
        if (onFrames) {
            nextTick.stop();
        } else if (tickTimer->isActive()) {
            clock.restart(sinceTimerTick());
            tickTimer->stop();
        } else {
            return;  // a tick timer that somebody else stopped stays theirs
        }
        resting = true;
        wakeTimer.start();
    } else if (seen && resting) {
        wakeTimer.stop();
        resting = false;
        // The tick the window shows now, even when none is owed yet: the next is near.
        take(clock.take(1), true);
        if (onFrames)
            askNextFrame();
        else
            tickTimer->start();
    }
}

void PacedTicks::takeFrame()
{
    if (resting)
        return;
    if (!onFrames) {
        if (!tickTimer->isActive())
            return;
        // The compositor sets the pace from its first frame on.
        clock.restart(sinceTimerTick());
        tickTimer->stop();
        onFrames = true;
    }
    take(clock.take(), true);
    askNextFrame();
}

void PacedTicks::askNextFrame()
{
    // Only a frame that commits something brings the next: else Qt would hand over another at
    // once, and again, until a tick is owed.
    if (view->awaitsFrame())
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(clock.untilNext());
    nextTick.start(static_cast<int>(wait.count()));
}

void PacedTicks::take(std::int64_t ticks, bool drawLast)
{
    // In lattice order as the timer steps them, with the same bits: one trajectory, drawn or not.
    for (std::int64_t t = drawLast ? 1 : 0; t < ticks; ++t)
        steps.move();
    if (drawLast && ticks > 0) {
        steps.display();
        steps.move();
        view->canvas()->update();
    }
}

TickClock::Clock::duration PacedTicks::sinceTimerTick() const
{
    const int remaining = std::max(tickTimer->remainingTime(), 0);
    return std::chrono::milliseconds(std::max(tickTimer->interval() - remaining, 0));
}
