/*
 * Keeps, for each band of bandHeight rows, a bitmap of the columns added and the lowest and
 * highest row added, so add() costs only a few word ORs. take() turns each band's runs of set
 * columns into rectangles spanning that band's rows, in band order, notes where each band's
 * rectangles start for takenAcross(), and clears the bands it visited. Until resize() gives a
 * size, every added rectangle is clipped away.
 */
#include "repaint_area.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t allColumns = ~std::uint64_t(0);

}  // namespace

void RepaintArea::resize(QSize size)
{
    area = QRect(QPoint(0, 0), size.expandedTo(QSize(0, 0)));
    // Rounded up: a width of 100 takes 2 words, and the second word's bits past the width are
    // never set because add() clips to the area.
    words = (area.width() + 63) / 64;
    const int bands = (area.height() + bandHeight - 1) / bandHeight;
    columns.assign(static_cast<std::size_t>(words) * bands, 0);
    // A top of height with a bottom of -1 marks a band as empty.
    tops.assign(bands, area.height());
    bottoms.assign(bands, -1);
    rects.clear();
    bandStarts.assign(bands + 1, 0);
    firstBand = 0;
    lastBand = -1;
}

void RepaintArea::add(const QRect& rect)
{
    // Within the area; QRect's own & is a call into QtCore, and this runs a hundred times a tick.
    const QRect r(QPoint(std::max(rect.left(), 0), std::max(rect.top(), 0)),
                  QPoint(std::min(rect.right(), area.right()), std::min(rect.bottom(), area.bottom())));
    if (r.isEmpty())
        return;
    const int first = r.top() / bandHeight;
    const int last = r.bottom() / bandHeight;
    for (int band = first; band <= last; ++band) {
        tops[band] = std::min(tops[band], std::max(r.top(), band * bandHeight));
        bottoms[band] = std::max(bottoms[band], std::min(r.bottom(), band * bandHeight + bandHeight - 1));
        std::uint64_t* row = columns.data() + static_cast<std::size_t>(band) * words;
        for (int word = r.left() / 64; word <= r.right() / 64; ++word) {
            const int from = std::max(r.left() - word * 64, 0);
            const int to = std::min(r.right() - word * 64, 63);
            // Sets bits from to to: the right shift keeps bits 0 to to, the left shift keeps bits
            // from upward; for from 3 and to 5 this gives 0b111000.
            row[word] |= (allColumns >> (63 - to)) & (allColumns << from);
        }
    }
    // The range is set outright the first time, since the default firstBand of 0 would otherwise
    // survive the min.
    if (isEmpty()) {
        firstBand = first;
        lastBand = last;
    } else {
        firstBand = std::min(firstBand, first);
        lastBand = std::max(lastBand, last);
    }
}

int RepaintArea::nextColumn(int band, int from, bool set) const
{
    const std::uint64_t* row = columns.data() + static_cast<std::size_t>(band) * words;
    // With flip all ones, the search finds the first clear column, which ends a run of set ones.
    const std::uint64_t flip = set ? 0 : allColumns;
    int word = from / 64;
    if (word >= words)
        return area.width();
    std::uint64_t bits = (row[word] ^ flip) & (allColumns << (from % 64));
    while (bits == 0) {
        if (++word == words)
            return area.width();
        bits = row[word] ^ flip;
    }
    // The clamp covers a clear padding bit found past the width.
    return std::min(word * 64 + std::countr_zero(bits), area.width());
}

const std::vector<QRect>& RepaintArea::take()
{
    rects.clear();
    std::fill(bandStarts.begin(), bandStarts.begin() + std::max(firstBand, 0), 0);
    for (int band = firstBand; band <= lastBand; ++band) {
        bandStarts[band] = static_cast<int>(rects.size());
        // A band inside the range may have had nothing added; it still gets its start, so
        // takenAcross() sees it empty.
        if (bottoms[band] < tops[band])
            continue;
        const int top = tops[band];
        const int height = bottoms[band] - top + 1;
        // For a band of rows 40 to 50 with columns 3 to 5 and 10 set, this makes (3, 40, 3 by 11)
        // and (10, 40, 1 by 11).
        for (int x = nextColumn(band, 0, true); x < area.width();) {
            const int end = nextColumn(band, x, false);
            rects.emplace_back(x, top, end - x, height);
            x = nextColumn(band, end, true);
        }
        std::fill_n(columns.begin() + static_cast<std::ptrdiff_t>(band) * words, words, 0);
        tops[band] = area.height();
        bottoms[band] = -1;
    }
    const int taken = static_cast<int>(rects.size());
    // Bands after the last one, and the closing end entry, all start at the count taken.
    std::fill(bandStarts.begin() + std::max(lastBand + 1, 0), bandStarts.end(), taken);
    firstBand = 0;
    lastBand = -1;
    return rects;
}
