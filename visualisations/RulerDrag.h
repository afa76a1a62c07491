#pragma once
// One step of a drag on the ruler, as a function of numbers: the horizontal
// distance of the pointer from the anchor scrolls the span, the vertical
// distance zooms it (1 % of the width per pixel, upwards widens), and shift
// restricts the drag to scrolling. The time under the pointer keeps its place
// on the screen while the width changes.

struct RulerDragStep {
    bool apply;     // false: the step is ignored (no usable geometry)
    double start;   // new span start, seconds (never below 0)
    double end;     // new span end, seconds
    bool zooming;   // the step zoomed (no shift)
};

// Narrowest and widest span a zooming drag gives, seconds.
constexpr double rulerMinimumSpan = 0.005;
constexpr double rulerMaximumSpan = 600.0;

// anchorX, anchorY: pointer position of the press (the pointer is warped back
// there after every step); x, y: the pointer now; t: the time under the
// pointer; width: the track width in pixels; spanStart, spanEnd: the span the
// step starts from; pixelsPerSecond: the scale the track last painted with.
RulerDragStep rulerDragStep(int anchorX, int anchorY, int x, int y, double t, int width, double spanStart,
                            double spanEnd, double pixelsPerSecond, bool shift);
