#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The area a canvas redraws and asks its view to repaint, gathered rectangle by rectangle
// during a tick. Each repainted rectangle costs a request to the display and each pixel costs
// bytes on a remote one, so the area is cut into horizontal bands of a fixed height, each as
// low as what was added to it, holding the exact columns added: rows of dots that move together
// share their rectangles, and no pixel between two dots is sent.
class RepaintArea {
public:
    void resize(QSize size);  // forgets everything
    void add(const QRect& rect);
    bool isEmpty() const { return lastBand < firstBand; }
    // The rectangles added since the last take(), band by band in the form QRegion keeps, and
    // forgets them.
    const std::vector<QRect>& take();
    // The indices [first, end) of the rectangles last taken that lie in the bands rows top to
    // bottom cross.
    std::pair<int, int> takenAcross(int top, int bottom) const
    {
        top = std::max(top, 0);
        bottom = std::min(bottom, area.bottom());
        if (top > bottom)
            return {0, 0};
        return {bandStarts[top / bandHeight], bandStarts[bottom / bandHeight + 1]};
    }

private:
    // Measured on the jelly cube at rest: bands of 8 rows make about 34 rectangles a tick,
    // 0.59 MB/s to a display without shared memory and 242 000 instructions a tick; 16 make 23,
    // 0.66 MB/s and 227 000; 32 make 19, 0.69 MB/s and 224 000.
    static constexpr int bandHeight = 32;

    int bandCount() const { return static_cast<int>(tops.size()); }
    int nextColumn(int band, int from, bool set) const;

    QRect area;
    int words = 0;                      // a band's columns, 64 to a word
    std::vector<std::uint64_t> columns;  // band by band
    std::vector<int> tops;              // each band's extent so far; empty while top > bottom
    std::vector<int> bottoms;
    int firstBand = 0;                  // the bands holding anything: first to last
    int lastBand = -1;
    std::vector<QRect> rects;           // the last taken, kept to spare allocations
    std::vector<int> bandStarts;        // each band's first in rects, and their end
};
