#include "tick_pacer.h"

#include "canvas.h"
#include "canvas_view.h"
#include "qt_workarounds.h"

#include <QGuiApplication>

namespace {

// A frame asked for and not taken within this time: nobody sees the window. A compositor takes
// one every 16 ms or so; a few hundred milliseconds is none at all.
constexpr int framesLateAfter = 300;  // milliseconds

}  // namespace

TickPacer::TickPacer(QTimer* tickTimer, const JBNodeTable& nodes, CanvasView* view)
    : QObject(view), tickTimer(tickTimer), nodes(nodes), view(view),
      clock(std::chrono::milliseconds(tickTimer->interval())),
      // A Wayland compositor says when it takes the next frame: pictures drawn faster are never
      // shown, and each costs a commit, a buffer release and a frame event.
      framesSetThePace(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    connect(tickTimer, &QTimer::timeout, this, &TickPacer::timerTick);
    connect(view, &CanvasView::frameTaken, this, &TickPacer::frameTaken);
    connect(view, &CanvasView::shownChanged, this, &TickPacer::setShown);

    // Whole seconds at most: the system may run it with other wake-ups of its own.
    wake.setTimerType(Qt::VeryCoarseTimer);
    connect(&wake, &QTimer::timeout, this, [this] {
        take(0, false);
        wake.start(clock.untilNext() == TickClock::Clock::duration::zero() ? 0 : 1000);
    });
    waitForTick.setSingleShot(true);
    waitForTick.setTimerType(Qt::PreciseTimer);
    connect(&waitForTick, &QTimer::timeout, this, &TickPacer::askFrame);
    framesLate.setSingleShot(true);
    framesLate.setInterval(framesLateAfter);
    connect(&framesLate, &QTimer::timeout, this, &TickPacer::rest);
}

void TickPacer::timerTick()
{
    // A timeout sent by hand, with the timer stopped, is one tick.
    const std::int64_t owed = tickTimer->isActive() ? clock.take(1, catchUpLimit) : 1;
    // The timeout's own slots take the last tick owed, drawn; the ones before it are taken here,
    // undrawn. Even none readies the processor for the nodes' arithmetic.
    steps().step(owed - 1, false);
}

void TickPacer::frameTaken()
{
    framesLate.stop();
    if (pace != Pace::Frames) {
        if (view->isShown())
            resume();
        return;
    }
    std::int64_t drawn = take(0, true);
    // A frame before the next tick's time: that tick now, at most one ahead of the clock, rather
    // than a frame without a picture.
    if (drawn == 0 && !clock.ahead())
        drawn = take(1, true);
    if (drawn == 0) {
        // Asked for at once, the next frame would come at once too, with nothing committed.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(clock.untilNext());
        waitForTick.start(static_cast<int>(wait.count()));
        return;
    }
    askFrame();
}

void TickPacer::setShown(bool shown)
{
    // A timer somebody else stopped is theirs: every tick comes by hand.
    if (pace == Pace::Timer && !tickTimer->isActive())
        return;
    if (!shown)
        rest();
    else if (pace == Pace::Resting || (pace == Pace::Timer && framesSetThePace))
        resume();
}

void TickPacer::rest()
{
    if (pace == Pace::Resting)
        return;
    tickTimer->stop();
    waitForTick.stop();
    framesLate.stop();
    pace = Pace::Resting;
    wake.start(1000);
}

void TickPacer::resume()
{
    wake.stop();
    // The tick the window shows now, even when none is owed yet: the next is near.
    take(1, true);
    if (framesSetThePace) {
        tickTimer->stop();
        pace = Pace::Frames;
        if (qtLosesTheFrameAtExposure)
            view->commitUnchanged();  // even when no dot moved
        askFrame();
    } else {
        pace = Pace::Timer;
        tickTimer->start();
    }
}

void TickPacer::askFrame()
{
    view->requestFrame();
    framesLate.start();
}

std::int64_t TickPacer::take(std::int64_t least, bool drawLast)
{
    // In lattice order as the timer steps them, with the same bits: one trajectory, drawn or not.
    const std::int64_t ticks = clock.take(least, catchUpLimit);
    steps().step(ticks, drawLast);
    if (drawLast && ticks > 0)
        view->canvas()->update();
    return ticks;
}

LatticeSteps& TickPacer::steps()
{
    if (!passes)
        passes.emplace(nodes);
    return *passes;
}
