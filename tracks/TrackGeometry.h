#pragma once
// Pixel and time arithmetic of a track window, as functions of numbers.

// The result of a drag that reaches an edge of a track: the span moves and
// the pointer is put back inside the edge zone.
struct AutoScrollStep {
    bool scroll;  // false: the pointer is not in an edge zone (or no scale yet)
    double start; // new span start, seconds
    double end;   // new span end, seconds (the width is kept)
    bool warp;    // move the pointer to (warpX, its y)
    int warpX;
};

// Width of the edge zones in pixels.
constexpr int autoScrollZone = 15;

// x: pointer column; width: track width in pixels; the span and the scale of
// the track's last paint. Left of x 15 the span moves left by the pointer's
// depth into the zone (never before 0 s, and the pointer is warped back to
// x 15 unless the span now starts at 0); right of width - 15 it moves right by
// the pointer's distance from the right edge (no upper bound) and the pointer
// is warped to width - 15. A pointer beyond the right edge (the implicit grab
// of a drag reports it there) counts as the last column, so it never scrolls
// backwards.
AutoScrollStep autoScrollStep(int x, int width, double spanStart, double spanEnd, double pixelsPerSecond);

// The time under pixel column x: spanStart + (x / width) x (spanEnd -
// spanStart), with the fraction taken in single precision and the result
// rounded to single precision, as every edit tool sees it.
double mouseTime(int x, int width, double spanStart, double spanEnd);
