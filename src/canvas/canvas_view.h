#pragma once

#include <QPointer>
#include <QRegion>
#include <QWidget>

class Canvas;
class QImage;
class QPainter;
class QWindow;

// A widget showing one canvas, unscrolled, at its top-left; beyond the canvas the widget's own
// background shows. It draws nothing itself: a paint event copies what it is asked for from the
// canvas's picture, and what changed on the canvas is painted at once. It reports what its
// window learns from the platform: whether it is shown, and when a frame it asked for is taken.
class CanvasView : public QWidget {
    Q_OBJECT

public:
    explicit CanvasView(QWidget* parent = nullptr);
    ~CanvasView() override;

    Canvas* canvas() const { return shown; }
    void setCanvas(Canvas* canvas);

    // Its window exposed and neither hidden nor minimised, as the platform reports it.
    bool isShown() const { return windowShown; }

    // Asks for the next frame: frameTaken() follows when the compositor takes it (on Wayland at
    // its next frame callback), not before anything is painted and committed in between.
    void requestFrame();
    bool awaitsFrame() const { return frameAsked; }
    // Paints a pixel that did not change: the commit brings the compositor's next frame callback.
    void commitUnchanged();

signals:
    // Emitted on a change, before the window paints what it shows again.
    void shownChanged(bool shown);
    // The frame asked for is taken now: what is painted before this returns is in it.
    void frameTaken();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Canvas;
    void canvasGone();
    void present(const QRegion& changed) { repaint(changed); }
    bool copyPicture(QPainter& painter, const QImage& picture);
    void watch(QWindow* window);
    void noteShown();

    Canvas* shown = nullptr;
    QPointer<QWindow> watched;  // the window whose events tell whether it is shown and bring frames
    bool windowShown = false;
    bool frameAsked = false;
};
