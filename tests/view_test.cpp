/*
 * Tests the jelly box window: the angle setters' wrap rule and signals, arrow keys and mouse drags
 * turning the view, other keys passing to the parent, and the fixed window size. They also check
 * that what the window shows matches a picture computed apart from the canvas. The angles xang and
 * yang and the canvas pointer JBCanvas are globals shared with the window, so tests read them
 * directly. init builds a fresh window per test with its tick timer stopped, and tests tick it by
 * emitting the timer's timeout themselves. matchesAWindowThatTickedAllAlong replays the same ticks
 * in a second window to compare node state and pixels.
 */
#include "canvas.h"
#include "canvas_ellipse.h"
#include "on_screen.h"
#include "jbnode.h"
#include "lattice.h"
#include "qjellybox.h"
#include "shared_state.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include <chrono>
#include <memory>

namespace {

// Records the keys its child view passes on.
class KeyCatcher : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.append(e->key()); }
};

// What the window must show, worked out apart from the canvas: at each device pixel the window's
// background, the canvas's white over its 780 x 580, then every dot in drawing order wherever
// the pixel's centre lies inside its ellipse.
QImage expectedPicture(const QJellyBox& box, qreal ratio)
{
    // Sized in device pixels: at a ratio of 1.5 the 800 x 600 window gives a 1200 x 900 image and
    // the canvas 1170 x 870.
    QImage expected(qRound(800 * ratio), qRound(600 * ratio), QImage::Format_RGB32);
    expected.setDevicePixelRatio(ratio);
    expected.fill(box.palette().window().color());
    const QRect canvas(0, 0, qRound(780 * ratio), qRound(580 * ratio));
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        for (int x = canvas.left(); x <= canvas.right(); ++x)
            expected.setPixel(x, y, qRgb(255, 255, 255));
    // Items are painted in the canvas's own order, so a later dot overwrites an earlier one where
    // they overlap.
    for (const CanvasEllipse* dot : JBCanvas->items()) {
        if (!dot->isVisible())
            continue;
        // Each dot's position is taken as its ellipse centre in logical pixels; scaling it and the
        // half axes by the ratio puts the ellipse in device pixels.
        const double cx = dot->x() * ratio, cy = dot->y() * ratio;
        const double a = dot->width() / 2.0 * ratio, b = dot->height() / 2.0 * ratio;
        for (int y = qFloor(cy - b); y <= qCeil(cy + b); ++y)
            for (int x = qFloor(cx - a); x <= qCeil(cx + a); ++x) {
                // Each pixel is tested at its centre, x + 0.5, in coordinates divided by the half
                // axes, so the ellipse becomes the unit circle.
                const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
                // Strictly inside only, and clipped to the canvas, so a dot near the edge never
                // paints the window's background around it.
                if (dx * dx + dy * dy < 1 && canvas.contains(x, y))
                    expected.setPixel(x, y, dot->color().rgb());
            }
    }
    return expected;
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // The event carries both the widget-local and the matching global position, and sendEvent
    // delivers it before this returns.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        box = std::make_unique<QJellyBox>();
        // Stopped so that no tick runs unless a test emits the timer's timeout itself.
        box->tickTimer()->stop();
        // Spies are made after construction, so only changes made by the test are counted.
        xSpy = std::make_unique<QSignalSpy>(box.get(), &QJellyBox::xAngleChanged);
        ySpy = std::make_unique<QSignalSpy>(box.get(), &QJellyBox::yAngleChanged);
    }
    void cleanup()
    {
        xSpy.reset();
        ySpy.reset();
        box.reset();
    }

    void constructionStartsUnturned()
    {
        box->setXAngle(33);
        box->setYAngle(-12);
        // Deleting the old window and building a new one must set the shared angles back to zero,
        // whatever they were.
        box.reset();
        QJellyBox fresh;
        QCOMPARE(xang, 0);
        QCOMPARE(yang, 0);
    }

    void wrapRuleJumpsToTheOtherEnd_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << 0 << 170 << 170;
        QTest::newRow("same value is no change") << 170 << 170 << 170;
        // At -180, a request above 180 jumps to -180, which is where it already is: no change and
        // no signal.
        QTest::newRow("jump onto the current end is no change") << -180 << 1000 << -180;
        QTest::newRow("180 is valid") << 0 << 180 << 180;
        QTest::newRow("-180 is valid") << 0 << -180 << -180;
        QTest::newRow("one past 180") << 180 << 181 << -180;
        QTest::newRow("one past -180") << -180 << -181 << 180;
        // 170 asking for 230 lands on -180, not on 230 - 360 = -130: any request past an end goes
        // to the other end.
        QTest::newRow("far above is a jump, not a modulo") << 170 << 230 << -180;
        QTest::newRow("far above") << 0 << 1000 << -180;
        QTest::newRow("far below") << 0 << -1000 << 180;
    }
    void wrapRuleJumpsToTheOtherEnd()
    {
        QFETCH(int, start);
        QFETCH(int, requested);
        QFETCH(int, stored);
        // The same rows run for both axes, through member pointers to each setter, its global
        // angle and its spy.
        for (auto [set, angle, spy] : {std::tuple{&QJellyBox::setXAngle, &xang, xSpy.get()},
                                       std::tuple{&QJellyBox::setYAngle, &yang, ySpy.get()}}) {
            (box.get()->*set)(start);
            spy->clear();
            (box.get()->*set)(requested);
            QCOMPARE(*angle, stored);
            // A signal comes only with a change, and carries the stored value, not the requested
            // one.
            QCOMPARE(spy->count(), stored == start ? 0 : 1);
            if (stored != start)
                QCOMPARE(spy->takeFirst().at(0).toInt(), stored);
        }
    }

    void arrowsTurnAboutTheVerticalAxis()
    {
        // Left raises xang by one and Right lowers it; neither touches yang.
        QTest::keyClick(box.get(), Qt::Key_Left);
        QCOMPARE(xang, 1);
        QTest::keyClick(box.get(), Qt::Key_Right);
        QTest::keyClick(box.get(), Qt::Key_Right);
        QCOMPARE(xang, -1);
        // Modifiers make no bigger step: Shift+Ctrl+Left still turns by one, from -1 back to 0;
        // four presses, four signals.
        QTest::keyClick(box.get(), Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(xang, 0);
        QCOMPARE(yang, 0);
        QCOMPARE(xSpy->count(), 4);
    }

    void arrowsWrapAtTheHalfTurn()
    {
        box->setXAngle(-180);
        xSpy->clear();
        // Right from -180 would reach -181, which wraps to 180; Left from 180 wraps back to -180.
        QTest::keyClick(box.get(), Qt::Key_Right);
        QCOMPARE(xang, 180);
        QCOMPARE(xSpy->takeFirst().at(0).toInt(), 180);
        QTest::keyClick(box.get(), Qt::Key_Left);
        QCOMPARE(xang, -180);
        QCOMPARE(xSpy->takeFirst().at(0).toInt(), -180);
    }

    void otherKeysGoToTheParent()
    {
        KeyCatcher parent;
        auto* child = new QJellyBox(&parent);
        child->tickTimer()->stop();
        QSignalSpy childX(child, &QJellyBox::xAngleChanged);
        // Only Left is handled by the window; the other four keys go on to its parent, which
        // records them.
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_A, Qt::Key_Space, Qt::Key_Left})
            QTest::keyClick(child, key);
        QCOMPARE(parent.keys, (QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_A, Qt::Key_Space}));
        QCOMPARE(xang, 1);
        QCOMPARE(yang, 0);
        QCOMPARE(childX.count(), 1);
    }

    void dragTurnsBothAngles()
    {
        QWidget* surface = box.get();
        sendMouse(surface, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(xSpy->count(), 0);
        // Moving by (+10, -5) adds 10 to xang and 5 to yang: rightward turns xang up, up the
        // screen turns yang up.
        sendMouse(surface, QEvent::MouseMove, {110, 95}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(xang, 10);
        QCOMPARE(yang, 5);
        QCOMPARE(xSpy->count(), 1);
        QCOMPARE(ySpy->count(), 1);
        // The next step measures from where the last one ended.
        sendMouse(surface, QEvent::MouseMove, {107, 95}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(xang, 7);
        QCOMPARE(yang, 5);
        // yang is still 5 after a purely horizontal step, so no second yang signal.
        QCOMPARE(ySpy->count(), 1);
        // Any button drags; down the screen turns yang down.
        sendMouse(surface, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
        // 60 pixels down from the right button's press: yang goes from 5 to -55 and xang stays.
        sendMouse(surface, QEvent::MouseMove, {300, 260}, Qt::NoButton, Qt::RightButton);
        QCOMPARE(xang, 7);
        QCOMPARE(yang, -55);
    }

    void hoverTurnsNothingEvenWithTracking()
    {
        QWidget* surface = box.get();
        surface->setMouseTracking(true);
        sendMouse(surface, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(surface, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
        sendMouse(surface, QEvent::MouseMove, {250, 40}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(xang, 0);
        QCOMPARE(yang, 0);
        QCOMPARE(xSpy->count() + ySpy->count(), 0);
        // A hover does not move the drag's starting point either.
        sendMouse(surface, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        // One pixel right of the new press gives xang 1, not a turn measured from the hover at
        // (250, 40).
        sendMouse(surface, QEvent::MouseMove, {101, 100}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(xang, 1);
        QCOMPARE(yang, 0);
    }

    void doubleClickRecordsThePointerLikeAPress()
    {
        QWidget* surface = box.get();
        sendMouse(surface, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(surface, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
        sendMouse(surface, QEvent::MouseButtonDblClick, {104, 100}, Qt::LeftButton, Qt::LeftButton);
        // Measured from the double click's 104, not the earlier press's 100: one pixel, so xang 1
        // rather than 5.
        sendMouse(surface, QEvent::MouseMove, {105, 100}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(xang, 1);
    }

    void incrementalRepaintsLeaveNoGhosts()
    {
        // Each tick redraws and repaints only where dots moved. After many, with turns and drags
        // between them, the window must show the state exactly, on every screen and its ratio.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTimer* timer = box->tickTimer();
        for (QScreen* screen : QGuiApplication::screens()) {
            box->move(screen->geometry().topLeft() + QPoint(40, 30));
            // 150 ticks per screen, with Left on even and Right on odd multiples of seven, and a
            // drag of (+30, -20) at ticks 25, 75 and 125.
            for (int t = 0; t < 150; ++t) {
                if (t % 7 == 0)
                    QTest::keyClick(box.get(), t % 2 == 0 ? Qt::Key_Left : Qt::Key_Right);
                if (t % 50 == 25) {
                    sendMouse(box.get(), QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
                    sendMouse(box.get(), QEvent::MouseMove, {330, 280}, Qt::NoButton, Qt::LeftButton);
                }
                // Emitting timeout runs one tick as the timer would; processEvents then lets
                // pending repaints happen before the picture is read.
                QMetaObject::invokeMethod(timer, "timeout");
                QCoreApplication::processEvents();
            }
            QCOMPARE(box->screen(), screen);
            QCOMPARE(onScreen(*box).convertToFormat(QImage::Format_RGB32),
                     expectedPicture(*box, screen->devicePixelRatio()));
        }
        // Confirms the run did turn both angles, so the pictures compared were not of an unturned
        // view.
        QVERIFY(xang != 0 && yang != 0);
    }

    void movedToAnotherScreenShowsItsRatioAtOnce()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 3)
            QSKIP("needs the offscreen screens of tests/screens.json");
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTimer* timer = box->tickTimer();
        QTest::keyClick(box.get(), Qt::Key_Left);
        for (int t = 0; t < 20; ++t)
            QMetaObject::invokeMethod(timer, "timeout");
        // Dragged from each ratio to each other one. The timer stays stopped: no tick repaints
        // what moved, the move alone must redraw it all, crisp at the new ratio.
        for (QScreen* screen : {screens[1], screens[2], screens[0], screens[2], screens[1], screens[0]}) {
            box->move(screen->geometry().topLeft() + QPoint(40, 30));
            QCoreApplication::processEvents();
            QCOMPARE(box->screen(), screen);
            // The grabbed picture's ratio equals the new screen's, so the window was rendered for
            // that screen rather than scaled.
            QCOMPARE(onScreen(*box).devicePixelRatio(), screen->devicePixelRatio());
            QCOMPARE(onScreen(*box).convertToFormat(QImage::Format_RGB32),
                     expectedPicture(*box, screen->devicePixelRatio()));
        }
    }

    void hiddenItKeepsTimeUndrawnAndShownAgainDrawsItsTickAtOnce()
    {
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTimer* timer = box->tickTimer();
        // Here the timer runs for real, so ticks come from its own clock and not from the test.
        timer->start();
        QTest::qWait(50);
        box->hide();
        QTRY_VERIFY(box->isResting());
        const std::uint64_t hiddenAt = box->node(0)->ticks();
        const QPointF dot = box->node(444)->dotPos();
        box->setXAngle(25);  // takes effect when it is shown
        // The clock's ticks are taken about once a second.
        QTRY_VERIFY_WITH_TIMEOUT(box->node(0)->ticks() > hiddenAt + 50, 5000);
        // Ticks were counted while hidden, yet node 444's dot has not moved: hidden ticks are not
        // drawn.
        QCOMPARE(box->node(444)->dotPos(), dot);

        box->show();
        QTRY_VERIFY(!box->isResting());
        timer->stop();
        QCoreApplication::processEvents();
        // Once shown, its state must equal that of a window that ticked as many times with xang 0,
        // turned to 25 only on the last tick.
        matchesAWindowThatTickedAllAlong(*box, 25);
    }

    void aLateTimerFirstTakesTheTicksItOwes()
    {
        // Taken before the window exists, so the elapsed time bounds every tick the window can
        // owe.
        const auto start = std::chrono::steady_clock::now();
        QJellyBox running;
        QVERIFY(QTest::qWaitForWindowExposed(&running));
        QSignalSpy timeouts(running.tickTimer(), &QTimer::timeout);
        QThread::msleep(200);  // the process stalls
        QVERIFY(timeouts.wait());
        const std::uint64_t owed = (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(10);
        // The first late timeout must catch up: at least the 20 ticks of a 200 ms stall at 10 ms a
        // tick, and at most one more than the elapsed time gives.
        QCOMPARE_GE(running.node(0)->ticks(), std::uint64_t(20));
        QCOMPARE_LE(running.node(0)->ticks(), owed + 1);
        running.tickTimer()->stop();
        matchesAWindowThatTickedAllAlong(running, 0);
    }

    void windowIsFixedWithTheCanvasAtTheTopLeftAndATickingTimer()
    {
        QCOMPARE(box->size(), QSize(800, 600));
        QCOMPARE(box->minimumSize(), QSize(800, 600));
        QCOMPARE(box->maximumSize(), QSize(800, 600));
        QCOMPARE(box->canvas(), JBCanvas);
        QCOMPARE(JBCanvas->size(), QSize(780, 580));
        QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(JBCanvas->items().size(), size_t(125));
        QVERIFY(box->isVisible());

        QJellyBox running;
        auto* timer = running.tickTimer();
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), 10);
    }

    void canvasGoesWithItsView()
    {
        box.reset();
        xSpy.reset();
        ySpy.reset();
        // Destroying the window clears the global canvas pointer, so no later test sees a deleted
        // canvas.
        QCOMPARE(JBCanvas, nullptr);
    }

private:
    // The window's nodes and picture are those of a window that drew every tick by its own timer,
    // turned to xangNow at the last.
    static void matchesAWindowThatTickedAllAlong(const QJellyBox& box, int xangNow)
    {
        const std::uint64_t ticks = box.node(0)->ticks();
        QJellyBox reference;
        reference.tickTimer()->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        for (std::uint64_t t = 1; t <= ticks; ++t) {
            // xang is 0 for every tick before the last and xangNow on it.
            reference.setXAngle(t == ticks ? xangNow : 0);
            QMetaObject::invokeMethod(reference.tickTimer(), "timeout");
        }
        QCoreApplication::processEvents();
        for (int slot : latticeSlots) {
            QCOMPARE(box.node(slot)->ticks(), ticks);
            // Positions, velocity x and dot positions must be equal exactly, not within a
            // tolerance: the same ticks in the same order must give the same numbers.
            QCOMPARE(box.node(slot)->pos.x, reference.node(slot)->pos.x);
            QCOMPARE(box.node(slot)->pos.y, reference.node(slot)->pos.y);
            QCOMPARE(box.node(slot)->pos.z, reference.node(slot)->pos.z);
            QCOMPARE(box.node(slot)->vel.x, reference.node(slot)->vel.x);
            QCOMPARE(box.node(slot)->dotPos(), reference.node(slot)->dotPos());
        }
        QCOMPARE(onScreen(box), onScreen(reference));
    }

    // Held by pointer so init and cleanup can build and destroy a fresh window and spies around
    // each test.
    std::unique_ptr<QJellyBox> box;
    std::unique_ptr<QSignalSpy> xSpy;
    std::unique_ptr<QSignalSpy> ySpy;
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
