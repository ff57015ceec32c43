#include "canvas_view.h"

#include "canvas.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>

CanvasView::CanvasView(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel asked for is painted below; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CanvasView::~CanvasView()
{
    if (shown != nullptr)
        shown->setView(nullptr);
}

void CanvasView::setCanvas(Canvas* canvas)
{
    if (canvas == shown)
        return;
    if (shown != nullptr)
        shown->setView(nullptr);
    shown = canvas;
    if (shown != nullptr)
        shown->setView(this);
    update();
}

void CanvasView::canvasGone()
{
    shown = nullptr;
    update();
}

void CanvasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watch(window()->windowHandle());
}

void CanvasView::watch(QWindow* window)
{
    if (window == watched)
        return;
    if (watched != nullptr)
        watched->removeEventFilter(this);
    if (window != nullptr)
        window->installEventFilter(this);
    watched = window;
    frameAsked = false;
    noteShown();
}

void CanvasView::noteShown()
{
    const QWindow::Visibility visibility = watched != nullptr ? watched->visibility() : QWindow::Hidden;
    const bool now = watched != nullptr && watched->isExposed() && visibility != QWindow::Hidden
        && visibility != QWindow::Minimized;
    if (now == windowShown)
        return;
    windowShown = now;
    emit shownChanged(windowShown);
}

void CanvasView::requestFrame()
{
    watch(window()->windowHandle());
    if (watched == nullptr)
        return;
    frameAsked = true;
    watched->requestUpdate();
}

void CanvasView::commitUnchanged()
{
    repaint(0, 0, 1, 1);
}

bool CanvasView::eventFilter(QObject* object, QEvent* event)
{
    if (object != watched)
        return QWidget::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        noteShown();
        break;
    case QEvent::UpdateRequest:
        // The window's own answer to an update request repaints the whole window; only what
        // changed is painted here.
        if (!frameAsked)
            break;
        frameAsked = false;
        emit frameTaken();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(object, event);
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage* picture = shown != nullptr ? &shown->pictureAt(devicePixelRatio()) : nullptr;
    if (picture != nullptr && copyPicture(painter, *picture))
        return;
    // Not painting into a plain image at the picture's scale: the painter scales and clips.
    const QRect area = shown != nullptr ? QRect(QPoint(0, 0), shown->size()) : QRect();
    for (const QRect& r : event->region().subtracted(area))
        painter.fillRect(r, palette().window());
    if (picture != nullptr)
        painter.drawImage(QRectF(area), *picture);
}

bool CanvasView::copyPicture(QPainter& painter, const QImage& picture)
{
    // A widget's painter paints into the window's backing store, an image in device pixels
    // whose repaint area is the engine's system clip. Where that image takes the picture's
    // pixels as they are, copying them there is all a repaint needs, and it costs a few
    // instructions a row where the painter's clipped image drawing costs thousands a rectangle.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image || painter.hasClipping())
        return false;
    QImage& target = *static_cast<QImage*>(device);
    switch (target.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;  // the picture's opaque pixels read the same in all three
    default:
        return false;
    }
    const QTransform transform = painter.deviceTransform();
    const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
    const QRegion asked = engine->systemClip();
    if (transform.type() > QTransform::TxScale || transform.m11() != picture.devicePixelRatio()
        || transform.m22() != picture.devicePixelRatio() || offset.x() != transform.dx()
        || offset.y() != transform.dy() || asked.isEmpty())
        return false;

    const QRect onPicture = QRect(offset, picture.size()) & target.rect();
    const QRgb strip = palette().window().color().rgb();
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto row = [bits, stride](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    const uchar* const from = picture.constBits();
    const qsizetype fromStride = picture.bytesPerLine();
    for (const QRect& r : asked) {
        const QRect copied = r & onPicture;
        for (int y = copied.top(); y <= copied.bottom(); ++y)
            std::memcpy(row(y) + copied.left(),
                        from + (y - offset.y()) * fromStride + (copied.left() - offset.x()) * sizeof(QRgb),
                        copied.width() * sizeof(QRgb));
        if (copied == r)
            continue;
        for (const QRect& beyond : QRegion(r & target.rect()).subtracted(onPicture))
            for (int y = beyond.top(); y <= beyond.bottom(); ++y)
                std::fill(row(y) + beyond.left(), row(y) + beyond.right() + 1, strip);
    }
    return true;
}
