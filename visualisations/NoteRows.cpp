#include "visualisations/NoteRows.h"

#include "visualisations/PaintInfo.h"

#include <cmath>
#include <limits>

namespace {

// A truncated pixel position; a range of no rows (high < low) gives no row
// height to divide by, and far-out values stay within int.
int truncatedPixels(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = static_cast<double>(std::numeric_limits<int>::max());
    if (value >= limit)
        return std::numeric_limits<int>::max();
    if (value <= -limit)
        return -std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

double rowHeight(int height, int low, int high)
{
    const int rows = high - low + 1;
    return rows > 0 ? static_cast<double>(height) / rows : 0.0;
}

} // namespace

int noteToY(int note, int height, int low, int high)
{
    return truncatedPixels(rowHeight(height, low, high) * (high - note));
}

int noteHeight(int note, int height, int low, int high)
{
    const double r = rowHeight(height, low, high);
    return truncatedPixels(r * (high - note + 1) - r * (high - note));
}

int noteToY(int note, const PaintInfo& info)
{
    return noteToY(note, info.height, info.lowNote, info.highNote);
}

int noteHeight(int note, const PaintInfo& info)
{
    return noteHeight(note, info.height, info.lowNote, info.highNote);
}
