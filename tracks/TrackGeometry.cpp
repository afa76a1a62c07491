/*
 * Turns a pointer column into a time, and a drag at a track's edge into a shifted span, from plain
 * numbers.
 */
#include "tracks/TrackGeometry.h"

#include <algorithm>
#include <cmath>

AutoScrollStep autoScrollStep(int x, int width, double spanStart, double spanEnd, double pixelsPerSecond)
{
    AutoScrollStep step{false, spanStart, spanEnd, false, 0};
    // Without a positive scale (no paint yet) a shift would be infinite.
    if (width <= 0 || !(pixelsPerSecond > 0.0) || !std::isfinite(pixelsPerSecond))
        return step;
    double spanWidth = spanEnd - spanStart;
    if (x < autoScrollZone) {
        // Negative inside the zone: x 5 at 100 px/s gives (5 - 15) / 100 = -0.1 s.
        double shift = (x - autoScrollZone) / pixelsPerSecond;
        step.start = std::max(spanStart + shift, 0.0);
        step.end = step.start + spanWidth;
        step.scroll = true;
        // Once clamped at 0 s the span cannot move further, so the pointer is left where it is.
        step.warp = step.start != 0.0;
        step.warpX = autoScrollZone;
    } else if (x > width - autoScrollZone) {
        x = std::min(x, width - 1);
        // Width 500 at 100 px/s: x 495 shifts 0.05 s, the last column 0.01 s.
        double shift = (width - x) / pixelsPerSecond;
        step.start = spanStart + shift;
        step.end = step.start + spanWidth;
        step.scroll = true;
        step.warp = true;
        step.warpX = width - autoScrollZone;
    }
    return step;
}

double mouseTime(int x, int width, double spanStart, double spanEnd)
{
    float fraction = static_cast<float>(x) / static_cast<float>(width);
    return static_cast<float>(spanStart + fraction * (spanEnd - spanStart));
}
