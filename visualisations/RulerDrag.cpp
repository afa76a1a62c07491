#include "visualisations/RulerDrag.h"

#include <algorithm>
#include <cmath>

RulerDragStep rulerDragStep(int anchorX, int anchorY, int x, int y, double t, int width, double spanStart,
                            double spanEnd, double pixelsPerSecond, bool shift)
{
    RulerDragStep step{false, spanStart, spanEnd, false};
    // Before the first paint (or on a zero-width window) there is no scale to
    // turn pixels into seconds; a step then would divide by zero.
    if (width <= 0 || !(pixelsPerSecond > 0.0) || !std::isfinite(pixelsPerSecond) || !std::isfinite(t))
        return step;

    double w = spanEnd - spanStart;
    if (!shift) {
        step.zooming = true;
        w *= 1.0 + (anchorY - y) * 0.01;
        w = std::min(std::max(w, rulerMinimumSpan), rulerMaximumSpan);
    }
    if (!(w > 0.0) || !std::isfinite(w))
        return step;
    double newPixelsPerSecond = width / w;
    double shifted = spanStart + (anchorX - x) / newPixelsPerSecond;
    double start = t - (t - shifted) * pixelsPerSecond / newPixelsPerSecond;
    start = std::max(start, 0.0);
    step.apply = true;
    step.start = start;
    step.end = start + w;
    return step;
}
