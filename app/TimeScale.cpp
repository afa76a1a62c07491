#include "app/TimeScale.h"

#include <cmath>
#include <limits>

namespace {
// Seconds to whole tenths, truncated, kept within what a control holds. The
// times come from tenths added in binary (a view of 0.5 s from 0.2 s ends at
// 0.7, and 0.7 - 0.2 is 0.4999... s), so a value short of a whole tenth by
// far less than any time the controls tell apart counts as that tenth:
// truncating its binary rounding would show the slider a step below the view
// and make its arrow keys stick.
int tenths(double seconds)
{
    const double value = std::floor(seconds * 10.0 + 1e-6);
    if (value <= 0)
        return 0;
    if (value >= std::numeric_limits<int>::max() / 2)
        return std::numeric_limits<int>::max() / 2;
    return static_cast<int>(value);
}
} // namespace

TimeScaleSettings timeScaleSettings(double start, double end, double length)
{
    TimeScaleSettings s;
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(length))
        return s;
    s.valid = true;
    const double range = length + 60.0;
    const double span = end - start;
    s.scrollEnabled = start != 0.0 || range > span;
    s.position = tenths(start);
    s.thumb = tenths(span);
    s.range = tenths(range);
    s.page = s.thumb;
    s.sliderMax = s.range < 1 ? 1 : s.range;
    const int value = tenths(span);
    // A slider cannot show a value outside its range.
    s.sliderValue = value < 1 ? 1 : (value > s.sliderMax ? s.sliderMax : value);
    return s;
}
