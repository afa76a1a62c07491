/*
 * Turns rows' preferred heights, the zoom and the column height into per-row pixel heights.
 * layoutRows scales each row through zoomedRowHeight and fills the column from the top.
 * fitRowsWithSpacers then trims the bottom rows once the real spacer heights are known.
 * draggedRowHeight turns a spacer drag into a new preferred height, and truncatedToInt is the
 * shared clamp for their double arithmetic.
 */
#include "app/RowLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int minimumRowHeight = 20;
constexpr int spacerRoom = 5;
constexpr int maximumRowHeight = 1024;

// Clamps before the cast, so an out-of-range double never reaches static_cast<int>; 37.9 within
// 0..1<<24 gives 37.
int truncatedToInt(double value, int low, int high)
{
    if (!(value > low)) // also NaN
        return low;
    if (value >= high)
        return high;
    return static_cast<int>(std::trunc(value));
}
} // namespace

int zoomedRowHeight(int preferredHeight, bool unscaled, double yScale)
{
    if (unscaled)
        return preferredHeight;
    return std::max(minimumRowHeight, truncatedToInt(preferredHeight * yScale, 0, 1 << 24));
}

RowLayoutResult layoutRows(const std::vector<RowLayoutInput>& rows, int available, int first, double yScale)
{
    RowLayoutResult result;
    result.heights.assign(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows 1 through first are scrolled away and stay 0; with first = 2, rows 1 and 2 are
        // skipped and row 3 follows row 0.
        if (i >= 1 && static_cast<long>(i) <= first)
            continue;
        const int h = zoomedRowHeight(rows[i].preferredHeight, rows[i].unscaled, yScale);
        if (available >= h + spacerRoom) {
            result.heights[i] = h;
            // Only the row itself is taken off: the spacers are thinner than
            // the room checked for.
            available -= h;
            ++result.shown;
        } else if (available - spacerRoom >= minimumRowHeight) {
            result.heights[i] = available - spacerRoom;
            available = 0;
            ++result.shown;
        }
    }
    return result;
}

void fitRowsWithSpacers(RowLayoutResult& layout, const std::vector<int>& spacers, int available)
{
    int used = 0;
    for (std::size_t i = 0; i < layout.heights.size(); ++i)
        if (layout.heights[i] > 0)
            used += layout.heights[i] + spacers.at(i);
    // Walks up from the last row, so the excess comes off the bottom rows first, and stops as soon
    // as used fits.
    for (std::size_t i = layout.heights.size(); i-- > 0 && used > available;) {
        int& height = layout.heights[i];
        if (height <= 0)
            continue;
        const int cut = used - available;
        if (height - cut >= minimumRowHeight) {
            height -= cut;
            used -= cut;
        } else {
            // The spacer goes with its hidden row, so its height leaves used too.
            used -= height + spacers.at(i);
            height = 0;
            --layout.shown;
        }
    }
}

int draggedRowHeight(int preferredHeight, int dy, double yScale)
{
    // dy is in screen pixels; dividing by the zoom gives preferred-height pixels, so a drag of 10
    // at yScale 2 adds 5.
    const double height = preferredHeight + dy / yScale;
    return truncatedToInt(height, minimumRowHeight, maximumRowHeight);
}
