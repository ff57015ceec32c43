#pragma once

#include "canvas_ellipse.h"
#include "repaint_area.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class CanvasView;

// A fixed-size white drawing area and the ellipses on it. Made for many items of which any
// share moves at a time, it keeps a picture of itself while a view shows it: items report their
// changes as they happen, and update() redraws the picture only where an item's pixels changed,
// then has the view repaint just there, which is a copy. A canvas no view shows keeps no
// picture and draws nothing.
class Canvas : public QObject {
    Q_OBJECT

public:
    explicit Canvas(QObject* parent = nullptr);
    ~Canvas() override;  // deletes the items still on it; its view goes blank

    void resize(int width, int height);
    QSize size() const { return area.size(); }
    int width() const { return area.width(); }
    int height() const { return area.height(); }

    // In the order they were put on the canvas, which is the order they are drawn in.
    const std::vector<CanvasEllipse*>& items() const { return itemList; }

    // The canvas drawn whole into a new image at this many device pixels a canvas pixel, as its
    // view shows it once update() has run; whether or not a view shows it.
    QImage toImage(qreal pixelRatio = 1.0) const;

public slots:
    void update();

private:
    friend class CanvasEllipse;
    friend class CanvasView;

    void addItem(CanvasEllipse* item);
    void removeItem(CanvasEllipse* item);
    void itemChanged(CanvasEllipse* item);
    // The one view showing it; a view that comes along takes the canvas from the last one.
    void setView(CanvasView* view);

    // The picture at this many device pixels a canvas pixel, drawn whole if it was not kept at
    // that ratio.
    const QImage& pictureAt(qreal ratio);
    qreal pixelRatio() const { return ratio; }
    // The canvas pixels holding a rectangle of the picture's device pixels, and back.
    static QRect canvasPixels(const QRect& device, qreal ratio)
    {
        return ratio == 1.0 ? device : scaledCanvasPixels(device, ratio);
    }
    static QRect scaledCanvasPixels(const QRect& device, qreal ratio);
    QRect devicePixels(const QRect& canvas) const;

    QImage emptyImage(qreal pixelRatio) const;
    void drawWhole();
    void stopDrawing();
    void forgetChanges();
    void settle(CanvasEllipse* item);
    void redraw(const std::vector<QRect>& changed);
    class Rows;
    static void paint(const CanvasEllipse::Shown& shown, const QRect& within, const Rows& rows);

    QRect area;
    std::vector<CanvasEllipse*> itemList;
    CanvasView* view = nullptr;
    std::vector<CanvasEllipse*> changedItems;
    CanvasEllipse::Runs settling;  // what the item being settled paints now
    RepaintArea repaintArea;

    // While a view shows the canvas.
    bool drawing = false;
    QImage picture;  // null while nothing is drawn
    QRect pictureArea;
    qreal ratio = 1.0;
    std::vector<QRect> redrawn;  // the changed rectangles in device pixels, kept to spare allocations
};
