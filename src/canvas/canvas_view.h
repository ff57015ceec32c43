#pragma once

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class Canvas;
class QImage;
class QPainter;
class QWindow;

// A widget showing one canvas, unscrolled, at its top-left; beyond the canvas the widget's own
// background shows. It draws nothing itself: a paint event copies what it is asked for from
// the canvas's picture. What changed on the canvas reaches the screen at once, or on Wayland
// when the compositor takes the next frame, which it announces, so that whoever changes the
// canvas can draw at that pace. It tells whether anyone can see it, so that they can rest while
// nobody does.
class CanvasView : public QWidget {
    Q_OBJECT

public:
    explicit CanvasView(QWidget* parent = nullptr);
    ~CanvasView() override;

    Canvas* canvas() const { return shown; }
    void setCanvas(Canvas* canvas);

    // Its window shown, neither minimised nor unexposed as the platform reports it, and on
    // Wayland the compositor still taking the frames it is offered. Emitted on a change, before
    // the window paints what it shows again.
    bool isSeen() const { return seen; }

    // On Wayland a change on the canvas asks for the compositor's next frame: asked for and not
    // yet taken, frameDue() is still to come.
    bool awaitsFrame() const { return frameAsked; }

signals:
    void seenChanged(bool seen);
    // The compositor takes a frame now: what changes on the canvas before this returns is in it.
    void frameDue();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Canvas;
    void canvasGone();
    void present(const QRegion& changed);
    bool copyPicture(QPainter& painter, const QImage& picture);
    void watch(QWindow* window);
    void noteSight();
    void takeFrame(bool mustCommit);

    Canvas* shown = nullptr;
    QPointer<QWindow> watched;  // the window whose events tell the sight and bring the frames
    bool seen = true;

    // Drawn at the compositor's pace: the changes since the last frame, and the window asked
    // for the next one. A compositor takes no frames of a window nobody can see.
    const bool onFrames;
    QRegion unpresented;
    bool frameAsked = false;
    QTimer framesLateTimer;  // runs while a frame is asked for
    bool framesLate = false;
};
