#include "canvas.h"

#include "canvas_view.h"

#include <QtMath>

#include <algorithm>

namespace {

constexpr QRgb background = qRgb(255, 255, 255);

// QRect's & and | are calls into QtCore; a tick needs them a few hundred times, so inline.
QRect clipped(const QRect& r, const QRect& to)
{
    return QRect(QPoint(std::max(r.left(), to.left()), std::max(r.top(), to.top())),
                 QPoint(std::min(r.right(), to.right()), std::min(r.bottom(), to.bottom())));
}

bool overlapOrTouch(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() + 1 && b.left() <= a.right() + 1 && a.top() <= b.bottom() + 1
        && b.top() <= a.bottom() + 1;
}

QRect united(const QRect& a, const QRect& b)
{
    return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                 QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

}  // namespace

// An image's rows, found once: QImage::bits() is a call that checks for sharing every time.
class Canvas::Rows {
public:
    explicit Rows(QImage& image)
        : bits(image.bits()), stride(image.bytesPerLine())
    {
    }
    QRgb* operator[](int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }

private:
    uchar* bits;
    qsizetype stride;
};

Canvas::Canvas(QObject* parent)
    : QObject(parent)
{
}

Canvas::~Canvas()
{
    if (view != nullptr)
        view->canvasGone();
    const std::vector<CanvasEllipse*> items = std::move(itemList);
    itemList.clear();
    for (CanvasEllipse* item : items) {
        item->owner = nullptr;
        delete item;
    }
}

void Canvas::resize(int width, int height)
{
    area = QRect(0, 0, std::max(width, 0), std::max(height, 0));
    repaintArea.resize(area.size());
    if (drawing) {
        drawWhole();
        view->update();
    }
}

void Canvas::update()
{
    for (CanvasEllipse* item : changedItems)
        settle(item);
    changedItems.clear();
    if (repaintArea.isEmpty())
        return;
    const std::vector<QRect>& changed = repaintArea.take();
    redraw(changed);
    // Bands that do not overlap, runs within them maximal: all that setRects asks.
    QRegion region;
    region.setRects(changed.data(), static_cast<int>(changed.size()));
    view->present(region);
}

void Canvas::addItem(CanvasEllipse* item)
{
    if (drawing)
        item->shown = std::make_unique<CanvasEllipse::Shown>();
    itemList.push_back(item);
}

void Canvas::removeItem(CanvasEllipse* item)
{
    std::erase(itemList, item);
    if (item->pending)
        std::erase(changedItems, item);
    if (drawing)
        repaintArea.add(canvasPixels(item->shown->box, ratio));
}

void Canvas::itemChanged(CanvasEllipse* item)
{
    changedItems.push_back(item);
}

void Canvas::setView(CanvasView* newView)
{
    if (view != nullptr && newView != nullptr && view != newView)
        view->canvasGone();
    view = newView;
    if (view == nullptr)
        stopDrawing();
}

const QImage& Canvas::pictureAt(qreal pictureRatio)
{
    if (!drawing || pictureRatio != ratio) {
        ratio = pictureRatio;
        drawWhole();
    }
    return picture;
}

QRect Canvas::scaledCanvasPixels(const QRect& device, qreal ratio)
{
    if (device.isEmpty())
        return device;
    const QPoint topLeft(qFloor(device.left() / ratio), qFloor(device.top() / ratio));
    const QPoint end(qCeil((device.right() + 1) / ratio), qCeil((device.bottom() + 1) / ratio));
    return QRect(topLeft, end - QPoint(1, 1));
}

QRect Canvas::devicePixels(const QRect& r) const
{
    if (ratio == 1.0)
        return r;
    const QPoint topLeft(qFloor(r.left() * ratio), qFloor(r.top() * ratio));
    const QPoint end(qCeil((r.right() + 1) * ratio), qCeil((r.bottom() + 1) * ratio));
    return clipped(QRect(topLeft, end - QPoint(1, 1)), pictureArea);
}

QImage Canvas::emptyImage(qreal pixelRatio) const
{
    QImage image(qRound(area.width() * pixelRatio), qRound(area.height() * pixelRatio), QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    return image;
}

QImage Canvas::toImage(qreal pixelRatio) const
{
    QImage image = emptyImage(pixelRatio);
    const Rows rows(image);
    for (const CanvasEllipse* item : itemList)
        paint(item->showing(pixelRatio), image.rect(), rows);
    return image;
}

void Canvas::drawWhole()
{
    picture = emptyImage(ratio);
    pictureArea = picture.rect();
    forgetChanges();  // the view repaints everything anyway
    drawing = true;
    const Rows rows(picture);
    for (CanvasEllipse* item : itemList) {
        item->shown = std::make_unique<CanvasEllipse::Shown>(item->showing(ratio));
        paint(*item->shown, pictureArea, rows);
    }
}

void Canvas::stopDrawing()
{
    picture = QImage();
    pictureArea = QRect();
    drawing = false;
    forgetChanges();
    for (CanvasEllipse* item : itemList)
        item->shown.reset();
}

void Canvas::forgetChanges()
{
    for (CanvasEllipse* item : changedItems)
        item->pending = false;
    changedItems.clear();
    repaintArea.take();
}

void Canvas::settle(CanvasEllipse* item)
{
    item->pending = false;
    CanvasEllipse::Runs& now = settling;
    item->runsAt(ratio, now);
    // A move within the same pixels changes nothing on the screen.
    CanvasEllipse::Shown& shown = *item->shown;
    if (now == shown.runs && (now.empty() || item->rgb == shown.rgb))
        return;
    const QRect box = CanvasEllipse::boxOf(now);
    const QRect was = shown.box;
    // A dot moves a pixel at a time: its old and new squares mostly meet, and one rectangle
    // holding both costs half the bookkeeping of two.
    if (!was.isEmpty() && !box.isEmpty() && overlapOrTouch(was, box)) {
        repaintArea.add(canvasPixels(united(was, box), ratio));
    } else {
        repaintArea.add(canvasPixels(was, ratio));
        repaintArea.add(canvasPixels(box, ratio));
    }
    // The runs it showed become the next item's list: once every list has the room a dot's
    // rows need, settling allocates nothing.
    shown.runs.swap(now);
    shown.rgb = item->rgb;
    shown.box = box;
}

void Canvas::redraw(const std::vector<QRect>& changed)
{
    const Rows rows(picture);
    redrawn.clear();
    for (const QRect& r : changed) {
        const QRect device = devicePixels(r);
        for (int y = device.top(); y <= device.bottom(); ++y)
            std::fill(rows[y] + device.left(), rows[y] + device.right() + 1, background);
        redrawn.push_back(device);
    }
    // Item by item in drawing order, each into the few rectangles of the bands it crosses: the
    // last to cover a pixel is the one it shows, as when the picture was drawn whole.
    for (const CanvasEllipse* item : itemList) {
        const CanvasEllipse::Shown& shown = *item->shown;
        if (shown.runs.empty())
            continue;
        const QRect under = canvasPixels(shown.box, ratio);
        const auto [first, end] = repaintArea.takenAcross(under.top(), under.bottom());
        const QRect& box = shown.box;
        for (int i = first; i < end; ++i) {
            // Most of a band's rectangles lie beside it.
            const QRect& r = redrawn[i];
            if (box.right() >= r.left() && box.left() <= r.right() && box.bottom() >= r.top()
                && box.top() <= r.bottom())
                paint(shown, r, rows);
        }
    }
}

void Canvas::paint(const CanvasEllipse::Shown& shown, const QRect& within, const Rows& rows)
{
    for (const auto& run : shown.runs) {
        if (run.y < within.top() || run.y > within.bottom())
            continue;
        const int left = std::max(run.left, within.left());
        const int right = std::min(run.right, within.right());
        if (left <= right)
            std::fill(rows[run.y] + left, rows[run.y] + right + 1, shown.rgb);
    }
}
